/*
 * Drives the body's horizontal speed each frame and picks the state from its vertical speed, so
 * jumps and falls need no flag of their own. Contacts and triggers change the course through
 * turnBack() and jump(). turnBack() takes the horizontal speed away from update() with notRun, and
 * waitRun() gives it back.
 */
#include "enemies/bunny.h"

#include "platform/core/GameObject.h"

PL_REGISTER(bunny) {
  c.base<enemy>();
  c.field("isDie", &bunny::isdie);
  c.field("box", &bunny::box);
  c.field("idle", &bunny::idle);
  c.field("run", &bunny::run);
  c.field("jump1", &bunny::jump1);
  c.field("fall", &bunny::fall);
  c.field("hit", &bunny::hit);
  c.field("dirX", &bunny::dirX);
  c.field("moveSpeed", &bunny::moveSpeed);
  c.field("jumpForce", &bunny::jumpForce);
  c.field("notRun", &bunny::notRun);
  c.op("jump", &bunny::jump);
  c.op("playerIdle", &bunny::playerIdle);
  c.op("playerRun", &bunny::playerRun);
  c.op("playerJump", &bunny::playerJump);
  c.op("playerFall", &bunny::playerFall);
  c.op("playerHit", &bunny::playerHit);
}

void bunny::start() { setState(dirX != 0 ? 1 : 0); }

void bunny::update() {
  if (isdie || ice || !rb) return;
  pl::Vec2 v = rb->velocity();
  if (!notRun) {
    v.x = moveSpeed * dirX;
    rb->setVelocity(v);
  }
  // Vertical speeds within 0.1 of zero count as being on the ground: a jump at 4 gives state 2, a
  // later -0.2 gives state 3, and 0.05 gives standing or running.
  if (v.y > 0.1f) setState(2);
  else if (v.y < -0.1f) setState(3);
  else setState(dirX != 0 ? 1 : 0);
}

void bunny::turnBack() {
  // Has to be set along with the push, since update() would otherwise overwrite it with moveSpeed
  // * dirX.
  notRun = true;
  dirX = 0;
  // Read before turn() changes it: the push and the new facing both go against the old facing.
  const bool right = facingRight();
  if (rb) {
    rb->setVelocity({0, 0});
    rb->setVelocity({right ? -3.0f : 3.0f, 0});
  }
  turn(right ? 0.0f : 180.0f);
  startRoutine(waitRun());
}

pl::Routine bunny::waitRun() {
  co_await pl::WaitSeconds{0.8};
  if (isdie) co_return;
  notRun = false;
  dirX = facingRight() ? 1.0f : -1.0f;
}

void bunny::jump() {
  if (isdie || !rb) return;
  // Replaces the vertical speed instead of adding to it, so the jump starts equally fast from a
  // fall or a rise.
  rb->setVelocity({rb->velocity().x, jumpForce});
}

void bunny::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("sol")) {
    if (!isdie) turnBack();
    return;
  }
  if (o->compareTag("die")) damageBullet(o, true);
}

void bunny::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  // The next update() restores the run speed, unless notRun holds it.
  if (o->compareTag("player") && !isdie && rb) rb->setVelocity({0, 0});  // halts for this instant
  if (o->compareTag("borderDownFake") && !isdie) {
    turnBack();
    return;
  }
  // Saw markers: "sawC" for a bunny running left, "sawC1" for one running right.
  if ((o->compareTag("sawC") && !facingRight()) || (o->compareTag("sawC1") && facingRight())) {
    jump();
    return;
  }
  iceBullet(o);
}

void bunny::playerIdle() { setAnimetionState(state = "idle"); }
void bunny::playerRun() { setAnimetionState(state = "run"); }
void bunny::playerJump() { setAnimetionState(state = "jump1"); }
void bunny::playerFall() { setAnimetionState(state = "fall"); }
void bunny::playerHit() { setAnimetionState(state = "hit"); }

void bunny::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.5f);
  else if (name == "jump1") setAnimation(jump1, false, 1.0f);
  else if (name == "fall") setAnimation(fall, false, 2.0f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle, true, 1.0f);
}
