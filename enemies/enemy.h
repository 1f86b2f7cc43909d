#pragma once
// What every enemy kind shares: the state parameter and the show operations over the skeleton,
// the freeze by ice bullets, the death by damage bullets, stomps, shells and spikes (fling,
// spin, fall through the ground, removal), the kill report and the score, the waypoint patrol
// and the facing convention (left at 0° about y, right at 180°; the art faces left).
//
// Each kind is a short class over this one that names its state parameter, registers its
// fields (its dead flag under its own name: isdie, isDie or isDied) and overrides only what
// differs: its frame update and contacts, its animations, the extra steps of freeze and death.
// How each kind dies is one row of deathTable(), looked up by the kind's name.
//
// The player's contact rules reach an enemy through this class: getCounT(), getCountT(),
// isDead(), die() and de().
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Animator.h"
#include "platform/media/Skeleton.h"
#include "platform/physics/Physics2D.h"

// One kind's death: the per-kind columns of die().
struct DeathRow {
  enum class Trigger { None, Box, Cc, Cr, Own };  // which collider becomes a trigger (Own: the kind's)
  std::string kind;
  bool stopTweens = false;   // step 2 stops every tween of its object
  bool stateFirst = false;   // the dying value is set before the fling
  bool fling = true;         // false: the velocity stays as it is
  pl::Vec2 d1{-3, 3}, d2{3, 3}, neither{0, 3};  // fling velocities by bullet side
  bool keepFacing = true;    // spin to (0, facing, -80); false: to (0, 0, -80)
  float spinTime = 1;
  Trigger trigger = Trigger::Box;
  bool gravity = true;       // false: the gravity scale is left as it is
  float gravityMin = 2, gravityMax = 2;  // drawn uniformly when they differ
  int dyingValue = 2;
  bool stateStep = true;     // the removal sets the state parameter once before the destroy
  float stateAt = 0.2f;
  int stateValue = 0;
  float destroyAt = 0.9f;    // seconds after die()
};

// Every kind's row, one per kind.
const std::vector<DeathRow>& deathTable();
// The row of `kind`; a kind without one (a stand-in in tests) gets the standard row.
const DeathRow& deathRowOf(const std::string& kind);

class enemy : public pl::Behaviour {
  PL_CLASS(enemy)
 public:
  // `kind` is the class name (and tag); `stateParam` the state machine's integer parameter.
  enemy(const char* kind, const char* stateParam);
  enemy() : enemy("enemy", "state") {}

  // ---- fields every kind has (level data unless said)
  pl::Ref<pl::Animator> anim;
  pl::Ref<pl::Skeleton> skeleton;   // the skeletal animation that draws the enemy
  pl::Ref<pl::RigidBody2D> rb;
  pl::Ref<pl::Collider> box, cc, cr;  // the kind's main collider (which one: its death row)
  pl::Ref<pl::GameObject> calf;     // the ice block, shown while frozen
  std::string state;                // animation shown last
  bool isdie = false;               // the dead flag (reflected as isdie, isDie or isDied by kind)
  bool ice = false;
  float timeT = 1;                  // skeleton playback speed saved by freeze()
  bool d1 = false, d2 = false;      // side of the damage bullet that killed it

  // ---- waypoint patrol (kinds that use it)
  std::vector<pl::Vec3> position;
  int nextPostIndex = 0;
  pl::Vec3 nextPost{0, 0, 0};
  float speed = 1;
  bool first = false;
  bool move = false;

  // ---- what the player's contact rules read and call
  virtual int getCounT() const { return 0; }   // stomps taken (angry pig, radish)
  virtual int getCountT() const { return 0; }  // shell or spike phase (snail, turtle, skull)
  bool isDead() const { return isdie; }
  virtual void die();
  virtual void de() {}                         // the rock's split

  // ---- the life cycle
  void freeze();
  pl::Routine waitNotFreeze();
  void setAnimation(const std::string& animation, bool loop, float timeScale);
  virtual void setAnimetionState(const std::string& name) { (void)name; }

  // The state parameter.
  void setState(int value);
  int getState() const;
  const char* stateParameter() const { return stateParam_; }
  const std::string& kind() const { return kind_; }
  const DeathRow& deathRow() const { return deathRowOf(kind_); }

  // Facing: right when the rotation's y component is not 0.
  bool facingRight() const;
  // A rotation tween to `yDegrees` (0 left, 180 right) about y.
  void turn(float yDegrees, float seconds = 0.01f);

  // One waypoint patrol step; true when the enemy arrived this frame (and did not move).
  bool moveU();
  bool atNextPost() const;
  // The first waypoint (creation): nextPost = position[0].
  void firstWaypoint();
  // The alternating turn: to 180° when facing left and `first` is set, else to 0°.
  void turnAlternating();

  // An ice bullet: destroyed and freeze() while alive. True when `other` is one.
  bool iceBullet(pl::GameObject* other);
  // A damage bullet: records the side when asked, destroys the bullet, die().
  void damageBullet(pl::GameObject* bullet, bool recordSide);

  void awake() override;

 protected:
  // The child of this enemy's object named `name` (null when missing).
  pl::GameObject* part(const char* name) const;
  // Per-kind steps (defaults do nothing).
  virtual void freezeFirst() {}            // extra first step of freeze()
  virtual void resumeAfterFreeze() {}      // after the thaw
  virtual bool alwaysShowsCalf() const { return false; }
  virtual bool countsKill() const { return true; }  // rock children do not count
  virtual void onDying() {}                // the kind's stop flags (step 2)
  virtual void dieCollider() {}            // for DeathRow::Trigger::Own
  virtual void onRemovalStep() {}          // at the removal's state step
  virtual void arrivalAction() {}          // patrol arrival (turns and pauses)

  // die() with or without the fling; dieF() is the death by spikes.
  void dieWith(bool fling, float spinTime);
  pl::Routine removal(DeathRow row);
  pl::Collider* colliderOf(DeathRow::Trigger t) const;

 private:
  std::string kind_;
  const char* stateParam_;
};

// Registers the patrol fields on a patrolling kind's class builder (the shared fields and
// operations come with c.base<enemy>()).
template <class B>
void registerPatrol(B& c) {
  c.field("position", &enemy::position);
  c.field("nextPostIndex", &enemy::nextPostIndex);
  c.field("nextPost", &enemy::nextPost);
  c.field("speed", &enemy::speed);
  c.field("first", &enemy::first);
  c.field("move", &enemy::move);
}
