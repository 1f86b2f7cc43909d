/*
 * Sorts each solid contact by what touched the strip and kills, destroys or ignores it
 * accordingly; other tags have no effect.
 */
#include "objects/spikes.h"

#include "enemies/enemy.h"
#include "objects/trap.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(spikes) { c.field("water", &spikes::water); }

void spikes::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other) return;
  if (player* p = trap::playerOf(other)) {
    // Set before playerDie1(), so the flag is already in place when that call runs.
    if (water) p->touchWater = true;
    p->playerDie1();
  } else if (other->compareTag("die") || other->compareTag("fire_ice")) {
    gameObject()->engine().destroy(other);
  } else if (other->compareTag("bunny") || other->compareTag("duck")) {
    if (enemy* e = other->getComponent<enemy>()) e->die();
  }
}
