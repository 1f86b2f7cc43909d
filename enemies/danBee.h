#pragma once
// The bee's bomb (tag "dan"): falls at `speed` and bursts into two fragments, thrown up and
// outwards, on ground, walls, chains, spikes or the player. It removes itself when the player
// is gone.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class danBee : public pl::Behaviour {
  PL_CLASS(danBee)
 public:
  pl::Ref<pl::RigidBody2D> rb;
  float speed = 1.5f;               // falling speed
  pl::Ref<pl::GameObject> players;  // the player's object, taken on creation
  pl::Ref<pl::GameObject> v1, v2;   // fragment templates

  static constexpr double kFragmentLife = 0.6;  // seconds a fragment copy lives

  void awake() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;

 private:
  void fragment(const pl::Ref<pl::GameObject>& piece, float dx, pl::Vec2 velocity);
};
