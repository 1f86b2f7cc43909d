/*
 * Loops the idle animation on track 0 at normal speed; without a skeleton it does nothing.
 */
#include "objects/duoc.h"

PL_REGISTER(duoc) {
  c.field("skeleton", &duoc::skeleton);
  c.field("idle", &duoc::idle);
  c.op("playerIdle", &duoc::playerIdle);
}

void duoc::playerIdle() {
  if (!skeleton) return;
  if (auto* t = skeleton->setAnimation(0, idle, true)) t->timeScale = 1;
}
