#pragma once
// A stone head that slams from waypoint to waypoint and can be ridden (the player reads its tag
// "rockHead": safe from above, lethal from the side or below, crushing against a false floor).
// It steps with physics. On each arrival it locks for 0.9 s, shows the impact, rests and moves on.
// "stateRock": 0 blink, 1 idle (travelling), 2 side impact, 3 top impact.
#include "objects/trap.h"

class rockHead : public trap {
  PL_CLASS(rockHead)
 public:
  rockHead() : trap("stateRock") {}

  bool move = false;   // paused
  bool horizontal = false;
  bool move1 = false;  // arrival lock
  pl::Ref<pl::GameObject> childOfHead;  // shown for vertical heads

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  bool atNextPost() const;
  pl::Routine waitPause();
  pl::Routine waitUnlock();

  void playerIdle();
  void playerHitL();
  void playerHitT();
  void playerBlink();
};
