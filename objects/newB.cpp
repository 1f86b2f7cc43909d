/*
 * Answers a head-butt according to the saved "is_zoomed" value. A hit from below first turns the
 * player back; then the brick either bumps or, when the value is 1, shows its break look, throws
 * debris and is destroyed 0.2 s later. invoke() names resetBump and destroyBox as strings, so a
 * rename must change those too.
 */
#include "objects/newB.h"

#include "flow/gameControll.h"
#include "objects/boxHits.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"

PL_REGISTER(newB) {
  c.field("childOfBox", &newB::childOfBox);
  c.field("anim", &newB::anim);
  c.field("l", &newB::l);
  c.field("boxNumber", &newB::boxNumber);
  c.field("first", &newB::first);
  c.field("vtStart", &newB::vtStart);
  c.field("headButtDown", &newB::headButtDown);
  c.op("breakBox", &newB::breakBox);
  c.op("resetBump", &newB::resetBump);
  c.op("destroyBox", &newB::destroyBox);
}

void newB::awake() {
  // Taken before any bump, so a hit in mid-bump still brings the brick back to its true rest
  // height.
  vtStart = gameObject()->position().y;
  if (!l) l.reset(gameObject()->parent());
}

void newB::onContactBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("player")) return;
  if (!boxHits::fromBelow(gameObject(), c.other)) return;
  player* p = c.other->getComponent<player>();
  // The head-butt sends the player back down instead of letting it slide along the underside.
  if (p && p->rb) p->rb->setVelocity({p->rb->velocity().x, -headButtDown});
  if (pl::Prefs::GetInt("is_zoomed", 0) == 1) {
    // Look 1 is left out because resetBump() would write "stateBox2" for it.
    if (anim && (boxNumber == 3 || boxNumber == 2)) {
      anim->setInteger(boxNumber == 3 ? "stateBox3" : "stateBox2", 1);
      invoke("resetBump", 0.2);
    }
    if (!first) {
      // The brick lives on for 0.2 s after breaking; without this flag another hit in that time
      // would throw the debris twice.
      first = true;
      breakBox();
      if (p) p->startRoutine(p->waitFU());
    }
  } else {
    boxHits::bumpUp(gameObject(), vtStart);
  }
}

void newB::resetBump() {
  if (anim) anim->setInteger(boxNumber == 3 ? "stateBox3" : "stateBox2", 0);
}

void newB::breakBox() {
  if (anim) anim->setInteger(boxHits::breakParam(boxNumber), 1);
  // With the default `l` the pieces become siblings of the brick, not its children.
  boxHits::burst(gameObject(), childOfBox, l.get());
  if (auto* gc = gameControll::instance) gc->playSoundBrick();
  invoke("destroyBox", 0.2);
}

void newB::destroyBox() { gameObject()->engine().destroy(gameObject()); }
