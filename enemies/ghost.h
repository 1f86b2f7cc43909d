#pragma once
// Flies along its waypoints (turning at each, no pauses) and, on a timer, vanishes: 0.4 s after
// it starts to fade it moves to physics layer 10, where nothing touches it, and 1.2 s later
// comes back on layer 13. A vanishing that has started runs to its end, frozen or not; a timer
// call that comes while it is dead or frozen is skipped.
// State "stateGhost": 0 flying, 1 vanishing, 2 reappearing, 3 dying.
#include "enemies/enemy.h"

class ghost : public enemy {
  PL_CLASS(ghost)
 public:
  ghost() : enemy("ghost", "stateGhost") {}

  std::string idle1 = "idle1", an = "an", hien = "hien", hit = "hit";  // animation assets
  float spawnTime = 2;   // the first vanishing after this many seconds
  float timeDelay = 4;   // then one every this many seconds

  static constexpr int kVanishedLayer = 10;
  static constexpr int kShownLayer = 13;

  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;

  void hide();
  pl::Routine waitHide();

  void playerIdle();
  void playerAn();
  void playerHien();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void arrivalAction() override { turnAlternating(); }

 private:
  void setLayers(int layer);
};
