#pragma once
// The free-bullet button in a level: a rewarded video that gives free shots. Its video badge
// shows on levels after the first; the button is used once and then hides.
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class infiniteBullect : public pl::Behaviour {
  PL_CLASS(infiniteBullect)
 public:
  pl::Ref<pl::GameObject> imgAds;  // video badge
  bool touchBt = false;

  void start() override;
  void btBullect();
};
