#pragma once
// The bullets: the player's damage bullets (`bulletsPlayer`, tag "die"), its ice bullets
// (`bullectIce`, tag "fire_ice") and the enemies' pellet (`dan`, tag "dan", fired by trunks and
// plants). Each bullet template carries one of these; the player's shots are in playerWeapons.cpp.
#include <optional>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

// Physics layers that stop the player's bullets outright (solid scenery), and the ground layer
// a damage bullet hops on.
inline constexpr int kBulletStopLayerA = 12;
inline constexpr int kBulletStopLayerB = 23;
inline constexpr int kBulletGroundLayer = 16;

// The flight both player bullets share: a fixed horizontal speed, a fixed or free vertical speed,
// a forward and an upward probe against `groundLayer`, and a 3 s life.
class flyingBullet : public pl::Behaviour {
  PL_CLASS(flyingBullet)
 public:
  pl::Ref<pl::GameObject> pl;          // the player's tracked object, taken on creation
  float speed = 4;                     // horizontal speed
  float force = 2;                     // vertical speed of a ground hop
  float dirX = 1;                      // -1 left, +1 right
  pl::Ref<pl::RigidBody2D> rb;
  std::optional<pl::RaycastHit> checkHit, checkHit1;  // last forward and upward probes
  float distance = 0.06f;              // probe length
  float y = 0;                         // fixed vertical speed when By is set
  int groundLayer = 0;                 // layer mask the probes test
  bool By = false;                     // use the fixed vertical speed y

  static constexpr double kLife = 3;   // seconds before a bullet destroys itself

  void awake() override;
  void fixedUpdate() override;

 protected:
  // One physics step of flight; true when the bullet was destroyed.
  bool fly();
  void destroySelf();
};

class bulletsPlayer : public flyingBullet {
  PL_CLASS(bulletsPlayer)
 public:
  bool bounce = false;     // false: hop on ground; true: destroyed on ground
  bool rotationF = false;  // spin while flying

  static constexpr float kSpinDegreesPerSecond = -480;

  void fixedUpdate() override;
  void onContactBegin(const pl::Contact& c) override;
};

class bullectIce : public flyingBullet {
  PL_CLASS(bullectIce)
 public:
  void onContactBegin(const pl::Contact& c) override;
};

// The enemies' pellet: flies at `speed` until it meets ground, a wall, the player, a player bullet,
// spikes or a snail, then bursts into its two shards.
class dan : public pl::Behaviour {
  PL_CLASS(dan)
 public:
  pl::Ref<pl::RigidBody2D> rb;
  float speed = -2;                    // horizontal speed (the sign is the direction)
  pl::Ref<pl::GameObject> players;     // the player's tracked object, taken on creation
  pl::Ref<pl::GameObject> v1, v2;      // shard templates
  bool plants = false;                 // fired by a plant (its shards sit differently)
  bool brock = false;                  // already burst by danV()

  static constexpr double kShardLife = 0.6;  // seconds a shard copy lives

  void awake() override;
  void update() override;
  void onContactBegin(const pl::Contact& c) override;
  // Bursts the pellet where it is, at most once; the pellet itself stays.
  void danV();

 private:
  void shard(const pl::Ref<pl::GameObject>& piece, float dx, float dy);
};
