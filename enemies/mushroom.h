#pragma once
// The plain waypoint walker: stands 0.5 s at each waypoint, puffs sand while it walks on sand,
// dies on spikes it walks into (but not while standing) and always shows its ice block.
// State "stateMush": 0 idle, 1 walking, 2 dying.
#include "enemies/enemy.h"

class mushroom : public enemy {
  PL_CLASS(mushroom)
 public:
  mushroom() : enemy("mushroom", "stateMush") {}

  std::string idle1 = "idle1", run = "run", hit = "hit";  // animation assets
  bool touchSand = false;
  pl::Ref<pl::GameObject> psSand;  // the sand puff copied into the scene
  float timeDelayPsSand = 0.6f;

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void CreateSand();
  void dieF();  // the death by spikes: die() without the fling
  pl::Routine waitPause();

  void playerIdle();
  void playerRun();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  bool alwaysShowsCalf() const override { return true; }
  void onDying() override { move = true; }
  void arrivalAction() override;
};
