/*
 * Drops a platform after the player lands on it and later returns it to its home. A contact from
 * above sets `isFall` and starts waitFall(), which lowers the platform as a trigger and then calls
 * moveVT(). start() records the home and enters the fan in the level's list.
 */
#include "objects/fan.h"

#include <algorithm>

#include "flow/levelControll.h"
#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"
#include "player/player.h"

PL_REGISTER(fan) {
  c.base<trap>();
  c.field("isFall", &fan::isFall);
  c.field("box", &fan::box);
  c.field("timeFall", &fan::timeFall);
  c.field("vt", &fan::vt);
  c.op("fanFall", &fan::fanFall);
  c.op("moveVT", &fan::moveVT);
  c.op("playerOn", &fan::playerOn);
}

void fan::awake() {
  trap::awake();
  if (!box) box.reset(gameObject()->getComponent<pl::Collider>());
}

void fan::start() {
  const pl::Vec3 p = gameObject()->position();
  vt = {p.x, p.y};
  playerOn();
  // The level session puts every fan of the level back after a revival.
  if (levelControll* lc = levelControll::instance) {
    auto& list = lc->fans;
    // Searched first so that a fan is not listed twice.
    if (std::none_of(list.begin(), list.end(), [&](const pl::Ref<pl::GameObject>& r) { return r.get() == gameObject(); }))
      list.emplace_back(gameObject());
  }
}

void fan::onContactBegin(const pl::Contact& c) {
  if (!playerOf(c.other)) return;
  if (gameObject()->position().y < c.other->position().y) {
    isFall = true;
    fanFall();
  }
}

void fan::fanFall() { startRoutine(waitFall()); }

pl::Routine fan::waitFall() {
  co_await pl::WaitSeconds{timeFall};
  // Each landing starts its own routine. Of two landings within `timeFall`, the first routine
  // clears `isFall` and the second skips the drop.
  if (isFall) {
    // -8 is a height, not a distance, and the time is fixed, so a higher fan falls faster.
    pl::tween::moveY(gameObject(), -8, 1.2f);
    if (box) box->setTrigger(true);
    isFall = false;
  }
  co_await pl::WaitSeconds{3.5};
  if (gameObject()->position().y != vt.y) moveVT();
}

void fan::moveVT() {
  // A fall tween still running would pull the platform down again after it is placed.
  pl::tween::kill(gameObject());
  pl::Vec3 p = gameObject()->position();
  p.x = vt.x;
  p.y = vt.y;
  gameObject()->setPosition(p);
  if (box) box->setTrigger(false);
}

void fan::playerOn() { show("on", true, 1); }
