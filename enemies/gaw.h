#pragma once
// Charges at constant speed towards the player its sensor sees, to vtLeft or vtRight, and stops
// dead at a wall ("sol") or edge marker ("borderDownFake"); while the player stays in sight the
// sensor starts the next run in the next frame.
// State "stateGaw": 0 idle (and dying), 2 running.
#include "enemies/charger.h"

class gaw : public charger {
  PL_CLASS(gaw)
 public:
  gaw() : charger("gaw", "stateGaw") {}

  std::string idle1 = "idle1", run = "run", hit = "hit";  // animation assets

  void start() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  void doMoveLeft() override;
  void doMoveRight() override;
  // A wall or edge marker: state 0, every tween stopped, velocity (0, 0).
  bool stopAt(pl::GameObject* o);

  void playerIdle();
  void playerRun();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 private:
  void charge(float facing, float x);
};
