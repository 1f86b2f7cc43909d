#pragma once
// The gameplay display: every panel, HUD text and control of the gameplay scene, plus the
// display routines: the level timer, the screen-clear checks used before ads, the end panel,
// the black cover, the no-connection popup and what stays open on return from the background.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"

class canvasControll : public pl::Registered<canvasControll> {
  PL_CLASS(canvasControll)
 public:
  // ---- panels
  pl::Ref<pl::GameObject> panelPause, panelOptions, panelSetting, panelRate, panelLose,
      panelEndGame, panelLevelComplete, panelBonus, panelGiftBox, panelPrincess_, panelShop,
      panelBlack, panelSelectLevel1, panelSelectLevel, popupNeedInternet;
  // ---- controls and notices
  pl::Ref<pl::GameObject> listButton, btFire, btClosePanelLose, btNoBonus, btBonus, pNoBonus,
      btSkipLevel, loseAfterEndTimer, G_textCoinPlus;
  pl::Ref<pl::UIImage> imgBtFire, imgCoinInBtfire;
  // ---- texts
  pl::Ref<pl::UIText> textTimer, textPoint, textUpdateHeart, textUpDateKillBot, textNameLevel,
      textCoinInSelectLevel1, textCoinReward, textCoinPlust, textCoinLC, textPointLC,
      textPointLCmax;
  // ---- star images and sprite names
  pl::Ref<pl::UIImage> ImgStartBot1, ImgStartBot2, ImgStartBot3;
  std::string imgStartNewDefault = "ui/star_empty", imgStartNewAf = "ui/star";
  std::string imgStartDefault = "ui/star_empty", imgStartAfter = "ui/star";
  std::string spriteFireDefault = "ui/bt_fire", spriteFireDarts = "ui/bt_fire_darts", spriteFire3 = "ui/bt_fire_3",
              spriteFireAf = "ui/bt_fire_free";  // free-shot look

  // ---- level grid page themes (first letter of each page's names) and backgrounds
  std::string m1, m2, m3, m4, m5, m6, m7, m8, m9, m10;
  std::vector<std::string> BG;
  int countC = 0, vtS = 0;

  // ---- timer state
  float timeStop = 0;        // seconds left
  bool stopRunTime = false;
  pl::RoutineId co;          // the running timer routine

  // ---- check results
  bool isClear = false;
  bool showBI = false;

  void awake() override;
  void start() override;

  // isClear = no panel that covers play is showing.
  void checkClear();
  // showBI = the in-game banner may show.
  void CheckShowBannerIngame();
  // Time scale 0, end panel, banners swapped; the skip button only after enough losses.
  void showPanelEndGame();
  // panelBlack for 0.3 s of scaled time.
  void showPanelBlack();
  pl::Routine waitPanelBlack();

  // ---- level timer
  void StartTime();
  void StopTime();
  void continueTime();
  void RestartTime();
  pl::Routine runTime();

  // Grid background for the page gameControll.positionLevel, from that page's theme letter.
  void setImageForSelect();

  // 0: all three stars empty; 1..3: fills only star n; others: nothing.
  void setImgStartBot(int n);

  // ---- no-connection popup
  void movePopupInternet();
  pl::Routine waitPopupInternet();
  void moveBackPopupInternet();

  // Return from the background, with the pause panel shown and time scale 0.
  void activeInPause();
  // Hides the time-up notice 2 s of real time after it is started.
  pl::Routine waitOffETL();

 private:
  pl::RoutineId blackCo_, internetCo_;
  void timeOut();
};
