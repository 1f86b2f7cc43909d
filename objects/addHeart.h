#pragma once
// The extra-heart pickup `addHeart`. Not built yet beyond being switched off: off() hides it.
#include "platform/core/Behaviour.h"

class addHeart : public pl::Registered<addHeart> {
  PL_CLASS(addHeart)
 public:
  void awake() override { claimInstance(); }
  void off();
};
