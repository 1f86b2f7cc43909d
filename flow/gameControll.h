#pragma once
// The flow controller of the gameplay scene. This part holds level loading: turning a level
// number into a level template name through the map load order, creating "Levels/" + name
// (falling back to "Levels/L00"), and the scene preparation loading depends on. The outcome
// flow, level grid and reward panels add their fields and operations to this class.
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/UI.h"

class gameControll : public pl::Registered<gameControll> {
  PL_CLASS(gameControll)
 public:
  // ---- level session
  int levelLuu = 0;          // level being played (campaign or daily number)
  int levelUnlock = 1;       // highest playable campaign level
  bool ULL = false;          // copy of Unlock_level
  float maxLevel = 0;        // copy of MaxLevel
  std::string configMapOder; // copy of MapLoadOder
  std::string chuoi;         // template name chosen last; kept between loads
  int vtS = 0, countC = 0;   // scan position and underscore counter
  pl::Ref<pl::GameObject> NewLevel, levelTam;
  std::vector<pl::Ref<pl::UIButton>> levelBt, levelBt1;  // the two level grids
  int countHeart = 3;

  // ---- copied configuration (scene preparation)
  int countCoin = 0;
  int countLose = 0;
  int loseToSkipLevel = 0;
  int level_need_internet = 0;
  float levelSelectWhenWin = 0;
  bool showInterWhenDie = false;
  float timeAfterSpawn = 5, timeImmortal = 10, timeBetweenTwoShowsAppOpenAndInter = 10;
  float timeShowAppOpen = 0;
  float priceOfBullets = 10, increase = 5, gia = 10;
  bool IN_or_NotIn = false;
  float levelTime = 0;       // seconds of the level timer, restarted from Timer on every load

  // ---- scene wiring (all optional)
  bool loadOnStart = true;   // load the unlocked level when the scene starts
  pl::Ref<pl::GameObject> panelSelectLevel, controlButtons, panelPause, panelOptions, iconVideoIce;
  pl::Ref<pl::UIText> txtHeart, txtPriceBullet, txtBulletIce, txtLevel, txtNameLevel, txtCoinInLevel;
  pl::Call onLevelLoaded;    // run after each load (the display restarts its timer here)

  void awake() override;
  void start() override;

  // Loads level n (campaign or daily by TypePlay); the current template is destroyed first.
  void selectLevel1(int n);
  // The campaign template name of level n (n already capped), or chuoi when none applies.
  std::string campaignName(int n);
  // Destroys the level template created last.
  void destroyLevel();
  void updateHeart();
  // Scene preparation from the stored configuration.
  void copyConfig();
};
