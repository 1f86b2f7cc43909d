/*
 * Turns one ray cast per frame into orders for the single enemy that n selects. look stores the
 * cast in rcR, then passes a player hit to seen and an empty cast to unseen. seen starts a charge,
 * walk, shot or strike if the enemy's own flags allow it, while unseen only raises keepRun on a
 * trunk or chameleon. seen lowers that flag again when it gives either of them an order.
 */
#include "enemies/rinoextra.h"

#include <cmath>

#include "enemies/chameleon.h"
#include "enemies/gaw.h"
#include "enemies/plant.h"
#include "enemies/rino.h"
#include "enemies/trunk.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

PL_REGISTER(rinoextra) {
  c.field("n", &rinoextra::n);
  c.field("rinos", &rinoextra::rinos);
  c.field("gaws", &rinoextra::gaws);
  c.field("plants", &rinoextra::plants);
  c.field("trunks", &rinoextra::trunks);
  c.field("chameleons", &rinoextra::chameleons);
  c.field("vtRight", &rinoextra::vtRight);
  c.field("layer", &rinoextra::layer);
  c.field("rcR", &rinoextra::rcR);
}

void rinoextra::start() {
  // A sensor without its enemy looks on but serves nobody: a level-data error worth a line.
  const bool served = (n == 0 && rinos) || (n == 1 && gaws) || (n == 2 && plants) || (n == 3 && trunks) ||
                      (n == 4 && chameleons);
  if (!served)
    pl::log::error("rinoextra " + gameObject()->name() + ": no enemy set for kind " + std::to_string(n) +
                   " (0 rinos, 1 gaws, 2 plants, 3 trunks, 4 chameleons)");
}

void rinoextra::update() { look(); }

void rinoextra::look() {
  const pl::Vec3 p = gameObject()->position();
  const float length = vtRight - p.x;
  // Cleared first, so a sight line of zero or negative length counts as an empty cast, not as last
  // frame's hit.
  rcR.reset();
  // A sight line ending left of the sensor sees nothing.
  if (length > 0)
    rcR = pl::Physics2D::of(gameObject()->engine()).raycast({p.x, p.y}, {1, 0}, length, static_cast<uint32_t>(layer));
  if (!rcR || !rcR->object) {
    unseen();
    return;
  }
  // Any other object calls neither handler, so keepRun holds its last value while something blocks
  // the view.
  if (rcR->object->compareTag("player")) seen(rcR->object);
}

void rinoextra::unseen() {
  if (n == 3 && trunks) trunks->keepRun = true;
  else if (n == 4 && chameleons) chameleons->keepRun = true;
}

void rinoextra::seen(pl::GameObject* who) {
  const float px = who->position().x;
  switch (n) {
    case 0:
      // The side is judged from the enemy's place, not the sensor's; an equal x goes right.
      if (rinos && rinos->runed) {
        if (rinos->gameObject()->position().x > px) rinos->doMoveLeft();
        else rinos->doMoveRight();
      }
      break;
    case 1:
      if (gaws && !gaws->isdie) {
        if (gaws->gameObject()->position().x > px) gaws->doMoveLeft();
        else gaws->doMoveRight();
      }
      break;
    case 2:
      if (plants && !plants->stopS) plants->firedan();
      break;
    case 3:
      if (trunks && !trunks->stopS && !trunks->isdie) {
        if (trunks->gameObject()->position().x > px) trunks->firedan2();
        else trunks->firedan1();
        trunks->keepRun = false;
      }
      break;
    case 4:
      if (chameleons && !chameleons->isdie && !chameleons->stops) {
        const float x = chameleons->gameObject()->position().x;
        // With the chameleon at x 5, a player at 6.5 is 1.5 away and is struck; one at 8 is 3 away
        // and is walked towards.
        if (std::fabs(x - px) < kStrikeDistance) chameleons->attack();
        else if (x > px) chameleons->doMoveLeft();
        else if (x < px) chameleons->doMoveRight();
        chameleons->keepRun = false;
      }
      break;
    default: break;
  }
}
