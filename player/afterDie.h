#pragma once
// The protection trigger: a trigger child of the player, active only during the protection
// after a revival. While it is on, touching an enemy from above stomps it (with the same
// bounces, kills and shakes as a normal stomp); it never hurts the player.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class player;

class afterDie : public pl::Behaviour {
  PL_CLASS(afterDie)
 public:
  pl::Ref<player> pl;  // the protected player (scene)

  void onTriggerBegin(const pl::Contact& c) override;
  // Applies the stomp table to `enemy` (the object whose trigger overlap began).
  void react(pl::GameObject* enemy);
};
