#pragma once
// A drifting cloud: moves sideways at `speed` and jumps back to x = `vtfDau` when it reaches
// the end marker of its route (tag "hP").
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class coulds : public pl::Behaviour {
  PL_CLASS(coulds)
 public:
  float speed = 1;   // units per second
  float vtfDau = 0;  // start x
  pl::Ref<pl::RigidBody2D> rb;

  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
};
