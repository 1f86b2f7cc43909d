/*
 * Supplies the boxes with a parameter name for their look, a burst of debris and a bump movement.
 * The functions keep no state between calls: the caller passes in the box, its templates and its
 * rest height each time.
 */
#include "objects/boxHits.h"

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/media/Tween.h"
#include "platform/physics/Physics2D.h"

const char* boxHits::breakParam(int boxNumber) {
  if (boxNumber == 1) return "stateBox1";
  if (boxNumber == 2) return "stateBox2";
  return "stateBox3";
}

void boxHits::burst(pl::GameObject* box, const std::vector<pl::Ref<pl::GameObject>>& debris, pl::GameObject* parent) {
  for (const auto& d : debris) {
    if (!d) continue;
    pl::GameObject* piece = box->engine().instantiate(d.get(), box->position(), box->rotation(), parent);
    if (!piece) continue;
    const float z = static_cast<float>(pl::Random::rangeInclusive(40, 249));
    pl::tween::rotate(piece, {0, 0, z}, 1);
    if (auto* rb = piece->getComponent<pl::RigidBody2D>())
      rb->setVelocity({pl::Random::range(-5.0f, 5.0f), pl::Random::range(7.0f, 10.0f)});
  }
}

void boxHits::bumpUp(pl::GameObject* box, float restY) {
  // Ends a bump still in progress, so a second hit does not leave two tweens pulling at the
  // height. restY comes from the caller because the box may be above its rest place now.
  pl::tween::kill(box);
  pl::Ref<pl::GameObject> self(box);
  pl::tween::moveY(box, restY + 0.3f, 0.25f).onComplete([self, restY] {
    if (self) pl::tween::moveY(self.get(), restY, 0.1f);
  });
}
