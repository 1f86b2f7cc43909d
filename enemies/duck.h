#pragma once
// Stands and hops on a timer ("jump", first after spawnTime, then every timeDelay seconds):
// four hops one way, a turn, four hops back, a turn, and again. An edge marker pushes it back
// and starts the second half of the cycle. Each thaw adds one more hop schedule.
// countT: hops in the current cycle of eight.
// State "stateDuck": 0 standing, 1 rising, 2 falling, 4 dying.
#include "enemies/enemy.h"

class duck : public enemy {
  PL_CLASS(duck)
 public:
  duck() : enemy("duck", "stateDuck") { speed = 1; }

  std::string idle1 = "idle1", jump1 = "jump1", fall = "fall", hit = "hit";  // animation assets
  float dirX = -1;         // hop direction (the base's speed is the horizontal hop speed)
  float jumpForce = 3;
  float spawnTime = 1, timeDelay = 2;
  int countT = 0;
  bool flipX = false;      // turn before the next hop
  bool stop = false;       // ends the hop schedule at its next call
  bool notUd = false;      // the state parameter is no longer updated
  bool touchSand = false, touchMoss = false;
  pl::Ref<pl::GameObject> psSand, psMoss;  // dust effects

  void awake() override;
  void start() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  void jump();
  pl::Routine hopRoutine();
  // A hop: velocity (dirX × speed, jumpForce).
  void hop();
  // Turns to face the other way, then hops.
  void turnAndHop();
  void dust(float dy);

  void playerIdle();
  void playerJump();
  void playerFall();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override {
    stop = true;
    notUd = true;
  }
  void resumeAfterFreeze() override;
};
