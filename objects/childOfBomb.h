#pragma once
// A bomb's blast: hurts the player it overlaps and is gone 0.2 s after it appears.
#include "platform/core/Behaviour.h"

class childOfBomb : public pl::Behaviour {
  PL_CLASS(childOfBomb)
 public:
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
};
