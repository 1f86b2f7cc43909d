#pragma once
// The waypoint platform `grey` (tag "bb": the player rides it when landing on it from above).
// It moves along `position` in the physics step and pauses `time` seconds at each waypoint; the
// state after a pause shows which end it last left.
// State "stateGrey": 0 pausing (and moving on from a middle waypoint); 1 after a pause at the
// last waypoint; 2 on start and after a pause at the first waypoint.
#include <vector>

#include "enemies/ridingPlatform.h"
#include "platform/core/Math.h"

class grey : public ridingPlatform {
  PL_CLASS(grey)
 public:
  grey() : ridingPlatform("stateGrey") {}

  std::vector<pl::Vec3> position;  // the waypoints
  int nextPostIndex = 0;
  pl::Vec3 nextPost{0, 0, 0};
  float speed = 1;
  bool first = false;
  bool move = false;   // pausing
  float time = 0.6f;   // pause per waypoint

  void start() override;
  void fixedUpdate() override;
  pl::Routine waitPause();

  // Within the arrival box (±0.1 in x and y) of `p`.
  bool at(const pl::Vec3& p) const;

 private:
  void moveU();
};
