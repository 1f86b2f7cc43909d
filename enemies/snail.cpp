/*
 * Drives a walker whose shell the player can shut and then kick, with countT as the stage its
 * handlers share. update moves it along dirX at moveSpeed unless notRun leaves the velocity to a
 * shove. Trigger contacts turn it at walls, kill it on spikes or lead to touchedByPlayer, which
 * advances countT and starts a timed routine; waitShut and waitKick later put countT back to 0 and
 * resume the walk. Solid contacts handle edge markers, spikes and, from countT 2 on, the enemies
 * the shell runs into.
 */
#include "enemies/snail.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"

PL_REGISTER(snail) {
  c.base<enemy>();
  c.field("isdie", &snail::isdie);
  c.field("run1", &snail::run1);
  c.field("run2", &snail::run2);
  c.field("idle1", &snail::idle1);
  c.field("idle2", &snail::idle2);
  c.field("hit", &snail::hit);
  c.field("hit1", &snail::hit1);
  c.field("touchWall", &snail::touchWall);
  c.field("countT", &snail::countT);
  c.field("notRun", &snail::notRun);
  c.field("dirX", &snail::dirX);
  c.field("moveSpeed", &snail::moveSpeed);
  c.field("canTouch", &snail::canTouch);
  c.field("ccTr", &snail::ccTr);
  c.field("ccCl", &snail::ccCl);
  // The routine handle reads as its number; it is only ever set by code.
  c.property<int>("co", [](snail& s) { return static_cast<int>(s.co.value); }, nullptr);
  c.op("dieF", &snail::dieF);
  c.op("playerRun1", &snail::playerRun1);
  c.op("playerRun2", &snail::playerRun2);
  c.op("playerIdle1", &snail::playerIdle1);
  c.op("playerIdle2", &snail::playerIdle2);
  c.op("hits", &snail::hits);
  c.op("hit1s", &snail::hit1s);
  c.op("playerTouchWall", &snail::playerTouchWall);
}

// The names are object tags. "snail" is not among them, so a kicked shell does not kill another
// snail.
const std::vector<std::string>& snail::shellKills() {
  static const std::vector<std::string> kinds{"radish", "angrypig", "rock",     "ghost", "slime",
                                              "duck",   "bunny",    "turtle",   "chameleon", "mushroom",
                                              "trunk",  "plant",    "gaw",      "rino",  "chicken"};
  return kinds;
}

void snail::awake() {
  enemy::awake();
  // Both capsules sit on the snail's object: the trigger one is ccTr, the solid one ccCl.
  if (!ccTr || !ccCl || ccTr == ccCl.get()) {
    for (pl::CapsuleCollider2D* c : gameObject()->getComponents<pl::CapsuleCollider2D>()) {
      if (c->isTrigger) ccTr.reset(c);
      else ccCl.reset(c);
    }
  }
}

void snail::start() { setState(1); }

void snail::update() {
  if (isdie || ice || notRun || !rb) return;
  rb->setVelocity({moveSpeed * dirX, rb->velocity().y});
}

// A snail facing left with dirX -1 leaves with dirX 1, a push of +5 and a yaw of 180. The end of
// the tween releases notRun unless countT is 1 by then, which keeps a shut shell from walking off.
void snail::turnBack(bool setNotRun) {
  if (setNotRun) notRun = true;
  dirX = -dirX;
  const float push = countT == 1 ? 2.0f : 5.0f;
  const bool left = !facingRight();
  if (rb) rb->setVelocity({left ? push : -push, 0});
  pl::tween::rotate(gameObject(), {0, left ? 180.0f : 0.0f, 0}, 0.01f).onComplete([this] {
    if (countT != 1) notRun = false;
  });
}

void snail::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("spikes") && !isdie) dieF();
  if ((o->compareTag("sol") || o->compareTag("borderDownFake")) && !isdie && o->layer() != 8) {
    // A second touch within 0.2 s is ignored, since it would flip dirX back towards the wall just
    // left.
    if (!canTouch) return;
    canTouch = false;
    startRoutine(waitCanTouch());
    turnBack(true);
    return;
  }
  if (o->compareTag("player") && countT <= 2) {
    touchedByPlayer(o);
    return;
  }
  if (o->compareTag("fire_ice")) iceBullet(o);
}

pl::Routine snail::waitCanTouch() {
  co_await pl::WaitSeconds{0.2};
  canTouch = true;
}

void snail::touchedByPlayer(pl::GameObject* p) {
  pl::GameObject* go = gameObject();
  // Only the first touch must come from above: with the snail at y 1, a player at 1.4 shuts it and
  // one at 1.2 does not. From countT 1 on, a touch from any side counts.
  const bool counts = countT == 0 ? p->position().y - go->position().y >= 0.32f : true;
  if (counts) countT += 1;
  const bool playerRight = p->position().x > go->position().x;
  if (countT == 2 && counts) {
    // The kick: the shell slides away from the player.
    if (playerRight) {
      turn(0);
      dirX = -1;
    } else {
      dirX = 1;
      turn(180);
    }
    // waitKick takes the same 2.5 off again, so a moveSpeed of 1 goes to 3.5 and back; the two
    // amounts must stay equal.
    moveSpeed += 2.5f;
    setState(4);
    notRun = false;
    go->setLayer(0);
    stopRoutine(co);
    co = startRoutine(waitKick());
  } else if (countT == 1 && counts) {
    // The shut: narrow capsules, pushed off, not driven.
    if (ccTr) {
      ccTr->setOffset({0, ccTr->offset.get().y});
      ccTr->setSize({0.2f, ccTr->size.get().y});
    }
    if (ccCl) {
      ccCl->setOffset({0, ccCl->offset.get().y});
      ccCl->setSize({0, ccCl->size.get().y});  // a lying capsule of no length: a round shell
    }
    // Without this, update would replace the shove below with the walking speed.
    notRun = true;
    setState(2);
    if (rb) rb->setVelocity({playerRight ? -3.0f : 3.0f, 0});
    startRoutine(waitShut());
  }
}

pl::Routine snail::waitShut() {
  co_await pl::WaitSeconds{0.2};
  setState(3);
  co_await pl::WaitSeconds{3.8};
  // A kick during the wait has raised countT to 2 or more, and then waitKick decides when the walk
  // resumes.
  if (countT <= 1 && !isdie) {
    countT = 0;
    setState(1);
    notRun = false;
  }
}

pl::Routine snail::waitKick() {
  co_await pl::WaitSeconds{6};
  if (isdie) co_return;
  countT = 0;
  moveSpeed -= 2.5f;
  setState(1);
  notRun = false;
}

void snail::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("spikes") && !isdie) dieF();
  if (o->compareTag("borderDownFake") && !isdie && o->layer() != 8) {
    turnBack(false);
    return;
  }
  if (o->compareTag("die")) {
    if (!isdie) damageBullet(o, true);
    return;
  }
  if (countT >= 2) {
    for (const std::string& kind : shellKills())
      if (o->compareTag(kind)) {
        if (enemy* e = o->getComponent<enemy>()) e->die();
        return;
      }
  }
}

void snail::dieF() { dieWith(false, 1); }

void snail::dieCollider() {
  if (ccTr) ccTr->setTrigger(false);
}

void snail::playerRun1() { setAnimetionState(state = "run1"); }
void snail::playerRun2() { setAnimetionState(state = "run2"); }
void snail::playerIdle1() { setAnimetionState(state = "idle1"); }
void snail::playerIdle2() { setAnimetionState(state = "idle2"); }
void snail::hits() { setAnimetionState(state = "hit"); }
void snail::hit1s() { setAnimetionState(state = "hit1"); }
void snail::playerTouchWall() { setAnimetionState(state = "touchW"); }

// A name not tested here, such as the "touchW" from playerTouchWall, falls to the last branch and
// plays touchWall.
void snail::setAnimetionState(const std::string& name) {
  if (name == "run1") setAnimation(run1, true, 1.0f);
  else if (name == "run2") setAnimation(run2, true, 1.0f);
  else if (name == "idle1") setAnimation(idle1, true, 1.0f);
  else if (name == "idle2") setAnimation(idle2, true, 1.0f);
  else if (name == "hit") setAnimation(hit, false, 1.5f);
  else if (name == "hit1") setAnimation(hit1, false, 1.5f);
  else setAnimation(touchWall, false, 1.0f);
}
