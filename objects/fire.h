#pragma once
// A fire jet: each touch of the player starts its own fire routine: after `time` the jet
// sparks, flares and shows its flame (`child`, which carries the hurting tag) for 1.5 s.
// "stateFire": 0 off, 1 on, 2 hit.
#include "objects/trap.h"

class fire : public trap {
  PL_CLASS(fire)
 public:
  fire() : trap("stateFire") {}

  pl::Ref<pl::GameObject> child;  // the flame
  float time = 0.5f;              // seconds before the flame

  void awake() override;
  void onContactBegin(const pl::Contact& c) override;
  pl::Routine waitFire();

  void playerOn();
  void playerOff();
  void playerHit();
};
