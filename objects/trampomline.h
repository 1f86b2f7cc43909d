#pragma once
// A launch pad: a player landing on it is thrown straight up with `forces` and may jump again.
// "stateTrampom": 0 resting, 1 launching.
#include "objects/trap.h"

class trampomline : public trap {
  PL_CLASS(trampomline)
 public:
  trampomline() : trap("stateTrampom") {}

  float forces = 18;

  void onContactBegin(const pl::Contact& c) override;
  pl::Routine waitRest();
  void playerOn();
  void playerOff();
};
