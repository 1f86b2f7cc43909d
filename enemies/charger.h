#pragma once
// What the kinds that run along x between two ends share (rino, gaw, chameleon, trunk): the
// ends vtLeft and vtRight (world x), the seconds a run takes, the run operations their player
// sensor and the thaw call, and the freeze that stops their tweens and moves them on in the
// facing direction afterwards.
#include "enemies/enemy.h"
#include "platform/media/Tween.h"

class charger : public enemy {
  PL_CLASS(charger)
 public:
  using enemy::enemy;
  charger() : enemy("charger", "state") {}

  float vtLeft = 0, vtRight = 0;  // world x of the run's ends
  float time = 1;                 // seconds a run to an end takes

  virtual void doMoveLeft() {}
  virtual void doMoveRight() {}

  // Logs run ends that make no run (left end not left of the right one): level-data errors.
  void checkRun() const;

 protected:
  // A move tween along x to `x` over `time` seconds (the tweening library's default ease).
  pl::Tween& runTo(float x);
  void freezeFirst() override { pl::tween::kill(gameObject()); }
  void resumeAfterFreeze() override {
    if (facingRight()) doMoveRight();
    else doMoveLeft();
  }
};
