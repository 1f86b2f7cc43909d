#pragma once
// The gameplay camera: follows its target horizontally at a fixed height, stops at the two
// ends of the level, shakes, and jumps to the player's checkpoint on a revival.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics2D.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

class cameraFollow : public pl::Registered<cameraFollow> {
  PL_CLASS(cameraFollow)
 public:
  float Speed = 5;
  float yOffset = 0;
  pl::Ref<pl::GameObject> followObject;
  float speedTam = 0;
  bool activeC = true;
  pl::Ref<pl::RigidBody2D> rb;
  pl::Vec3 cameraInitialPosition{0, 0, -10};
  float shakeMagnetude = 0.05f;
  float shakeTime = 0.2f;

  void awake() override;
  void fixedUpdate() override;

  // Camera to the level start (0, 0, -10).
  void setVT();
  // Jump to the player's checkpoint behind a short black flash.
  void moveCheckPoint();
  void ShakeIt();
  void StartCameraShaking();
  void StopCameraShaking();
  pl::Routine waitHideBlack();

  // Spherical interpolation of two vectors (direction by angle, length linearly), t in 0..1.
  static pl::Vec3 slerp(const pl::Vec3& a, const pl::Vec3& b, float t);

 private:
  pl::RoutineId blackCo_;
};
