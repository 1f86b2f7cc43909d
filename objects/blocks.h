#pragma once
// A breakable brick: a jumping player landing on it from `heightTop` above, or butting it from
// `heightBelow` below (origin to origin), breaks it: the player bounces up with 10 or down with
// 3, two debris pieces fly off and the brick goes. The heights default to 0.59 and 0.43; the
// template sets the values that fit its own brick and the player's capsule.
// "stateBlocks": 0 whole, 1 breaking.
#include <array>

#include "objects/trap.h"
#include "platform/physics/Physics2D.h"

class blocks : public trap {
  PL_CLASS(blocks)
 public:
  blocks() : trap("stateBlocks") {}

  std::array<pl::Ref<pl::GameObject>, 2> childOfBlocks;  // the debris pieces (copied)
  pl::Ref<pl::Collider> box;
  float heightTop = 0.59f;
  float heightBelow = 0.43f;
  bool broken = false;

  void awake() override;
  void onContactBegin(const pl::Contact& c) override;
  // Breaks the brick: the player gets `playerVelocity`, the debris `vy0` and `vy1` upwards.
  void breakBrick(player* p, float playerVelocity, float vy0, float vy1);
};
