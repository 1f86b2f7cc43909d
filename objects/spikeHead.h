#pragma once
// A spiked head that travels its waypoints and stops at each: the impact look, a blink, then
// on after `delayTime`. With `fourPoint` it runs a square and shows the side or top impact by
// the waypoint; otherwise every arrival but the first shows one impact by `horizontal`.
// "stateSH": 0 blink, 1 top impact, 2 idle (travelling), 3 side impact. Ice bullets freeze it.
#include "objects/trap.h"

class spikeHead : public trap {
  PL_CLASS(spikeHead)
 public:
  spikeHead() : trap("stateSH") {}

  bool move = false;  // paused at a waypoint
  bool horizontal = false;
  bool fourPoint = false;
  bool first = false;  // some waypoint has been reached
  float delayTime = 0.6f;

  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;
  pl::Routine waitPause();

  void playerIdle();
  void playerHitL();
  void playerHitT();
  void playerBlink();
};
