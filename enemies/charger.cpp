/*
 * Gives the kinds that run along x their shared tween and a check of the run's ends.
 */
#include "enemies/charger.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

PL_REGISTER_ABSTRACT(charger) {
  c.base<enemy>();
  c.field("vtLeft", &charger::vtLeft);
  c.field("vtRight", &charger::vtRight);
  c.field("time", &charger::time);
  c.op("doMoveLeft", &charger::doMoveLeft);
  c.op("doMoveRight", &charger::doMoveRight);
}

// The time is fixed, so speed follows distance: with `time` 2, a run of 4 units averages 2 per
// second.
pl::Tween& charger::runTo(float x) { return pl::tween::moveX(gameObject(), x, time); }

void charger::checkRun() const {
  // Equal ends are logged too.
  if (vtLeft < vtRight) return;
  pl::log::error(kind() + " " + gameObject()->name() + ": vtLeft " + std::to_string(vtLeft) + " is not left of vtRight " +
                 std::to_string(vtRight));
}
