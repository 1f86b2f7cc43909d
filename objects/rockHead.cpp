/*
 * Moves a stone head between waypoints in physics steps, stopping at each arrival. fixedUpdate()
 * travels until atNextPost() holds, then starts two routines side by side: waitPause() keeps
 * `move` set for 0.75 s and waitUnlock() keeps `move1` set for 0.9 s.
 */
#include "objects/rockHead.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

PL_REGISTER(rockHead) {
  c.base<trap>();
  registerWaypoints(c);
  c.field("move", &rockHead::move);
  c.field("horizontal", &rockHead::horizontal);
  c.field("move1", &rockHead::move1);
  c.field("childOfHead", &rockHead::childOfHead);
  c.op("waitPause", &rockHead::waitPause);
  c.op("playerIdle", &rockHead::playerIdle);
  c.op("playerHitL", &rockHead::playerHitL);
  c.op("playerHitT", &rockHead::playerHitT);
  c.op("playerBlink", &rockHead::playerBlink);
}

void rockHead::awake() {
  trap::awake();
  if (!childOfHead) childOfHead.reset(gameObject()->child("childOfHead"));
  if (childOfHead) childOfHead->setActive(false);
}

void rockHead::start() {
  if (!horizontal && childOfHead) childOfHead->setActive(true);
  firstWaypoint();
  setState(1);
}

bool rockHead::atNextPost() const {
  const pl::Vec3 p = gameObject()->position();
  // Each axis may be off by 0.01, and z is not compared.
  return std::fabs(p.x - nextPost.x) <= 0.01f && std::fabs(p.y - nextPost.y) <= 0.01f;
}

void rockHead::fixedUpdate() {
  if (position.empty()) return;
  // `move1` makes one arrival count once; otherwise every step spent at the post would start new
  // routines.
  if (!move1 && atNextPost()) {
    move1 = true;
    startRoutine(waitUnlock());
    setState(horizontal ? 2 : 3);
    move = true;
    startRoutine(waitPause());
  }
  if (move) return;
  // The pause ends at 0.75 s with the head still at the post. `move1` holds until 0.9 s, so this
  // step calls advance() instead of counting a second arrival.
  if (atNextPost()) advance();
  else travel(pl::Time::fixedDeltaTime());
}

pl::Routine rockHead::waitUnlock() {
  co_await pl::WaitSeconds{0.9};
  move1 = false;
}

pl::Routine rockHead::waitPause() {
  co_await pl::WaitSeconds{0.25};
  setState(0);
  co_await pl::WaitSeconds{0.5};
  move = false;
  setState(1);
}

void rockHead::playerIdle() { show("idle", true, 1); }
void rockHead::playerHitL() { show("hitL", false, 1.6f); }
void rockHead::playerHitT() { show("hitT", false, 1.6f); }
void rockHead::playerBlink() { show("blink", true, 0.8f); }
