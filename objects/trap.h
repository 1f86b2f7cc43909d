#pragma once
// What the moving and animated traps share: the state parameter and the show operations over
// the skeleton, waypoint travel (a closed loop of points), and the ice freeze of the saw, the
// spike head and the chain (a second ice bullet is used up and does not extend the freeze).
//
// Each trap is a short class over this one; the player's contact rules read the trap's tag
// ("saw", "chain", "rockHead", ...) and the traps that act on the player call it directly.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Animator.h"
#include "platform/media/Skeleton.h"

class player;

class trap : public pl::Behaviour {
  PL_CLASS(trap)
 public:
  explicit trap(const char* stateParam = "") : stateParam_(stateParam) {}

  pl::Ref<pl::Animator> anim;
  pl::Ref<pl::Skeleton> skeleton;
  std::string state;  // the animation shown last

  // ---- waypoint travel (saw, spike head, stone head)
  std::vector<pl::Vec3> position;
  float speed = 1;
  int nextPostIndex = 0;
  pl::Vec3 nextPost{0, 0, 0};

  // ---- freeze (saw, spike head, chain)
  bool ice = false;
  float timeT = 1;                  // skeleton playback speed saved by freeze()
  pl::Ref<pl::GameObject> calf;     // the ice overlay, shown while frozen when effects are on

  void awake() override;

  void setState(int value);
  int getState() const;
  // Starts `animation` on track 0 with the loop flag and playback speed; `state` = its name.
  void show(const std::string& animation, bool loop, float timeScale);

  // nextPost = the first waypoint (logged when there is none); a speed below 0 is logged and
  // replaced by 1.
  void firstWaypoint();
  // Moves straight towards nextPost by at most speed * dt, landing on it when closer.
  void travel(float dt);
  // Next waypoint, wrapping to 0 after the last.
  void advance();

  void freeze();
  pl::Routine waitNotFreeze();
  // An ice bullet: destroyed and freeze(). True when `other` is one.
  bool iceBullet(pl::GameObject* other);

  // The player behind `other` when `other` is the player's body (tag "player"), else null.
  static player* playerOf(pl::GameObject* other);

 protected:
  virtual void lockFreeze() {}    // the chain locks its rotation
  virtual void unlockFreeze() {}
  virtual bool pausesSkeleton() const { return true; }

 private:
  const char* stateParam_;
};

// Registers the waypoint fields on a travelling trap's class builder.
template <class B>
void registerWaypoints(B& c) {
  c.field("position", &trap::position);
  c.field("speed", &trap::speed);
  c.field("nextPostIndex", &trap::nextPostIndex);
  c.field("nextPost", &trap::nextPost);
}
