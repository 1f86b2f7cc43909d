#pragma once
// Patrols between edge markers (runs to vtLeft or vtRight without turning; a marker turns it and
// sends it the other way) and, when its sensor sees the player, stops, turns to face them and
// fires: the shot leaves at 0.35 s (dan flying left, dan1 flying right), the firing look ends at
// 0.45 s, the next shot is allowed timeDelayFire seconds after the start. 1.2 s after the shot
// it patrols on if the player is out of sight (keepRun); inside an edge marker (notKeepRun) it
// runs back the way it came. It always runs the way it faces.
// State "stateTrunk": 0 idle, 1 running, 2 firing, 3 dying.
#include "enemies/charger.h"

class trunk : public charger {
  PL_CLASS(trunk)
 public:
  trunk() : charger("trunk", "stateTrunk") {}

  std::string idle = "idle", run = "run", acttack = "acttack", hit = "hit";  // animation assets
  int tam = 0;                         // runs begun
  bool keepRun = false;                // the sensor does not see the player
  bool notKeepRun = false;             // inside an edge marker
  pl::Ref<pl::GameObject> firePoint;   // muzzle
  pl::Ref<pl::GameObject> dan, dan1;   // shot templates: flying left, flying right
  float timeDelayFire = 1.5f;
  bool stopS = false;                  // busy firing

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void doMoveLeft() override;
  void doMoveRight() override;
  void firedan1();  // the player is to the right
  void firedan2();  // the player is to the left
  pl::Routine waitShot();
  pl::Routine waitIdle();
  pl::Routine waitReload();
  pl::Routine waitKeepRun(bool firedRight);

  void playerIdle();
  void playerRun();
  void playerActtack();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { stopS = true; }

 private:
  void runTowards(float x);
  void fire(float facing);
  // A run the way `right` says, turning first when it faces the other way.
  void runFacing(bool right);
};
