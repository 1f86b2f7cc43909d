#pragma once
// The energy button in a level: a rewarded video that grows the player. Its video badge shows
// on levels after the first; the button is used once and then hides.
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class energy : public pl::Behaviour {
  PL_CLASS(energy)
 public:
  pl::Ref<pl::GameObject> imgAds;  // video badge
  bool touchBt = false;

  void start() override;
  void btGetenergy();
};
