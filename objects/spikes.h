#pragma once
// Spike strips and water: the player dies on them (water also marks the player as having touched
// water, so a grown player dies instead of shrinking); bullets are used up; bunnies and ducks die.
#include "platform/core/Behaviour.h"

class spikes : public pl::Behaviour {
  PL_CLASS(spikes)
 public:
  bool water = false;
  void onContactBegin(const pl::Contact& c) override;
};
