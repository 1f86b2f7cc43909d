/*
 * Each frame tests the distance to the current waypoint, moves the bee and starts a bomb once the
 * last one is done with. Timed routines clear the flags that update() reads: `move` holds the
 * flight, `move1` holds the arrival test and `stopS` holds the next bomb. While the bee is dead or
 * frozen, update() neither moves it nor starts a bomb.
 */
#include "enemies/bee.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(bee) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &bee::isdie);
  c.field("idle", &bee::idle);
  c.field("acttack", &bee::acttack);
  c.field("hit", &bee::hit);
  c.field("move1", &bee::move1);
  c.field("firePoint", &bee::firePoint);
  c.field("dan", &bee::dan);
  c.field("timeDelayFire", &bee::timeDelayFire);
  c.field("stopS", &bee::stopS);
  c.op("firedan", &bee::firedan);
  c.op("playerIdle", &bee::playerIdle);
  c.op("playerActtack", &bee::playerActtack);
  c.op("playerHit", &bee::playerHit);
}

void bee::awake() {
  enemy::awake();
  if (!firePoint) firePoint.reset(part("firePoint"));
}

void bee::start() {
  firstWaypoint();
  setState(0);
}

void bee::update() {
  if (!move1 && !ice) {
    const pl::Vec3 d = nextPost - gameObject()->position();
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 0.00001f) {
      // Exactly on the waypoint: hover a moment.
      move1 = true;
      // The test stays off for 0.9 s but the hover ends after 0.8 s, so the bee has 0.1 s to leave
      // the point before it is tested again.
      startRoutine(waitMove1());
      move = true;
      startRoutine(waitMove());
    }
  }
  if (move || isdie || ice) return;
  moveU();  // no turn on arrival
  if (!stopS) firedan();
}

pl::Routine bee::waitMove() {
  co_await pl::WaitSeconds{0.8};
  move = false;
}

pl::Routine bee::waitMove1() {
  co_await pl::WaitSeconds{0.9};
  move1 = false;
}

void bee::firedan() {
  if (isdie) return;
  stopS = true;
  setState(1);
  startRoutine(waitFire());
}

pl::Routine bee::waitFire() {
  co_await pl::WaitSeconds{0.3};
  if (dan) {
    // Without a firePoint the bomb appears at the bee itself. It gets the bee's parent, so it does
    // not hang on the bee and move with it.
    pl::GameObject* from = firePoint ? firePoint.get() : gameObject();
    pl::GameObject* bomb = gameObject()->engine().instantiate(dan.get(), from->position(), from->rotation(), gameObject()->parent());
    if (bomb) bomb->setActive(true);
  }
  co_await pl::WaitSeconds{0.5};
  setState(0);
  // With timeDelayFire at 1 the next bomb can start 0.3 + 0.5 + 1 = 1.8 s after this one began.
  co_await pl::WaitSeconds{timeDelayFire};
  stopS = false;
}

void bee::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("die")) damageBullet(o, false);
  else iceBullet(o);
}

void bee::playerIdle() { setAnimetionState(state = "idle"); }
void bee::playerActtack() { setAnimetionState(state = "acttack"); }
void bee::playerHit() { setAnimetionState(state = "hit"); }

void bee::setAnimetionState(const std::string& name) {
  if (name == "acttack") setAnimation(acttack, true, 0.9f);
  else if (name == "hit") setAnimation(hit, true, 0.8f);
  else setAnimation(idle, true, 1.0f);
}
