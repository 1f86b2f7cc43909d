/*
 * Keeps a list of ground contacts as collider pairs: the trigger events add and remove pairs, and
 * update() prunes them against the physics state. A landing is applied by land() from two places,
 * at once when an overlap begins, and from update() when jumps are still counted while the player
 * is not rising from ground it touches.
 */
#include "player/childOfPlayer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"

PL_REGISTER(childOfPlayer) {
  c.field("players", &childOfPlayer::players);
  c.property<bool>("onGround", [](childOfPlayer& s) { return s.onGround(); }, nullptr);
}

void childOfPlayer::awake() {
  if (!players) players.reset(gameObject()->parent());  // placed straight under the player
  if (players && gameObject()->parent() != players.get()) gameObject()->setParent(players.get(), true);
}

player* childOfPlayer::owner() const { return players ? players->getComponent<player>() : nullptr; }

bool childOfPlayer::isGround(const pl::GameObject* go) { return go && (go->compareTag("boderDown") || go->layer() == 16); }

void childOfPlayer::land(player& p) {
  if (p.cc) p.cc->clearMaterial();
  p.countJump = 0;
}

void childOfPlayer::onTriggerBegin(const pl::Contact& c) {
  if (!isGround(c.other)) return;
  // Both colliders are stored so that the end of one overlap removes just that pair and leaves
  // other ground still listed.
  if (c.collider && c.otherCollider) touching_.push_back({c.collider, c.otherCollider});
  if (player* p = owner()) land(*p);
}

void childOfPlayer::onTriggerEnd(const pl::Contact& c) {
  if (!isGround(c.other)) return;
  auto same = [&](const Touch& t) { return t.mine.get() == c.collider && t.ground.get() == c.otherCollider; };
  touching_.erase(std::remove_if(touching_.begin(), touching_.end(), same), touching_.end());
  if (player* p = owner())
    if (p->cc) p->cc->setMaterial(p->snipperyPlayer);
}

void childOfPlayer::onDisable() { touching_.clear(); }

void childOfPlayer::prune() {
  auto gone = [](const Touch& t) {
    const pl::Collider* mine = t.mine.get();
    const pl::Collider* ground = t.ground.get();
    return !mine || !ground || !mine->isTouching(ground);
  };
  touching_.erase(std::remove_if(touching_.begin(), touching_.end(), gone), touching_.end());
}

bool childOfPlayer::onGround() const {
  for (const Touch& t : touching_)
    if (t.mine && t.ground && t.mine->isTouching(t.ground.get())) return true;
  return false;
}

void childOfPlayer::update() {
  // This must come first: the loop below dereferences t.ground without a null check.
  prune();
  if (touching_.empty()) return;
  player* p = owner();
  if (!p || p->countJump == 0 || !p->rb) return;
  // Standing on ground that carries the player (a rising platform) is not rising from it.
  const float vy = p->rb->velocity().y;
  for (const Touch& t : touching_) {
    const pl::RigidBody2D* under = t.ground->attachedBody();
    const float groundVy = under ? under->velocity().y : 0.0f;
    // On a platform rising at 2, a player also moving at 2 differs by 0 and has landed; a jump at
    // 5 from still ground exceeds 0.05 and stays counted.
    if (vy - groundVy <= kRisingSpeed) {
      land(*p);
      return;
    }
  }
}
