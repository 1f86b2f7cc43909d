#pragma once
// The fruit's collect effect: a short flash that removes itself 0.2 s after it is created.
#include "platform/core/Behaviour.h"

class fruistCollection : public pl::Behaviour {
  PL_CLASS(fruistCollection)
 public:
  void awake() override;
};
