#pragma once
// A waypoint crawler that never pauses and leaves short-lived drops behind it while it lives
// and is not frozen. State "stateSlime": 0 moving, 1 dying.
#include "enemies/enemy.h"

class slime : public enemy {
  PL_CLASS(slime)
 public:
  slime() : enemy("slime", "stateSlime") {}

  std::string idle = "idle", hit = "hit";
  pl::Ref<pl::GameObject> firePoint;     // where the drops appear
  pl::Ref<pl::GameObject> childOfSlime;  // template of the drop
  float spawnTime = 1, timeDelay = 1;

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void createChild();

  void playerIdle();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void arrivalAction() override { turnAlternating(); }
};

// A slime drop: gone after 1.4 s, or at once when the player is gone.
class childSlime : public pl::Behaviour {
  PL_CLASS(childSlime)
 public:
  pl::Ref<pl::GameObject> players;

  void start() override;
  void update() override;
  pl::Routine waitDestroy();
};
