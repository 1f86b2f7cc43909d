#pragma once
// The fan platform that drops: a player standing on it makes it fall after `timeFall` (its
// collider turns into a trigger, so the player falls through); it comes back to its home `vt`
// 3.5 s later, or at once through moveVT() when the player revives after having stood on one.
#include "objects/trap.h"
#include "platform/physics/Physics2D.h"

class fan : public trap {
  PL_CLASS(fan)
 public:
  bool isFall = false;
  pl::Ref<pl::Collider> box;
  float timeFall = 1.5f;
  pl::Vec2 vt{0, 0};  // home position

  void awake() override;
  void start() override;
  void onContactBegin(const pl::Contact& c) override;
  // Starts the drop routine.
  void fanFall();
  pl::Routine waitFall();
  // Stops its tweens, puts it back at vt with a solid collider.
  void moveVT();
  void playerOn();
};
