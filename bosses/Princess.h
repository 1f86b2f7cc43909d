#pragma once
// The princess `Princess` of a level (video gift roulette). Not built yet beyond leaving the
// level: off() and notActive() hide her scene object.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class Princess : public pl::Registered<Princess> {
  PL_CLASS(Princess)
 public:
  pl::Ref<pl::GameObject> WV;  // the video offer bubble
  void awake() override { claimInstance(); }
  void off();
  void notActive();
};
