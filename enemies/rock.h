#pragma once
// A waypoint walker that a stomp splits into two smaller rocks of the next generation, one
// faster and one slower, walking the next waypoint list. Split children vanish when the player
// is gone, and their deaths score but are not counted as kills.
// State "stateRock": 0 idle, 1 walking, 2 dying.
#include <vector>

#include "enemies/enemy.h"

class rock : public enemy {
  PL_CLASS(rock)
 public:
  rock() : enemy("rock", "stateRock") { position = {pl::Vec3(0), pl::Vec3(0)}; }

  std::string idle1 = "idle1", run = "run", hit = "hit";
  bool notChild = false;        // placed in the level (split children have it clear)
  bool notInstantiate = false;  // does not split
  pl::Ref<pl::GameObject> players;
  std::vector<pl::Vec3> position1, position2;  // waypoints of the next two generations
  pl::Ref<pl::GameObject> childOfRock1;        // template of the smaller rock

  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void de() override;
  pl::Routine waitPause();

  void playerIdle();
  void playerRun();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  bool countsKill() const override { return notChild; }
  void arrivalAction() override;
};
