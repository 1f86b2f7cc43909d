#pragma once
// The detector of a boss fight: on every frame update it casts a ray from its own position
// towards +x, ending at world x `vtRight`, against the physics layers in `layer`. While the
// first collider the ray hits is the player's and the fighter is not busy, it rolls an action:
// fire, run or jump towards the player. The very first decision is always a fire at the player.
//
// Rolls (uniform 1..8; d = |fighter x - player x|, mid range 2 < d < 7):
//   player right: 1/5/6 in mid range jump; 3/7 fire; 8 fire when d > fireEightBeyond();
//                 4 run; 2 long run; anything else waits for the next frame.
//   player left:  3/7 fire; 8 fire when d > fireEightBeyond(); 1/5/6 in mid range jump;
//                 4 run; 2 long run.
// The detector sits at the left edge of the arena, so the ray covers the whole floor.
#include <optional>

#include "platform/core/Behaviour.h"
#include "platform/physics/Physics2D.h"

class bossFight;

class bossDetector : public pl::Behaviour {
  PL_CLASS(bossDetector)
 public:
  float vtRight = 0;                  // world x where the ray ends
  int layer = -1;                     // layer mask of the ray
  std::optional<pl::RaycastHit> rcR;  // the last hit
  int stateRandom = 0;                // the last roll
  bool first = false;                 // a first decision was taken
  bool t = false;                     // the player was in the ray on the last frame update

  void update() override;
  // One frame's decision (what update() does).
  void decide();
  // stateRandom = a uniform integer 1..8.
  void randomState();
  // The action for roll `r`, with the player at px and the fighter at bx (no busy test).
  void act(bossFight& f, int r, float px, float bx);

  // The fighter this detector drives.
  virtual bossFight* fighter() const = 0;
  // A roll of 8 fires only beyond this distance.
  virtual float fireEightBeyond() const = 0;
};
