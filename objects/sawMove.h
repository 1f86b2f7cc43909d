#pragma once
// A saw blade travelling a closed loop of waypoints; the player dies on its tag "saw". An ice
// bullet stops it (blade and spin) for the freeze time.
#include "objects/trap.h"

class sawMove : public trap {
  PL_CLASS(sawMove)
 public:
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;
  void playerIdle();
};
