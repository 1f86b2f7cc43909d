#pragma once
// Hovers along its waypoints until a first stomp takes its leaves: it drops (its box turns
// solid 0.3 s later), lands on the ground and runs, turning at edge markers.
// State "stateRadish": 0 hovering, 1 falling after the first stomp, 2 dying, 3 running.
#include "enemies/enemy.h"

class radish : public enemy {
  PL_CLASS(radish)
 public:
  radish() : enemy("radish", "stateRadish") {}

  std::string run = "run", idle1 = "idle1", idle2 = "idle2", hit = "hit";
  int counT = 0;          // stomps taken
  bool touchBD = false;   // leaves lost: it runs on the ground
  int dirX = 0;           // running direction, -1 or 1
  int moveSpeed = 2;      // running speed (the velocity is the integer dirX * moveSpeed)
  pl::Ref<pl::GameObject> ps;  // its leaves

  int getCounT() const override { return counT; }

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  // A counted stomp from above (or an "af" overlap).
  void stomped();
  pl::Routine waitSolid();
  pl::Routine waitArrival();

  void playerRun1();
  void playerIdle1();
  void playerIdle2();
  void hits();
  void setAnimetionState(const std::string& name) override;

 protected:
  void freezeFirst() override;
  void resumeAfterFreeze() override;
  void onDying() override { move = true; }
  void arrivalAction() override;
};
