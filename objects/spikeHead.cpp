/*
 * Runs a cycle of travel, impact and blink around the waypoints. update() moves the head until it
 * arrives, then sets `move` and starts waitPause(), which clears `move` again when the stop is
 * over. `ice` blocks travel separately, so both flags must be down before the head moves.
 */
#include "objects/spikeHead.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

PL_REGISTER(spikeHead) {
  c.base<trap>();
  registerWaypoints(c);
  c.field("move", &spikeHead::move);
  c.field("horizontal", &spikeHead::horizontal);
  c.field("fourPoint", &spikeHead::fourPoint);
  c.field("first", &spikeHead::first);
  c.field("delayTime", &spikeHead::delayTime);
  c.op("waitPause", &spikeHead::waitPause);
  c.op("playerIdle", &spikeHead::playerIdle);
  c.op("playerHitL", &spikeHead::playerHitL);
  c.op("playerHitT", &spikeHead::playerHitT);
  c.op("playerBlink", &spikeHead::playerBlink);
}

void spikeHead::start() {
  firstWaypoint();
  setState(2);
}

void spikeHead::update() {
  if (move || ice || position.empty()) return;
  travel(pl::Time::deltaTime());
  const pl::Vec3 p = gameObject()->position();
  if (std::fabs(p.x - nextPost.x) > 0.01f || std::fabs(p.y - nextPost.y) > 0.01f) return;
  move = true;
  if (fourPoint) {
    // nextPostIndex is still the waypoint just reached, as advance() runs later: 0 and 2 give the
    // side impact, 1 and 3 the top one.
    setState((nextPostIndex == 1 && first) || nextPostIndex == 3 ? 1 : 3);
  } else if (first) {
    setState(horizontal ? 3 : 1);
  }
  startRoutine(waitPause());
  advance();
  first = true;
}

pl::Routine spikeHead::waitPause() {
  // With the default delayTime the stop lasts 0.2 + 0.6 = 0.8 s.
  co_await pl::WaitSeconds{0.2};
  setState(0);
  co_await pl::WaitSeconds{delayTime};
  setState(2);
  move = false;
}

void spikeHead::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }
void spikeHead::onContactBegin(const pl::Contact& c) { iceBullet(c.other); }

void spikeHead::playerIdle() { show("idle", true, 1); }
void spikeHead::playerHitL() { show("hitL", false, 1.6f); }
void spikeHead::playerHitT() { show("hitT", false, 1.6f); }
void spikeHead::playerBlink() { show("blink", true, 0.8f); }
