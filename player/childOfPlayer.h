#pragma once
// The player's feet sensor: a small trigger at the feet. Touching ground (tag "boderDown" or
// anything on physics layer 16) gives the player its jumps back and takes the slippery airborne
// material off its body; leaving the ground puts the material back.
//
// A landing does not always begin a new overlap: a jump that bumps its head under a low ledge
// never lifts the sensor off the floor, so no overlap ends and none begins. The sensor therefore
// remembers the ground it overlaps, and every frame in which the player stands on it without
// rising from it gives the jumps back as a landing does.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pl {
class Collider;
}
class player;

class childOfPlayer : public pl::Behaviour {
  PL_CLASS(childOfPlayer)
 public:
  pl::Ref<pl::GameObject> players;  // the player object; the sensor lives under it

  // A player moving up faster than this (world units per second, relative to the ground under
  // it) is leaving the ground, not standing on it: the first steps of a jump.
  static constexpr float kRisingSpeed = 0.05f;

  void awake() override;
  void update() override;
  void onDisable() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;

  // The sensor overlaps ground now.
  bool onGround() const;

 private:
  player* owner() const;
  static bool isGround(const pl::GameObject* go);
  // The ground colliders the sensor overlaps, with the sensor's own collider that met each.
  struct Touch {
    pl::Ref<pl::Collider> mine, ground;
  };
  std::vector<Touch> touching_;
  // Drops the touches whose collider is gone or no longer overlaps.
  void prune();
  // Gives the owner its jumps back and its ground material.
  static void land(player& p);
};
