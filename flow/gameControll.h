#pragma once
// The flow controller of the gameplay scene: scene preparation, level loading (a level number
// becomes a template name through the map load order; "Levels/" + name is created, falling back
// to "Levels/L00"), the outcome of an attempt (save-me, end panel, restart, skip, next level,
// home), the pause, settings and rating panels, the on-screen buttons relayed to the player,
// and the HUD texts for lives, coins, shot price and score.
//
// Other parts are reached through their instance statics (the ad scheduler `ads`, the display
// `canvasControll`, the camera, the player), each tested for before use.
#include <string>
#include <vector>

#include "platform/media/Audio.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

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

  // ---- level grid (pages of ten buttons; button i is level i+1)
  std::vector<pl::Ref<pl::UIText>> textBT;          // number label of each levelBt button
  std::string defaultBtLevel = "ui/icon_lock";      // locked button picture
  std::string afterBtLevel = "ui/button_round";     // unlocked button picture
  std::string imgBoss1, imgBoss2, imgBoss3, imgBoss4, imgBoss5, imgBoss6, imgBoss7, imgBoss8;  // locked boss buttons
  std::string imgBossAf1, imgBossAf2, imgBossAf3, imgBossAf4, imgBossAf5, imgBossAf6, imgBossAf7,
      imgBossAf8;                                   // unlocked boss buttons
  pl::Ref<pl::UIButton> btLevelLeft, btLevelRight;  // page arrows
  int positionLevel = 0;                            // current page, 0-based
  int positionSL = 0;                               // last page when the maximum level is above 50
  std::vector<pl::Ref<pl::GameObject>> vt;          // scroll targets: next page, previous page
  std::vector<pl::Ref<pl::GameObject>> vtStart1;    // page markers for jumps
  pl::Ref<pl::GameObject> panelOfPL1;               // the moving row of pages
  pl::Ref<pl::UIText> textStartLV;                  // play button label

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

  // ---- scene wiring (all optional)
  bool loadOnStart = true;   // load the unlocked level when the scene starts
  pl::Ref<pl::GameObject> panelSelectLevel, controlButtons, panelPause, panelOptions, iconVideoIce;
  pl::Ref<pl::UIText> txtBulletIce, txtLevel, txtNameLevel, txtCoinInLevel;

  // ---- score (point values from the point record)
  int point = 0;
  int point_monter = 150, point_coin = 50, point_otherItem = 100, point_boss = 300;

  // ---- end-of-level coin roulette
  int coin_bonus1 = 20, coin_bonus2 = 30, coin_bonus3 = 40;  // from the coin bonus record
  int coin_bonus = 0;                                        // the drawn amount
  std::vector<pl::Ref<pl::GameObject>> listCoinBonus;        // the coins in roulette order
  pl::Ref<pl::GameObject> coinB1, coinB2, coinB3;            // the coins for amounts 1 to 3
  pl::Ref<pl::GameObject> focus;                             // the highlight
  pl::Ref<pl::UIText> textCoinBonus1, textCoinBonus2, textCoinBonus3;
  int countT = 0, phu = 0, phu1 = 0;  // steps taken, next item, steps to take
  bool h = false, d = false, i = false;  // the highlighted coin: coinB1, coinB2, coinB3
  float highlightMoveTime = 0.2f;       // real seconds for the highlight to reach the next coin

  // ---- ice-bullet refill
  pl::Ref<pl::GameObject> panelBonusBullectIce;
  pl::Ref<pl::UIText> textBonusBullectIce;
  pl::Ref<pl::UIText> textBtFireIce;        // ice-button count
  pl::Ref<pl::GameObject> adInBtFireIce;    // video badge on the ice button

  // ---- fire button lock
  bool notFire = false;
  float timeDelayFire = 1.5f;

  // ---- rating panel
  int star = 0;
  bool isRated = false;
  std::vector<pl::Ref<pl::UIButton>> listRateButtons;  // five buttons, left to right
  std::string defaultStar, ratedStar;                   // sprite names

  // ---- sound and vibration
  bool isMuteSound = false;
  bool isVibrated = false;  // true while vibration is allowed
  pl::Ref<pl::AudioSource> Ad;
  std::string jumpA = "jump", hitA = "hit", dieA = "die", getFruist = "fruit", win = "win",
              shoot = "shoot", brick = "brick";

  // ---- dialogs and notices
  pl::Ref<pl::GameObject> panelDialog;       // waiting dialog before a delayed interstitial
  pl::Ref<pl::GameObject> popupNoInternet;
  pl::Ref<pl::UIText> textOfPopupNoInternet;
  pl::Ref<pl::GameObject> textError;         // rising "video not ready" notice
  pl::Ref<pl::GameObject> textNoCoins;       // rising notice: a paid shot was refused
  pl::Ref<pl::GameObject> textMoreLevels;    // rising notice: NEXT after the last open level
  pl::Ref<pl::UIText> textCoin, textPrice;
  pl::Ref<pl::GameObject> imgBoxCoin, imageCoinBig;  // coin-box hints (getAnimBtBox)
  // Page fetched by btTryAgain to test the connection; scene data or the "connectivity_url"
  // setting may replace it.
  std::string connectivityUrl = "https://www.google.com/generate_204";
  float vtTextPlust = 0;  // rest height of the coin-gain text
  std::string applicationId = "com.pocketleap.game";  // store page of the rating prompt
  // Stars of the level-complete panel.
  pl::Ref<pl::UIImage> listImgStartLC, listImgStartLC1, listImgStartLC2;
  // Country rule of the ad eligibility.
  bool isHasChild = false;
  std::vector<std::string> arrListCountry, childOfListCountry;

  void awake() override;
  void start() override;

  // Loads level n (campaign or daily by TypePlay); the current template is destroyed first.
  void selectLevel1(int n);
  // The campaign template name of level n (n already capped), or chuoi when none applies.
  std::string campaignName(int n);
  // Destroys the level template created last.
  void destroyLevel();
  // Scene preparation from the stored configuration.
  void copyConfig();
  // Reads the point record into the four point values.
  void getDataPoint();
  // Reads the coin bonus record into coin_bonus1..3.
  void getDataCoinBonus();
  // Reads the shot price record into priceOfBullets, increase and gia.
  void getDataFire();
  // Scene start: load the unlocked level, or show the level grid.
  void streamL();

  // ---- level grid
  // Jumps the grid to the page of levelUnlock.
  void setVTselect();
  // Refreshes arrows, button pictures, labels and the play label from "lU".
  void unlockLevel();
  // A tap on level button n: loads it when it is playable (and the connection rule allows).
  void selectLevel(int n);
  // The play button: loads the unlocked level.
  void playInShop();
  void btPlayInSelectLevel();
  // Page arrows.
  void nextLevelSelect();
  void backLevelSelect();
  // Refreshes the stars of every grid button.
  void setImgBT();

  // ---- sounds (one shot on Ad) and vibration
  void playSoundJump();
  void playSoundHit();
  void playSoundDie();
  void playSoundWin();
  void playSoundGetfruist();
  void playSoundShoot();
  void playSoundBrick();
  void Vibrate();

  // ---- HUD
  void updateHeart();
  void upDateCoin();
  void updateTextPrice();
  void getAnimBox();
  void updatePoint(int p);
  void resetPoint();

  // ---- reward panels
  // Stores the score as the level's best when it beats it; writes both on the level-complete panel.
  void savePoint();
  // Starts the bonus roulette over listCoinBonus.
  void randomBonusCoin();
  pl::Routine waitRandomBonusCoin();
  // "Take": pays coin_bonus and opens the level-complete panel.
  void btNoBonus();
  pl::Routine waitNoBonus();
  // "Triple": the bonus video, or the not-ready message and then the single amount.
  void btBonus();
  void moveTextErrorBonus();
  pl::Routine waitTakeAfterError();
  // The bonus video's reward: three times coin_bonus.
  void Action_video_bonus();
  pl::Routine waitVideoBonus();
  // The bonus video closed without its reward: the level-complete panel without coins.
  void videoBonusClosed();
  // Level-complete stars from the HUD stars.
  void setImgStar();
  // Gift box.
  void btBox();
  void watchVideoGiftBox();
  void btClosePNGiftBox();
  void moveTextErrorGiftBox();
  // Ice-bullet refill.
  void videoBonusBullectIce();
  void btCloseBunusBullectIce();
  void activeGiveBullectIce();
  // Princess panel.
  void closePamelPanelPrincess();

  // ---- outcome flow
  void actionAfterSkipLevel();
  void ActionAfInterForBT();
  pl::Routine waitActionAfInterForBT();
  void setIN_or_NotIn();
  // The country rule for this launch's country `current` (see setIN_or_NotIn).
  void applyCountryRule(const std::string& current);
  void Drum_() {}
  void Drum() {}
  // The end panel of the video-not-ready path, judged by the stored per-level loss count.
  void showEndPanelCounted();
  // A save-me video closed without its reward (the ad scheduler calls it after its 0.2 s check).
  void videoSaveClosed();
  // The not-ready notice: textError shows, rises 2 units over 2 s, then hides and drops back.
  void moveTextError();
  // The same rise for the refused-shot notice (the time scale is left alone).
  void moveTextNoCoins();
  // The same rise for the notice that more levels open later.
  void moveTextMoreLevels();

  // ---- button handlers
  void btPause();
  void btPlay();
  void leavePause();  // hides the options panel and brings the in-game banner back
  void btClosePause();
  void btClosePause1();
  void btSetting();
  void btCloseSetting();
  void btRestart();
  void btRestart1();
  void NextLevel();
  void btHome();
  void btBackToStart();
  void openPanelShop();
  void closePanelShop();
  void btSaveMe();
  pl::Routine waitEndPanelAfterSaveMe();
  void btClosePanelLose();
  void skipLevel();
  void btTryAgain();
  pl::Routine waitTryAgain();
  void btLater();
  void OnRateTapped(int index);
  void btSubmit();
  void btFire();
  void btFire_Ice();
  void clearNotFire() { notFire = false; }
  void btRunLeftDown();
  void btRunRightDown();
  void btRunUp();
  void btJumpDown();
  void btJumpUp();

 private:
  // Page jump through marker table A (second session on, Stream 2) or B (setVTselect).
  void jumpToPage(bool tableA);
  // Sprite of the boss button of level `level` (10, 20, ... 100), locked or unlocked.
  const std::string& bossPicture(int level, bool unlocked) const;
  void restartCore();
  // Closing the pause or settings panel: the interstitial or the banner restore, then the panel.
  void closePopupCommon(pl::GameObject* panel, bool hideFirst);
  bool interGapsPassed() const;
  void clickSound();
  // The roulette's highlight on list item k, marking its coin.
  void highlightBonusItem(int k, bool instant);
  // Level-complete panel shown with the score, the coins of the attempt and the stars.
  void openLevelComplete();
  pl::RoutineId tryAgainCo_, bannerCo_, bonusCo_, takeCo_, errorCo_;
  bool takingAfterError_ = false;
  int tryAgainToken_ = 0;
};
