#pragma once
// A thorn raised by the boss: it shoots up 1 unit in 0.1 s, stays a random 0.7 to 1 s and goes.
// The player dies on its tag.
#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

class thorn : public pl::Behaviour {
  PL_CLASS(thorn)
 public:
  void start() override;
  pl::Routine waitGone();
};
