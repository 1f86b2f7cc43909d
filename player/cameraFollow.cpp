/*
 * Moves the camera toward a followed object on each fixed step, halts it at the level's ends,
 * jumps it to a checkpoint while a panel is shown, and shakes it. The activeC flag gates the
 * following: fixedUpdate clears it at an edge and moveCheckPoint sets it again. Following and
 * shaking write the same position, and the end of a shake puts back the one saved at its start.
 */
#include "player/cameraFollow.h"

#include <algorithm>
#include <cmath>

#include "flow/canvasControll.h"
#include "flow/levelControll.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "player/player.h"

PL_REGISTER(cameraFollow) {
  c.field("Speed", &cameraFollow::Speed);
  c.field("yOffset", &cameraFollow::yOffset);
  c.field("followObject", &cameraFollow::followObject);
  c.field("speedTam", &cameraFollow::speedTam);
  c.field("activeC", &cameraFollow::activeC);
  c.field("rb", &cameraFollow::rb);
  c.field("cameraInitialPosition", &cameraFollow::cameraInitialPosition);
  c.field("shakeMagnetude", &cameraFollow::shakeMagnetude);
  c.field("shakeTime", &cameraFollow::shakeTime);
  c.op("setVT", &cameraFollow::setVT);
  c.op("moveCheckPoint", &cameraFollow::moveCheckPoint);
  c.op("ShakeIt", &cameraFollow::ShakeIt);
  c.op("StartCameraShaking", &cameraFollow::StartCameraShaking);
  c.op("StopCameraShaking", &cameraFollow::StopCameraShaking);
  c.op("waitHideBlack", &cameraFollow::waitHideBlack);
}

// Treats both points as arrows from the origin, turning the direction by angle while the length
// changes linearly. From (2,0,0) to (0,4,0) at t = 0.5 the length is 3 and the angle 45 degrees,
// giving about (2.12, 2.12, 0).
pl::Vec3 cameraFollow::slerp(const pl::Vec3& a, const pl::Vec3& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float la = glm::length(a), lb = glm::length(b);
  // An arrow of almost no length has no direction to divide out, so plain linear steps are used.
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  const pl::Vec3 da = a / la, db = b / lb;
  // Rounding can push the product just past 1, where acos would return NaN.
  const float dot = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
  const float len = la + (lb - la) * t;
  if (dot > 0.9999f) {
    // Nearly the same direction: interpolate the direction linearly.
    const pl::Vec3 d = da + (db - da) * t;
    return glm::normalize(d) * len;
  }
  pl::Vec3 axis = db - da * dot;  // the part of b's direction orthogonal to a's
  // Crossing with X would vanish for a direction along X, so Y is used once that component reaches
  // 0.9.
  if (glm::length(axis) < 1e-6f) {
    // Opposite directions: turn about any axis at right angles to a.
    axis = std::fabs(da.x) < 0.9f ? glm::cross(da, pl::Vec3(1, 0, 0)) : glm::cross(da, pl::Vec3(0, 1, 0));
  }
  axis = glm::normalize(axis);
  const float theta = std::acos(dot) * t;
  return (da * std::cos(theta) + axis * std::sin(theta)) * len;
}

void cameraFollow::awake() {
  claimInstance();
  speedTam = Speed;
  if (!rb) rb.reset(gameObject()->getComponent<pl::RigidBody2D>());
}

void cameraFollow::fixedUpdate() {
  pl::GameObject* self = gameObject();
  player* p = player::instance;
  levelControll* lc = levelControll::instance;
  if (p && lc) {
    const float x = self->position().x;
    const bool facingLeft = p->sprite && p->sprite->flipX;
    // A player without a sprite counts as facing right. Turning round afterwards does not restart
    // the following, since nothing in this method sets activeC.
    if (activeC && ((x < 0.1f && facingLeft) || (x > lc->checkCamera && !facingLeft))) {
      activeC = false;
      if (rb) rb->setVelocity({0, 0});
    }
  }
  if (activeC && followObject) {
    // The height eases toward yOffset, not toward the object's own y. A Speed of 2 and a step of
    // 0.02 s cover 4% of the turn per call.
    const pl::Vec3 target(followObject->position().x, yOffset, -10.0f);
    self->setPosition(slerp(self->position(), target, Speed * pl::Time::deltaTime()));
  }
}

void cameraFollow::setVT() { gameObject()->setPosition({0, 0, -10}); }

void cameraFollow::moveCheckPoint() {
  activeC = true;
  canvasControll* cc = canvasControll::instance;
  if (cc && cc->panelBlack) cc->panelBlack->setActive(true);
  pl::GameObject* self = gameObject();
  if (player* p = player::instance) self->setPosition({p->checkPoint.x, self->position().y, -10.0f});
  // Stopping the earlier routine gives a second call its full 0.2 s; otherwise the first timer
  // would hide the panel too soon.
  stopRoutine(blackCo_);
  blackCo_ = startRoutine(waitHideBlack());
}

pl::Routine cameraFollow::waitHideBlack() {
  co_await pl::WaitSeconds{0.2};
  // Looked up again because the canvas may have gone or changed during the wait.
  canvasControll* cc = canvasControll::instance;
  if (cc && cc->panelBlack) cc->panelBlack->setActive(false);
}

void cameraFollow::ShakeIt() {
  cameraInitialPosition = gameObject()->position();
  invokeRepeating("StartCameraShaking", 0, 0.01);
  invoke("StopCameraShaking", shakeTime);
}

void cameraFollow::StartCameraShaking() {
  const float m = shakeMagnetude;
  // Maps value() onto -m to m: with m = 0.1, results 0, 0.5 and 1 give -0.1, 0 and 0.1. Each tick
  // moves on from the last position, so the offsets add up until the shake stops.
  const float dx = pl::Random::value() * m * 2 - m;
  const float dy = pl::Random::value() * m * 2 - m;
  gameObject()->translate({dx, dy, 0});
}

void cameraFollow::StopCameraShaking() {
  // Cancelled before the position is restored, so that no later tick shifts the camera again.
  cancelInvoke("StartCameraShaking");
  gameObject()->setPosition(cameraInitialPosition);
}
