/*
 * Ends a falling bomb in one of two ways, by touching the player or by landing on an object tagged
 * "boderDown". Landing either explodes at once or starts waitExplode(). landed_ keeps a second
 * ground contact from starting another countdown, and exploded_ lets only one explosion happen
 * whichever path gets there first.
 */
#include "objects/bomb.h"

#include "objects/trap.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "player/player.h"

PL_REGISTER(bomb) {
  c.field("isSnow", &bomb::isSnow);
  c.field("rb", &bomb::rb);
  c.field("players", &bomb::players);
  c.field("explode", &bomb::explode);
  c.field("childOfBomb", &bomb::childOfBomb);
  c.op("waitExplode", &bomb::waitExplode);
}

void bomb::awake() {
  if (!rb) rb.reset(gameObject()->getComponent<pl::RigidBody2D>());
  if (!explode) explode.reset(gameObject()->child("explode"));
  if (explode && !explode->isTemplate()) explode->setActive(false);
}

void bomb::start() {
  if (!players)
    if (player* p = player::instance) players.reset(p->playerF ? p->playerF.get() : p->gameObject());
}

void bomb::update() {
  // This also removes a bomb for which start() found no player.
  if (!players) gameObject()->engine().destroy(gameObject());
}

void bomb::spawn(const pl::Ref<pl::GameObject>& what) {
  if (!what) return;
  pl::Engine& e = gameObject()->engine();
  pl::GameObject* copy = e.instantiate(what.get(), gameObject()->position(), pl::identityRotation());
  if (!copy) return;
  copy->setActive(true);
  // Only the effect copy gets its lifetime here; a childOfBomb copy is not timed by this code.
  if (what.get() == explode.get()) e.destroy(copy, 1.0);  // the effect has played by then
}

void bomb::onContactBegin(const pl::Contact& c) {
  if (!c.other || exploded_) return;
  if (c.other->compareTag("boderDown")) {
    if (!landed_) land();
  } else if (player* p = trap::playerOf(c.other)) {
    // Also reached during the countdown after landing; the flag then makes waitExplode() quit, so
    // this path spawns no childOfBomb.
    exploded_ = true;
    pl::tween::kill(gameObject());
    spawn(explode);
    if (rb) rb->setBodyType(pl::BodyType::Static);
    p->playerDie();
    gameObject()->setLayer(10);
    gameObject()->engine().destroy(gameObject(), 0.3);
  }
}

void bomb::land() {
  landed_ = true;
  // A tween still running could go on moving the bomb after it has landed.
  pl::tween::kill(gameObject());
  if (rb) rb->setBodyType(pl::BodyType::Static);
  if (!isSnow) {
    startRoutine(waitExplode());
    return;
  }
  exploded_ = true;
  gameObject()->setLayer(10);
  spawn(explode);
  gameObject()->engine().destroy(gameObject(), 0.3);
  spawn(childOfBomb);
}

pl::Routine bomb::waitExplode() {
  co_await pl::WaitSeconds{1.5};
  if (exploded_) co_return;
  exploded_ = true;
  spawn(explode);
  spawn(childOfBomb);
  gameObject()->setLayer(10);
  // A normal bomb is therefore gone about 1.8 s after landing, 1.5 s of waiting plus 0.3 s.
  gameObject()->engine().destroy(gameObject(), 0.3);
}
