#pragma once
// The ice bullet bonus: the first touch by the player hides it and pays the saved number of ice
// bullets; later touches pay nothing.
#include "platform/core/Behaviour.h"

class iceBullectBonus : public pl::Behaviour {
  PL_CLASS(iceBullectBonus)
 public:
  bool isT = false;  // taken
  void onTriggerBegin(const pl::Contact& c) override;
};
