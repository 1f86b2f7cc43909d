/*
 * Clones the effect unrotated and schedules the clone's removal at once, so callers keep nothing;
 * an unset effect makes no puff.
 */
#include "enemies/sandPuff.h"

#include "platform/core/Engine.h"

void spawnSandPuff(const pl::Ref<pl::GameObject>& psSand, const pl::Vec3& at) {
  if (!psSand) return;
  pl::Engine& e = psSand->engine();
  pl::GameObject* copy = e.instantiate(psSand.get(), at, pl::identityRotation());
  if (!copy) return;
  copy->setActive(true);  // the prototype may wait inactive
  e.destroy(copy, 1.0);
}
