#pragma once
// The launch arrow `arrow`. Not built yet beyond coming back after a revival: notHide() puts
// it back on physics layer 0 so the player can touch it again.
#include "platform/core/Behaviour.h"

class arrow : public pl::Behaviour {
  PL_CLASS(arrow)
 public:
  void notHide();
};
