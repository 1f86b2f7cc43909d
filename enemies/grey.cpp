/*
 * Moves a platform around a closed loop of waypoints in physics steps, with a pause at each one.
 * Arrival picks the next target at once, but the move flag holds the platform until waitPause
 * clears it.
 */
#include "enemies/grey.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

PL_REGISTER(grey) {
  c.base<ridingPlatform>();
  c.field("position", &grey::position);
  c.field("nextPostIndex", &grey::nextPostIndex);
  c.field("nextPost", &grey::nextPost);
  c.field("speed", &grey::speed);
  c.field("first", &grey::first);
  c.field("move", &grey::move);
  c.field("time", &grey::time);
}

void grey::start() {
  if (position.empty()) pl::log::error("grey " + gameObject()->name() + ": no waypoints in position");
  else nextPost = position[0];
  setState(2);
}

bool grey::at(const pl::Vec3& p) const {
  const pl::Vec3 q = gameObject()->position();
  return q.x >= p.x - 0.1f && q.x <= p.x + 0.1f && q.y >= p.y - 0.1f && q.y <= p.y + 0.1f;
}

void grey::fixedUpdate() {
  // move is true during the pause, not while travelling.
  if (!move) moveU();
}

// One patrol step with the physics step as the time step; on arrival it pauses.
void grey::moveU() {
  if (position.empty()) return;  // logged on start
  if (at(nextPost)) {
    move = true;
    setState(0);
    startRoutine(waitPause());
    nextPostIndex += 1;
    if (nextPostIndex >= static_cast<int>(position.size())) nextPostIndex = 0;
    nextPost = position[nextPostIndex];
    first = true;
    return;
  }
  pl::GameObject* go = gameObject();
  const pl::Vec3 p = go->position();
  const pl::Vec3 d = nextPost - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float step = speed * pl::Time::deltaTime();
  go->setPosition(len <= step ? nextPost : p + d * (step / len));
}

pl::Routine grey::waitPause() {
  co_await pl::WaitSeconds{time};
  // nextPost already names the next waypoint here, so the platform's own position is checked
  // against the two ends of the list. A waypoint in between leaves the state at 0.
  if (at(position.back())) setState(1);
  else if (at(position.front())) setState(2);
  move = false;
}
