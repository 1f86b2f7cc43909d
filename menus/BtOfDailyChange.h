#pragma once
// One button of the daily challenge popup: its object name is its day level's number (1 to 7).
// It opens once the saved day count d reaches its number minus one (buttons 1 to d + 1 are
// open), shows the level's best stars, and a tap on an open button plays that day level.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class BtOfDailyChange : public pl::Behaviour {
  PL_CLASS(BtOfDailyChange)
 public:
  int index_ = 0;
  pl::Ref<pl::UIButton> Me;
  pl::Ref<pl::UIImage> img0, img1, img2, img3, img4;
  std::string Af, Df, AfFake, DfFake, starAf, starDf;
  std::string imgBossAf = "daily/badge";
  pl::Ref<pl::GameObject> transform;

  void awake() override;
  void onEnable() override;

  void Ontap();
  // The button as the saved day count and stars show it.
  void refresh();
  bool isOpen() const;
};
