#pragma once
// A launch arrow (a trigger): the player passing through is thrown up with `forces`. The arrow
// is then spent (physics layer 10, drawn behind the scenery) and re-arms 3 s later, or at once
// through notHide() when the player revives after having used one.
// "stateArrow": 0 armed, 1 fired.
#include "objects/trap.h"

class arrow : public trap {
  PL_CLASS(arrow)
 public:
  arrow() : trap("stateArrow") {}

  float forces = 11;

  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  pl::Routine waitSpent();
  // Re-arms the launcher: physics layer 0, drawing order 3, "stateArrow" 0.
  void notHide();
  bool spent() const;

  void playerIdle();
  void playerOff();

 private:
  pl::RoutineId spentCo_;
};
