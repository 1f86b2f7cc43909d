/*
 * Casts one ray per frame and turns its result into at most one action call on the fighter.
 * decide() stops early while the player is not the first thing hit or the fighter is busy;
 * otherwise it picks a roll and act() maps roll and distance to a move. The `t` flag is refreshed
 * before the busy test, so it stays current during an action.
 */
#include "bosses/bossDetector.h"

#include <cmath>

#include "bosses/bossFight.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

PL_REGISTER_ABSTRACT(bossDetector) {
  c.field("vtRight", &bossDetector::vtRight);
  c.field("layer", &bossDetector::layer);
  c.field("stateRandom", &bossDetector::stateRandom);
  c.field("first", &bossDetector::first);
  c.field("t", &bossDetector::t);
  c.field("rcR", &bossDetector::rcR);
  c.op("randomState", &bossDetector::randomState);
}

void bossDetector::update() { decide(); }

void bossDetector::randomState() { stateRandom = pl::Random::rangeInclusive(1, 8); }

void bossDetector::decide() {
  const pl::Vec3 p = gameObject()->position();
  const float length = vtRight - p.x;
  rcR.reset();
  if (length > 0)
    rcR = pl::Physics2D::of(gameObject()->engine()).raycast({p.x, p.y}, {1, 0}, length, static_cast<uint32_t>(layer));
  bossFight* f = fighter();
  if (!rcR || !rcR->object || !rcR->object->compareTag("player") || !f) {
    t = false;
    return;
  }
  t = true;
  if (f->stopS) return;
  const float px = rcR->object->position().x;
  const float bx = f->gameObject()->position().x;
  // With equal x there is no side to face, and returning here leaves `first` unset, so the opening
  // fire is still to come.
  if (px == bx) return;
  int r = 3;
  if (first) {
    randomState();
    r = stateRandom;
  } else {
    first = true;
    stateRandom = r;
  }
  act(*f, r, px, bx);
}

void bossDetector::act(bossFight& f, int r, float px, float bx) {
  const float d = std::fabs(bx - px);
  const bool mid = d > 2 && d < 7;
  // At d = 8 a roll of 1, 5 or 6 does nothing, and the next frame rolls again.
  const bool jumpRoll = mid && (r == 1 || r == 5 || r == 6);
  const bool fireRoll = r == 3 || r == 7 || (r == 8 && d > fireEightBeyond());
  if (px > bx) {
    if (jumpRoll) f.jump2();
    else if (fireRoll) f.firedan();
    else if (r == 4) f.doMoveRight();
    else if (r == 2) {
      f.move2 = true;
      f.doMoveRight();
    }
  } else {
    if (fireRoll) f.firedan1();
    else if (jumpRoll) f.jump3();
    else if (r == 4) f.doMoveLeft();
    else if (r == 2) {
      f.move2 = true;
      f.doMoveLeft();
    }
  }
}
