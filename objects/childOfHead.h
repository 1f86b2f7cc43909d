#pragma once
// The rail under a vertical stone head: shown by its head on start, it keeps the world place it
// had then while the head slides along it.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class childOfHead : public pl::Behaviour {
  PL_CLASS(childOfHead)
 public:
  pl::Vec3 home{0, 0, 0};
  void start() override;
  void lateUpdate() override;

 private:
  bool placed_ = false;
};
