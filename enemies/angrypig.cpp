/*
 * Walks between waypoints, pausing at each, until a stomp turns it into a faster walker that no
 * longer stops at them. The flag move means halted: arrivalAction sets it, waitPause clears it,
 * and update walks only while it is off. counT links the contact handlers to the rest, choosing
 * the walking state and whether a waypoint causes a pause. Sand puffs repeat on a timer that
 * CreateSand itself cancels when it fires on a halted or dead pig.
 */
#include "enemies/angrypig.h"

#include "enemies/sandPuff.h"
#include "platform/core/GameObject.h"

PL_REGISTER(angrypig) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &angrypig::isdie);
  c.field("box", &angrypig::box);
  c.field("idle", &angrypig::idle);
  c.field("run", &angrypig::run);
  c.field("run1", &angrypig::run1);
  c.field("hit", &angrypig::hit);
  c.field("touchSand", &angrypig::touchSand);
  c.field("psSand", &angrypig::psSand);
  c.field("timeDelayPsSand", &angrypig::timeDelayPsSand);
  c.field("counT", &angrypig::counT);
  c.field("listSkinName", &angrypig::listSkinName);
  c.op("CreateSand", &angrypig::CreateSand);
  c.op("playerIdle", &angrypig::playerIdle);
  c.op("playerRun", &angrypig::playerRun);
  c.op("playerRun1", &angrypig::playerRun1);
  c.op("playerHit", &angrypig::playerHit);
}

void angrypig::setSkin(size_t i) {
  if (skeleton && i < listSkinName.size()) skeleton->setSkin(listSkinName[i]);
}

void angrypig::awake() {
  enemy::awake();
  if (!psSand) psSand.reset(part("fxSand"));
}

void angrypig::start() {
  firstWaypoint();
  setState(1);
  if (touchSand) invokeRepeating("CreateSand", 0.01, timeDelayPsSand);
  setSkin(0);
}

void angrypig::update() {
  if (move || ice) return;
  moveU();
}

void angrypig::arrivalAction() {
  turnAlternating();
  if (counT > 0) return;  // an angry pig walks on
  move = true;
  setState(0);
  startRoutine(waitPause());
}

pl::Routine angrypig::waitPause() {
  co_await pl::WaitSeconds{0.6};
  if (isdie) co_return;  // a dead pig stays down
  move = false;
  // counT is read after the wait because a stomp during the pause may have made the pig angry.
  setState(counT <= 0 ? 1 : 2);
  // CreateSand ends its own repeat when it fires during a pause, so walking on over sand needs a
  // new one.
  if (touchSand) invokeRepeating("CreateSand", 0.01, timeDelayPsSand);
}

void angrypig::CreateSand() {
  if (move || isdie) {
    cancelInvoke("CreateSand");
    return;
  }
  spawnSandPuff(psSand, gameObject()->position());
}

void angrypig::onTriggerBegin(const pl::Contact& c) {
  if (!c.other) return;
  if (c.other->compareTag("sand")) touchSand = true;
  else iceBullet(c.other);
}

void angrypig::onTriggerEnd(const pl::Contact& c) {
  if (!c.other) return;
  if (c.other->compareTag("sand")) {
    touchSand = false;
  } else if (c.other->compareTag("af") && counT <= 1 &&
             c.other->position().y - gameObject()->position().y >= 0.3f) {
    stomped();
  }
}

void angrypig::onContactBegin(const pl::Contact& c) {
  if (!c.other) return;
  if (c.other->compareTag("player")) {
    // With the pig at y 1.0, a player at 1.5 is 0.5 above and counts; one at 1.3 does not. Once
    // counT is 2, neither stomp path counts further.
    if (counT <= 1 && c.other->position().y - gameObject()->position().y >= 0.4f) stomped();
  } else if (c.other->compareTag("die")) {
    damageBullet(c.other, true);
  }
}

void angrypig::stomped() {
  // The anger is applied on exactly the first stomp, so speed rises by 2 once; a second stomp only
  // raises the count.
  counT += 1;
  if (counT == 1) becomeAngry();
}

void angrypig::becomeAngry() {
  setSkin(1);
  setState(2);
  speed += 2;
  timeDelayPsSand = 0.42f;
}

void angrypig::playerIdle() { setAnimetionState(state = "idle"); }
void angrypig::playerRun() { setAnimetionState(state = "run"); }
void angrypig::playerRun1() { setAnimetionState(state = "run1"); }
void angrypig::playerHit() { setAnimetionState(state = "hit"); }

void angrypig::setAnimetionState(const std::string& name) {
  // A name other than these three falls back to the idle animation.
  if (name == "run") setAnimation(run, true, 1.5f);
  else if (name == "run1") setAnimation(run1, true, 1.8f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle, true, 2.0f);
}
