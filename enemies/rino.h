#pragma once
// Charges at the player its sensor sees, from where it stands to vtLeft or vtRight; a wall or
// edge marker it runs into stops the charge, shakes the camera and throws it back, and 1 s after
// that hit it is ready (runed) to charge again. A run that ends without a wall leaves it unready.
// Each charge after the first turns it around. tam: runs begun.
// State "stateRino": 0 idle, 1 running, 2 dying, 3 hitting a wall.
#include "enemies/charger.h"

class rino : public charger {
  PL_CLASS(rino)
 public:
  rino() : charger("rino", "stateRino") {}

  std::string idle = "idle", run = "run", touchWall = "touchWall", hit = "hit";  // animation assets
  bool runed = true;  // ready to charge
  int tam = 0;

  void start() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  void doMoveLeft() override;
  void doMoveRight() override;
  // The wall hit: stop, shake, rebound; idle after 0.3 s, ready after 1 s.
  void hitWall();
  pl::Routine waitIdle();
  pl::Routine waitReady();

  void playerIdle();
  void playerRun();
  void playerTouchW();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { runed = false; }

 private:
  void charge(float x);
};
