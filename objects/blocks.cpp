/*
 * Decides from the height difference at contact whether the player broke the brick, then replaces
 * the brick with two flying debris copies. onContactBegin() picks the side and the speeds, and
 * breakBrick() does all the rest. The broken flag makes this happen once, even if more contacts
 * arrive before the brick is destroyed.
 */
#include "objects/blocks.h"

#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "player/player.h"

PL_REGISTER(blocks) {
  c.base<trap>();
  c.field("childOfBlocks", &blocks::childOfBlocks);
  c.field("box", &blocks::box);
  c.field("heightTop", &blocks::heightTop);
  c.field("heightBelow", &blocks::heightBelow);
}

void blocks::awake() {
  trap::awake();
  if (!box) box.reset(gameObject()->getComponent<pl::Collider>());
  const char* names[2] = {"debris0", "debris1"};
  for (int i = 0; i < 2; ++i) {
    if (!childOfBlocks[i]) childOfBlocks[i].reset(gameObject()->child(names[i]));
    // Scene pieces are hidden until the break; templates keep their state.
    if (childOfBlocks[i] && !childOfBlocks[i]->isTemplate()) childOfBlocks[i]->setActive(false);
  }
}

void blocks::onContactBegin(const pl::Contact& c) {
  player* p = playerOf(c.other);
  if (!p || broken) return;
  const float dy = c.other->position().y - gameObject()->position().y;
  // With the default heights, a jumping player 0.6 above breaks it from the top and one 0.5 below
  // breaks it by butting; 0.3 either way is a side touch and does nothing.
  if (p->isJumping && dy >= heightTop) breakBrick(p, 10, -1.5f, -3);       // jumped on from above
  else if (-dy >= heightBelow) breakBrick(p, -3, 10, 7);                      // butted from below
}

void blocks::breakBrick(player* p, float playerVelocity, float vy0, float vy1) {
  broken = true;
  if (gameControll* gc = gameControll::instance) gc->playSoundBrick();
  if (box) box->setTrigger(true);
  if (p->rb) p->rb->setVelocity({0, playerVelocity});
  p->countJump = 0;
  setState(1);
  pl::GameObject* go = gameObject();
  pl::Engine& e = go->engine();
  // The short delay keeps the brick alive while its position and rotation are read for the debris
  // below.
  e.destroy(go, 0.01);
  const pl::Vec3 at = go->position();
  const float vy[2] = {vy0, vy1};
  const float dyAt[2] = {0.1f, -0.1f};
  for (int i = 0; i < 2; ++i) {
    if (!childOfBlocks[i]) continue;
    pl::GameObject* d = e.instantiate(childOfBlocks[i].get(), {at.x, at.y + dyAt[i], at.z}, go->rotation());
    if (!d) continue;
    // Needed because a copy of a piece hidden in awake() may start out inactive.
    d->setActive(true);
    if (auto* rb = d->getComponent<pl::RigidBody2D>()) rb->setVelocity({pl::Random::range(-1.5f, 1.5f), vy[i]});
    e.destroy(d, 2.0);  // off the screen by then
  }
}
