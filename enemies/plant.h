#pragma once
// Stands still and fires a pellet when its sensor sees the player: the shot leaves the muzzle
// (firePoint) 0.3 s after the start, the firing look ends at 0.6 s, and the next shot is allowed
// timeDelayFire seconds after the start (stopS: busy firing). It fires the way it faces.
// State "statePlant": 0 idle, 1 firing, 2 dying.
#include "enemies/enemy.h"

class plant : public enemy {
  PL_CLASS(plant)
 public:
  plant() : enemy("plant", "statePlant") {}

  std::string idle = "idle", acttack = "acttack", hit = "hit";  // animation assets
  pl::Ref<pl::GameObject> firePoint;  // muzzle
  pl::Ref<pl::GameObject> dan;        // the shot's template
  float timeDelayFire = 1.5f;
  bool stopS = false;                 // busy firing

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void firedan();
  pl::Routine waitShot();
  pl::Routine waitIdle();
  pl::Routine waitReload();

  void playerIdle();
  void playerActtack();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { stopS = true; }
};
