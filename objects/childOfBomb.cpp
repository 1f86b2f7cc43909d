/*
 * Calls playerDie() on a player entering the blast's trigger, and schedules the blast's own
 * removal at start.
 */
#include "objects/childOfBomb.h"

#include "objects/trap.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(childOfBomb) {}

void childOfBomb::start() { gameObject()->engine().destroy(gameObject(), 0.2); }

void childOfBomb::onTriggerBegin(const pl::Contact& c) {
  if (player* p = trap::playerOf(c.other)) p->playerDie();
}
