#pragma once
// A wind fan (a trigger zone): on a repeating timer it blows for `timeFanOn` seconds. While it
// blows, a player inside is carried: a side wind (`n`) or an updraft that also stops jumping.
// Entering sets the player's wind to this fan's `windDirection`; leaving removes the wind.
// "stateBlueFan": 0 off, 1 on.
#include "objects/trap.h"
#include "platform/media/Sprite.h"

class blueFan : public trap {
  PL_CLASS(blueFan)
 public:
  blueFan() : trap("stateBlueFan") {}

  float timeDelay = 8;   // repeat period
  float spawnTime = 1;   // first delay
  float timeFanOn = 5;
  float windDirection = 3;
  bool onFan = false;
  bool touchF = false;   // the player is inside
  pl::Ref<pl::ParticleEffect> f;  // the wind
  bool n = true;         // true: side wind; false: updraft

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  void fanOn();
  pl::Routine waitFanOff();
  void applyWind();
  void removeWind();

  void playerOn();
  void playerOff();
};
