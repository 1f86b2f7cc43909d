/*
 * Holds the behaviour the enemy kinds share: freezing, dying, animation state and waypoint patrol.
 * Bullet contacts enter through iceBullet, which leads to freeze and a timed thaw, or through
 * damageBullet, which records the bullet's side and calls die. Death runs through dieWith, which
 * reads the kind's row in the death table for its numbers and calls virtual hooks for what a row
 * cannot express. The removal routine then destroys the object. The flags isdie and ice are the
 * shared state that derived classes test before they act.
 */
#include "enemies/enemy.h"

#include <cmath>

#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "state/Data.h"

// The colliders and the patrol fields are not registered here; a kind that uses them adds them in
// its own registration.
PL_REGISTER_ABSTRACT(enemy) {
  c.field("anim", &enemy::anim);
  c.field("skeleton", &enemy::skeleton);
  c.field("rb", &enemy::rb);
  c.field("calf", &enemy::calf);
  c.field("state", &enemy::state);
  c.field("ice", &enemy::ice);
  c.field("timeT", &enemy::timeT);
  c.field("d1", &enemy::d1);
  c.field("d2", &enemy::d2);
  c.op("die", &enemy::die);
  c.op("freeze", &enemy::freeze);
  c.op("waitNotFreeze", &enemy::waitNotFreeze);
  c.op("setAnimetionState", &enemy::setAnimetionState);
  c.op("setAnimation", &enemy::setAnimation);
}

// ---- the death table ------------------------------------------------------------------------

namespace {

using T = DeathRow::Trigger;

// The row starts with the defaults from DeathRow, so each block below lists only what differs from
// them.
DeathRow row(const char* kind) {
  DeathRow r;
  r.kind = kind;
  return r;
}

std::vector<DeathRow> buildDeathTable() {
  std::vector<DeathRow> t;
  DeathRow r;

  r = row("angrypig");  // move
  r.dyingValue = 3;
  t.push_back(r);

  r = row("bat");  // stops its tweens first; no fling, no collider change, no state change
  r.stopTweens = true;
  r.fling = false;
  r.keepFacing = false;
  r.trigger = T::None;
  r.gravityMin = r.gravityMax = 2.5f;
  r.dyingValue = 3;
  r.stateStep = false;
  r.destroyAt = 0.6f;
  t.push_back(r);

  r = row("bee");
  // A zero fling still writes the velocity and so stops the body. This differs from fling = false,
  // which leaves the current motion alone.
  r.d1 = r.d2 = r.neither = {0, 0};
  r.keepFacing = false;
  r.trigger = T::None;
  r.gravityMin = r.gravityMax = 2.8f;
  r.dyingValue = 2;
  r.stateAt = 0.3f;
  r.destroyAt = 0.5f;
  t.push_back(r);

  r = row("blueBird");  // stops its tweens first; dying value before the fling
  r.stopTweens = true;
  r.stateFirst = true;
  r.neither = {0, 2};
  r.trigger = T::None;
  r.gravityMin = 2.5f;
  r.gravityMax = 2.8f;
  r.dyingValue = 1;
  r.stateStep = false;
  r.destroyAt = 0.5f;
  t.push_back(r);

  r = row("bunny");
  r.gravityMin = r.gravityMax = 3;
  r.dyingValue = 4;
  r.destroyAt = 1.2f;
  t.push_back(r);

  r = row("chameleon");  // stops; stops its tweens
  r.stopTweens = true;
  r.neither = {0, 2};
  r.gravity = false;
  r.dyingValue = 3;
  r.destroyAt = 1.2f;
  t.push_back(r);

  r = row("chicken");  // notfly; stops its tweens; drawing order 3 on moss
  r.stopTweens = true;
  r.keepFacing = false;
  r.gravityMin = r.gravityMax = 3;
  r.dyingValue = 3;
  r.stateStep = false;
  r.destroyAt = 1.0f;
  t.push_back(r);

  r = row("duck");  // stop, notUd
  r.gravity = false;
  r.dyingValue = 4;
  r.stateAt = 0.4f;
  r.destroyAt = 1.4f;
  t.push_back(r);

  r = row("gaw");  // stops its tweens
  r.stopTweens = true;
  r.d1 = {-4, 3};
  r.d2 = {4, 3};
  r.gravity = false;
  r.dyingValue = 0;
  r.stateStep = false;
  r.destroyAt = 2.0f;
  t.push_back(r);

  r = row("ghost");
  r.fling = false;
  r.trigger = T::None;
  r.dyingValue = 3;
  r.stateAt = 0.3f;
  r.destroyAt = 0.6f;
  t.push_back(r);

  // Uses the defaults throughout: box becomes a trigger, gravity scale 2, state 2 at once, state 0
  // after 0.2 s, removal after 0.9 s.
  r = row("mushroom");  // move
  t.push_back(r);

  r = row("plant");  // stopS
  r.trigger = T::Cc;
  r.destroyAt = 1.0f;
  t.push_back(r);

  r = row("radish");  // move
  r.d1 = r.d2 = r.neither = {0, 4};
  r.gravity = false;
  r.stateStep = false;
  r.destroyAt = 0.8f;
  t.push_back(r);

  r = row("rino");  // runed = false
  r.gravity = false;
  r.destroyAt = 0.6f;
  t.push_back(r);

  r = row("rock");
  t.push_back(r);

  r = row("skull");
  r.keepFacing = false;
  r.trigger = T::Cr;
  r.dyingValue = 4;
  r.destroyAt = 1.2f;
  t.push_back(r);

  r = row("slime");
  r.neither = {0, 2};
  r.trigger = T::Cr;
  r.gravity = false;
  r.dyingValue = 1;
  t.push_back(r);

  r = row("snail");  // its trigger capsule becomes solid instead
  r.spinTime = 0.7f;
  // Own sends the collider step to dieCollider() in place of the box, cc or cr lookup.
  r.trigger = T::Own;
  r.gravity = false;
  r.dyingValue = 6;
  r.stateValue = 3;
  r.destroyAt = 0.5f;
  t.push_back(r);

  r = row("trunk");  // stopS; stops its tweens
  r.stopTweens = true;
  r.gravity = false;
  r.dyingValue = 3;
  r.destroyAt = 0.6f;
  t.push_back(r);

  r = row("turtle");  // physics layer 14; spikes hidden at the state step
  r.d1 = r.d2 = r.neither = {0, 3};
  r.keepFacing = false;
  r.gravity = false;
  r.dyingValue = 2;
  t.push_back(r);
  return t;
}

}  // namespace

const std::vector<DeathRow>& deathTable() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<DeathRow> t = buildDeathTable();
  return t;
}

const DeathRow& deathRowOf(const std::string& kind) {
  for (const DeathRow& r : deathTable())
    if (r.kind == kind) return r;
  static const DeathRow standard = row("standard");
  return standard;
}

// ---- life cycle -------------------------------------------------------------------------------

enemy::enemy(const char* kind, const char* stateParam) : kind_(kind), stateParam_(stateParam) {}

void enemy::awake() {
  pl::GameObject* go = gameObject();
  // References already set by level data are kept; only empty ones are looked up.
  if (!anim) anim.reset(go->getComponent<pl::Animator>());
  if (!rb) rb.reset(go->getComponent<pl::RigidBody2D>());
  if (!skeleton) skeleton.reset(go->getComponentInChildren<pl::Skeleton>(true));
  // Parts of the kind's own template, found by name when the data leaves them empty (names in
  // data would find the first such object of the whole level).
  if (!calf) calf.reset(go->child("calf"));
  if (calf) calf->setActive(false);
}

pl::GameObject* enemy::part(const char* name) const { return gameObject()->child(name); }

void enemy::setState(int value) {
  if (anim) anim->setInteger(stateParam_, value);
}

// Without an animator this returns 0, which cannot be told apart from a real state 0.
int enemy::getState() const { return anim ? anim->getInteger(stateParam_) : 0; }

void enemy::setAnimation(const std::string& animation, bool loop, float timeScale) {
  // An empty animation name leaves the current animation playing.
  if (!skeleton || animation.empty()) return;
  pl::TrackEntry* e = skeleton->setAnimation(0, animation, loop);
  e->timeScale = timeScale;
}

bool enemy::facingRight() const { return gameObject()->rotation().y != 0; }

void enemy::turn(float yDegrees, float seconds) { pl::tween::rotate(gameObject(), {0, yDegrees, 0}, seconds); }

// ---- freeze

void enemy::freeze() {
  // A second freeze would save the already stopped speed 0 in timeT, and the thaw would then leave
  // the skeleton standing still. The early return also means that another hit does not extend the
  // freeze.
  if (ice) return;
  freezeFirst();
  timeT = skeleton ? skeleton->timeScale : 1;
  ice = true;
  if (calf && (Data::Show_effect.get() || alwaysShowsCalf())) calf->setActive(true);
  if (skeleton) skeleton->timeScale = 0;  // stops in its current pose
  startRoutine(waitNotFreeze());
}

pl::Routine enemy::waitNotFreeze() {
  co_await pl::WaitSeconds{static_cast<double>(Data::time_freeze.get())};
  // Cleared before resumeAfterFreeze(), so the kind's hook already sees a thawed enemy.
  ice = false;
  if (calf) calf->setActive(false);
  if (skeleton) skeleton->timeScale = timeT;
  resumeAfterFreeze();
}

// The result says whether the object was an ice bullet, not whether the enemy froze: a dead enemy
// returns true as well.
bool enemy::iceBullet(pl::GameObject* other) {
  if (!other || !other->compareTag("fire_ice")) return false;
  if (isdie) return true;  // a dead enemy leaves the bullet alone
  gameObject()->engine().destroy(other);
  freeze();
  return true;
}

void enemy::damageBullet(pl::GameObject* bullet, bool recordSide) {
  if (!bullet) return;
  if (recordSide) {
    // A bullet on the right sets d1, whose default fling goes left. With the bullet at x = 5 and
    // the enemy at x = 4, the velocity becomes (-3, 3). Equal x counts as the left side and sets
    // d2.
    if (bullet->position().x > gameObject()->position().x) d1 = true;
    else d2 = true;
  }
  gameObject()->engine().destroy(bullet);
  die();
}

// ---- death

void enemy::die() { dieWith(true, deathRow().spinTime); }

// The body is flung only if both the argument and the kind's row allow it. The steps depend on
// their order, as noted at each one.
void enemy::dieWith(bool fling, float spinTime) {
  const DeathRow& row = deathRow();
  pl::GameObject* go = gameObject();
  // 1. The kill report, once.
  if (countBot* bot = countBot::instance; bot && !isdie && countsKill()) bot->updateKillBot();
  // 2. Dead, and the kind's stop flags.
  if (row.stopTweens) pl::tween::kill(go);
  // Must follow the kill report, which uses !isdie to count an enemy once, and must precede
  // onDying(), so that the hook runs on an enemy already marked dead.
  isdie = true;
  onDying();
  if (row.stateFirst) setState(row.dyingValue);
  // 3. Fling away from the bullet, or straight up.
  if (fling && row.fling && rb) {
    if (d1) rb->setVelocity(row.d1);
    else if (d2) rb->setVelocity(row.d2);
    else {
      rb->setVelocity({0, 0});
      rb->setVelocity(row.neither);
    }
  }
  // 4. Topple, keeping the facing.
  const float facing = row.keepFacing && facingRight() ? 180.0f : 0.0f;
  // Has to come after the tween kill in step 2, which would otherwise stop this rotation too.
  pl::tween::rotate(go, {0, facing, -80}, spinTime);
  // 5. Fall through the ground.
  if (row.trigger == DeathRow::Trigger::Own) dieCollider();
  else if (pl::Collider* c = colliderOf(row.trigger)) c->setTrigger(true);
  // 6. Dying state and gravity.
  setState(row.dyingValue);
  // Equal bounds are used directly without a random draw. The blueBird row, with 2.5 and 2.8, gets
  // a value between them for each death.
  if (row.gravity && rb)
    rb->setGravityScale(row.gravityMin == row.gravityMax ? row.gravityMin : pl::Random::range(row.gravityMin, row.gravityMax));
  // 7. Removal.
  startRoutine(removal(row));
  // 8. The score, on every call.
  if (gameControll* gc = gameControll::instance) gc->updatePoint(gc->point_monter);
}

// The row is taken by value, so the suspended routine owns its copy across the waits.
pl::Routine enemy::removal(DeathRow row) {
  if (row.stateStep) {
    co_await pl::WaitSeconds{row.stateAt};
    setState(row.stateValue);
    onRemovalStep();
    // Waits only for the remainder, because destroyAt counts from the death. The duck row waits
    // 0.4 s, then 1.0 s, for 1.4 s in all.
    co_await pl::WaitSeconds{row.destroyAt - row.stateAt};
  } else {
    co_await pl::WaitSeconds{row.destroyAt};
  }
  gameObject()->engine().destroy(gameObject());
}

pl::Collider* enemy::colliderOf(DeathRow::Trigger t) const {
  switch (t) {
    case DeathRow::Trigger::Box: return box.get();
    case DeathRow::Trigger::Cc: return cc.get();
    case DeathRow::Trigger::Cr: return cr.get();
    // None and Own end here; the caller skips a null collider, so an unset reference is harmless
    // too.
    default: return nullptr;
  }
}

// ---- waypoint patrol

void enemy::firstWaypoint() {
  if (position.empty()) {
    pl::log::error(kind_ + " " + gameObject()->name() + ": no waypoints in position");
    return;
  }
  // Sets the target only. The enemy is not moved there and walks to it from where it was placed.
  nextPost = position[0];
}

// The tolerance is 0.1 on x and y; z is not compared.
bool enemy::atNextPost() const {
  const pl::Vec3 p = gameObject()->position();
  return p.x >= nextPost.x - 0.1f && p.x <= nextPost.x + 0.1f && p.y >= nextPost.y - 0.1f && p.y <= nextPost.y + 0.1f;
}

// moveU() sets first only after the arrival hook, so the first arrival turns to 0°. Later arrivals
// then alternate: 180°, 0°, 180°.
void enemy::turnAlternating() { turn(!facingRight() && first ? 180.0f : 0.0f); }

bool enemy::moveU() {
  if (position.empty()) return false;  // a level-data error, logged on creation
  if (atNextPost()) {
    arrivalAction();
    nextPostIndex += 1;
    // Wraps to the start, so three waypoints are visited as 0, 1, 2, 0.
    if (nextPostIndex >= static_cast<int>(position.size())) nextPostIndex = 0;
    nextPost = position[nextPostIndex];
    first = true;
    return true;
  }
  pl::GameObject* go = gameObject();
  const pl::Vec3 p = go->position();
  const pl::Vec3 d = nextPost - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float step = speed * pl::Time::deltaTime();
  // Lands exactly on the target when one step would reach or pass it, which also avoids dividing
  // by a zero len. Otherwise it covers a fraction of the way: a step of 0.02 over a distance of
  // 0.5 moves 4% of d.
  go->setPosition(len <= step ? nextPost : p + d * (step / len));
  return false;
}
