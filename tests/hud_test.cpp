// The gameplay display: level timer, screen checks, end panel skip rule, return from the
// background, the enemy counter's stars, the save-me countdown and the lifetime counters.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include "tests/GameplaySceneTest.h"
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/controllEvent.h"
#include "flow/CountWin.h"
#include "flow/canvasControll.h"
#include "flow/countBot.h"
#include "flow/countDown.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "platform/net/Web.h"
#include "player/cameraFollow.h"
#include "platform/media/Camera.h"
#include "state/Data.h"

using namespace pl;

namespace {

// A canvas with every panel the display checks, plus timer, kill text and stars.
class Hud : public EngineTest {
 protected:
  // Wires a canvas by hand in a fixed order: settings first, then an inactive canvas whose
  // references are filled in, then activation, then one frame. Activation and that frame read the
  // settings and references, so anything set later would be missed. Tests start with every child
  // of the canvas hidden.
  void SetUp() override {
    EngineTest::SetUp();
    engine_->createObject("controllEvent")->addComponent<controllEvent>();  // the start scene's forwarder
    // Gives the timer tests their numbers: 239 becomes 238 on a restart and 237 on the session
    // start that follows. With typePlay 1, stars are saved under "save_start" plus the level
    // number; the daily test switches to 2.
    Prefs::SetInt("timer", 239);
    Prefs::SetInt("typePlay", 1);

    GameObject* gcObj = engine_->createObject("gameControll");
    gcObj->setActive(false);  // kept dormant: only its fields are read here
    gc_ = gcObj->addComponent<gameControll>();
    gc_->loadOnStart = false;
    gameControll::instance = gc_;

    canvas_ = engine_->createObject("Canvas");
    // Must come before the component is added: the creation test shows that activation already
    // writes to referenced objects such as the coin text.
    canvas_->setActive(false);
    cc_ = canvas_->addComponent<canvasControll>();
    // Gives each reference a child object of its own, so that one panel can be toggled without
    // affecting another. panelSelectLevel is left out because activation points it at
    // panelSelectLevel1.
    for (auto* f : {&cc_->panelPause, &cc_->panelOptions, &cc_->panelSetting, &cc_->panelRate, &cc_->panelLose,
                    &cc_->panelEndGame, &cc_->panelLevelComplete, &cc_->panelBonus, &cc_->panelGiftBox,
                    &cc_->panelPrincess_, &cc_->panelShop, &cc_->panelBlack, &cc_->panelSelectLevel1,
                    &cc_->popupNeedInternet, &cc_->btSkipLevel, &cc_->btClosePanelLose, &cc_->loseAfterEndTimer})
      f->reset(engine_->createObject("panel", canvas_));
    cc_->textTimer.reset(engine_->createObject("textTimer", canvas_)->addComponent<UIText>());
    cc_->textUpDateKillBot.reset(engine_->createObject("textUpDateKillBot", canvas_)->addComponent<UIText>());
    cc_->ImgStartBot1.reset(engine_->createObject("ImgStartBot1", canvas_)->addComponent<UIImage>());
    cc_->ImgStartBot2.reset(engine_->createObject("ImgStartBot2", canvas_)->addComponent<UIImage>());
    cc_->ImgStartBot3.reset(engine_->createObject("ImgStartBot3", canvas_)->addComponent<UIImage>());
    // Unlike the dialog, this panel is assigned to no field, so its name and its place under the
    // canvas are all the display has to find it by. Renaming it would break the checkClear and
    // background cases.
    iceBonus_ = engine_->createObject("panelBonusBullectIce", canvas_);
    dialog_ = engine_->createObject("panelDialog", canvas_);
    gc_->panelDialog.reset(dialog_);
    canvas_->setActive(true);
    // Activating the canvas shows the level grid, which counts as a covering panel, so the
    // children are hidden only afterwards.
    for (GameObject* c : canvas_->children()) c->setActive(false);
    engine_->step();
  }
  // The network switch outlives the engine of a single test, so it is turned back on here for
  // tests that run after the offline one.
  void TearDown() override {
    web::setNetworkEnabled(true);
    EngineTest::TearDown();
  }
  // Turns seconds into whole frames at 60 per second, rounded to the nearest: 237.05 s is 14223
  // frames and 0.25 s is 15. Frames also run while the time scale is 0, which is how the popup
  // test measures real time.
  void runSeconds(double s) { engine_->runFrames(static_cast<int>(s * 60 + 0.5)); }
  // Empties the analytics queue and returns the events whose name starts with the given prefix, as
  // "name key=value ..." in parameter order. Events that do not match are dropped too, so a second
  // call sees only what was sent in between.
  std::vector<std::string> events(const std::string& name) {
    std::vector<std::string> out;
    // rfind with position 0 can only match at the start, which makes this a prefix test; an empty
    // name matches every event.
    for (const auto& e : analytics::client().takeEvents())
      if (e.name.rfind(name, 0) == 0) {
        std::string line = e.name;
        for (const auto& p : e.params) line += " " + p.name + "=" + paramText(p.value);
        out.push_back(line);
      }
    return out;
  }

  gameControll* gc_ = nullptr;
  GameObject* canvas_ = nullptr;
  canvasControll* cc_ = nullptr;
  GameObject* iceBonus_ = nullptr;
  GameObject* dialog_ = nullptr;
};

TEST_F(Hud, CreationShowsTheGridAndStartTakesTheTimerSetting) {
  // Ten C levels, ten R levels and two S levels: m1 to m3 take these letters in order, and m4
  // stays empty because there is no fourth group.
  Prefs::SetString("mapLoadOder", "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00_R01_R02_R03_R04_R05_R06_R07_R08_R09_S00_S01");
  Prefs::SetInt("coin", 321);
  // The fixture's canvas has already been through activation, so a second one is built to watch it
  // happen. It also takes over canvasControll::instance.
  GameObject* c = engine_->createObject("Canvas2");
  c->setActive(false);
  auto* cc = c->addComponent<canvasControll>();
  cc->panelSelectLevel1.reset(engine_->createObject("grid", c));
  // Hidden on purpose, so that finding it shown later proves that activation did it.
  cc->panelSelectLevel1->setActive(false);
  cc->textCoinInSelectLevel1.reset(engine_->createObject("coins", c)->addComponent<UIText>());
  c->setActive(true);
  EXPECT_EQ(canvasControll::instance, cc);
  EXPECT_TRUE(cc->panelSelectLevel1->activeSelf());
  EXPECT_EQ(cc->panelSelectLevel.get(), cc->panelSelectLevel1.get());
  EXPECT_EQ(cc->textCoinInSelectLevel1->text, "321");
  // The instance, the grid and the coin text are ready on activation; the timer value and the
  // group letters are checked only after this first frame.
  engine_->step();
  EXPECT_FLOAT_EQ(cc->timeStop, 239);
  EXPECT_EQ(cc->m1, "C");
  EXPECT_EQ(cc->m2, "R");
  EXPECT_EQ(cc->m3, "S");
  EXPECT_EQ(cc->m4, "");
}

// Load restarts the timer, the session start starts it again: 237 shown, out after 239 s.
TEST_F(Hud, LevelTimerShowsTwoLessAfterTheSessionStartsAndRunsOutAfterTimerSeconds) {
  EXPECT_FLOAT_EQ(cc_->timeStop, 239);
  const double t0 = Time::time();
  // RestartTime and StartTime each take one second at once, so 239 becomes 238 and then 237 with
  // no time passing.
  cc_->RestartTime();  // the level load
  EXPECT_EQ(cc_->textTimer->text, "238s");
  cc_->StartTime();    // the level session's start
  EXPECT_EQ(cc_->textTimer->text, "237s");
  // The extra 0.05 s is three frames, enough to be past the 237th tick without nearing the next.
  // The display reads 0 at 237 s and -1 at 238 s, and the tick at 239 s ends the level.
  runSeconds(237.05);
  EXPECT_EQ(cc_->textTimer->text, "0s");
  runSeconds(1);
  EXPECT_EQ(cc_->textTimer->text, "-1s");
  EXPECT_FALSE(cc_->panelEndGame->activeSelf());
  // Runs out 239 s after the start.
  while (!cc_->panelEndGame->activeSelf() && Time::time() - t0 < 245) engine_->step();
  EXPECT_NEAR(Time::time() - t0, 239, 0.1);
  EXPECT_TRUE(cc_->loseAfterEndTimer->activeSelf());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
}

TEST_F(Hud, TimeOutReportsTheLossOnlyWithALevelSessionAndCountsIt) {
  // With no level session in the scene, the loss is still counted, under the name in chuoi, but no
  // level_lose event is sent.
  gc_->levelLuu = 4;
  gc_->chuoi = "C03";
  Prefs::SetInt("timer", 0);
  cc_->RestartTime();  // 0 -> -1 at once, runs out a second later
  runSeconds(1.1);
  EXPECT_TRUE(cc_->panelEndGame->activeSelf());
  EXPECT_TRUE(events("level_lose").empty());
  EXPECT_EQ(Prefs::GetInt("count_loseC03", 0), 1);

  // The session sits in a child of an object named C07, and that name now replaces C03 in both the
  // event and the loss counter. The level number still comes from levelLuu.
  GameObject* root = engine_->createObject("C07");
  engine_->createObject("session", root)->addComponent<levelControll>();
  // The first loss stopped time, and the level timer would not tick again at scale 0.
  Time::setTimeScale(1);
  cc_->RestartTime();
  runSeconds(1.1);
  EXPECT_EQ(events("level_lose"), std::vector<std::string>{"level_lose level=4 name_level=C07"});
  EXPECT_EQ(Prefs::GetInt("count_loseC07", 0), 1);
}

TEST_F(Hud, StopTimeHaltsAtTheNextStepAndContinueCostsOneSecond) {
  cc_->RestartTime();
  // The restart shows 238 and two ticks bring it to 236; the 0.05 s keeps the check clear of the
  // tick itself.
  runSeconds(2.05);
  EXPECT_EQ(cc_->textTimer->text, "236s");
  cc_->StopTime();
  runSeconds(5);
  EXPECT_EQ(cc_->textTimer->text, "236s");
  // Continuing takes its second immediately, as a restart does, so 236 turns into 235 before any
  // frame runs.
  cc_->continueTime();
  EXPECT_EQ(cc_->textTimer->text, "235s");
}

TEST_F(Hud, CheckClearIsFalseWhileAnyCoveringPanelShows) {
  cc_->checkClear();
  EXPECT_TRUE(cc_->isClear);
  // The dialog is reached through gameControll rather than through a field of the canvas. A new
  // panel that should block play belongs in this list.
  std::vector<GameObject*> covering{cc_->panelPause.get(), cc_->panelSetting.get(), cc_->panelRate.get(),
                                    cc_->panelLose.get(), cc_->panelEndGame.get(), cc_->panelLevelComplete.get(),
                                    cc_->panelGiftBox.get(), cc_->panelPrincess_.get(), cc_->panelBonus.get(),
                                    dialog_, cc_->panelSelectLevel1.get(), cc_->panelShop.get(), iceBonus_};
  // Each panel is shown alone and hidden again, so a false result can only come from that panel.
  for (GameObject* p : covering) {
    p->setActive(true);
    cc_->checkClear();
    EXPECT_FALSE(cc_->isClear) << "panel " << p->name();
    p->setActive(false);
  }
  // Panels that do not cover play.
  cc_->panelBlack->setActive(true);
  cc_->panelOptions->setActive(true);
  cc_->checkClear();
  EXPECT_TRUE(cc_->isClear);
}

TEST_F(Hud, InGameBannerAllowedOnlyWithoutBlockingPanels) {
  cc_->CheckShowBannerIngame();
  EXPECT_TRUE(cc_->showBI);
  for (GameObject* p : {cc_->panelRate.get(), cc_->panelPause.get(), cc_->panelLevelComplete.get(),
                        cc_->panelEndGame.get(), cc_->panelLose.get(), cc_->panelBonus.get()}) {
    p->setActive(true);
    cc_->CheckShowBannerIngame();
    EXPECT_FALSE(cc_->showBI);
    p->setActive(false);
  }
  // The shop covers play for checkClear but does not hold back the banner: the two checks use
  // different lists of panels.
  cc_->panelShop->setActive(true);
  cc_->CheckShowBannerIngame();
  EXPECT_TRUE(cc_->showBI);
}

TEST_F(Hud, EndPanelShowsSkipAfterEnoughLossesBelowLevelHundred) {
  struct Case {
    int countLose, loseToSkip, level;
    bool skip;
  };
  // Skip needs countLose >= loseToSkip and a level below 100. Three losses against a limit of 2
  // show it at level 99 but not at 100, one loss against 1 is just enough, and a limit of 0 also
  // allows it.
  const Case cases[] = {{0, 1, 5, false}, {1, 1, 5, true}, {3, 2, 99, true},
                        {3, 2, 100, false}, {2, 3, 10, false}, {5, 0, 1, true}};
  for (const Case& k : cases) {
    // The previous case left the time scale at 0; resetting it makes the check below prove that
    // this call stopped time.
    Time::setTimeScale(1);
    // The button starts in the opposite state, so the call has to show it or hide it and cannot
    // pass by leaving it alone.
    cc_->btSkipLevel->setActive(!k.skip);
    gc_->countLose = k.countLose;
    gc_->loseToSkipLevel = k.loseToSkip;
    gc_->levelLuu = k.level;
    cc_->showPanelEndGame();
    EXPECT_EQ(cc_->btSkipLevel->activeSelf(), k.skip) << k.countLose << "/" << k.loseToSkip << " level " << k.level;
    EXPECT_TRUE(cc_->panelEndGame->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  }
}

TEST_F(Hud, BlackCoverHidesAfterAShortWhileAndStarsFillOneAtATime) {
  cc_->showPanelBlack();
  EXPECT_TRUE(cc_->panelBlack->activeSelf());
  // The cover is still up after 15 frames and gone after 21, so its delay may lie anywhere between
  // 0.25 and 0.35 s.
  runSeconds(0.25);
  EXPECT_TRUE(cc_->panelBlack->activeSelf());
  runSeconds(0.1);
  EXPECT_FALSE(cc_->panelBlack->activeSelf());

  cc_->setImgStartBot(0);
  // The argument is the number of one star, not a count: 2 fills the second star and leaves the
  // first empty.
  cc_->setImgStartBot(2);
  EXPECT_EQ(cc_->ImgStartBot1->sprite, cc_->imgStartNewDefault);
  EXPECT_EQ(cc_->ImgStartBot2->sprite, cc_->imgStartNewAf);
  EXPECT_EQ(cc_->ImgStartBot3->sprite, cc_->imgStartNewDefault);
  // Numbers outside 0 to 3 change nothing: star 3 stays empty and star 2 stays filled.
  cc_->setImgStartBot(4);
  cc_->setImgStartBot(-1);
  EXPECT_EQ(cc_->ImgStartBot3->sprite, cc_->imgStartNewDefault);
  EXPECT_EQ(cc_->ImgStartBot2->sprite, cc_->imgStartNewAf);
}

TEST_F(Hud, NoConnectionPopupShowsForTwoRealSecondsOnlyWhenOffline) {
  web::setNetworkEnabled(false);
  // With game time stopped, only a popup that runs on real time can close by itself. It is still
  // up after 1.9 s and gone by 2.1 s.
  Time::setTimeScale(0);
  cc_->movePopupInternet();
  EXPECT_TRUE(cc_->popupNeedInternet->activeSelf());
  runSeconds(1.9);
  EXPECT_TRUE(cc_->popupNeedInternet->activeSelf());
  runSeconds(0.2);
  EXPECT_FALSE(cc_->popupNeedInternet->activeSelf());
  cc_->movePopupInternet();
  cc_->moveBackPopupInternet();
  EXPECT_FALSE(cc_->popupNeedInternet->activeSelf());
  // Runs past the two seconds of the popup that was closed early, to show that its unfinished
  // timing does not bring it back.
  runSeconds(3);
  EXPECT_FALSE(cc_->popupNeedInternet->activeSelf());
}

// activeInPause: the pause panel is shown and time is stopped when it runs.
TEST_F(Hud, ReturnFromBackgroundKeepsTheRightPanels) {
  // These values index the objs array in the loop below, so both must keep the same order.
  enum Panel { Setting, Lose, Bonus, EndGame, Rate, Gift, Ice, LevelComplete };
  struct Case {
    const char* name;
    std::vector<Panel> shown;
    bool pauseAfter, loseAfter;
    float timeScale;
  };
  // The pause panel stays only when nothing else was open. Time runs again for save-me, bonus and
  // level complete, but settings shown over save-me keep it stopped while the save-me panel stays
  // up.
  const std::vector<Case> cases{
      {"settings", {Setting}, false, false, 0},
      {"settings before save-me", {Setting, Lose}, false, true, 0},
      {"save-me", {Lose}, false, true, 1},
      {"bonus", {Bonus}, false, false, 1},
      {"end panel", {EndGame}, false, false, 0},
      {"pause only", {}, true, false, 0},
      {"rating", {Rate}, false, false, 0},
      {"gift box over end panel", {Gift, EndGame}, false, false, 0},
      {"ice bonus", {Ice}, false, false, 0},
      {"level complete", {LevelComplete}, false, false, 1},
  };
  // The countdown sits on the save-me panel itself, where activeInPause restarts it.
  auto* cd = cc_->panelLose->addComponent<countDown>();
  cd->Duration = 10;
  for (const Case& k : cases) {
    for (GameObject* c : canvas_->children()) c->setActive(false);
    GameObject* objs[] = {cc_->panelSetting.get(), cc_->panelLose.get(), cc_->panelBonus.get(), cc_->panelEndGame.get(),
                          cc_->panelRate.get(), cc_->panelGiftBox.get(), iceBonus_, cc_->panelLevelComplete.get()};
    for (Panel p : k.shown) objs[p]->setActive(true);
    cc_->panelPause->setActive(true);
    Time::setTimeScale(0);
    cd->remainingDuration = 3;
    cc_->activeInPause();
    EXPECT_EQ(cc_->panelPause->activeSelf(), k.pauseAfter) << k.name;
    EXPECT_EQ(cc_->panelLose->activeSelf(), k.loseAfter) << k.name;
    EXPECT_FLOAT_EQ(Time::timeScale(), k.timeScale) << k.name;
  }
  // The save-me case restarted its countdown from Duration (first step taken at once).
  for (GameObject* c : canvas_->children()) c->setActive(false);
  cc_->panelLose->setActive(true);
  cc_->panelPause->setActive(true);
  // A value the restart cannot leave behind: starting from 10 and taking one step gives 9, while a
  // countdown that was left alone would still hold 3.
  cd->remainingDuration = 3;
  cc_->activeInPause();
  EXPECT_EQ(cd->remainingDuration, 9);
}

// ---- enemy counter

class Stars : public Hud {
 protected:
  // Builds a level of plain child objects under an enemy counter, kept inactive until all children
  // exist so that the count includes them. The frame at the end lets the counter set up its total
  // and the HUD. Kills are simulated by calling updateKillBot.
  countBot* makeLevel(int enemies) {
    GameObject* lvl = engine_->createObject("enemies");
    lvl->setActive(false);
    auto* cb = lvl->addComponent<countBot>();
    for (int i = 0; i < enemies; ++i) engine_->createObject("enemy", lvl);
    engine_->createObject("asleep", lvl)->setActive(false);  // inactive children do not count
    lvl->setActive(true);
    engine_->step();
    return cb;
  }
  // One entry per star, first to third; a star counts as filled when it shows the imgStartNewAf
  // sprite.
  std::vector<bool> filled() const {
    return {cc_->ImgStartBot1->sprite == cc_->imgStartNewAf, cc_->ImgStartBot2->sprite == cc_->imgStartNewAf,
            cc_->ImgStartBot3->sprite == cc_->imgStartNewAf};
  }
};

TEST_F(Stars, TwoEnemiesFillStarOneThenStarThree) {
  cc_->setImgStartBot(3);  // left over from a previous attempt
  countBot* cb = makeLevel(2);
  EXPECT_EQ(cb->countBotStart, 2);
  EXPECT_EQ(cc_->textUpDateKillBot->text, "0/2");
  EXPECT_EQ(filled(), (std::vector<bool>{false, false, false}));
  // With two enemies a third is 1, so the first kill earns star one. The second kill reaches both
  // two thirds and the total; the total wins, so star three fills and star two is passed over.
  cb->updateKillBot();
  EXPECT_EQ(cc_->textUpDateKillBot->text, "1/2");
  EXPECT_EQ(filled(), (std::vector<bool>{true, false, false}));
  cb->updateKillBot();
  EXPECT_EQ(cc_->textUpDateKillBot->text, "2/2");
  EXPECT_EQ(filled(), (std::vector<bool>{true, false, true}));
}

// A third of the enemies is total / 3, and 1 when that is 0: with one or two enemies a win with no
// kill earns no star, and what is saved matches the stars the HUD filled during the attempt.
TEST_F(Stars, EarnedStarsMatchTheHudForEveryEnemyCount) {
  gc_->levelLuu = 4;
  struct Case {
    int enemies, kills, stars;
  };
  // All kills give 3 stars, at least twice the third gives 2, at least the third gives 1. For 7
  // enemies the third is 7 / 3 = 2, so 1 kill earns nothing, 2 earn one star, 4 to 6 earn two and
  // 7 earn three.
  const Case cases[] = {
      {0, 0, 3},                         // no enemies: three stars
      {1, 0, 0}, {1, 1, 3},              // third 1
      {2, 0, 0}, {2, 1, 1}, {2, 2, 3},   // third 1
      {3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 3, 3},
      {5, 0, 0}, {5, 1, 1}, {5, 2, 2}, {5, 4, 2}, {5, 5, 3},
      {7, 1, 0}, {7, 2, 1}, {7, 4, 2}, {7, 6, 2}, {7, 7, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.enemies) + " enemies, " + std::to_string(k.kills) + " kills");
    EXPECT_EQ(countBot::starsFor(k.kills, k.enemies), k.stars);
    // Saving only ever raises the record, so three stars left by an earlier row would hide a lower
    // result.
    Prefs::SetInt("save_start4", 0);
    countBot* cb = makeLevel(k.enemies);
    for (int i = 0; i < k.kills; ++i) cb->updateKillBot();
    // The HUD fills one star at a time: the highest it filled is what the win saves.
    const std::vector<bool> hud = filled();
    // Takes the highest filled star instead of counting them: two kills out of two fill stars one
    // and three, which means 3 and not 2.
    const int shown = hud[2] ? 3 : hud[1] ? 2 : hud[0] ? 1 : 0;
    cb->saveStartOfLevel();
    EXPECT_EQ(Prefs::GetInt("save_start4", -1), k.stars);
    // Without enemies there is no kill to fill a star, yet the win saves three, so the HUD is not
    // compared.
    if (k.enemies > 0) { EXPECT_EQ(shown, k.stars); }
    pl::destroy(cb->gameObject());
    cc_->setImgStartBot(0);
    engine_->step();
  }
}

TEST_F(Stars, SixEnemiesWalkThroughEveryThreshold) {
  countBot* cb = makeLevel(6);
  std::vector<std::vector<bool>> seen;
  for (int i = 0; i < 6; ++i) {
    cb->updateKillBot();
    seen.push_back(filled());
  }
  // The third is 6 / 3 = 2, so kills 2, 4 and 6 each fill the next star and kills 1, 3 and 5
  // change nothing.
  const std::vector<std::vector<bool>> want{{false, false, false}, {true, false, false}, {true, false, false},
                                            {true, true, false},   {true, true, false},  {true, true, true}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(countBot::starsFor(0, 6), 0);
  EXPECT_EQ(countBot::starsFor(3, 6), 1);
  EXPECT_EQ(countBot::starsFor(4, 7), 2);
}

TEST_F(Stars, WinSavesOnlyAnImprovement) {
  gc_->levelLuu = 5;
  struct Case {
    int enemies, kills, stored, savedAfter, now;
  };
  // The last column is startLevelNow: the stars earned when they beat the stored record, otherwise
  // 0. One kill out of six stays below the third of 2 and earns nothing.
  const Case cases[] = {
      {2, 1, 3, 3, 0},  // fewer than the record: left alone
      {2, 1, 2, 2, 0},  // equal: left alone
      {2, 2, 1, 3, 3},  // better: written
      {0, 0, 2, 3, 3},  // no enemies earns three
      {6, 1, 0, 0, 0},  // below every threshold
  };
  for (const Case& k : cases) {
    Prefs::SetInt("save_start5", k.stored);
    countBot* cb = makeLevel(k.enemies);
    for (int i = 0; i < k.kills; ++i) cb->updateKillBot();
    // No row expects -7, so every row proves that saving sets the field, including the rows where
    // it becomes 0.
    cb->startLevelNow = -7;
    cb->saveStartOfLevel();
    EXPECT_EQ(Prefs::GetInt("save_start5", -1), k.savedAfter) << k.enemies << " enemies, " << k.kills << " kills";
    EXPECT_EQ(cb->startLevelNow, k.now);
    pl::destroy(cb->gameObject());
    engine_->step();
  }
}

TEST_F(Stars, DailyPlayUsesTheDailyRecord) {
  // Daily play keeps its stars apart: the three earned by an empty level reach the daily record,
  // and the ordinary key for level 3 stays unset.
  Prefs::SetInt("typePlay", 2);
  gc_->levelLuu = 3;
  countBot* cb = makeLevel(0);
  cb->saveStartOfLevel();
  EXPECT_EQ(Data::GetStarOfLevelDaily(3), 3);
  EXPECT_EQ(Prefs::GetInt("save_start3", 0), 0);
}

// ---- save-me countdown

class SaveMe : public Hud {
 protected:
  void SetUp() override {
    Hud::SetUp();
    // The base set-up hid every panel, and the countdown runs only while this one is shown.
    cc_->panelLose->setActive(true);
    cd_ = cc_->panelLose->addComponent<countDown>();
    cd_->Duration = 10;
    cd_->uiText.reset(engine_->createObject("number", cc_->panelLose.get())->addComponent<UIText>());
    cd_->uiFill.reset(engine_->createObject("fill", cc_->panelLose.get())->addComponent<UIImage>());
    gc_->chuoi = "C05";
    gc_->levelLuu = 6;
  }
  countDown* cd_ = nullptr;
};

TEST_F(SaveMe, CountsTenToZeroAndEndsAboutElevenSecondsLater) {
  const double t0 = Time::time();
  // Shown first, so that finding it hidden after countD proves that the countdown hid it.
  cc_->btClosePanelLose->setActive(true);
  cd_->countD();
  EXPECT_FALSE(cc_->btClosePanelLose->activeSelf());
  // countD writes its first number at once, so 10 and its full bar are recorded before the loop,
  // which then adds an entry only when the text changes.
  std::vector<std::string> shown{cd_->uiText->text};
  std::vector<float> fills{cd_->uiFill->fillAmount};
  // The close button stays hidden for 3 s of scaled time and is shown from then on.
  bool closeShownBefore3 = false, closeShownBy3 = false, closeHiddenAfter3 = false;
  // The 15 s limit ends the loop if the end panel never appears; the checks below then fail
  // instead of the test hanging.
  while (!cc_->panelEndGame->activeSelf() && Time::time() - t0 < 15) {
    engine_->step();
    const double t = Time::time() - t0;
    const bool shownNow = cc_->btClosePanelLose->activeSelf();
    // The window from 2.95 to 3.05 s allows three frames either way for the button to appear.
    // After that it must stay visible for as long as the panel is up.
    if (t < 2.95) closeShownBefore3 = closeShownBefore3 || shownNow;
    else if (t < 3.05) closeShownBy3 = closeShownBy3 || shownNow;
    else if (cc_->panelLose->activeSelf()) closeHiddenAfter3 = closeHiddenAfter3 || !shownNow;
    if (cd_->uiText->text != shown.back()) {
      shown.push_back(cd_->uiText->text);
      fills.push_back(cd_->uiFill->fillAmount);
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
  EXPECT_FLOAT_EQ(fills.front(), 1.0f);
  // Entry 5 belongs to the text "5": 5 of 10 seconds left fill half the bar.
  EXPECT_FLOAT_EQ(fills[5], 0.5f);
  EXPECT_FLOAT_EQ(fills.back(), 0.0f);
  EXPECT_FALSE(closeShownBefore3) << "close button shown before 3 s";
  EXPECT_TRUE(closeShownBy3) << "close button not shown at 3 s";
  EXPECT_FALSE(closeHiddenAfter3) << "close button hidden again while the panel is up";
  // Eleven numbers, 10 down to 0, each last a second and one frame: 11 x 61/60 is about 11.18 s,
  // inside the limits below.
  const double took = Time::time() - t0;
  EXPECT_GT(took, 11.1);  // each step waits one frame past its second
  EXPECT_LT(took, 11.3);
  EXPECT_FALSE(cc_->panelLose->activeSelf());
  // Unlike the level timer's loss, this one is reported without a level session. It names the
  // level from chuoi, and its key is level_name where the timer's event has name_level.
  EXPECT_EQ(events("level_lose"), std::vector<std::string>{"level_lose level=6 level_name=C05"});
  EXPECT_EQ(Prefs::GetInt("count_loseC05", 0), 1);
}

TEST_F(SaveMe, HidingThePanelStopsTheCountdownAndBeingStartsFromAnyValue) {
  cd_->countD();
  runSeconds(4);
  cc_->panelLose->setActive(false);
  Time::setTimeScale(1);
  // Far longer than the countdown had left, so one that was still running would have opened the
  // end panel.
  runSeconds(15);
  EXPECT_FALSE(cc_->panelEndGame->activeSelf());

  cc_->panelLose->setActive(true);
  // The bar is measured against Duration, so 2 of 10 gives 0.2. The numbers 2, 1 and 0 take about
  // 3.05 s, which the 3.5 s below covers.
  cd_->Being(2);
  EXPECT_EQ(cd_->uiText->text, "2");
  EXPECT_FLOAT_EQ(cd_->uiFill->fillAmount, 0.2f);
  runSeconds(3.5);
  EXPECT_TRUE(cc_->panelEndGame->activeSelf());

  // The text shows the seconds within a minute, so 75 reads 15. With a Duration of 0 the bar is
  // empty rather than the result of a division by zero.
  cd_->Duration = 0;
  cc_->panelLose->setActive(true);
  cd_->Being(75);
  EXPECT_EQ(cd_->uiText->text, "15");
  EXPECT_FLOAT_EQ(cd_->uiFill->fillAmount, 0.0f);
}

// ---- lifetime counters

TEST_F(Hud, WinAndLossCountersReportMilestones) {
  Prefs::SetInt("countWin", 2);
  Prefs::SetInt("day", 4);
  Prefs::SetInt("session", 9);
  GameObject* lc = engine_->createObject("panelLevelComplete");
  // The counters act when their object is shown, so they are added while it is hidden and each
  // setActive(true) counts once.
  lc->setActive(false);
  lc->addComponent<CountWin>();
  GameObject* end = engine_->createObject("panelEndGame");
  end->setActive(false);
  end->addComponent<CountLose>();
  // Throws away events queued so far, so the lists below hold only what the counters send.
  events("");
  lc->setActive(true);
  EXPECT_EQ(Prefs::GetInt("countWin", 0), 3);
  EXPECT_EQ(events("campaign_"), std::vector<std::string>{"campaign_complete_level_3 day=4 session=9"});
  // Hiding and showing the panel counts another win. The third win is a milestone and is reported;
  // the fourth is only counted.
  lc->setActive(false);
  lc->setActive(true);
  EXPECT_EQ(Prefs::GetInt("countWin", 0), 4);
  EXPECT_TRUE(events("campaign_").empty());
  end->setActive(true);
  EXPECT_EQ(Prefs::GetInt("countLose", 0), 1);
  EXPECT_EQ(events("campaign_"), std::vector<std::string>{"campaign_failed_level_1 day=4 session=9"});
}


// ---- the gameplay scene itself

using GameplayScene = GameplaySceneTest;

TEST_F(GameplayScene, EveryDisplayElementIsASceneObjectNamedAfterItsField) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  canvasControll* cc = canvasControll::instance;
  ASSERT_NE(cc, nullptr);
  // Pairs each reference with the name its scene object must carry. panelSelectLevel is the
  // exception: it shares the object of panelSelectLevel1.
  const std::vector<std::pair<std::string, Ref<GameObject>*>> objects{
      {"panelPause", &cc->panelPause}, {"panelOptions", &cc->panelOptions}, {"panelSetting", &cc->panelSetting},
      {"panelRate", &cc->panelRate}, {"panelLose", &cc->panelLose}, {"panelEndGame", &cc->panelEndGame},
      {"panelLevelComplete", &cc->panelLevelComplete}, {"panelBonus", &cc->panelBonus},
      {"panelGiftBox", &cc->panelGiftBox}, {"panelPrincess_", &cc->panelPrincess_}, {"panelShop", &cc->panelShop},
      {"panelBlack", &cc->panelBlack}, {"panelSelectLevel1", &cc->panelSelectLevel1},
      {"panelSelectLevel1", &cc->panelSelectLevel}, {"popupNeedInternet", &cc->popupNeedInternet},
      {"listButton", &cc->listButton}, {"btFire", &cc->btFire}, {"btClosePanelLose", &cc->btClosePanelLose},
      {"btNoBonus", &cc->btNoBonus}, {"btBonus", &cc->btBonus}, {"pNoBonus", &cc->pNoBonus},
      {"btSkipLevel", &cc->btSkipLevel}, {"loseAfterEndTimer", &cc->loseAfterEndTimer},
      {"G_textCoinPlus", &cc->G_textCoinPlus}};
  for (const auto& [name, ref] : objects) {
    // Stops the test on an unset reference, since the next line reads through it.
    ASSERT_TRUE(*ref) << name;
    EXPECT_EQ((*ref)->name(), name);
  }
  const std::vector<std::pair<std::string, Behaviour*>> parts{
      {"textTimer", cc->textTimer.get()}, {"textPoint", cc->textPoint.get()},
      {"textUpdateHeart", cc->textUpdateHeart.get()}, {"textUpDateKillBot", cc->textUpDateKillBot.get()},
      {"textNameLevel", cc->textNameLevel.get()}, {"textCoinInSelectLevel1", cc->textCoinInSelectLevel1.get()},
      {"textCoinReward", cc->textCoinReward.get()}, {"G_textCoinPlus", cc->textCoinPlust.get()},
      {"textCoinLC", cc->textCoinLC.get()}, {"textPointLC", cc->textPointLC.get()},
      {"textPointLCmax", cc->textPointLCmax.get()}, {"ImgStartBot1", cc->ImgStartBot1.get()},
      {"ImgStartBot2", cc->ImgStartBot2.get()}, {"ImgStartBot3", cc->ImgStartBot3.get()},
      {"imgBtFire", cc->imgBtFire.get()}, {"imgCoinInBtfire", cc->imgCoinInBtfire.get()}};
  for (const auto& [name, b] : parts) {
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->gameObject()->name(), name);
  }
  // Panels start hidden; the save-me panel carries the countdown.
  for (GameObject* p : {cc->panelPause.get(), cc->panelLose.get(), cc->panelEndGame.get(), cc->panelLevelComplete.get(),
                        cc->panelBonus.get(), cc->panelBlack.get(), cc->popupNeedInternet.get()})
    EXPECT_FALSE(p->activeSelf()) << p->name();
  EXPECT_NE(cc->panelLose->getComponent<countDown>(), nullptr);
  // The camera the front-end draws through follows the player.
  ASSERT_NE(cameraFollow::instance, nullptr);
  EXPECT_EQ(cameraFollow::instance->gameObject()->name(), "Main Camera");
  EXPECT_NE(cameraFollow::instance->gameObject()->getComponent<Camera>(), nullptr);
  EXPECT_TRUE(cameraFollow::instance->rb);
  // Every button but the reward panel's two does something.
  for (Behaviour* b : engine_->findComponents("UIButton")) {
    // The cast relies on the search above returning only components of type UIButton.
    auto* bt = static_cast<UIButton*>(b);
    const std::string& n = bt->gameObject()->name();
    if (n == "btBonus" || n == "btNoBonus") continue;
    // Either handler is enough: a button may act on the press or on the click.
    EXPECT_FALSE(bt->onClick.empty() && bt->onDown.empty()) << n << " is not bound";
  }
}

TEST_F(GameplayScene, LoadingALevelRestartsTheTimerAndShowsTheControls) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  // The timer setting is taken over in the first frame, as the creation test shows, and the level
  // load below counts down from it.
  engine_->step();
  canvasControll* cc = canvasControll::instance;
  ASSERT_NE(cc, nullptr);
  ASSERT_NE(gameControll::instance, nullptr);
  gameControll::instance->selectLevel1(2);
  EXPECT_EQ(cc->textTimer->text, "238s");
  EXPECT_TRUE(cc->listButton->activeSelf());
  EXPECT_FALSE(cc->panelSelectLevel1->activeSelf());
  // The level session starts the timer once more: a restart costs a second.
  engine_->step();
  EXPECT_EQ(cc->textTimer->text, "237s");
  // Out of time 239 s after the start (the player stands still meanwhile).
  engine_->runFrames(60 * 239 - 30);
  EXPECT_FALSE(cc->loseAfterEndTimer->activeInHierarchy());
  engine_->runFrames(60);
  EXPECT_TRUE(cc->loseAfterEndTimer->activeInHierarchy());
  EXPECT_TRUE(cc->panelEndGame->activeInHierarchy());
}

}  // namespace
