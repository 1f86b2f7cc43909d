/*
 * Swings a chain by setting its body's angular velocity at each update and turning back once the
 * rotation passes a limit. Trigger and contact events both go to iceBullet() while `ice` is clear;
 * lockFreeze() and unlockFreeze() stop and release the body.
 */
#include "objects/chainRotate.h"

#include "platform/core/GameObject.h"

PL_REGISTER(chainRotate) {
  c.base<trap>();
  c.field("rb2d", &chainRotate::rb2d);
  c.field("moveSpeed", &chainRotate::moveSpeed);
  c.field("leftAngle", &chainRotate::leftAngle);
  c.field("rightAngle", &chainRotate::rightAngle);
  c.field("movingClockwise", &chainRotate::movingClockwise);
}

void chainRotate::awake() {
  trap::awake();
  if (!rb2d) rb2d.reset(gameObject()->getComponent<pl::RigidBody2D>());
}

void chainRotate::start() { movingClockwise = true; }

void chainRotate::update() {
  if (ice || !rb2d) return;
  const float z = gameObject()->rotation().z;
  // Between the limits the last direction stands. With the defaults, z = 0.31 switches to -60,
  // which holds until z falls below -0.3.
  if (z > rightAngle) movingClockwise = false;
  if (z < leftAngle) movingClockwise = true;
  rb2d->setAngularVelocity(movingClockwise ? moveSpeed : -moveSpeed);
}

void chainRotate::onTriggerBegin(const pl::Contact& c) {
  if (!ice) iceBullet(c.other);
}
void chainRotate::onContactBegin(const pl::Contact& c) {
  if (!ice) iceBullet(c.other);
}

void chainRotate::lockFreeze() {
  if (!rb2d) return;
  // update() returns early while `ice` is set, so it does not overwrite this zero.
  rb2d->setAngularVelocity(0);
  rb2d->setFixedRotation(true);
}

void chainRotate::unlockFreeze() {
  if (rb2d) rb2d->setFixedRotation(false);
}
