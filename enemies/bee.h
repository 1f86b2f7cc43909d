#pragma once
// Flies along its waypoints without turning and drops a bomb (`danBee`) every 0.8 s +
// `timeDelayFire` while it flies. Standing exactly on the waypoint it heads for (as when placed
// on its first one) it hovers 0.8 s; the exact test then rests 0.9 s.
// State "stateBee": 0 flying, 1 dropping a bomb, 2 dying.
#include "enemies/enemy.h"

class bee : public enemy {
  PL_CLASS(bee)
 public:
  bee() : enemy("bee", "stateBee") {}

  std::string idle = "idle", acttack = "acttack", hit = "hit";  // animation assets
  bool move1 = false;                  // exact-arrival test switched off
  pl::Ref<pl::GameObject> firePoint;   // where bombs appear
  pl::Ref<pl::GameObject> dan;         // the bomb template
  float timeDelayFire = 1;             // extra seconds between bombs
  bool stopS = false;                  // busy with a bomb

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;

  void firedan();
  pl::Routine waitFire();
  pl::Routine waitMove();
  pl::Routine waitMove1();

  void playerIdle();
  void playerActtack();
  void playerHit();
  void setAnimetionState(const std::string& name) override;
};
