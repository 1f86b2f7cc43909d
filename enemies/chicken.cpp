/*
 * Carries the chicken through a cycle: fall() gives it gravity, the ground contact calls land(),
 * waitGround() holds it and flyBack() tweens it up to vt. The flags notfly, falling and isWFly
 * record the phase, so the trail and the thaw know where in the cycle it is. The drop uses the
 * body's gravity and the return a tween, so land() takes the gravity away before the flight.
 */
#include "enemies/chicken.h"

#include "enemies/sandPuff.h"
#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"
#include "player/cameraFollow.h"

PL_REGISTER(chicken) {
  c.base<enemy>();
  c.field("isDied", &chicken::isdie);
  c.field("box", &chicken::box);
  c.field("fall1", &chicken::fall1);
  c.field("idle", &chicken::idle);
  c.field("ground", &chicken::ground);
  c.field("hit", &chicken::hit);
  c.field("vt", &chicken::vt);
  c.field("time", &chicken::time);
  c.field("gravity", &chicken::gravity);
  c.field("notfly", &chicken::notfly);
  c.field("falling", &chicken::falling);
  c.field("isWFly", &chicken::isWFly);
  c.field("touchMoss", &chicken::touchMoss);
  c.field("touchIce", &chicken::touchIce);
  c.field("t", &chicken::t);
  c.field("psMoss", &chicken::psMoss);
  c.field("psIce", &chicken::psIce);
  c.op("createT", &chicken::createT);
  c.op("fall", &chicken::fall);
  c.op("playerFall", &chicken::playerFall);
  c.op("playerGround", &chicken::playerGround);
  c.op("playerIdle", &chicken::playerIdle);
  c.op("hits", &chicken::hits);
}

void chicken::awake() {
  enemy::awake();
  if (!t) t.reset(part("trail"));
  if (!psMoss) psMoss.reset(part("dustMoss"));
  if (!psIce) psIce.reset(part("dustIce"));
}

void chicken::start() {
  invokeRepeating("createT", 0.01, 0.37);
  // Replaces any vt set beforehand: the hover height is where the chicken starts.
  vt = gameObject()->position().y;
}

void chicken::createT() {
  // The trail ends itself at its next call once notfly is set, so fall() and onDying() need not
  // cancel it.
  if (notfly) {
    cancelInvoke("createT");
    return;
  }
  const pl::Vec3 p = gameObject()->position();
  spawnSandPuff(t, {p.x, p.y - 0.08f, 0});
}

void chicken::setDrawOrder(int order) {
  if (skeleton) skeleton->sortingOrder = order;
}

void chicken::fall() {
  if (isdie || ice) return;
  falling = true;
  if (touchMoss) setDrawOrder(3);
  // Stops a flight back that is still running, which would pull y up against the gravity.
  pl::tween::kill(gameObject());
  notfly = true;
  if (rb) rb->setGravityScale(gravity);
  setState(1);
}

void chicken::land() {
  falling = false;
  if (auto* cam = cameraFollow::instance) cam->ShakeIt();
  const pl::Vec3 p = gameObject()->position();
  if (touchMoss) {
    setDrawOrder(-1);  // sinks into the moss
    spawnSandPuff(psMoss, {p.x, p.y - 0.3f, 0});
  } else if (touchIce) {
    spawnSandPuff(psIce, {p.x, p.y - 0.3f, 0});
  }
  if (rb) rb->setGravityScale(0);
  setState(2);
  startGroundWait();
}

void chicken::startGroundWait() {
  // Keeps one wait at a time: after a second landing 0.4 s later, the flight starts 1.4 s after
  // the first landing, not 1 s.
  stopRoutine(co);
  co = startRoutine(waitGround());
}

pl::Routine chicken::waitGround() {
  // Set before the wait, because a chicken still frozen when the second is over does not fly from
  // here; resumeAfterFreeze() sees the flag and sends it up.
  isWFly = true;
  co_await pl::WaitSeconds{1};
  if (!isdie && !ice) flyBack();
}

void chicken::flyBack() {
  setState(0);
  notfly = false;
  // A thaw in mid-flight comes here with the trail still running, and without the cancel two would
  // run.
  cancelInvoke("createT");
  invokeRepeating("createT", 0.01, 0.45);
  pl::tween::moveY(gameObject(), vt, time).onComplete([this] {
    if (rb) rb->setGravityScale(0);
    isWFly = false;
  });
}

void chicken::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("boderDown")) land();
  else if (o->compareTag("die")) damageBullet(o, true);
}

void chicken::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void chicken::freezeFirst() {
  pl::tween::kill(gameObject());
  if (rb) rb->setBodyType(pl::BodyType::Static);  // held in place
}

void chicken::resumeAfterFreeze() {
  if (rb) rb->setBodyType(pl::BodyType::Dynamic);
  // In a plain hover neither flag is set, so the thaw just releases the body.
  if (isWFly) {
    if (!isdie && !ice) flyBack();
  } else if (falling) {
    startGroundWait();
  }
}

void chicken::onDying() {
  notfly = true;
  // Brings it back in front if land() had sunk it to -1.
  if (touchMoss) setDrawOrder(3);
}

void chicken::playerFall() { setAnimetionState(state = "fall"); }
void chicken::playerGround() { setAnimetionState(state = "ground"); }
void chicken::playerIdle() { setAnimetionState(state = "idle"); }
void chicken::hits() { setAnimetionState(state = "hit"); }

void chicken::setAnimetionState(const std::string& name) {
  if (name == "fall") setAnimation(fall1, true, 1.3f);
  else if (name == "ground") setAnimation(ground, true, 0.8f);
  else if (name == "hit") setAnimation(hit, false, 1.2f);
  else setAnimation(idle, true, 1.3f);
}
