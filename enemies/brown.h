#pragma once
// The riding platform `brown` (tag "bb1"). While the player stands on it (`move`, set and
// cleared by the player) it moves towards `nextPost` and stays there; when the player leaves,
// move1() brings back only its start height, over `time` seconds. A new ride during the return
// stops the return.
// State "stateBrown": 0 idle, or moving while not below nextPost; 1 moving while below nextPost;
// 2 returning.
#include "enemies/ridingPlatform.h"
#include "platform/core/Math.h"

class brown : public ridingPlatform {
  PL_CLASS(brown)
 public:
  brown() : ridingPlatform("stateBrown") {}

  float speed = 0.5f;          // units per second towards nextPost
  float time = 1;              // seconds of the return
  pl::Vec3 nextPost{0, 0, 0};  // where it moves while ridden
  pl::Vec3 post{0, 0, 0};      // position on creation
  bool move = false;           // the player stands on it

  void awake() override;
  void update() override;
  void move1();
};
