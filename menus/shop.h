#pragma once
// The shop `shop` (skins, bullets and skills for coins or videos). Not built yet: no scene
// holds one, so `shop::instance` stays null and the start screen opens and closes only its
// panel. The operations are the ones the start screen calls.
#include "platform/core/Behaviour.h"

class shop : public pl::Registered<shop> {
  PL_CLASS(shop)
 public:
  void awake() override { claimInstance(); }
  void openShop();
  void off();
  // The shop's own no-video notice.
  void moveTextError();
};
