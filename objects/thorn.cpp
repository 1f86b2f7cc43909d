/*
 * Chains the thorn's short life: the end of the rising tween starts waitGone(), which destroys the
 * object, so the random stay counts from the top.
 */
#include "objects/thorn.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/media/Tween.h"

PL_REGISTER(thorn) { c.op("waitGone", &thorn::waitGone); }

void thorn::start() {
  pl::GameObject* go = gameObject();
  pl::tween::moveY(go, go->position().y + 1, 0.1f).onComplete([this] { startRoutine(waitGone()); });
}

pl::Routine thorn::waitGone() {
  co_await pl::WaitSeconds{pl::Random::range(0.7f, 1.0f)};
  gameObject()->engine().destroy(gameObject());
}
