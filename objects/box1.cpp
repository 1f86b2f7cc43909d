/*
 * Counts the player's hits on a crate and breaks it at the n-th, leaving debris and perhaps a
 * drop. onContactBegin() sorts hits into from below and from above; earlier hits go to bump(), the
 * last to breakBox(). Delayed calls finish both: resetBump() returns the animation to rest and
 * destroyBox() removes the crate.
 */
#include "objects/box1.h"

#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/boxHits.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"

PL_REGISTER(box1) {
  c.field("countn", &box1::countn);
  c.field("n", &box1::n);
  c.field("childOfBox", &box1::childOfBox);
  c.field("fruist1", &box1::fruist1);
  c.field("anim", &box1::anim);
  c.field("l", &box1::l);
  c.field("boxNumber", &box1::boxNumber);
  c.field("first", &box1::first);
  c.field("cointB", &box1::cointB);
  c.field("en", &box1::en);
  c.field("infinite", &box1::infinite);
  c.op("breakBox", &box1::breakBox);
  c.op("resetBump", &box1::resetBump);
  c.op("destroyBox", &box1::destroyBox);
}

namespace {
void launch(player& p) {
  if (p.rb) p.rb->setVelocity({0, 10});
}
}  // namespace

void box1::awake() {
  // Debris and drop are created with this object rather than the crate, which is about to be
  // destroyed.
  if (!l) l.reset(gameObject()->parent());
}

void box1::onContactBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("player")) return;
  player* p = c.other->getComponent<player>();
  if (!p) return;
  pl::GameObject* me = gameObject();

  // 1. From below.
  if (countn < n && boxHits::fromBelow(me, c.other)) {
    // With n = 3, hits 1 and 2 bump the crate and launch the player; hit 3 breaks it and shows the
    // message without a launch.
    countn += 1;
    if (countn < n) {
      bump(*p);
      launch(*p);
    } else if (!first) {
      first = true;
      breakBox();
      p->showFU();
    }
  }
  // 2. From above (a coin crate ignores landings).
  if (countn < n && boxHits::fromAbove(me, c.other) && !cointB) {
    // countn is tested again after the first block, so a hit from below that reached n can't count
    // here as well. Unlike from below, the breaking hit also launches the player.
    countn += 1;
    if (countn < n) {
      bump(*p);
    } else {
      if (first) return;
      first = true;
      breakBox();
    }
    launch(*p);
  }
}

void box1::bump(player& p) {
  // Other box numbers have no bump animation, so no reset is scheduled for them.
  if (anim && (boxNumber == 3 || boxNumber == 2)) {
    anim->setInteger(boxNumber == 3 ? "stateBox3" : "stateBox2", 1);
    invoke("resetBump", 0.2);
  }
  p.countJump = 1;  // one more jump in the air
}

void box1::resetBump() {
  if (anim) anim->setInteger(boxNumber == 3 ? "stateBox3" : "stateBox2", 0);
}

void box1::breakBox() {
  pl::GameObject* me = gameObject();
  // The crate does not check here whether it is already broken; onContactBegin() guards the call
  // with first.
  if (anim) anim->setInteger(boxHits::breakParam(boxNumber), 1);
  boxHits::burst(me, childOfBox, l.get());

  // The drop.
  const pl::Vec3 at = me->position();
  const auto* lc = levelControll::instance;
  pl::GameObject* item = nullptr;
  // The energy item wins when both are set and enabled; the level's switches are strings, and only
  // exactly "true" enables them.
  if (en && lc && lc->show_energy_tank == "true") item = en.get();
  else if (infinite && lc && lc->show_bullet_infinite == "true") item = infinite.get();
  if (item) {
    me->engine().instantiate(item, {at.x, at.y + 0.5f, at.z}, me->rotation(), l.get());
  } else if (!cointB && !fruist1.empty()) {
    // Any but the last template (the only one when there is one).
    const int i = pl::Random::range(0, static_cast<int>(fruist1.size()) - 1);
    if (fruist1[i]) me->engine().instantiate(fruist1[i].get(), at, pl::identityRotation(), l.get());
  }

  if (auto* gc = gameControll::instance) gc->playSoundBrick();
  // The crate stays for 0.2 s, which leaves the break animation time to show.
  invoke("destroyBox", 0.2);
}

void box1::destroyBox() { gameObject()->engine().destroy(gameObject()); }
