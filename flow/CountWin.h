#pragma once
// Lifetime win and loss counters: each time the carrying object is shown (the level-complete or
// end panel) the stored counter gains 1, and the milestone counts are reported.
#include <vector>

#include "platform/core/Behaviour.h"

class CountWin : public pl::Behaviour {
  PL_CLASS(CountWin)
 public:
  std::vector<int> numberCampaignA{1, 3, 5, 7, 10, 15, 20};
  void onEnable() override;
};

class CountLose : public pl::Behaviour {
  PL_CLASS(CountLose)
 public:
  std::vector<int> numberCampaignA{1, 3, 5, 7, 10, 15, 20};
  void onEnable() override;
};
