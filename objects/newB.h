#pragma once
// The brick `newB`: a head-butt from a small player only bumps it; a grown player breaks it
// into debris. Either way the player is sent back down.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/Animator.h"

class newB : public pl::Behaviour {
  PL_CLASS(newB)
 public:
  std::vector<pl::Ref<pl::GameObject>> childOfBox;  // debris templates
  pl::Ref<pl::Animator> anim;
  pl::Ref<pl::GameObject> l;
  int boxNumber = 1;
  bool first = false;  // broken
  float vtStart = 0;   // rest height
  float headButtDown = 3;  // the player's downward speed after a head-butt

  void awake() override;
  void onContactBegin(const pl::Contact& c) override;
  void breakBox();
  void resetBump();
  void destroyBox();
};
