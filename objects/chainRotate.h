#pragma once
// A chain swinging between two angles about its pivot (the object's origin); the player dies on
// its tag "chain". The angles compare with the z component of the rotation quaternion. An ice
// bullet locks the swing for the freeze time; while frozen further ice bullets pass by.
#include "objects/trap.h"
#include "platform/physics/Physics2D.h"

class chainRotate : public trap {
  PL_CLASS(chainRotate)
 public:
  pl::Ref<pl::RigidBody2D> rb2d;
  float moveSpeed = 60;  // degrees per second
  float leftAngle = -0.3f, rightAngle = 0.3f;
  bool movingClockwise = true;

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

 protected:
  void lockFreeze() override;
  void unlockFreeze() override;
  bool pausesSkeleton() const override { return false; }
};
