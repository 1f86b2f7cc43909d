/*
 * Destroys the tile when a trigger contact begins with something tagged "borderBlack"; other
 * contacts are ignored.
 */
#include "objects/girdBackGround.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(girdBackGround) { c.field("rb", &girdBackGround::rb); }

void girdBackGround::onTriggerBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("borderBlack")) gameObject()->engine().destroy(gameObject());
}
