/*
 * Records the world position at start and writes it back in each lateUpdate.
 */
#include "objects/childOfHead.h"

#include "platform/core/GameObject.h"

PL_REGISTER(childOfHead) { c.field("home", &childOfHead::home); }

void childOfHead::start() {
  home = gameObject()->position();
  placed_ = true;
}

void childOfHead::lateUpdate() {
  // Before start() has run, `home` is still the origin, and writing it would move the object
  // there.
  if (placed_) gameObject()->setPosition(home);
}
