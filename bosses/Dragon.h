#pragma once
// The dragon `Dragon`, the second boss: it fights like `boss` (bosses/bossFight.h) with one
// projectile per fire action, a fire ball, a water ball or a knife (`fireDragon`), launched at
// the player. Its detector `raycastDragon` fires on a roll of 8 only beyond 3.5 units. Its hit
// points are always the saved "max_hit_points_of_boss"; a stomp needs 1.31 above its origin.
// Placement: as the boss (bosses/boss.h), templates "Dragon" and "raycastDragon".
#include "bosses/bossDetector.h"
#include "bosses/bossFight.h"

class Dragon : public bossFight {
  PL_CLASS(Dragon)
 public:
  Dragon() : bossFight("stateDragon") {}
  static inline Dragon* instance = nullptr;

  pl::Ref<pl::GameObject> fireBall;     // the projectile template in use
  pl::Ref<pl::GameObject> water, fires;  // the two candidates
  bool isStart = false;                  // use water
  bool isstarFish = false;               // the fire animation plays faster

  void awake() override;
  void start() override;
  void releaseInstance() override {
    if (instance == this) instance = nullptr;
  }
  void shot() override;
  void setAnimetionState(const std::string& name) override;
  float stompHeight() const override { return 1.31f; }
  bool playerInRay() const override;

 protected:
  int startingHitPoints() const override;
  bool stompNeedsLife() const override { return true; }
};

class raycastDragon : public bossDetector {
  PL_CLASS(raycastDragon)
 public:
  static inline raycastDragon* instance = nullptr;
  pl::Ref<Dragon> dragon;

  void awake() override { instance = this; }
  void releaseInstance() override {
    if (instance == this) instance = nullptr;
  }
  bossFight* fighter() const override { return dragon.get(); }
  float fireEightBeyond() const override { return 3.5f; }
};

// A dragon's projectile (also the scorpion boss's sting). On its first frame update it gets one
// impulse towards where the player is then, times `speed`; it never steers after that. Meeting
// the player kills the player (a knife makes no burst); meeting ground or walls on layer 16 a
// knife sticks (frozen, kinematic, parented to what it hit, so it rides a moving platform) and
// goes 1.5 s later, anything else bursts and goes.
class fireDragon : public pl::Behaviour {
  PL_CLASS(fireDragon)
 public:
  float speed = 1;
  pl::Ref<pl::GameObject> players;  // the player's object, taken on creation
  pl::Ref<pl::RigidBody2D> rb;
  pl::Ref<pl::Collider> box;
  bool t = false;                   // the launch impulse was given
  bool isKnife = false;
  pl::Ref<pl::GameObject> psFire;   // burst effect template

  void awake() override;
  void start() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

 private:
  void meet(pl::GameObject* other);
  void burst();
  bool done_ = false;
};
