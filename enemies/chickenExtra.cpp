/*
 * Finds its chicken by walking up from its own object and passes the player's entry on to fall().
 */
#include "enemies/chickenExtra.h"

#include "enemies/chicken.h"
#include "platform/core/GameObject.h"

PL_REGISTER(chickenExtra) { c.field("c", &chickenExtra::c); }

void chickenExtra::awake() {
  // A `c` that is already set skips the search.
  for (pl::GameObject* go = gameObject(); go && !c; go = go->parent()) c.reset(go->getComponent<chicken>());
}

void chickenExtra::onTriggerBegin(const pl::Contact& contact) {
  if (contact.other && contact.other->compareTag("player"))
    if (chicken* ch = c.get()) ch->fall();
}
