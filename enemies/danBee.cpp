/*
 * Drives a falling bomb. Every update sets the same downward velocity again, and a contact with
 * one of five tags replaces the bomb with two short-lived fragment copies. The player reference
 * filled in awake is also a life condition: update destroys the bomb as soon as that reference is
 * empty.
 */
#include "enemies/danBee.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(danBee) {
  c.field("rb", &danBee::rb);
  c.field("speed", &danBee::speed);
  c.field("players", &danBee::players);
  c.field("v1", &danBee::v1);
  c.field("v2", &danBee::v2);
}

void danBee::awake() {
  if (!rb) rb.reset(gameObject()->getComponent<pl::RigidBody2D>());
  if (!players)
    if (player* p = player::instance) players.reset(p->gameObject());
}

void danBee::update() {
  if (gameObject()->destroyed()) return;
  // Set anew each frame, so gravity or a bounce never builds up and sideways motion is cancelled.
  if (rb) rb->setVelocity({0, -speed});
  if (!players) gameObject()->engine().destroy(gameObject());
}

void danBee::fragment(const pl::Ref<pl::GameObject>& piece, float dx, pl::Vec2 velocity) {
  if (!piece) return;
  const pl::Vec3 p = gameObject()->position();
  pl::Engine& e = gameObject()->engine();
  pl::GameObject* copy = e.instantiate(piece.get(), {p.x + dx, p.y, 0}, pl::identityRotation(), gameObject()->parent());
  if (!copy) return;
  copy->setActive(true);
  if (auto* body = copy->getComponent<pl::RigidBody2D>()) body->setVelocity(velocity);
  e.destroy(copy, kFragmentLife);
}

void danBee::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  // The destroyed() test keeps a further contact after the burst from throwing a second pair of
  // fragments.
  if (!other || gameObject()->destroyed()) return;
  if (!other->compareTag("boderDown") && !other->compareTag("sol") && !other->compareTag("player") &&
      !other->compareTag("chain") && !other->compareTag("spikes"))
    return;
  fragment(v1, 0.05f, {0.5f, 0.7f});
  fragment(v2, -0.05f, {-0.5f, 0.7f});
  gameObject()->engine().destroy(gameObject());
}
