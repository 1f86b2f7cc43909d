/*
 * Runs one charge at a time, with runed as the gate: the sensor in rinoextra calls doMoveLeft or
 * doMoveRight only while it is set, charge clears it, and a wall hit starts the timer that sets it
 * again. onDying clears it too, and waitReady leaves it clear on a dead rino.
 */
#include "enemies/rino.h"

#include "platform/core/GameObject.h"
#include "player/cameraFollow.h"

PL_REGISTER(rino) {
  c.base<charger>();
  c.field("isdie", &rino::isdie);
  c.field("box", &rino::box);
  c.field("idle", &rino::idle);
  c.field("run", &rino::run);
  c.field("touchWall", &rino::touchWall);
  c.field("hit", &rino::hit);
  c.field("runed", &rino::runed);
  c.field("tam", &rino::tam);
  c.op("playerIdle", &rino::playerIdle);
  c.op("playerRun", &rino::playerRun);
  c.op("playerTouchW", &rino::playerTouchW);
  c.op("playerHit", &rino::playerHit);
}

void rino::start() {
  checkRun();
  setState(0);
}

void rino::charge(float x) {
  // Returning here leaves runed and tam untouched, so the sensor can ask again each frame until
  // the ice is gone.
  if (ice) return;
  setState(1);
  // Raised before the test below: the first charge makes it 1 and skips the turn, the second makes
  // it 2 and turns.
  tam += 1;
  // The first run keeps the facing the level gives it; every later one turns it around.
  if (tam >= 2) turn(facingRight() ? 0.0f : 180.0f);
  runTo(x);
  runed = false;
}

void rino::doMoveLeft() { charge(vtLeft); }
void rino::doMoveRight() { charge(vtRight); }

void rino::hitWall() {
  setState(3);
  if (auto* cam = cameraFollow::instance) cam->ShakeIt();
  // Tweens on this object end before the rebound is set, or one could go on moving it towards the
  // wall.
  pl::tween::kill(gameObject());
  // Facing right gives -3, a throw to the left; the turn itself waits for the next charge.
  if (rb) rb->setVelocity({facingRight() ? -3.0f : 3.0f, 0});
  startRoutine(waitIdle());
  startRoutine(waitReady());
}

pl::Routine rino::waitIdle() {
  co_await pl::WaitSeconds{0.3};
  if (!isdie) setState(0);
}

pl::Routine rino::waitReady() {
  co_await pl::WaitSeconds{1.0};
  if (!isdie) runed = true;  // a dead rino never charges again
}

void rino::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("sol") || o->compareTag("borderDownFake")) {
    hitWall();
    return;
  }
  if (o->compareTag("die")) damageBullet(o, true);
}

void rino::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void rino::playerIdle() { setAnimetionState(state = "idle"); }
void rino::playerRun() { setAnimetionState(state = "run"); }
void rino::playerTouchW() { setAnimetionState(state = "touchWall"); }
void rino::playerHit() { setAnimetionState(state = "hit"); }

void rino::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.5f);
  else if (name == "touchWall") setAnimation(touchWall, false, 1.2f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle, true, 1.0f);
}
