/*
 * Plays the animation named by `idle` when the object starts, through playerIdle(), which other
 * code can call again.
 */
#pragma once
// A decoration `duoc` whose skeleton idles.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Skeleton.h"

class duoc : public pl::Behaviour {
  PL_CLASS(duoc)
 public:
  pl::Ref<pl::Skeleton> skeleton;
  std::string idle = "idle";

  void start() override { playerIdle(); }
  void playerIdle();
};
