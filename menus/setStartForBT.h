#pragma once
// The three stars on a level-grid button. The button's object name is its level number; the
// stars show the saved "save_start" + that name (0 to 3 earned stars).
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class setStartForBT : public pl::Behaviour {
  PL_CLASS(setStartForBT)
 public:
  std::string name;                       // the button object's name (its level number)
  pl::Ref<pl::UIImage> img1, img2, img3;  // the three stars, left to right
  std::string imgD = "ui/star_empty";     // empty star
  std::string imgA = "ui/star";           // earned star

  void start() override;
  // Shows the saved star count of this button's level.
  void setIMG();
  // Shows the level's best run time under the stars.
  void showBestTime();
};
