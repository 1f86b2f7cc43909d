#pragma once
// The riding platform `brown` (tag "bb1"). Not built yet beyond its flag and its return:
// the player sets `move` while standing on it; move1() slides it back to its start height.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class brown : public pl::Behaviour {
  PL_CLASS(brown)
 public:
  float time = 1;        // seconds of the return
  pl::Vec3 post{0, 0, 0};  // position on creation
  bool move = false;     // the player stands on it
  void awake() override;
  void move1();
};
