/*
 * Turns a charge request into a facing, a running state and a linear run to one of two x limits.
 * Walls and edge markers end the run through stopAt, which both contact handlers try before they
 * look for bullets.
 */
#include "enemies/gaw.h"

#include "platform/core/GameObject.h"

PL_REGISTER(gaw) {
  c.base<charger>();
  c.field("isdie", &gaw::isdie);
  c.field("box", &gaw::box);
  c.field("idle1", &gaw::idle1);
  c.field("run", &gaw::run);
  c.field("hit", &gaw::hit);
  c.op("playerIdle", &gaw::playerIdle);
  c.op("playerRun", &gaw::playerRun);
  c.op("playerHit", &gaw::playerHit);
}

void gaw::start() {
  checkRun();
  setState(0);
}

void gaw::charge(float facing, float x) {
  if (ice) return;
  // Ends any earlier run. It must come before turn() and runTo(), since turn() is itself a tween
  // on this object and would be stopped as well.
  pl::tween::kill(gameObject());
  turn(facing);
  setState(2);
  runTo(x).ease(pl::Ease::Linear);
}

void gaw::doMoveLeft() { charge(0, vtLeft); }
void gaw::doMoveRight() { charge(180, vtRight); }

bool gaw::stopAt(pl::GameObject* o) {
  if (!o->compareTag("sol") && !o->compareTag("borderDownFake")) return false;
  setState(0);
  pl::tween::kill(gameObject());
  if (rb) rb->setVelocity({0, 0});
  return true;
}

void gaw::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  // The null test has to come first, because stopAt() dereferences its argument.
  if (!o || stopAt(o)) return;
  if (o->compareTag("die")) damageBullet(o, true);
}

void gaw::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o || stopAt(o)) return;
  iceBullet(o);
}

void gaw::playerIdle() { setAnimetionState(state = "idle"); }
void gaw::playerRun() { setAnimetionState(state = "run"); }
void gaw::playerHit() { setAnimetionState(state = "hit"); }

void gaw::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.5f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
