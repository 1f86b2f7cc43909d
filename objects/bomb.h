#pragma once
// A bomb dropped by the boss. Landing on the ground it explodes 1.5 s later (a snow bomb at
// once), leaving a short-lived lethal blast (`childOfBomb`); hitting the player it explodes at
// once and hurts it. It goes away when the player's tracked object is gone.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/physics/Physics2D.h"

class bomb : public pl::Behaviour {
  PL_CLASS(bomb)
 public:
  bool isSnow = false;
  pl::Ref<pl::RigidBody2D> rb;
  pl::Ref<pl::GameObject> players;      // the player's tracked object
  pl::Ref<pl::GameObject> explode;      // the blast effect (copied)
  pl::Ref<pl::GameObject> childOfBomb;  // the lethal blast (copied)

  void awake() override;
  void start() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;
  pl::Routine waitExplode();

 private:
  void spawn(const pl::Ref<pl::GameObject>& what);
  void land();
  bool landed_ = false;
  bool exploded_ = false;
};
