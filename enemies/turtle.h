#pragma once
// Stands still and, on a timer, puts its spikes out and pulls them in; with spikes out it
// cannot be stomped. countT: odd = spikes in, even = spikes out.
// State "stateTurtle": 0 idle with spikes in, 1 idle with spikes out, 2 dying, 3 pulling the
// spikes in, 4 pushing them out.
#include <vector>

#include "enemies/enemy.h"

class turtle : public enemy {
  PL_CLASS(turtle)
 public:
  turtle() : enemy("turtle", "stateTurtle") {}

  std::string idle = "idle", idle2 = "idle2", inT = "inT", OutT = "OutT", hit = "hit";
  int countT = 1;
  float spawnTime = 1, timeDelay = 2;
  bool stop = false;               // ends the spike cycle at its next step
  pl::Ref<pl::GameObject> childT;  // the spikes, shown while they are out
  std::vector<std::string> listSkinName{"default", "basic"};

  int getCountT() const override { return countT; }

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void spawn();
  void attck();
  pl::Routine waitSpikes(bool out);

  void playerIdle();
  void playerIdle2();
  void playerIn();
  void playerOut();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { gameObject()->setLayer(14); }
  void onRemovalStep() override {
    if (childT) childT->setActive(false);
  }
};
