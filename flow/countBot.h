#pragma once
// The enemy counter of a level: sits on the level object whose children are the level's
// enemies, shows kills in the HUD, fills the star images and saves the stars on a win.
#include "platform/core/Behaviour.h"

class countBot : public pl::Registered<countBot> {
  PL_CLASS(countBot)
 public:
  int countBotStart = 0;  // enemies at start
  int countKill = 0;
  int startLevelNow = 0;  // stars saved on the last win (0 when the record stood)

  void awake() override;
  void start() override;

  // One enemy died.
  void updateKillBot();
  // On a win: the stars earned, written when above the stored record.
  void saveStartOfLevel();
  // Stars for `kills` out of `total`.
  static int starsFor(int kills, int total);
};
