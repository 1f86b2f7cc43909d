#pragma once
// Stands until its sensor sees the player, walks up to them (a run towards vtLeft or vtRight
// that the sensor restarts every frame) and, within 2 units along x, strikes with its tongue
// (luoi, out from 0.5 s to 0.9 s). Free again 1.5 s after the strike began; 2 s later it runs
// on if the player is out of sight (keepRun), away from an edge marker it stands in.
// State "stateChame": 0 idle, 1 running, 2 striking, 3 dying.
#include "enemies/charger.h"

class chameleon : public charger {
  PL_CLASS(chameleon)
 public:
  chameleon() : charger("chameleon", "stateChame") {}

  std::string idle1 = "idle1", run = "run", acttack = "acttack", hit = "hit";  // animation assets
  pl::Ref<pl::GameObject> luoi;  // the tongue
  bool stops = false;            // busy striking
  bool keepRun = false;          // the sensor does not see the player
  bool notKeepRun = false;       // inside an edge marker

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void doMoveLeft() override;
  void doMoveRight() override;
  void attack();
  pl::Routine strike();
  pl::Routine waitKeepRun();

  void playerIdle();
  void playerRun();
  void playerActtack();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { stops = true; }

 private:
  void walk(float facing, float x);
};
