/*
 * Moves by tweens towards the left or right limit, turning round at edge markers, and interrupts
 * the run to fire. fire stops the tween and starts three routines side by side, for the shot, the
 * return to the idle look and the reload; the shot routine then starts a fourth that sends the
 * trunk back on patrol. stopS, keepRun and notKeepRun carry the state between these routines and
 * the callbacks.
 */
#include "enemies/trunk.h"

#include "enemies/shooter.h"
#include "platform/core/GameObject.h"

PL_REGISTER(trunk) {
  c.base<charger>();
  c.field("isdie", &trunk::isdie);
  c.field("box", &trunk::box);
  c.field("idle", &trunk::idle);
  c.field("run", &trunk::run);
  c.field("acttack", &trunk::acttack);
  c.field("hit", &trunk::hit);
  c.field("tam", &trunk::tam);
  c.field("keepRun", &trunk::keepRun);
  c.field("notKeepRun", &trunk::notKeepRun);
  c.field("firePoint", &trunk::firePoint);
  c.field("dan", &trunk::dan);
  c.field("dan1", &trunk::dan1);
  c.field("timeDelayFire", &trunk::timeDelayFire);
  c.field("stopS", &trunk::stopS);
  c.op("firedan1", &trunk::firedan1);
  c.op("firedan2", &trunk::firedan2);
  c.op("playerIdle", &trunk::playerIdle);
  c.op("playerRun", &trunk::playerRun);
  c.op("playerActtack", &trunk::playerActtack);
  c.op("playerHit", &trunk::playerHit);
}

void trunk::awake() {
  charger::awake();
  if (!firePoint) firePoint.reset(part("firePoint"));
}

void trunk::start() {
  checkRun();
  doMoveLeft();
}

// A run asked for while frozen is dropped, not queued: neither the state nor the run counter
// changes.
void trunk::runTowards(float x) {
  if (ice) return;
  setState(1);
  tam += 1;
  runTo(x);
}

void trunk::doMoveLeft() { runTowards(vtLeft); }
void trunk::doMoveRight() { runTowards(vtRight); }

void trunk::runFacing(bool right) {
  if (right != facingRight()) turn(right ? 180.0f : 0.0f);
  if (right) doMoveRight();
  else doMoveLeft();
}

void trunk::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("borderDownFake")) {
    setState(0);
    // The old run has to be stopped first, or its tween would go on pulling towards the limit
    // beyond the marker.
    pl::tween::kill(gameObject());
    notKeepRun = true;
    runFacing(!facingRight());  // turn around at the edge
    return;
  }
  iceBullet(o);
}

void trunk::onTriggerEnd(const pl::Contact& c) {
  if (c.other && c.other->compareTag("borderDownFake")) notKeepRun = false;
}

void trunk::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, true);
}

// facing is a rotation: 180 looks right, 0 looks left. The turn takes 0.05 s and is over well
// before the shot at 0.35 s, which matters because waitShot reads the direction from the trunk
// itself at that moment.
void trunk::fire(float facing) {
  if (isdie || ice) return;
  pl::tween::kill(gameObject());
  turn(facing, 0.05f);
  stopS = true;
  setState(2);
  startRoutine(waitShot());
  startRoutine(waitIdle());
  startRoutine(waitReload());
}

void trunk::firedan1() { fire(180); }
void trunk::firedan2() { fire(0); }

// A shot begun before a freeze still leaves the muzzle: these run on while frozen.
pl::Routine trunk::waitShot() {
  co_await pl::WaitSeconds{0.35};
  const bool right = facingRight();
  if (right) fireShot(gameObject(), dan1, firePoint, 1, false);
  else fireShot(gameObject(), dan, firePoint, -1, false);
  startRoutine(waitKeepRun(right));
}

pl::Routine trunk::waitIdle() {
  co_await pl::WaitSeconds{0.45};
  // Without the check, a trunk that died during these 0.45 s would have its dying state replaced
  // by idle.
  if (!isdie) setState(0);
}

pl::Routine trunk::waitReload() {
  co_await pl::WaitSeconds{timeDelayFire};
  // onDying sets stopS for good; the check keeps a late reload from clearing it.
  if (!isdie) stopS = false;
}

// Resumes 0.35 + 1.2 = 1.55 s after fire began, which with the default timeDelayFire of 1.5 is
// just after the reload has ended. keepRun and notKeepRun are read after the wait, so they reflect
// where the player and the trunk are now, not at the shot.
pl::Routine trunk::waitKeepRun(bool firedRight) {
  co_await pl::WaitSeconds{1.2};
  if (!keepRun || isdie) co_return;  // still seeing the player, it stays where it fired
  // On it goes the way it fired, or back the other way from inside an edge marker.
  runFacing(notKeepRun ? !firedRight : firedRight);
}

void trunk::playerIdle() { setAnimetionState(state = "idle"); }
void trunk::playerRun() { setAnimetionState(state = "run"); }
void trunk::playerActtack() { setAnimetionState(state = "acttack"); }
void trunk::playerHit() { setAnimetionState(state = "hit"); }

void trunk::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.0f);
  else if (name == "acttack") setAnimation(acttack, true, 1.0f);
  else if (name == "hit") setAnimation(hit, true, 0.8f);
  else setAnimation(idle, true, 1.0f);
}
