#pragma once
// The player's feet sensor: a small trigger at the feet. Touching ground (tag "boderDown" or
// anything on physics layer 16) gives the player its jumps back and takes the slippery airborne
// material off its body; leaving the ground puts the material back.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class player;

class childOfPlayer : public pl::Behaviour {
  PL_CLASS(childOfPlayer)
 public:
  pl::Ref<pl::GameObject> players;  // the player object; the sensor lives under it

  void awake() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;

 private:
  player* owner() const;
  static bool isGround(const pl::GameObject* go);
};
