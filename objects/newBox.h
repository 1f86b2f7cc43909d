#pragma once
// The coin box `newBox`: each head-butt from below bumps it and, a moment later, sends a coin
// up out of it that pays when it arrives; after `n` coins it shows its empty look and stops.
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/Sprite.h"

class newBox : public pl::Behaviour {
  PL_CLASS(newBox)
 public:
  pl::Ref<pl::GameObject> l;       // where the coins appear
  int n = 1;                       // coins it holds
  int countT = 0;                  // hits so far
  pl::Ref<pl::GameObject> kc;      // coin effect template
  pl::Ref<pl::SpriteRenderer> sr;  // its sprite
  std::string after;               // the empty box's sprite
  float vtStart = 0;               // rest height

  void awake() override;
  void onContactBegin(const pl::Contact& c) override;
  pl::Routine waitCoin();
};
