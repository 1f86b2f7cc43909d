#pragma once
// The fan platform that drops `fan`. Not built yet beyond its return: moveVT() stops its tweens
// and puts it back at its home position `vt`, taken on start.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class fan : public pl::Behaviour {
  PL_CLASS(fan)
 public:
  pl::Vec2 vt{0, 0};
  void start() override;
  void moveVT();
};
