#pragma once
// Hovers at its start height, leaving trail puffs. When the player enters its zone below
// (`chickenExtra`) it drops, lands with a camera shake, waits 1 s on the ground and flies back
// up to `vt`. Frozen it is held in place; on the thaw it flies back at once if it was waiting or
// flying back, and starts its ground wait if it was dropping.
// State "chicken": 0 hovering, 1 dropping, 2 on the ground, 3 dying.
#include "enemies/enemy.h"

class chicken : public enemy {
  PL_CLASS(chicken)
 public:
  chicken() : enemy("chicken", "chicken") {}

  std::string fall1 = "fall1", idle = "idle", ground = "ground", hit = "hit";  // animation assets
  float vt = 0;            // hover height: its y on start
  float time = 1;          // seconds of the flight back up
  float gravity = 2.8f;    // gravity scale while dropping
  bool notfly = false;     // dropping or on the ground: no trail
  bool falling = false;
  bool isWFly = false;     // waiting on the ground or flying back up
  pl::RoutineId co;        // the running ground wait
  bool touchMoss = false, touchIce = false;  // the ground below
  pl::Ref<pl::GameObject> t, psMoss, psIce;  // trail puff, landing dust on moss and on ice

  void awake() override;
  void start() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  void createT();
  void fall();
  void flyBack();
  void startGroundWait();
  pl::Routine waitGround();

  void playerFall();
  void playerGround();
  void playerIdle();
  void hits();
  void setAnimetionState(const std::string& name) override;

 protected:
  void freezeFirst() override;
  void resumeAfterFreeze() override;
  void onDying() override;

 private:
  void land();
  void setDrawOrder(int order);
};
