/*
 * Runs one shot as three timers that firedan starts together, so the muzzle, the look and the
 * reload each keep their own time. The sensor in rinoextra calls firedan when it sees the player
 * and stopS is clear. stopS then stays set until waitReload clears it, and onDying sets it too.
 */
#include "enemies/plant.h"

#include "enemies/shooter.h"
#include "platform/core/GameObject.h"

PL_REGISTER(plant) {
  c.base<enemy>();
  c.field("isdie", &plant::isdie);
  c.field("cc", &plant::cc);
  c.field("idle", &plant::idle);
  c.field("acttack", &plant::acttack);
  c.field("hit", &plant::hit);
  c.field("firePoint", &plant::firePoint);
  c.field("dan", &plant::dan);
  c.field("timeDelayFire", &plant::timeDelayFire);
  c.field("stopS", &plant::stopS);
  c.op("firedan", &plant::firedan);
  c.op("playerIdle", &plant::playerIdle);
  c.op("playerActtack", &plant::playerActtack);
  c.op("playerHit", &plant::playerHit);
}

void plant::awake() {
  enemy::awake();
  if (!firePoint) firePoint.reset(part("firePoint"));
}

void plant::start() { setState(0); }

void plant::firedan() {
  // Leaving before stopS is set lets the sensor ask again on its next frame, so a thawed plant can
  // fire at once.
  if (ice || isdie) return;
  stopS = true;
  setState(1);
  startRoutine(waitShot());
  startRoutine(waitIdle());
  startRoutine(waitReload());
}

// A shot begun before a freeze still leaves the muzzle: these run on while frozen.
pl::Routine plant::waitShot() {
  co_await pl::WaitSeconds{0.3};
  // The facing is read now, 0.3 s after the start, not when the shot began.
  fireShot(gameObject(), dan, firePoint, facingRight() ? 1.0f : -1.0f, true);
}

pl::Routine plant::waitIdle() {
  co_await pl::WaitSeconds{0.6};
  if (!isdie) setState(0);
}

pl::Routine plant::waitReload() {
  // With the default 1.5 the order is shot at 0.3, idle at 0.6, ready at 1.5; a delay below 0.6
  // would let this shot's waitIdle cut short the look of the next.
  co_await pl::WaitSeconds{timeDelayFire};
  if (!isdie) stopS = false;  // a dead plant never fires again
}

void plant::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void plant::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, true);
}

void plant::playerIdle() { setAnimetionState(state = "idle"); }
void plant::playerActtack() { setAnimetionState(state = "acttack"); }
void plant::playerHit() { setAnimetionState(state = "hit"); }

void plant::setAnimetionState(const std::string& name) {
  if (name == "acttack") setAnimation(acttack, true, 0.85f);
  else if (name == "hit") setAnimation(hit, true, 0.8f);
  else setAnimation(idle, true, 1.0f);
}
