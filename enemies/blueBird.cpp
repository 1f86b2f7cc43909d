/*
 * Marker triggers drive the flight: each one replaces the running x tween with a new one to the
 * end that marker stands for, and a freeze kills the tween until the thaw starts another. The
 * trail runs beside this as a repeating call.
 */
#include "enemies/blueBird.h"

#include "enemies/sandPuff.h"
#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"

PL_REGISTER(blueBird) {
  c.base<enemy>();
  c.field("isdie", &blueBird::isdie);
  c.field("idle", &blueBird::idle);
  c.field("hit", &blueBird::hit);
  c.field("vt", &blueBird::vt);
  c.field("vt1", &blueBird::vt1);
  c.field("time1", &blueBird::time1);
  c.field("flip", &blueBird::flip);
  c.field("t", &blueBird::t);
  c.op("createT", &blueBird::createT);
  c.op("playerIdle", &blueBird::playerIdle);
  c.op("playerHit", &blueBird::playerHit);
}

void blueBird::awake() {
  enemy::awake();
  if (!t) t.reset(part("trail"));
}

void blueBird::start() { invokeRepeating("createT", 0.01, 0.6); }

// A puff behind the bird; the first one after a freeze or the death is the last.
void blueBird::createT() {
  const pl::Vec3 p = gameObject()->position();
  // Behind means against the facing: at x = 5 the puff appears at 4.8 when facing right and at 5.2
  // when facing left.
  spawnSandPuff(t, {facingRight() ? p.x - 0.2f : p.x + 0.2f, p.y - 0.08f, 0});
  if (isdie || ice) cancelInvoke("createT");
}

void blueBird::flyLeft() { pl::tween::moveX(gameObject(), vt, time1); }
void blueBird::flyRight() { pl::tween::moveX(gameObject(), vt1, time1); }

void blueBird::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("bb")) {
    // The old tween has to go first, or two tweens would pull x towards different ends.
    pl::tween::kill(gameObject());
    // Until its first "bb1" the bird keeps the facing it was placed with.
    if (flip) turn(0);
    flyLeft();
  } else if (o->compareTag("bb1")) {
    flip = true;
    pl::tween::kill(gameObject());
    turn(180);
    flyRight();
  } else if (o->compareTag("die")) {
    damageBullet(o, true);
  } else {
    iceBullet(o);
  }
}

void blueBird::freezeFirst() { pl::tween::kill(gameObject()); }

// The new crossing takes the full time1 however little distance is left, so a thaw near the end
// makes for a slow flight.
void blueBird::resumeAfterFreeze() {
  if (facingRight()) flyRight();
  else flyLeft();
}

void blueBird::playerIdle() { setAnimetionState(state = "idle"); }
void blueBird::playerHit() { setAnimetionState(state = "hit"); }

void blueBird::setAnimetionState(const std::string& name) {
  if (name == "hit") setAnimation(hit, true, 0.8f);
  else setAnimation(idle, true, 1.0f);
}
