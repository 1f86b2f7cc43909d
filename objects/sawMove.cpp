/*
 * Moves a saw along its waypoints every frame unless `ice` is set, and hands trigger and contact
 * events to iceBullet().
 */
#include "objects/sawMove.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

PL_REGISTER(sawMove) {
  c.base<trap>();
  registerWaypoints(c);
  c.op("playerIdle", &sawMove::playerIdle);
}

void sawMove::start() {
  firstWaypoint();
  playerIdle();
}

void sawMove::update() {
  if (ice || position.empty()) return;
  travel(pl::Time::deltaTime());
  const pl::Vec3 d = nextPost - gameObject()->position();
  // Compares squared distance: 1e-10 means 0.00001 units, so the saw must all but reach the
  // waypoint first.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) advance();
}

void sawMove::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }
void sawMove::onContactBegin(const pl::Contact& c) { iceBullet(c.other); }

void sawMove::playerIdle() { show("idle", true, 0.7f); }
