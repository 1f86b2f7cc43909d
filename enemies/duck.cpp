/*
 * Moves an enemy by timed hops and picks its animation state from its vertical speed. The
 * repeating "jump" call starts hopRoutine, which waits briefly, puffs dust, and uses countT to
 * decide between a plain hop and a turn followed by a hop. Contacts feed the same data: an edge
 * marker rewrites countT, bullets lead into the base class's death or freeze, and landing makes
 * dust.
 */
#include "enemies/duck.h"

#include "enemies/sandPuff.h"
#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"

PL_REGISTER(duck) {
  c.base<enemy>();
  c.field("isdie", &duck::isdie);
  c.field("box", &duck::box);
  c.field("idle1", &duck::idle1);
  c.field("jump1", &duck::jump1);
  c.field("fall", &duck::fall);
  c.field("hit", &duck::hit);
  c.field("dirX", &duck::dirX);
  c.field("speed", &duck::speed);
  c.field("jumpForce", &duck::jumpForce);
  c.field("spawnTime", &duck::spawnTime);
  c.field("timeDelay", &duck::timeDelay);
  c.field("countT", &duck::countT);
  c.field("flipX", &duck::flipX);
  c.field("stop", &duck::stop);
  c.field("notUd", &duck::notUd);
  c.field("touchSand", &duck::touchSand);
  c.field("touchMoss", &duck::touchMoss);
  c.field("psSand", &duck::psSand);
  c.field("psMoss", &duck::psMoss);
  c.op("jump", &duck::jump);
  c.op("playerIdle", &duck::playerIdle);
  c.op("playerJump", &duck::playerJump);
  c.op("playerFall", &duck::playerFall);
  c.op("playerHit", &duck::playerHit);
}

void duck::awake() {
  enemy::awake();
  if (!psSand) psSand.reset(part("fxSand"));
  if (!psMoss) psMoss.reset(part("fxMoss"));
}

void duck::start() {
  setState(0);
  // hopRoutine adds its own 0.2 s wait, so with the default times the hops come at about 1.2 s,
  // 3.2 s, 5.2 s and so on.
  invokeRepeating("jump", spawnTime, timeDelay);
}

void duck::update() {
  if (isdie || notUd || !rb) return;
  const float vy = rb->velocity().y;
  // The band from -0.1 to 0.1 counts as standing, so tiny physics jitter does not flicker the
  // state. A hop with jumpForce 3 starts in state 1, then passes to 2 on the way down.
  setState(vy > 0.1f ? 1 : vy < -0.1f ? 2 : 0);
}

void duck::jump() {
  // A call that comes while frozen is dropped, not postponed; the schedule itself keeps running.
  if (isdie || ice) return;
  startRoutine(hopRoutine());
  if (stop && !ice) cancelInvoke("jump");
}

void duck::dust(float dy) {
  const pl::Vec3 p = gameObject()->position();
  // Sand wins when both flags are set, and dy shifts the moss puff only.
  if (touchSand) spawnSandPuff(psSand, {p.x, p.y, 0});
  else if (touchMoss) spawnSandPuff(psMoss, {p.x, p.y + dy, 0});
}

pl::Routine duck::hopRoutine() {
  co_await pl::WaitSeconds{0.2};
  if (isdie) co_return;  // a dying duck falls, it does not hop
  dust(-0.2f);
  // Branches use the count before this hop. Values 0 to 3 hop one way, 4 reverses dirX and turns,
  // and 5 to 7 hop back. After 7 the count reaches 8 and returns to 0 with flipX set, so the next
  // hop turns first.
  const int old = countT;
  countT += 1;
  if (old >= 4) {
    if (old == 4) {
      dirX = -dirX;
      turnAndHop();
    } else {
      hop();
    }
    if (countT == 8) {
      flipX = true;
      countT = 0;
      // Reversed after hop() has already read dirX, so the eighth hop still goes the old way and
      // only the next cycle changes direction.
      dirX = -dirX;
    }
  } else if (old == 0 && flipX) {
    turnAndHop();
    flipX = false;
  } else {
    hop();
  }
}

void duck::hop() {
  if (rb) rb->setVelocity({dirX * speed, jumpForce});
}

void duck::turnAndHop() {
  // The hop waits for the turn to complete and reads dirX then, so dirX must already hold the new
  // direction.
  pl::tween::rotate(gameObject(), {0, facingRight() ? 0.0f : 180.0f, 0}, 0.01f).onComplete([this] { hop(); });
}

void duck::resumeAfterFreeze() { invokeRepeating("jump", spawnTime, timeDelay); }

void duck::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("die")) {
    damageBullet(o, true);
    return;
  }
  if (o->compareTag("boderDown")) {  // landing dust
    if (touchSand) spawnSandPuff(psSand, gameObject()->position());
    else if (touchMoss) spawnSandPuff(psMoss, gameObject()->position());
  }
}

void duck::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("borderDownFake")) {
    // Pushed back from the edge; the next hop turns it and starts the way back.
    if (rb) {
      rb->setVelocity({0, 0});
      rb->setVelocity({facingRight() ? -2.0f : 2.0f, 0});
    }
    countT = 4;
    return;
  }
  iceBullet(o);
}

void duck::playerIdle() { setAnimetionState(state = "idle"); }
void duck::playerJump() { setAnimetionState(state = "jump1"); }
void duck::playerFall() { setAnimetionState(state = "fall"); }
void duck::playerHit() { setAnimetionState(state = "hit"); }

void duck::setAnimetionState(const std::string& name) {
  if (name == "jump1") setAnimation(jump1, false, 1.0f);
  else if (name == "fall") setAnimation(fall, false, 2.0f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
