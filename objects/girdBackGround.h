#pragma once
// A backdrop tile that removes itself when it meets a dark foreground zone ("borderBlack").
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class girdBackGround : public pl::Behaviour {
  PL_CLASS(girdBackGround)
 public:
  pl::Ref<pl::RigidBody2D> rb;
  void onTriggerBegin(const pl::Contact& c) override;
};
