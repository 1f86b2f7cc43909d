#pragma once
// The parallax backdrop: drifts at 0.5 units/s the way the player runs and stops when it stops,
// so the far scenery seems to lag behind the camera.
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class backGroundMove : public pl::Behaviour {
  PL_CLASS(backGroundMove)
 public:
  pl::Ref<pl::GameObject> players;  // the player's object (found by tag when not set)
  pl::Ref<pl::RigidBody2D> rb;

  void update() override;
};
