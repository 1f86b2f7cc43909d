#pragma once
// Runs along the ground at moveSpeed in dirX, turns back at walls ("sol") and edge markers
// ("borderDownFake") with a push away and a 0.8 s hold, and jumps at saw markers: "sawC" while
// it faces left, "sawC1" while it faces right. A touch of the player halts it for that instant.
// State "stateBunny": 0 standing, 1 running, 2 rising, 3 falling, 4 dying.
#include "enemies/enemy.h"

class bunny : public enemy {
  PL_CLASS(bunny)
 public:
  bunny() : enemy("bunny", "stateBunny") {}

  std::string idle = "idle", run = "run", jump1 = "jump1", fall = "fall", hit = "hit";  // animation assets
  float dirX = -1;       // -1 left, 1 right, 0 standing
  float moveSpeed = 1;
  float jumpForce = 4;
  bool notRun = false;   // held by a turn: the frame update does not drive it

  void start() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  void jump();
  // The turn at a wall or edge marker: stop, push off, face the other way, run on after 0.8 s.
  void turnBack();
  pl::Routine waitRun();

  void playerIdle();
  void playerRun();
  void playerJump();
  void playerFall();
  void playerHit();
  void setAnimetionState(const std::string& name) override;
};
