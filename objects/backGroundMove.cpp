/*
 * Passes on only the sign of the player's horizontal velocity: 3 gives 0.5, -7 gives -0.5, and 0
 * or a missing player body stops the backdrop, vertically too.
 */
#include "objects/backGroundMove.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(backGroundMove) {
  c.field("players", &backGroundMove::players);
  c.field("rb", &backGroundMove::rb);
}

void backGroundMove::update() {
  if (!players) players.reset(gameObject()->engine().findWithTag("player"));
  if (!players || !rb) return;
  auto* prb = players->getComponent<pl::RigidBody2D>();
  const float vx = prb ? prb->velocity().x : 0;
  if (vx == 0) rb->setVelocity({0, 0});
  else rb->setVelocity({vx > 0 ? 0.5f : -0.5f, rb->velocity().y});
}
