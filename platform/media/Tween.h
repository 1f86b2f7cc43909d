#pragma once
// Tweens: values and transforms that move from where they are to a target over time, with an
// easing curve. Game code uses the pl::tween functions; the pl::Tweens engine system (installed
// on the current engine on first use) advances every tween once per frame, in the systems'
// update step.
//
//   pl::tween::moveX(door, 3.0f, 1.5f).ease(pl::Ease::OutBack).onComplete([this] { opened(); });
//   pl::tween::value(0, 1, 0.4f, [bar](float v) { bar->fill = v; }, bar->gameObject()).realTime();
//
// Rules:
// - Start values are read when the tween starts (after its delay), so tweens chained from a
//   completion callback continue from where the previous one ended.
// - Scaled tweens follow Time::deltaTime() (they freeze at time scale 0); realTime() tweens
//   follow Time::unscaledDeltaTime(). Delays count in the tween's own time.
// - The final value is set exactly (no float drift); onComplete runs once, on the main thread,
//   from the systems' update step. Callbacks may start, kill or destroy anything.
// - A tween belongs to its target (or the owner of a value tween): destroying that object drops
//   its tweens without callbacks. Inactive objects keep tweening, so an object hidden mid-move
//   arrives where it was sent.
// - The Tween& a factory returns is for configuring the tween right away. It stays valid while
//   the tween runs; the tween is deleted once it completes or is killed. To keep a handle, store
//   a pl::Ref<pl::Tween> (it reads empty once the tween is gone).
// - The default ease is OutQuad.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace pl {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// The eased fraction for progress p: exactly 0 for p <= 0 and exactly 1 for p >= 1; in between
// it may leave [0, 1] (Back, Elastic).
float easeValue(Ease ease, float p);

enum class LoopType {
  Restart,  // every loop plays from the start value again
  Yoyo,     // odd loops play backwards
};

class Tweens;

class Tween : public Tracked {
 public:
  ~Tween() override = default;

  Tween& ease(Ease e) {
    ease_ = e;
    return *this;
  }
  // Seconds to wait before starting (in scaled or real time, like the tween itself).
  Tween& delay(float seconds) {
    delay_ = seconds > 0 ? seconds : 0;
    return *this;
  }
  // Real-time tweens run on unscaled time (menus while the game is paused).
  Tween& realTime(bool on = true) {
    realTime_ = on;
    return *this;
  }
  // Plays `count` times in all (-1: forever, onComplete never runs); count 0 or 1 plays once.
  Tween& loops(int count, LoopType type = LoopType::Restart) {
    loops_ = count;
    loopType_ = type;
    return *this;
  }
  Tween& onComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
  }
  // Runs after every frame's new value has been applied.
  Tween& onUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return *this;
  }

  // Stops the tween. With `complete` the final value is set and onComplete runs first.
  void kill(bool complete = false);

  bool isActive() const { return !killed_ && !completed_; }
  bool started() const { return begun_; }
  // The object this tween moves or belongs to (null for a free value tween or a dead target).
  GameObject* target() const { return target_.get(); }
  float duration() const { return duration_; }
  // Seconds played in the current loop.
  float elapsed() const { return elapsed_; }
  int completedLoops() const { return loop_; }

 protected:
  Tween(GameObject* target, bool needsTarget, float duration);
  // Reads the start values (called once, when the delay is over).
  virtual void begin() {}
  // Applies the eased fraction k; k is exactly 0 or 1 at the ends.
  virtual void apply(float k) = 0;

 private:
  friend class Tweens;
  // Advances by this frame's delta; returns false once the tween is finished or dropped.
  bool advance();
  void finish(bool callCallbacks);
  bool targetLost() const;

  Ref<GameObject> target_;
  bool needsTarget_;
  float duration_;
  float elapsed_ = 0;
  float delay_ = 0;
  Ease ease_ = Ease::OutQuad;
  bool realTime_ = false;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  int loop_ = 0;
  bool begun_ = false;
  bool killed_ = false;
  bool completed_ = false;
  std::function<void()> onComplete_;
  std::function<void()> onUpdate_;
};

// The engine system that owns and advances every tween.
class Tweens : public EngineSystem {
 public:
  // The current engine's tween system, installed on first use.
  static Tweens& get();

  Tween& add(std::unique_ptr<Tween> t);
  // Stops every tween of `go` (its transform tweens and value tweens it owns); returns how many.
  int kill(const GameObject* go, bool complete = false);
  void killAll(bool complete = false);
  bool isTweening(const GameObject* go) const;
  // Running tweens (delayed ones included).
  size_t count() const;

  void update() override;
  void objectDestroyed(GameObject& go) override;

 private:
  friend class Tween;
  // Deletes finished tweens unless a pass over the list is running.
  void prune();

  // unique_ptr keeps every tween at a stable address while the list grows from callbacks.
  std::vector<std::unique_ptr<Tween>> tweens_;
  int iterating_ = 0;
};

namespace tween {

// World position (moveX/moveY/moveZ change one axis; the others stay free for other code).
Tween& move(GameObject* go, const Vec3& to, float duration);
Tween& moveX(GameObject* go, float x, float duration);
Tween& moveY(GameObject* go, float y, float duration);
Tween& moveZ(GameObject* go, float z, float duration);
// Local position (relative to the parent).
Tween& moveLocal(GameObject* go, const Vec3& to, float duration);
Tween& moveLocalX(GameObject* go, float x, float duration);
Tween& moveLocalY(GameObject* go, float y, float duration);
// Along straight segments from the current world position through `points` in order, at
// constant speed over the whole length (the ease shapes the progress along the path).
Tween& path(GameObject* go, std::vector<Vec3> points, float duration);
// World rotation to Euler angles in degrees, along the shortest arc.
Tween& rotate(GameObject* go, const Vec3& eulerDegrees, float duration);
Tween& rotateLocal(GameObject* go, const Vec3& eulerDegrees, float duration);
// Shakes the local rotation around its start value and returns to it exactly. `vibrato` is the
// number of swings; `elasticity` (0..1) how far swings go past the start to the other side.
Tween& punchRotation(GameObject* go, const Vec3& strength, float duration, int vibrato = 10, float elasticity = 1);
// Local scale.
Tween& scale(GameObject* go, const Vec3& to, float duration);
// A number from `from` to `to`, passed to onUpdate every frame. With an owner the tween stops
// (without callbacks) when the owner is destroyed, and kill(owner) stops it.
Tween& value(float from, float to, float duration, std::function<void(float)> onUpdate, GameObject* owner = nullptr);

// Stops every tween of an object; with `complete` each jumps to its end and completes.
int kill(GameObject* go, bool complete = false);
bool isTweening(const GameObject* go);

}  // namespace tween
}  // namespace pl
