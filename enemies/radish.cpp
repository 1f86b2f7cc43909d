/*
 * Moves in two ways, chosen in update: along the waypoints by moveU, or by a horizontal velocity
 * written to the body while move is set. The first call of stomped switches to the second way by
 * setting touchBD and move, and the ground contact in onContactBegin then sets the running
 * direction. move also marks the short stop at a waypoint, so waitArrival clears it only while
 * touchBD is clear.
 */
#include "enemies/radish.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(radish) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isDie", &radish::isdie);
  c.field("box", &radish::box);
  c.field("run", &radish::run);
  c.field("idle1", &radish::idle1);
  c.field("idle2", &radish::idle2);
  c.field("hit", &radish::hit);
  c.field("counT", &radish::counT);
  c.field("touchBD", &radish::touchBD);
  c.field("dirX", &radish::dirX);
  c.field("moveSpeed", &radish::moveSpeed);
  c.field("ps", &radish::ps);
  c.op("playerRun1", &radish::playerRun1);
  c.op("playerIdle1", &radish::playerIdle1);
  c.op("playerIdle2", &radish::playerIdle2);
  c.op("hits", &radish::hits);
}

void radish::awake() {
  enemy::awake();
  if (!ps) ps.reset(part("ps"));
}

void radish::start() {
  firstWaypoint();
  setState(0);
}

void radish::update() {
  if (ice) return;
  if (move) {
    // Only x is driven, 1 * 2 giving 2 to the right; y keeps the body's own value so that gravity
    // still pulls it down.
    if (!isdie && rb) rb->setVelocity({static_cast<float>(dirX * moveSpeed), rb->velocity().y});
  } else if (!touchBD) {
    moveU();
  }
}

void radish::arrivalAction() {
  move = true;
  startRoutine(waitArrival());
  // The cast makes an empty list give -1. Of three waypoints, 0 and 2 can turn it and 1 leaves the
  // facing alone.
  const int last = static_cast<int>(position.size()) - 1;
  if (nextPostIndex == last && !facingRight() && first) turn(180);
  else if (nextPostIndex == 0) turn(0);
}

pl::Routine radish::waitArrival() {
  co_await pl::WaitSeconds{0.1};
  if (!touchBD && !isdie) move = false;  // a stomp meanwhile keeps it running
}

void radish::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("borderDownFake")) {
    move = true;
    // A turn to 180 faces right and 0 left. The speed of 1 holds only until an update writes dirX
    // * moveSpeed, so dirX must change along with the facing.
    if (!facingRight()) {
      turn(180);
      if (rb) rb->setVelocity({1, 0});
      dirX = 1;
    } else {
      turn(0);
      if (rb) rb->setVelocity({-1, 0});
      dirX = -1;
    }
  } else if (o->compareTag("af") ||
             (o->compareTag("player") && counT <= 1 && o->position().y - gameObject()->position().y >= 0.32f)) {
    // With the radish at y 2.0, a player at 2.4 counts (0.4 above) and one at 2.2 does not. After
    // two counted stomps only an "af" object gets here.
    stomped();
  } else if (o->compareTag("die")) {
    if (rb) rb->setGravityScale(3);
    gameObject()->engine().destroy(o);
    die();
  } else if (o->compareTag("fire_ice")) {
    iceBullet(o);
  }
}

void radish::stomped() {
  counT += 1;
  if (counT == 1) {
    // The leaves go: it drops and will run on the ground.
    startRoutine(waitSolid());
    move = true;
    setState(1);
    if (rb) rb->setGravityScale(3);
    touchBD = true;
    speed += 2;
  }
  if (!facingRight()) {
    if (rb) rb->setVelocity({-1, 0});
  } else {
    dirX = 1;
    if (rb) rb->setVelocity({1, 0});
  }
}

pl::Routine radish::waitSolid() {
  co_await pl::WaitSeconds{0.3};
  if (box) box->setTrigger(false);
}

void radish::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("boderDown") && touchBD) {
    setState(3);  // landed: runs on
    dirX = facingRight() ? 1 : -1;
    if (ps) ps->setActive(false);
  } else if (o->compareTag("die")) {
    gameObject()->engine().destroy(o);
    die();
  } else if (o->compareTag("spikes")) {
    die();
  }
}

void radish::freezeFirst() {
  // A static body ignores gravity, so it hangs where it froze even in mid-fall.
  if (rb) rb->setBodyType(pl::BodyType::Static);
}

void radish::resumeAfterFreeze() {
  if (rb) rb->setBodyType(pl::BodyType::Dynamic);
}

void radish::playerRun1() { setAnimetionState(state = "run1"); }
void radish::playerIdle1() { setAnimetionState(state = "idle1"); }
void radish::playerIdle2() { setAnimetionState(state = "idle2"); }
void radish::hits() { setAnimetionState(state = "hit"); }

void radish::setAnimetionState(const std::string& name) {
  if (name == "run1") setAnimation(run, true, 1.6f);
  else if (name == "idle2") setAnimation(idle2, true, 1.0f);
  else if (name == "hit") setAnimation(hit, false, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
