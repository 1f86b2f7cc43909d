#pragma once
// A walker that turns at walls and edges. A stomp shuts it in its shell; the next touch kicks
// the shell, which slides fast and kills the enemies it runs into; a kicked shell touched once
// more can be stomped to death. It walks out again 4 s after a shut or 6 s after a kick.
// countT: 0 walking, 1 shut, 2 kicked, 3 kicked and touched again.
// State "stateSnail": 1 walking, 2 shutting, 3 resting in the shell, 4 kicked shell, 6 dying.
#include "enemies/enemy.h"

class snail : public enemy {
  PL_CLASS(snail)
 public:
  snail() : enemy("snail", "stateSnail") {}

  std::string run1 = "run1", run2 = "run2", idle1 = "idle1", idle2 = "idle2", hit = "hit", hit1 = "hit1",
              touchWall = "touchWall";
  int countT = 0;
  bool notRun = false;
  float dirX = -1;
  float moveSpeed = 1;
  bool canTouch = true;
  pl::Ref<pl::CapsuleCollider2D> ccTr, ccCl;  // trigger capsule (player), solid capsule (ground, enemies)
  pl::RoutineId co;                           // the running return-from-kick routine

  int getCountT() const override { return countT; }

  // The kinds a kicked shell kills, in the order they are tested.
  static const std::vector<std::string>& shellKills();

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onContactBegin(const pl::Contact& c) override;

  void dieF();  // the death by spikes: no fling, a 1 s spin
  // The turn at a wall or edge marker: reverse, push off and face the new way.
  void turnBack(bool setNotRun);
  void touchedByPlayer(pl::GameObject* p);
  pl::Routine waitCanTouch();
  pl::Routine waitShut();
  pl::Routine waitKick();

  void playerRun1();
  void playerRun2();
  void playerIdle1();
  void playerIdle2();
  void hits();
  void hit1s();
  void playerTouchWall();
  void setAnimetionState(const std::string& name) override;

 protected:
  void dieCollider() override;
};
