/*
 * Pays the bonus once, on the player's touch. `isT` is set before hiding and paying, so a further
 * contact is refused from then on.
 */
#include "objects/iceBullectBonus.h"

#include "flow/gameControll.h"
#include "platform/core/GameObject.h"

PL_REGISTER(iceBullectBonus) { c.field("isT", &iceBullectBonus::isT); }

void iceBullectBonus::onTriggerBegin(const pl::Contact& c) {
  if (isT || !c.other || !c.other->compareTag("player")) return;
  isT = true;
  gameObject()->setActive(false);
  if (auto* gc = gameControll::instance) gc->activeGiveBullectIce();
}
