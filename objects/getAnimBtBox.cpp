/*
 * Switches the animator between two looks through the integer "stateB"; without an animator both
 * calls do nothing.
 */
#include "objects/getAnimBtBox.h"

PL_REGISTER(getAnimBtBox) {
  c.field("anim", &getAnimBtBox::anim);
  c.op("idle", &getAnimBtBox::idle);
  c.op("scale", &getAnimBtBox::scale);
}

void getAnimBtBox::idle() {
  if (anim) anim->setInteger("stateB", 0);
}

void getAnimBtBox::scale() {
  if (anim) anim->setInteger("stateB", 1);
}
