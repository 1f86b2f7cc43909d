/*
 * Copies the shot template at the muzzle, or at the shooter itself when no fire point is set, and
 * gives the copy its direction through the sign of its speed.
 */
#include "enemies/shooter.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "player/playerWeapons.h"

pl::GameObject* fireShot(pl::GameObject* shooter, const pl::Ref<pl::GameObject>& shot,
                         const pl::Ref<pl::GameObject>& firePoint, float dir, bool plantShot) {
  if (!shot) {
    pl::log::error(shooter->name() + ": no shot template to fire");
    return nullptr;
  }
  const pl::GameObject* muzzle = firePoint ? firePoint.get() : shooter;
  pl::GameObject* copy = shooter->engine().instantiate(shot.get(), muzzle->position(), muzzle->rotation());
  if (!copy) return nullptr;
  copy->setActive(true);  // the template may wait inactive
  if (dan* d = copy->getComponent<dan>()) {
    // The template's own sign is dropped: -4 fired with dir 1 becomes 4, and with dir -1 it stays
    // -4.
    d->speed = dir < 0 ? -std::fabs(d->speed) : std::fabs(d->speed);
    if (plantShot) d->plants = true;
  }
  return copy;
}
