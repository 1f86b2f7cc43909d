/*
 * Drifts by writing its whole velocity each frame from the signs dirX and dirY and the drawn
 * speeds moveSpeed and jumpForce. Touching a marker calls bounce, which redraws the speeds, turns
 * one or both signs and goes on to phaseStep. The parity of countT picks which of two resting
 * states waitPhase returns to.
 */
#include "enemies/skull.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

PL_REGISTER(skull) {
  c.base<enemy>();
  c.field("isDie", &skull::isdie);
  c.field("cr", &skull::cr);
  c.field("idle1", &skull::idle1);
  c.field("idle2", &skull::idle2);
  c.field("hitwall1", &skull::hitwall1);
  c.field("hitwall2", &skull::hitwall2);
  c.field("hit", &skull::hit);
  c.field("dirX", &skull::dirX);
  c.field("dirY", &skull::dirY);
  c.field("moveSpeed", &skull::moveSpeed);
  c.field("jumpForce", &skull::jumpForce);
  c.field("minSpeed", &skull::minSpeed);
  c.field("maxspeed", &skull::maxspeed);
  c.field("countT", &skull::countT);
  c.op("playerIdle", &skull::playerIdle);
  c.op("playerIdle1", &skull::playerIdle1);
  c.op("playerHitWall1", &skull::playerHitWall1);
  c.op("playerHitWall2", &skull::playerHitWall2);
  c.op("playerHit", &skull::playerHit);
}

void skull::start() {
  if (maxspeed < minSpeed) {
    pl::log::error("skull " + gameObject()->name() + ": maxspeed below minSpeed, using the defaults 1 and 1.3");
    minSpeed = 1;
    maxspeed = 1.3f;
  }
  drawSpeeds();
  // A countT of 1 set in advance starts it in state 2 instead of 0.
  setState(countT % 2 != 0 ? 2 : 0);
}

void skull::drawSpeeds() {
  moveSpeed = pl::Random::range(minSpeed, maxspeed);
  jumpForce = pl::Random::range(minSpeed, maxspeed);
}

void skull::update() {
  if (isdie || ice || !rb) return;
  // Both axes are rewritten each frame, so gravity or a push cannot bend the path for long; once
  // isdie is set the body is left to its death motion.
  rb->setVelocity({dirX * moveSpeed, dirY * jumpForce});
}

void skull::bounce(bool flipX) {
  drawSpeeds();
  // A draw of 3 turns both axes: with flipX, (1, 1) becomes (-1, 1) on 1 or 2 and (-1, -1) on 3.
  const bool both = pl::Random::rangeInclusive(1, 3) == 3;
  if (flipX || both) dirX = -dirX;
  if (!flipX || both) dirY = -dirY;
  phaseStep();
}

void skull::phaseStep() {
  // This state is chosen before countT grows, the resting one after. From 0 it shows 1, then 2
  // after 0.3 s; the next bounce shows 3, then 0.
  setState(countT % 2 != 0 ? 3 : 1);
  countT += 1;
  startRoutine(waitPhase());
}

pl::Routine skull::waitPhase() {
  co_await pl::WaitSeconds{0.3};
  if (isdie) co_return;  // the dying look stays
  // countT is read at the end of the wait, so after two quick bounces both timers settle on the
  // newest phase.
  setState(countT % 2 != 0 ? 2 : 0);
}

void skull::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("borderDownFake")) {
    if (!isdie) bounce(true);
    return;
  }
  if (o->compareTag("boderDown")) {
    if (!isdie) bounce(false);
    return;
  }
  if (o->compareTag("die")) {
    damageBullet(o, true);
    return;
  }
  iceBullet(o);  // freezeFirst stops it
}

void skull::playerIdle() { setAnimetionState(state = "idle"); }
void skull::playerIdle1() { setAnimetionState(state = "idle1"); }
void skull::playerHitWall1() { setAnimetionState(state = "hitwall1"); }
void skull::playerHitWall2() { setAnimetionState(state = "hitwall2"); }
void skull::playerHit() { setAnimetionState(state = "hit"); }

void skull::setAnimetionState(const std::string& name) {
  // The names run one behind the fields: idle1 plays the asset in idle2, and the fallback plays
  // the one in idle1.
  if (name == "idle1") setAnimation(idle2, true, 1.1f);
  else if (name == "hitwall1") setAnimation(hitwall1, true, 1.7f);
  else if (name == "hitwall2") setAnimation(hitwall2, true, 1.7f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.1f);
}
