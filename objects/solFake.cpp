/*
 * Each update compares heights and flips the collider only when its mode is wrong; with no player
 * to track yet, the floor stays a trigger.
 */
#include "objects/solFake.h"

#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(solFake) {
  c.field("players", &solFake::players);
  c.field("box", &solFake::box);
}

void solFake::awake() {
  if (!box) box.reset(gameObject()->getComponent<pl::Collider>());
}

void solFake::start() {
  if (!players)
    if (player* p = player::instance) players.reset(p->playerF ? p->playerF.get() : p->gameObject());
}

void solFake::update() {
  if (!box) return;
  if (!players)
    if (player* p = player::instance) players.reset(p->playerF ? p->playerF.get() : p->gameObject());
  const bool above = players && players->position().y - gameObject()->position().y >= 0.42f;
  // Equality means a mismatch: a trigger with the player above, or solid with the player below.
  if (box->isTrigger == above) box->setTrigger(!above);
}
