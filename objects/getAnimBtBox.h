#pragma once
// The HUD coin box's hint animation: idle() rests ("stateB" = 0), scale() pulses ("stateB" = 1).
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Animator.h"

class getAnimBtBox : public pl::Behaviour {
  PL_CLASS(getAnimBtBox)
 public:
  pl::Ref<pl::Animator> anim;
  void idle();
  void scale();
};
