#pragma once
// The crate `box1`: the player hits it from below (or lands on it) `n` times to break it. Each
// hit short of the last bumps it and gives the player one more jump in the air; the breaking
// hit throws debris and drops an item (energy tank or free bullets when the level enables
// them) or a fruit. A coin crate (`cointB`) ignores landings and never drops fruit.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/Animator.h"

class player;

class box1 : public pl::Behaviour {
  PL_CLASS(box1)
 public:
  int countn = 0;  // hits so far
  int n = 1;       // hits to break
  std::vector<pl::Ref<pl::GameObject>> childOfBox;  // debris templates
  std::vector<pl::Ref<pl::GameObject>> fruist1;     // fruit templates
  pl::Ref<pl::Animator> anim;                       // "stateBox1".."stateBox3"
  pl::Ref<pl::GameObject> l;                        // where drops are placed
  int boxNumber = 1;                                // which look
  bool first = false;                               // broken
  bool cointB = false;
  pl::Ref<pl::GameObject> en;        // energy-tank item template
  pl::Ref<pl::GameObject> infinite;  // infinite-bullet item template

  void awake() override;
  void onContactBegin(const pl::Contact& c) override;

  void bump(player& p);
  void breakBox();
  void resetBump();  // the bump look back to rest
  void destroyBox();
};
