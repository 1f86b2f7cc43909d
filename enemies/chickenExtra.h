#pragma once
// The chicken's trigger zone below it: the player entering it makes the chicken drop.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class chicken;

class chickenExtra : public pl::Behaviour {
  PL_CLASS(chickenExtra)
 public:
  pl::Ref<chicken> c;  // its chicken (the nearest one above it in the object tree when empty)

  void awake() override;
  void onTriggerBegin(const pl::Contact& contact) override;
};
