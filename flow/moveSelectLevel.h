#pragma once
// Scrolls the level grid's row of pages one page at a time (on the row object itself). The
// targets are gameControll.vt: vt[0] one page on, vt[1] one page back.
#include "platform/core/Behaviour.h"

class moveSelectLevel : public pl::Behaviour {
  PL_CLASS(moveSelectLevel)
 public:
  float time_ = 1;  // scroll duration, seconds
  float vt = 0;     // target x of the running scroll
  int tam = 0;      // last page index, for the arrows

  // One page on (to vt[0]).
  void back();
  // One page back (to vt[1]).
  void next();

 private:
  void scrollTo(int target, bool forward);
};
