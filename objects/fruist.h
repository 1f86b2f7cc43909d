#pragma once
// A fruit `fruist`: its skeleton idles, and a fruit that lands on spikes vanishes without paying.
// Collecting it (tag "fruits") is the player's side of the contact.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Skeleton.h"

class fruist : public pl::Behaviour {
  PL_CLASS(fruist)
 public:
  pl::Ref<pl::Skeleton> skeleton;
  std::string idle = "idle";  // animation asset

  void start() override { playerIdle(); }
  void onContactBegin(const pl::Contact& c) override;
  void playerIdle();
};
