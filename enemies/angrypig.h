#pragma once
// A waypoint walker that pauses 0.6 s at each waypoint until a first stomp from above makes it
// angry for good: the "hunger" skin, faster, no more pauses, quicker sand puffs.
// State "stateAngrypig": 0 idle, 1 walking, 2 angry run, 3 dying.
#include <vector>

#include "enemies/enemy.h"

class angrypig : public enemy {
  PL_CLASS(angrypig)
 public:
  angrypig() : enemy("angrypig", "stateAngrypig") {}

  std::string idle = "idle", run = "run", run1 = "run1", hit = "hit";
  bool touchSand = false;
  pl::Ref<pl::GameObject> psSand;
  float timeDelayPsSand = 0.6f;
  int counT = 0;  // stomps taken: 0 calm, 1 or more angry
  std::vector<std::string> listSkinName{"basic", "hunger"};

  int getCounT() const override { return counT; }

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void CreateSand();
  pl::Routine waitPause();
  // A counted stomp: the first one makes it angry.
  void stomped();
  void becomeAngry();

  void playerIdle();
  void playerRun();
  void playerRun1();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void onDying() override { move = true; }
  void arrivalAction() override;

 private:
  void setSkin(size_t i);
};
