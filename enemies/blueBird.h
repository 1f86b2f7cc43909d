#pragma once
// Flies back and forth along x between its turn markers: a "bb" trigger sends it left to `vt`,
// a "bb1" trigger turns it right towards `vt1`, each crossing taking `time1` seconds. It stays
// where it is placed until it first meets a marker. Trail puffs follow it every 0.6 s until it
// is first frozen or dies; a thaw does not bring them back.
// State "stateBB": 0 flying, 1 dying.
#include "enemies/enemy.h"

class blueBird : public enemy {
  PL_CLASS(blueBird)
 public:
  blueBird() : enemy("blueBird", "stateBB") {}

  std::string idle = "idle", hit = "hit";  // animation assets
  float vt = 0, vt1 = 0;                   // world x of the left and right ends
  float time1 = 2;                         // seconds per crossing
  bool flip = false;                       // it has turned right at least once
  pl::Ref<pl::GameObject> t;               // the trail puff

  void awake() override;
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;

  void createT();
  void flyLeft();   // to vt
  void flyRight();  // to vt1

  void playerIdle();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void freezeFirst() override;
  void resumeAfterFreeze() override;
};
