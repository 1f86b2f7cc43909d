/*
 * Destroys the fruit when it touches something tagged "spikes", and loops its idle animation.
 * Without a skeleton playerIdle() does nothing, and the speed is set only if a track is returned.
 */
#include "objects/fruist.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(fruist) {
  c.field("skeleton", &fruist::skeleton);
  c.field("idle", &fruist::idle);
  c.op("playerIdle", &fruist::playerIdle);
}

void fruist::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("spikes")) gameObject()->engine().destroy(gameObject());
}

void fruist::playerIdle() {
  if (!skeleton) return;
  if (auto* t = skeleton->setAnimation(0, idle, true)) t->timeScale = 1;
}
