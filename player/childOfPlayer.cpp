/*
 * Resets the player's jump count and switches the material of its collider as the feet trigger
 * enters and leaves ground.
 */
#include "player/childOfPlayer.h"

#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(childOfPlayer) { c.field("players", &childOfPlayer::players); }

void childOfPlayer::awake() {
  if (!players) players.reset(gameObject()->parent());  // placed straight under the player
  if (players && gameObject()->parent() != players.get()) gameObject()->setParent(players.get(), true);
}

player* childOfPlayer::owner() const { return players ? players->getComponent<player>() : nullptr; }

bool childOfPlayer::isGround(const pl::GameObject* go) { return go && (go->compareTag("boderDown") || go->layer() == 16); }

void childOfPlayer::onTriggerBegin(const pl::Contact& c) {
  if (!isGround(c.other)) return;
  if (player* p = owner()) {
    if (p->cc) p->cc->clearMaterial();
    // btJumpDown refuses a jump once countJump is above 1, so a count of 0 allows two more presses
    // before the next landing.
    p->countJump = 0;
  }
}

void childOfPlayer::onTriggerEnd(const pl::Contact& c) {
  if (!isGround(c.other)) return;
  if (player* p = owner())
    if (p->cc) p->cc->setMaterial(p->snipperyPlayer);
}
