/*
 * Throws the player upward on touch, then uses the object's physics layer as the spent flag that
 * blocks further launches. waitSpent() moves the arrow to layer 10 and later calls notHide() to
 * bring it back. start() enters the arrow in the level's list once.
 */
#include "objects/arrow.h"

#include <algorithm>

#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(arrow) {
  c.base<trap>();
  c.field("forces", &arrow::forces);
  c.op("notHide", &arrow::notHide);
  c.op("waitSpent", &arrow::waitSpent);
  c.op("playerIdle", &arrow::playerIdle);
  c.op("playerOff", &arrow::playerOff);
}

void arrow::start() {
  // The level session re-arms every arrow of the level after a revival.
  if (levelControll* lc = levelControll::instance) {
    auto& list = lc->arrows;
    const bool listed = std::any_of(list.begin(), list.end(), [&](const pl::Ref<pl::GameObject>& r) { return r.get() == gameObject(); });
    if (!listed) list.emplace_back(gameObject());
  }
}

bool arrow::spent() const { return gameObject()->layer() == 10; }

void arrow::onTriggerBegin(const pl::Contact& c) {
  player* p = playerOf(c.other);
  if (!p || spent()) return;  // a spent arrow still overlaps the player on layer 10: it waits
  if (gameControll* gc = gameControll::instance) gc->playSoundJump();
  setState(1);
  if (p->rb) p->rb->setVelocity({0, forces});
  p->touchArrow = true;
  // Drops the previous cycle's timer: fired at 0 s, re-armed early and fired again at 2 s, the old
  // wait would re-arm the arrow at 3.15 s instead of 5.15 s.
  stopRoutine(spentCo_);
  spentCo_ = startRoutine(waitSpent());
}

pl::Routine arrow::waitSpent() {
  co_await pl::WaitSeconds{0.15};
  if (skeleton) skeleton->sortingOrder = -9;
  gameObject()->setLayer(10);
  co_await pl::WaitSeconds{3};
  notHide();
}

void arrow::notHide() {
  gameObject()->setLayer(0);
  if (skeleton) skeleton->sortingOrder = 3;
  setState(0);
}

void arrow::playerIdle() { show("idle", true, 0.7f); }
void arrow::playerOff() { show("off", true, 1); }
