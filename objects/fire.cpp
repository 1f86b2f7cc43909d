/*
 * Runs a timed flame when the player touches the jet. onContactBegin() starts waitFire(), which
 * takes the state through 2, 1 and back to 0 and shows the child in between; awake() hides the
 * child at first.
 */
#include "objects/fire.h"

#include "platform/core/GameObject.h"

PL_REGISTER(fire) {
  c.base<trap>();
  c.field("child", &fire::child);
  c.field("time", &fire::time);
  c.op("waitFire", &fire::waitFire);
  c.op("playerOn", &fire::playerOn);
  c.op("playerOff", &fire::playerOff);
  c.op("playerHit", &fire::playerHit);
}

void fire::awake() {
  trap::awake();
  if (!child) child.reset(gameObject()->child("flame"));
  if (child) child->setActive(false);
}

void fire::onContactBegin(const pl::Contact& c) {
  if (playerOf(c.other)) startRoutine(waitFire());
}

pl::Routine fire::waitFire() {
  // With the default 0.5 the flame appears 0.5 + 0.1 + 0.1 = 0.7 s after the touch and goes out at
  // 2.2 s.
  co_await pl::WaitSeconds{time};
  setState(2);
  co_await pl::WaitSeconds{0.1};
  setState(1);
  co_await pl::WaitSeconds{0.1};
  if (child) child->setActive(true);
  co_await pl::WaitSeconds{1.5};
  if (child) child->setActive(false);
  setState(0);
}

void fire::playerOn() { show("on", true, 1); }
void fire::playerOff() { show("off", true, 1); }
void fire::playerHit() { show("hit", false, 1); }
