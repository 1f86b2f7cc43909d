#pragma once
// The save-me countdown on the save-me panel: a number and a fill running down from Duration,
// then the attempt ends. Hiding the panel stops it.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"

class countDown : public pl::Behaviour {
  PL_CLASS(countDown)
 public:
  pl::Ref<pl::UIImage> uiFill;
  pl::Ref<pl::UIText> uiText;
  int Duration = 10;
  int remainingDuration = 0;

  // Hides the close button, counts down from Duration, shows the button again 3 s later.
  void countD();
  // Counts down from `seconds`.
  void Being(int seconds);
  // The countdown ran out: end panel, loss reported and counted, save-me panel hidden.
  void OnEnd();
  pl::Routine UpdateTimer();
  pl::Routine waitShowClose();

 private:
  pl::RoutineId co_, closeCo_;
};
