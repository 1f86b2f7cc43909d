/*
 * Runs are x tweens started through walk(), and a strike is a chain of timed routines: attack()
 * stops the run and faces the player, strike() shows and hides the tongue, and waitKeepRun() may
 * start a new run. Edge markers turn a run round. `stops` is set when a strike begins and cleared
 * near the end of strike(), but a death leaves it set.
 */
#include "enemies/chameleon.h"

#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(chameleon) {
  c.base<charger>();
  c.field("isdie", &chameleon::isdie);
  c.field("box", &chameleon::box);
  c.field("idle1", &chameleon::idle1);
  c.field("run", &chameleon::run);
  c.field("acttack", &chameleon::acttack);
  c.field("hit", &chameleon::hit);
  c.field("luoi", &chameleon::luoi);
  c.field("stops", &chameleon::stops);
  c.field("keepRun", &chameleon::keepRun);
  c.field("notKeepRun", &chameleon::notKeepRun);
  c.op("attack", &chameleon::attack);
  c.op("playerIdle", &chameleon::playerIdle);
  c.op("playerRun", &chameleon::playerRun);
  c.op("playerActtack", &chameleon::playerActtack);
  c.op("playerHit", &chameleon::playerHit);
}

void chameleon::awake() {
  charger::awake();
  if (!luoi) luoi.reset(part("luoi"));
  if (luoi) luoi->setActive(false);
}

void chameleon::start() {
  checkRun();
  setState(0);
}

void chameleon::walk(float facing, float x) {
  // Frozen, it does not walk either: the sensor calls this every frame it sees the player.
  if (isdie || ice) return;
  // Ends the previous run, so that one x tween is left to steer.
  pl::tween::kill(gameObject());
  turn(facing);
  setState(1);
  runTo(x);
}

void chameleon::doMoveLeft() { walk(0, vtLeft); }
void chameleon::doMoveRight() { walk(180, vtRight); }

void chameleon::attack() {
  if (ice) return;
  stops = true;
  pl::tween::kill(gameObject());
  // Without a player px stays its own x, so the comparison below is false and it turns to 180.
  float px = gameObject()->position().x;
  if (player* p = player::instance) px = (p->playerF ? p->playerF.get() : p->gameObject())->position().x;
  turn(gameObject()->position().x > px ? 0.0f : 180.0f);
  setState(2);
  startRoutine(strike());
}

pl::Routine chameleon::strike() {
  co_await pl::WaitSeconds{0.5};
  if (luoi && !isdie) luoi->setActive(true);
  co_await pl::WaitSeconds{0.4};
  // Hidden even after a death, so dying in mid-strike does not leave the tongue out. The return to
  // state 0 is skipped then, to keep the dying state.
  if (luoi) luoi->setActive(false);
  if (!isdie) setState(0);
  co_await pl::WaitSeconds{0.6};
  if (isdie) co_return;
  stops = false;
  startRoutine(waitKeepRun());
}

pl::Routine chameleon::waitKeepRun() {
  co_await pl::WaitSeconds{2.0};
  // Both flags are read after the 2 s wait, so what counts is whether the player is out of sight
  // now, not when the strike ended.
  if (!keepRun) co_return;
  if (notKeepRun) doMoveLeft();
  else doMoveRight();
}

void chameleon::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("borderDownFake")) {
    if (isdie) return;
    setState(0);
    pl::tween::kill(gameObject());
    // Stays set until onTriggerEnd() for the marker, so waitKeepRun() can tell that it still
    // stands in one.
    notKeepRun = true;
    if (facingRight()) doMoveLeft();
    else doMoveRight();
    return;
  }
  iceBullet(o);
}

void chameleon::onTriggerEnd(const pl::Contact& c) {
  if (c.other && c.other->compareTag("borderDownFake")) notKeepRun = false;
}

void chameleon::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, true);
}

void chameleon::playerIdle() { setAnimetionState(state = "idle"); }
void chameleon::playerRun() { setAnimetionState(state = "run"); }
void chameleon::playerActtack() { setAnimetionState(state = "acttack"); }
void chameleon::playerHit() { setAnimetionState(state = "hit"); }

void chameleon::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.5f);
  else if (name == "acttack") setAnimation(acttack, true, 1.0f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
