#pragma once
// A one-way floor: its collider is solid only while the player's tracked object is at least
// 0.42 above the floor's origin, else a trigger, so the player jumps up through it and lands on
// it from above (landing resets the jump count, on the player's side).
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class solFake : public pl::Behaviour {
  PL_CLASS(solFake)
 public:
  pl::Ref<pl::GameObject> players;  // the player's tracked object
  pl::Ref<pl::Collider> box;

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override { update(); }
};
