#pragma once
// Animation state machine driven by integer parameters. Game logic writes a parameter
// (`setInteger("state", 2)`); the state whose record matches the new value is entered and its
// start call runs (typically a show operation such as `player.playerJump`, which plays the
// skeletal animation). Writing the value a parameter already has does nothing.
//
// In data:
//   {"type": "Animator", "states": [
//     {"param": "state", "value": 0, "state": "idle", "call": {"class": "player", "op": "playerIdle"}},
//     {"param": "state", "value": 2, "state": "jump", "call": {"class": "player", "op": "playerJump"}}]}
// "call" (or "onEnter") is a bound operation, checked when the data loads; its target defaults
// to the animator's own object. "param" defaults to "state".
//
// Timing: changes are applied by the animation pass that follows the behaviours' update (and
// again after lateUpdate, for changes made by routines and delayed calls), so several writes in
// one frame enter only the final state. The states matching the parameters' values (0 unless
// written) are entered in the first pass after start(), and again each time the component is
// re-enabled, as a clip restarts when its object is shown again. While inactive, writes are
// only recorded. evaluate() applies pending changes at once.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace pl {

struct AnimState {
  std::string param = "state";
  int value = 0;
  std::string state;  // the state's name
  Call onEnter;       // the clip's start event
};

template <>
struct Codec<AnimState> {
  static Json write(const AnimState& s, WriteContext& w);
  static void read(AnimState& s, const Json& j, ReadContext& ctx);
};

class Animator : public Behaviour {
  PL_CLASS(Animator)
 public:
  std::vector<AnimState> states;

  void setInteger(const std::string& name, int value);
  int getInteger(const std::string& name) const;  // 0 for a parameter never written
  // Name of the state last entered for this parameter (empty before any).
  std::string currentState(const std::string& param = "state") const;
  // Number of state entries so far (every start call counts, whether or not it succeeded).
  int entries() const { return entries_; }

  // Applies pending parameter changes now.
  void evaluate();
  bool pending() const { return dirty_; }

  // Reflected forms for the automation console.
  int opGetInteger(const std::string& name) { return getInteger(name); }
  std::string opCurrentState(const std::string& param) { return currentState(param); }

  void start() override;
  void onEnable() override;

 private:
  void markDirty();
  const AnimState* match(const std::string& param, int value) const;

  std::map<std::string, int> values_;
  std::map<std::string, int> applied_;  // value whose state was last evaluated, per parameter
  std::map<std::string, std::string> current_;
  bool dirty_ = false;
  bool forceAll_ = false;  // re-enter every parameter's state (start, re-enable)
  int entries_ = 0;
};

}  // namespace pl
