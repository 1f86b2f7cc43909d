// The level outcome flow of the gameplay scene and the flow controller's HUD texts: save-me
// without a video, the end panel's skip button, skip, restart, next level, rating, pause,
// fire lock, coins, the connectivity retry and the scene preparation. No ad scheduler exists
// here, so every video and interstitial reads "not loaded".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ads/controllEvent.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "platform/net/Web.h"
#include "player/player.h"
#include "services/musicBackGround.h"
#include "state/Data.h"

using namespace pl;

namespace {

// Names are joined by underscores and levels count from 1, so level 3 is the third name, C02. The
// five names match the maxLevel of 5 that SetUp stores; change both together.
const char* kOrder = "C00_C01_C02_C03_C04";

// Analytics events named `name` sent since the last take.
std::vector<AnalyticsEvent> eventsNamed(const std::vector<AnalyticsEvent>& all, const std::string& name) {
  // Matches keep the order in which they were sent, so index 0 is the earliest. The caller has
  // usually just emptied the client with takeEvents(), so events of other names are lost with the
  // temporary vector; a test that needs two names from the same stretch must keep the vector.
  std::vector<AnalyticsEvent> out;
  for (const auto& e : all)
    if (e.name == name) out.push_back(e);
  return out;
}

// Values come back as text, which lets a numeric parameter be compared with std::to_string. An
// absent name gives "(missing)", so a failed comparison shows a lost or renamed parameter rather
// than an empty value.
std::string paramOf(const AnalyticsEvent& e, const std::string& name) {
  for (const auto& p : e.params)
    if (p.name == name) return paramText(p.value);
  return "(missing)";
}

// A gameplay scene built in code: the display with its panels and texts, and the flow
// controller with its own notices. Every level name falls back to the fixture's L00.
class FlowScene : public ::testing::Test {
 protected:
  // The directories and the store have to be ready before the engine's first step, because the
  // controller copies its configuration during start. A test that changes a stored value later
  // must call a handler that reads the store again.
  void SetUp() override {
    char tmpl[] = "/tmp/pl-flow-XXXXXX";
    // mkdtemp fills in the X characters in place, so it needs a writable array and not a string
    // literal. The result is copied into dir_ because the array ends with this function.
    dir_ = mkdtemp(tmpl);
    paths::setDataDir(dir_);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/flow");
    Prefs::open(dir_);
    Prefs::SetString("mapLoadOder", kOrder);
    Prefs::SetInt("maxLevel", 5);
    Prefs::SetInt("unlock_level", 1);
    // The stored unlock level decides which level the scene opens with, so the tests begin at
    // levelLuu 3 unless they select another one.
    Prefs::SetInt("lU", 3);
    Prefs::SetInt("typePlay", 1);
    Prefs::SetInt("timeBetweenTwoShowsInter", 20);  // a configured store: no built-in re-copy
    // The skip button's threshold. The save-me, run-out, decline and restart cases below are all
    // worked out against 2.
    Prefs::SetInt("number_of_times_to_lose_to_skip_level", 2);
    Prefs::SetInt("level_need_internet_to_play", 1000);
    Prefs::SetInt("levelSelectWhenWin", 0);
    Prefs::SetInt("timer", 239);
    Prefs::SetInt("coin", 100);
    Prefs::SetString("price_of_bullet", R"({"priceBullet": 10, "increase": 5})");
    Prefs::SetString("point_structure", R"({"monter": 150, "coin": 50, "otherItem": 100, "boss_": 300})");
    Prefs::SetString("bonus_it_ingame", "2_10");
    AppServices::setHeadless(true);
    // Requests fail without leaving the machine. The one test that needs an answer switches the
    // network on again and points the controller at a loopback server.
    web::setNetworkEnabled(false);
    log::setCapture(true);
    log::clearCaptured();
    engine_ = std::make_unique<Engine>();
    // The analytics client outlives a single engine, so events left by an earlier test are dropped
    // here. The second take, after the first step, drops those of the start itself, and tests can
    // then expect exact event counts.
    analytics::client().takeEvents();
    buildScene();
    engine_->step();  // start(): scene preparation and the first level
    analytics::client().takeEvents();
  }
  // The engine goes first, while the store and the network layer its components use are still up,
  // and the directory goes last, after the store is closed. The time scale is process-wide: a test
  // that ends paused would otherwise freeze the next one.
  void TearDown() override {
    engine_.reset();
    web::shutdown();
    web::setNetworkEnabled(true);
    Prefs::close();
    log::setCapture(false);
    Time::setTimeScale(1);
    std::filesystem::remove_all(dir_);
  }

  // Objects start hidden by default, as panels do, so a test that finds one shown knows a handler
  // opened it.
  GameObject* child(GameObject* parent, const std::string& name, bool active = false) {
    GameObject* go = engine_->createObject(name, parent);
    go->setActive(active);
    return go;
  }
  UIText* text(GameObject* parent, const std::string& name) {
    return child(parent, name, true)->addComponent<UIText>();
  }

  // Both root objects stay inactive while their components are added and their references filled,
  // and are switched on at the end. Activating them earlier would let the components start with
  // panels and texts still unset.
  void buildScene() {
    engine_->createObject("controllEvent")->addComponent<controllEvent>();  // the start scene's forwarder
    GameObject* cvGo = engine_->createObject("canvas");
    cvGo->setActive(false);
    cv_ = cvGo->addComponent<canvasControll>();
    cv_->panelPause.reset(child(cvGo, "panelPause"));
    cv_->panelOptions.reset(child(cvGo, "panelOptions"));
    cv_->panelSetting.reset(child(cvGo, "panelSetting"));
    cv_->panelRate.reset(child(cvGo, "panelRate"));
    cv_->panelLose.reset(child(cvGo, "panelLose"));
    cv_->panelEndGame.reset(child(cvGo, "panelEndGame"));
    cv_->panelLevelComplete.reset(child(cvGo, "panelLevelComplete"));
    cv_->panelSelectLevel.reset(child(cvGo, "panelSelectLevel"));
    cv_->btSkipLevel.reset(child(cvGo, "btSkipLevel"));
    cv_->loseAfterEndTimer.reset(child(cvGo, "loseAfterEndTimer"));
    cv_->listButton.reset(child(cvGo, "listButton", true));
    // The fire button and its picture share one object, so hiding the button hides the picture
    // too. It starts active, unlike the panels.
    cv_->btFire.reset(child(cvGo, "btFire", true));
    cv_->imgBtFire.reset(cv_->btFire->addComponent<UIImage>());
    cv_->textPoint.reset(text(cvGo, "textPoint"));
    cv_->textUpdateHeart.reset(text(cvGo, "textUpdateHeart"));
    cv_->textPointLC.reset(text(cvGo, "textPointLC"));
    cv_->textPointLCmax.reset(text(cvGo, "textPointLCmax"));
    cv_->textCoinLC.reset(text(cvGo, "textCoinLC"));

    GameObject* gcGo = engine_->createObject("gameControll");
    gcGo->setActive(false);
    // The audio source sits on the controller's own object; the preparation test expects the
    // controller to find it there without being given a reference.
    gcGo->addComponent<AudioSource>();
    gc_ = gcGo->addComponent<gameControll>();
    gc_->textPrice.reset(text(gcGo, "textPrice"));
    gc_->textCoin.reset(text(gcGo, "textCoin"));
    gc_->textError.reset(child(gcGo, "textError"));
    gc_->textMoreLevels.reset(child(gcGo, "textMoreLevels"));
    gc_->popupNoInternet.reset(child(gcGo, "popupNoInternet"));
    gc_->textOfPopupNoInternet.reset(text(gc_->popupNoInternet.get(), "text"));
    gc_->defaultStar = "star_off";
    gc_->ratedStar = "star_on";
    GameObject* rate = cv_->panelRate.get();
    // List position is the index that OnRateTapped receives, so the buttons must be added in
    // order. Each carries its own image because the star sprite is set on the button's object.
    for (int i = 0; i < 5; ++i) {
      GameObject* b = child(rate, "rate" + std::to_string(i), true);
      b->addComponent<UIImage>();
      gc_->listRateButtons.emplace_back(b->addComponent<UIButton>());
    }
    // The canvas is activated before the controller, whose start writes to the canvas texts, such
    // as the heart count.
    cvGo->setActive(true);
    gcGo->setActive(true);
  }

  // Advances `seconds` of real time in frames of `frame` seconds (scaled time follows the scale).
  void runReal(double seconds, double frame = 0.05) {
    // The small tolerance absorbs rounding in the running sum. Eight steps of 0.05 can add up to a
    // hair under 0.4, and a plain comparison would then run a ninth frame.
    for (double t = 0; t < seconds - 1e-9; t += frame) engine_->step(frame);
  }

  // An unset reference counts as hidden. The object's own flag is read, not its parents', so a
  // child can be "shown" inside a closed panel.
  bool shown(const Ref<GameObject>& go) const { return go && go->activeSelf(); }
  // The created template's name (every level here is the fallback L00).
  std::string levelName() const { return levelControll::instance ? levelControll::instance->nameLV : "(none)"; }
  // The stored loss count is keyed by the template's name and not by the level number. Setting
  // levelLuu to 99 or 100 in a test therefore leaves the key unchanged, since the loaded level is
  // still the same one.
  std::string lossKey() const { return "count_lose" + levelName(); }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  canvasControll* cv_ = nullptr;
  gameControll* gc_ = nullptr;
};

// ---------------------------------------------------------------- scene preparation

TEST_F(FlowScene, PreparationCopiesConfigurationAndLoadsTheUnlockedLevel) {
  EXPECT_EQ(gc_->levelLuu, 3);
  // Level 3 less one is index 2 in the load order, which gives C02.
  EXPECT_EQ(gc_->chuoi, "C02");
  EXPECT_TRUE(gc_->levelTam);
  EXPECT_EQ(gc_->loseToSkipLevel, 2);
  EXPECT_FLOAT_EQ(gc_->maxLevel, 5);
  EXPECT_FLOAT_EQ(gc_->gia, 10);
  // The price is displayed as a cost, with a leading minus: the stored 10 becomes "-10".
  EXPECT_EQ(gc_->textPrice->text, "-10");
  EXPECT_EQ(gc_->textCoin->text, "100");
  EXPECT_EQ(cv_->textUpdateHeart->text, "3");
  EXPECT_TRUE(gc_->Ad);  // the object's own audio source
}

// Uses no fixture because the store needs its own values before the controller starts. There is no
// canvas either, which is possible because loadOnStart is off and no level gets loaded.
TEST(FlowPreparation, LoadingEndIsANumberAndRecordsFallBack) {
  char tmpl[] = "/tmp/pl-flowprep-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  paths::setDataDir(dir);
  Prefs::open(dir);
  Prefs::SetInt("timeBetweenTwoShowsInter", 20);
  Prefs::SetFloat("startLoading", 0.25f);
  Prefs::SetString("price_of_bullet", R"({"priceBullet": 20, "increase": 7})");
  Prefs::SetString("point_structure", R"({"monter": 11, "coin": 12, "otherItem": 13, "boss_": 14})");
  Prefs::SetInt("mute", 1);
  log::setCapture(true);
  log::clearCaptured();
  {
    Engine engine;
    analytics::client().takeEvents();
    engine.createObject("controllEvent")->addComponent<controllEvent>();  // the start scene's forwarder
    GameObject* go = engine.createObject("gameControll");
    go->setActive(false);
    go->addComponent<AudioSource>();
    auto* gc = go->addComponent<gameControll>();
    gc->loadOnStart = false;
    go->setActive(true);
    // Several frames are run, yet exactly one loading_end event is expected, so sending it again
    // on a later frame would fail the test.
    engine.runFrames(3);
    auto ends = eventsNamed(analytics::client().takeEvents(), "loading_end");
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_EQ(ends[0].params.size(), 1u);
    // Checked before std::get, which would throw if the parameter had been sent as text or as an
    // integer.
    ASSERT_TRUE(std::holds_alternative<double>(ends[0].params[0].value));
    const double t = std::get<double>(ends[0].params[0].value);
    // The reported value is the clock at the controller's first frame, one headless frame, less
    // the stored start of 0.25.
    EXPECT_NEAR(t, Time::kHeadlessFrame - 0.25, 1e-4);
    EXPECT_FLOAT_EQ(gc->priceOfBullets, 20);
    EXPECT_FLOAT_EQ(gc->increase, 7);
    EXPECT_FLOAT_EQ(gc->gia, 20);
    EXPECT_EQ(gc->point_monter, 11);
    EXPECT_EQ(gc->point_coin, 12);
    EXPECT_EQ(gc->point_otherItem, 13);
    EXPECT_EQ(gc->point_boss, 14);
    EXPECT_TRUE(gc->isMuteSound);
    EXPECT_TRUE(gc->Ad->mute);
    EXPECT_TRUE(gc->isVibrated);

    // An unreadable price record keeps the price and growth and logs why.
    gc->priceOfBullets = 15;
    // 15 and 5 differ from the 20 and 7 loaded above, so the checks can tell values that were kept
    // from values read again. The base price gia follows the kept price and becomes 15 as well.
    gc->increase = 5;
    Prefs::SetString("price_of_bullet", "{not json");
    log::clearCaptured();
    gc->getDataFire();
    EXPECT_FLOAT_EQ(gc->priceOfBullets, 15);
    EXPECT_FLOAT_EQ(gc->increase, 5);
    EXPECT_FLOAT_EQ(gc->gia, 15);
    EXPECT_NE(log::captured().find("shot price"), std::string::npos);

    // A served negative price (or growth) would pay the player for every shot: refused.
    for (const char* record : {R"({"priceBullet": -2147483648, "increase": 1})", R"({"priceBullet": 3, "increase": -4})"}) {
      SCOPED_TRACE(record);
      Prefs::SetString("price_of_bullet", record);
      log::clearCaptured();
      gc->getDataFire();
      // A record is taken or refused as a whole. The second one has an acceptable price of 3 but a
      // growth of -4, and the price must still be 15 afterwards, not 3.
      EXPECT_FLOAT_EQ(gc->priceOfBullets, 15);
      EXPECT_FLOAT_EQ(gc->increase, 5);
      EXPECT_NE(log::captured().find("shot price: refused a negative price"), std::string::npos) << log::captured();
    }
  }
  Prefs::close();
  log::setCapture(false);
  std::filesystem::remove_all(dir);
}

// The gameplay scene alone on an unconfigured store: the shipped configuration over the built-in
// values goes in; without the shipped file, the built-in values (levels 1 to 50).
TEST(FlowPreparation, UnconfiguredStoreGetsTheShippedOrBuiltInValues) {
  // The content directory is a process-wide setting. It is saved here and put back at the end of
  // each round, or later tests would look for their files in a deleted directory.
  const std::string content = paths::contentDir();
  for (bool shipped : {true, false}) {
    SCOPED_TRACE(shipped ? "shipped file" : "no shipped file");
    char tmpl[] = "/tmp/pl-flowprep-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    paths::setDataDir(dir);
    // The fresh temporary directory holds no configuration file, which is how the second round
    // gets its "no shipped file" condition.
    if (!shipped) paths::setContentDir(dir);
    Prefs::open(dir);
    {
      Engine engine;
      GameObject* go = engine.createObject("gameControll");
      go->setActive(false);
      auto* gc = go->addComponent<gameControll>();
      gc->loadOnStart = false;
      go->setActive(true);
      engine.step();
      // A default-constructed record, outside any engine, supplies the expected load order, so the
      // test need not repeat that string. Both rounds must end with this same order.
      const musicBackGround builtIn;
      EXPECT_EQ(Prefs::GetInt("timer", -1), 239);
      // The two sources differ in this value, so it shows which one was used: 80 from the shipped
      // file, 50 from the built-in record.
      EXPECT_EQ(Prefs::GetInt("maxLevel", -1), shipped ? 80 : 50);
      EXPECT_EQ(Prefs::GetString("mapLoadOder", ""), builtIn.mapLoadOder);
      EXPECT_FLOAT_EQ(gc->maxLevel, shipped ? 80.0f : 50.0f);
      // Fire immortality and post-revival protection: the shipped 10 s and 3 s, else the flow
      // controller's own 10 s and 5 s, never the built-in record's "none" (0).
      EXPECT_FLOAT_EQ(gc->timeImmortal, 10.0f);
      EXPECT_FLOAT_EQ(gc->timeAfterSpawn, shipped ? 3.0f : 5.0f);
    }
    Prefs::close();
    paths::setContentDir(content);
    std::filesystem::remove_all(dir);
  }
}

// A protection time a configuration did give, 0 included, is the one used.
TEST(FlowPreparation, ConfiguredProtectionTimesAreCopiedEvenWhenZero) {
  char tmpl[] = "/tmp/pl-flowprep-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  paths::setDataDir(dir);
  Prefs::open(dir);
  // A non-zero interval marks the store as configured. Without it the preparation would copy its
  // default set in and the two times below would not be tested as given.
  Data::TimeBetweenTwoShowsInter.set(30);  // configured
  Data::TimeImmortal.set(0);
  // 7 is neither the 3 nor the 5 that an unconfigured store ends up with, so it can only have come
  // from here.
  Data::TimeAfterSpawn.set(7);
  {
    Engine engine;
    GameObject* go = engine.createObject("gameControll");
    go->setActive(false);
    auto* gc = go->addComponent<gameControll>();
    gc->loadOnStart = false;
    go->setActive(true);
    engine.step();
    EXPECT_FLOAT_EQ(gc->timeImmortal, 0.0f);
    EXPECT_FLOAT_EQ(gc->timeAfterSpawn, 7.0f);
  }
  Prefs::close();
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- save-me and the end panel

struct SaveMeCase {
  // The count before this loss. The handler adds one before comparing with the threshold: 0
  // becomes 1 and hides the button, 1 becomes 2 and shows it.
  int storedLossesBefore;
  int level;
  bool skipShown;
};

class SaveMeWithoutVideo : public FlowScene, public ::testing::WithParamInterface<SaveMeCase> {};

TEST_P(SaveMeWithoutVideo, EndPanelHalfASecondOfRealTimeLater) {
  const SaveMeCase c = GetParam();
  // Changes the number alone and loads no level, so the level checks at 99 and 100 need no such
  // levels in the fixture.
  gc_->levelLuu = c.level;
  Prefs::SetInt(lossKey(), c.storedLossesBefore);
  cv_->panelLose->setActive(true);
  // Taken before the notice starts to move, because the last check expects it back at exactly this
  // height for its next use.
  const float restY = gc_->textError->localPosition().y;

  gc_->btSaveMe();
  EXPECT_FALSE(shown(cv_->panelLose));
  EXPECT_TRUE(shown(gc_->textError));
  // Taking the events here also empties the client, so the level_lose check further down sees what
  // was sent during the wait.
  auto saveme = eventsNamed(analytics::client().takeEvents(), "gameplay_saveme");
  ASSERT_EQ(saveme.size(), 1u);
  EXPECT_EQ(paramOf(saveme[0], "level"), std::to_string(c.level));
  EXPECT_EQ(paramOf(saveme[0], "level_name"), levelName());

  // The wait is real time: it runs on with the game paused.
  Time::setTimeScale(0);
  // Eight frames reach 0.4 s and three more reach 0.55 s, so the two checks lie on either side of
  // the half second.
  runReal(0.4);
  EXPECT_FALSE(shown(cv_->panelEndGame));
  runReal(0.15);
  EXPECT_TRUE(shown(cv_->panelEndGame));
  EXPECT_EQ(Prefs::GetInt(lossKey(), -1), c.storedLossesBefore + 1);
  EXPECT_EQ(shown(cv_->btSkipLevel), c.skipShown);
  auto lose = eventsNamed(analytics::client().takeEvents(), "level_lose");
  ASSERT_EQ(lose.size(), 1u);
  EXPECT_EQ(paramOf(lose[0], "level_name"), levelName());

  // The notice rises 2 units over 2 s of play, then hides at its rest height.
  Time::setTimeScale(1);
  runReal(1.0);
  EXPECT_TRUE(shown(gc_->textError));
  // The bound is deliberately loose: halfway through the rise it asks for more than 0.5 of the 2
  // units, so the exact shape of the movement is left open.
  EXPECT_GT(gc_->textError->localPosition().y, restY + 0.5f);
  runReal(1.2);
  EXPECT_FALSE(shown(gc_->textError));
  EXPECT_FLOAT_EQ(gc_->textError->localPosition().y, restY);
}

// Threshold 2: the skip button follows the stored loss count of the level; never on level 100.
INSTANTIATE_TEST_SUITE_P(StoredLossCount, SaveMeWithoutVideo,
                         ::testing::Values(SaveMeCase{0, 3, false}, SaveMeCase{1, 3, true}, SaveMeCase{4, 3, true},
                                           SaveMeCase{4, 99, true}, SaveMeCase{4, 100, false}),
                         [](const ::testing::TestParamInfo<SaveMeCase>& i) {
                           return "Lost" + std::to_string(i.param.storedLossesBefore) + "AtLevel" + std::to_string(i.param.level);
                         });

struct RunOutCase {
  bool sawTheVideo;
  int countLoseBefore;
  int level;
  // At most one of the two panels opens. The skip button belongs to the end panel, so it stays
  // hidden whenever save-me is offered, however high the count is.
  bool endPanel, saveMe, skipShown;
};

class RunOutOfLives : public FlowScene, public ::testing::WithParamInterface<RunOutCase> {};

// The outcome is reached through a real player death and not by calling a panel handler, so the
// heart cost, the loss count and the choice of panel are tested as one chain.
TEST_P(RunOutOfLives, EndPanelAfterTheContinueElseSaveMe) {
  const RunOutCase c = GetParam();
  ASSERT_TRUE(levelControll::instance);
  levelControll::instance->sawTheVideo = c.sawTheVideo;
  gc_->countLose = c.countLoseBefore;
  gc_->levelLuu = c.level;
  // With one heart left, this single death is the one that runs out.
  gc_->countHeart = 1;
  auto* p = engine_->createObject("player")->addComponent<player>();
  engine_->step();
  p->playerDie();
  runReal(2.6);  // the death costs the heart after 2 s and checks the lives 0.45 s later
  EXPECT_EQ(gc_->countHeart, 0);
  // The loss is counted whichever panel opens. In the last case countLose reaches the threshold of
  // 2, but the continue is still available, so save-me comes up instead of the end panel.
  EXPECT_EQ(gc_->countLose, c.countLoseBefore + 1);
  EXPECT_EQ(shown(cv_->panelEndGame), c.endPanel);
  EXPECT_EQ(shown(cv_->panelLose), c.saveMe);
  EXPECT_EQ(shown(cv_->btSkipLevel), c.skipShown);
}

// Threshold 2 on countLose; never on level 100; the continue is offered once per attempt.
INSTANTIATE_TEST_SUITE_P(Attempts, RunOutOfLives,
                         ::testing::Values(RunOutCase{true, 0, 3, true, false, false},
                                           RunOutCase{true, 1, 3, true, false, true},
                                           RunOutCase{true, 1, 100, true, false, false},
                                           RunOutCase{false, 1, 3, false, true, false}),
                         [](const ::testing::TestParamInfo<RunOutCase>& i) {
                           return std::string(i.param.sawTheVideo ? "SawVideo" : "NoVideo") + "Lost" +
                                  std::to_string(i.param.countLoseBefore) + "Level" + std::to_string(i.param.level);
                         });

TEST_F(FlowScene, SaveMeVideoClosedWithoutRewardFollowsTheLossCount) {
  gc_->countLose = 1;
  gc_->videoSaveClosed();
  EXPECT_TRUE(shown(cv_->panelEndGame));
  EXPECT_FALSE(shown(cv_->btSkipLevel));  // countLose 1 < 2
  gc_->countLose = 2;
  gc_->videoSaveClosed();
  EXPECT_TRUE(shown(cv_->btSkipLevel));
  // Each close also adds one to the stored count, which started empty: two calls leave 2.
  EXPECT_EQ(Prefs::GetInt(lossKey(), 0), 2);
}

TEST_F(FlowScene, DecliningSaveMeOpensTheEndPanelAndResumesTime) {
  cv_->panelLose->setActive(true);
  // The stored count only reaches 1 in this test, below the threshold. The button can therefore
  // appear only if the in-memory countLose of 2 is what decides here.
  gc_->countLose = 2;
  gc_->btClosePanelLose();
  EXPECT_FALSE(shown(cv_->panelLose));
  EXPECT_TRUE(shown(cv_->panelEndGame));
  EXPECT_TRUE(shown(cv_->btSkipLevel));
  EXPECT_EQ(Prefs::GetInt(lossKey(), 0), 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  auto lose = eventsNamed(analytics::client().takeEvents(), "level_lose");
  ASSERT_EQ(lose.size(), 1u);
  // On this path the parameter is called name_level, while the event sent after btSaveMe calls it
  // level_name. Looking up the other name would return "(missing)".
  EXPECT_EQ(paramOf(lose[0], "name_level"), levelName());
}

// ---------------------------------------------------------------- skip and restart

TEST_F(FlowScene, SkipWithoutVideoUnlocksOneMoreLevelAtOnce) {
  // The stored unlock level is set apart from the level being played. The result must be 4 + 1 =
  // 5; counting from the current level 3 would give 4.
  Prefs::SetInt("lU", 4);  // whatever level is being played
  // The best score is stored under the level number, here 3. A skipped level scores 0 and must
  // leave this record alone, so the completion panel shows 0 beside 777.
  Prefs::SetInt("point3", 777);
  cv_->panelEndGame->setActive(true);
  cv_->loseAfterEndTimer->setActive(true);
  Time::setTimeScale(0);
  gc_->skipLevel();
  EXPECT_EQ(Prefs::GetInt("lU", 0), 5);
  EXPECT_EQ(gc_->levelUnlock, 5);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(shown(cv_->panelEndGame));
  EXPECT_TRUE(shown(cv_->panelLevelComplete));
  EXPECT_FALSE(shown(cv_->loseAfterEndTimer));
  EXPECT_EQ(cv_->textPointLC->text, "0");
  EXPECT_EQ(cv_->textPointLCmax->text, "777");
}

struct RestartCase {
  bool counting;  // btRestart (true) or btRestart1
  int countLoseAfterTwo;
  bool noticeStays;
};

class Restart : public FlowScene, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, CoreAndTheTwoDifferences) {
  const RestartCase c = GetParam();
  // Kept for the comparison at the end and never dereferenced, since the restart replaces the
  // object it points to.
  GameObject* before = gc_->levelTam.get();
  for (int i = 0; i < 2; ++i) {
    cv_->panelEndGame->setActive(true);
    cv_->loseAfterEndTimer->setActive(true);
    // Price, hearts, panels and time scale are spoiled again in each round, because the first
    // restart has already reset them and the second would otherwise prove nothing.
    gc_->priceOfBullets = 40;
    gc_->countHeart = 0;
    Time::setTimeScale(0);
    if (c.counting) gc_->btRestart();
    else gc_->btRestart1();
    // Gives the engine a frame to finish replacing the level before the next restart.
    engine_->step();
  }
  EXPECT_EQ(gc_->countLose, c.countLoseAfterTwo);
  EXPECT_EQ(shown(cv_->loseAfterEndTimer), c.noticeStays);
  EXPECT_FALSE(shown(cv_->panelEndGame));
  EXPECT_EQ(gc_->countHeart, 3);
  EXPECT_FLOAT_EQ(gc_->priceOfBullets, gc_->gia);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(gc_->levelLuu, 3);
  EXPECT_TRUE(gc_->levelTam);
  EXPECT_NE(gc_->levelTam.get(), before);
  auto restarts = eventsNamed(analytics::client().takeEvents(), "gameplay_restart");
  ASSERT_EQ(restarts.size(), 2u);
  // For this event level_name carries the level number, not the template's name as in the save-me
  // and lose events.
  EXPECT_EQ(paramOf(restarts[0], "level_name"), "3");

  // Two counting restarts reach the skip threshold of 2 on the next end panel.
  cv_->showPanelEndGame();
  // btRestart has brought the count to 2, which meets the threshold; btRestart1 left it at 0, so
  // the same end panel comes up without the button.
  EXPECT_EQ(shown(cv_->btSkipLevel), c.counting);
}

INSTANTIATE_TEST_SUITE_P(Handlers, Restart,
                         ::testing::Values(RestartCase{true, 2, true}, RestartCase{false, 0, false}),
                         [](const ::testing::TestParamInfo<RestartCase>& i) {
                           return std::string(i.param.counting ? "BtRestart" : "BtRestart1");
                         });

// ---------------------------------------------------------------- next level and home

TEST_F(FlowScene, NextLevelAdvancesAndResetsTheLossCount) {
  // Level 4 is already unlocked, so advancing from 3 does not depend on a win having been
  // recorded.
  Prefs::SetInt("lU", 5);
  gc_->countLose = 3;
  gc_->priceOfBullets = 30;
  cv_->panelLevelComplete->setActive(true);
  gc_->NextLevel();
  EXPECT_EQ(gc_->levelLuu, 4);
  EXPECT_EQ(gc_->countLose, 0);
  EXPECT_FLOAT_EQ(gc_->priceOfBullets, gc_->gia);
  EXPECT_FALSE(shown(cv_->panelLevelComplete));
  EXPECT_FALSE(shown(gc_->textMoreLevels)) << "a next level is there: no notice";
  auto next = eventsNamed(analytics::client().takeEvents(), "gameplay_next");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(paramOf(next[0], "level_name"), "4");
}

TEST_F(FlowScene, LastLevelWithoutLevelSelectWhenWinLandsOnTheGrid) {
  Prefs::SetInt("lU", 5);
  // Level 5 is the last one, equal to the stored maxLevel, so there is nothing to advance to. The
  // step lets the newly selected level start before the test goes on.
  gc_->selectLevel1(5);
  engine_->step();
  ASSERT_EQ(gc_->levelLuu, 5);
  gc_->countLose = 2;
  gc_->NextLevel();
  engine_->step();
  EXPECT_TRUE(shown(cv_->panelSelectLevel));
  // Landing on the grid removes the level and hides the in-game buttons, while the loss count and
  // hearts are reset as for a fresh attempt.
  EXPECT_FALSE(gc_->levelTam);
  EXPECT_FALSE(shown(cv_->listButton));
  EXPECT_EQ(gc_->countLose, 0);
  EXPECT_EQ(gc_->countHeart, 3);
  // The grid says why there is no next level.
  ASSERT_TRUE(gc_->textMoreLevels);
  EXPECT_TRUE(shown(gc_->textMoreLevels));
  engine_->runFrames(150);
  EXPECT_FALSE(shown(gc_->textMoreLevels)) << "it rises and goes";
}

TEST_F(FlowScene, LastLevelWithLevelSelectWhenWinLoadsThatLevel) {
  Prefs::SetInt("lU", 5);
  gc_->selectLevel1(5);
  // The non-zero value replaces the grid with a jump to that level. The load happens inside
  // NextLevel itself, which is why the checks follow without an engine step.
  gc_->levelSelectWhenWin = 2;
  gc_->NextLevel();
  EXPECT_EQ(gc_->levelLuu, 2);
  EXPECT_TRUE(gc_->levelTam);
  EXPECT_FALSE(shown(cv_->panelSelectLevel));
}

TEST_F(FlowScene, NoConnectionAtANetLevelStopsAndRemembersIt) {
  web::setNetworkEnabled(false);
  gc_->level_need_internet = 1000;
  Prefs::SetInt("saveNeedInternet", 1);  // from now on every level needs a connection
  cv_->panelLevelComplete->setActive(true);
  gc_->NextLevel();
  // The in-memory limit was 1000 and must now be 1, which shows that NextLevel reads the
  // remembered limit from the store before it decides.
  EXPECT_EQ(gc_->level_need_internet, 1);
  // The level number does not move and the completion panel stays open, so the player can try
  // again from the same place.
  EXPECT_EQ(gc_->levelLuu, 3);
  EXPECT_TRUE(shown(cv_->panelLevelComplete));
  EXPECT_TRUE(shown(gc_->popupNoInternet));
  EXPECT_EQ(Prefs::GetInt("saveNeedInternet", 0), 1);
}

// ---------------------------------------------------------------- rating

class Rating : public FlowScene, public ::testing::WithParamInterface<int> {};

TEST_P(Rating, StarsUpToTheTapAndTheStoreOnlyAboveThree) {
  const int index = GetParam();
  cv_->panelRate->setActive(true);
  Time::setTimeScale(0);
  gc_->OnRateTapped(index);
  // The index counts from 0 and the tapped star is included: index 2 lights buttons 0, 1 and 2,
  // which is three stars.
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(gc_->listRateButtons[k]->gameObject()->getComponent<UIImage>()->sprite, k <= index ? "star_on" : "star_off")
        << "button " << k;
  log::clearCaptured();
  gc_->btSubmit();
  EXPECT_EQ(Prefs::GetInt("isRate", 0), 1);
  EXPECT_TRUE(gc_->isRated);
  EXPECT_FALSE(shown(cv_->panelRate));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  // AppServices runs headless, so opening the store page leaves a log line to search for. Index 3,
  // four stars, is the lowest tap that must produce it; a lower rating is still recorded as rated.
  const bool opened = log::captured().find("openUrl: market://details?id=" + gc_->applicationId) != std::string::npos;
  EXPECT_EQ(opened, index > 2);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Rating, ::testing::Values(0, 1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return "Star" + std::to_string(i.param + 1); });

TEST_F(FlowScene, RateLaterClosesWithoutRating) {
  cv_->panelRate->setActive(true);
  Time::setTimeScale(0);
  gc_->btLater();
  EXPECT_FALSE(shown(cv_->panelRate));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Prefs::GetInt("isRate", 0), 0);
}

// ---------------------------------------------------------------- pause and settings

TEST_F(FlowScene, PauseAndSettingsStopAndResumeTime) {
  gc_->btPause();
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(shown(cv_->panelPause));
  EXPECT_TRUE(shown(cv_->panelOptions));
  gc_->btClosePause();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(shown(cv_->panelPause));

  gc_->btPause();
  // btPlay leaves the pause in the same state as btClosePause: panel hidden and time running.
  gc_->btPlay();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(shown(cv_->panelPause));

  // The second close handler hides the panel and leaves the time scale alone.
  gc_->btPause();
  gc_->btClosePause1();
  EXPECT_FALSE(shown(cv_->panelPause));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);

  gc_->btSetting();
  EXPECT_TRUE(shown(cv_->panelSetting));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  gc_->btCloseSetting();
  EXPECT_FALSE(shown(cv_->panelSetting));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// ---------------------------------------------------------------- fire lock

TEST_F(FlowScene, FireLockLastsTimeDelayFireOfPlay) {
  gc_->btFire();
  EXPECT_TRUE(gc_->notFire);
  Time::setTimeScale(0);
  runReal(3);  // paused: the lock holds
  EXPECT_TRUE(gc_->notFire);
  Time::setTimeScale(1);
  // After 1.4 s of play the lock must hold and after 1.6 s it must be gone. The 3 s spent paused
  // count for nothing, though they are longer than the whole lock.
  runReal(1.4);
  EXPECT_TRUE(gc_->notFire);
  runReal(0.2);
  EXPECT_FALSE(gc_->notFire);
}

// ---------------------------------------------------------------- HUD

struct CoinCase {
  int coins;
  int idBullet;
  // Free shots held. Any above 0 keep the fire button visible even when the coins do not cover the
  // price.
  int infinite;
  std::string text;
  bool fireShown;
  std::string sprite;  // expected fire picture: "default", "darts", "3" or "keep" (unchanged)
};

class Coins : public FlowScene, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(Coins, TextAndFireButton) {
  const CoinCase c = GetParam();
  cv_->spriteFireDefault = "fire_default";
  cv_->spriteFireDarts = "fire_darts";
  cv_->spriteFire3 = "fire_3";
  // A marker that is none of the three pictures, so "keep" can be told apart from a sprite that
  // was set again.
  cv_->imgBtFire->sprite = "before";
  cv_->btFire->setActive(true);
  Prefs::SetInt("coin", c.coins);
  Prefs::SetInt("idBullet", c.idBullet);
  Prefs::SetInt("count_infinite", c.infinite);
  gc_->upDateCoin();
  // The exact balance is kept in countCoin; any shortening applies to the displayed text alone.
  EXPECT_EQ(gc_->countCoin, c.coins);
  EXPECT_EQ(gc_->textCoin->text, c.text);
  EXPECT_EQ(shown(cv_->btFire), c.fireShown);
  const std::string expected = c.sprite == "keep"     ? std::string("before")
                               : c.sprite == "3"     ? cv_->spriteFire3
                               : c.sprite == "darts" ? cv_->spriteFireDarts
                                                     : cv_->spriteFireDefault;
  // Bullet 0 expects the default picture, 1 the darts and 2 the third sprite. When the coins are
  // short the picture is left alone, even if free shots keep the button visible.
  EXPECT_EQ(cv_->imgBtFire->sprite, expected);
}

// Price 10: fewer coins hide the fire button unless free shots are held.
INSTANTIATE_TEST_SUITE_P(
    Balance, Coins,
    ::testing::Values(CoinCase{1000000, 0, 0, "99999", true, "default"}, CoinCase{5000000, 2, 0, "99999", true, "3"},
                      CoinCase{999999, 1, 0, "999999", true, "darts"}, CoinCase{10, 1, 0, "10", true, "darts"},
                      CoinCase{9, 0, 0, "9", false, "keep"}, CoinCase{0, 0, 2, "0", true, "keep"}),
    [](const ::testing::TestParamInfo<CoinCase>& i) {
      return "Coins" + std::to_string(i.param.coins) + "Bullet" + std::to_string(i.param.idBullet) +
             (i.param.infinite ? "Infinite" + std::to_string(i.param.infinite) : std::string());
    });

TEST_F(FlowScene, HeartTextOnlyUpToFourAndScore) {
  gc_->countHeart = 4;
  gc_->updateHeart();
  EXPECT_EQ(cv_->textUpdateHeart->text, "4");
  // Above four hearts the text is not rewritten, so it still reads "4" from the update before.
  gc_->countHeart = 5;
  gc_->updateHeart();
  EXPECT_EQ(cv_->textUpdateHeart->text, "4");

  gc_->resetPoint();
  gc_->updatePoint(gc_->point_coin);
  gc_->updatePoint(gc_->point_monter);
  // The stored point table gives 50 for a coin and 150 for a monter, which add up to 200. The
  // handler adds to the running score and updates the text in the same call.
  EXPECT_EQ(gc_->point, 200);
  EXPECT_EQ(cv_->textPoint->text, "200");
  gc_->resetPoint();
  EXPECT_EQ(cv_->textPoint->text, "0");

  gc_->priceOfBullets = 25;
  gc_->updateTextPrice();
  EXPECT_EQ(gc_->textPrice->text, "-25");
}

// ---------------------------------------------------------------- connectivity retry

// Answers every GET with 204 on a loopback port until stopped.
class NoContentServer {
 public:
  // The port is left at 0 so the system picks a free one, and getsockname then reports which. The
  // socket is already listening when this returns true, so a client may connect at once. On
  // failure no thread is started and the destructor closes whatever was opened.
  bool start() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return false;
    port_ = ntohs(addr.sin_port);
    // The thread works on this object's members, so the server must stay where it is until the
    // destructor has joined the thread.
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms timeout lets the loop look at stop_ regularly. Blocking in accept without it
        // would leave the destructor waiting in join when no further client comes.
        if (poll(&p, 1, 20) <= 0) continue;
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        char buf[2048];
        (void)!recv(c, buf, sizeof buf, 0);
        // The zero length and the close header tell the client that nothing follows. One byte less
        // than the array is sent, to leave out the terminating null.
        const char reply[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
        // Counted after the reply has gone out, so a client can be finished slightly before the
        // count rises. That is why the test waits for the count as well as for the request to end.
        ++requests_;
      }
    });
    return true;
  }
  ~NoContentServer() {
    // The flag comes first, then the join, then the close: closing the descriptor while the thread
    // still polls it could hand that number to another socket.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/generate_204"; }
  int requests() const { return requests_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Steps tiny frames until `pred` holds (at most ~20 s of wall time for the worker thread).
bool stepUntil(Engine& e, const std::function<bool()>& pred) {
  // 2000 rounds of 10 ms make the 20 s limit, but they advance the engine by just 2 s in total.
  // Engine timers therefore barely move while the worker thread is given time.
  for (int i = 0; i < 2000 && !pred(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    e.step(0.001);
  }
  return pred();
}

TEST_F(FlowScene, TryAgainWithoutNetworkSaysNoConnection) {
  web::setNetworkEnabled(false);
  gc_->popupNoInternet->setActive(true);
  gc_->btTryAgain();
  EXPECT_EQ(gc_->textOfPopupNoInternet->text, "LOADING...");
  // A failed request must be reported without the four-second wait: stepUntil advances at most 2 s
  // of engine time, so a longer delay would fail here.
  EXPECT_TRUE(stepUntil(*engine_, [&] { return gc_->textOfPopupNoInternet->text != "LOADING..."; }));
  EXPECT_EQ(gc_->textOfPopupNoInternet->text, "NO INTERNET CONNECTION");
}

TEST_F(FlowScene, TryAgainReachingThePageWaitsFourSecondsForAVideo) {
  NoContentServer server;
  ASSERT_TRUE(server.start());
  web::setNetworkEnabled(true);
  gc_->connectivityUrl = server.url();
  gc_->popupNoInternet->setActive(true);
  gc_->btTryAgain();
  // Both conditions are needed: a count alone could mean the reply is still on its way, and no
  // active request alone does not show that the server was ever asked.
  ASSERT_TRUE(stepUntil(*engine_, [&] { return server.requests() > 0 && web::activeRequests() == 0; }));
  engine_->step(0.001);  // the completion arrives on the main thread
  // The page answered: the text waits 4 s of real time (paused or not), then reports the video.
  Time::setTimeScale(0);
  // 3.8 s and then 0.3 s more put the checks on either side of four seconds, with time scale 0 to
  // show that the pause does not stretch the wait.
  runReal(3.8);
  EXPECT_EQ(gc_->textOfPopupNoInternet->text, "LOADING...");
  runReal(0.3);
  EXPECT_EQ(gc_->textOfPopupNoInternet->text, "NO INTERNET CONNECTION");  // no video without an ad scheduler
  // One tap makes one request; the wait afterwards does not ask the page again.
  EXPECT_EQ(server.requests(), 1);
}

// ---------------------------------------------------------------- ad eligibility

struct CountryCase {
  // The list is a mode, an underscore and country codes separated by commas. first is the country
  // stored earlier, current the one passed to the rule.
  std::string list, first, current;
  bool eligible;
};

class CountryRule : public FlowScene, public ::testing::WithParamInterface<CountryCase> {};

TEST_P(CountryRule, FirstAndCurrentCountryAgainstTheList) {
  const CountryCase c = GetParam();
  Prefs::SetString("list_country", c.list);
  Prefs::SetString("coumtry_first", c.first);
  // Switched off so that the result depends on the countries alone.
  gc_->isHasChild = false;
  gc_->applyCountryRule(c.current);
  // The two countries must agree before the list matters: with "IN_VN,TH", VN first and TH now is
  // refused although both are listed. A bare "_" restricts nothing, a list without a mode refuses,
  // and "out_th" shows that case is ignored.
  EXPECT_EQ(gc_->IN_or_NotIn, c.eligible);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CountryRule,
    ::testing::Values(CountryCase{"IN_VN,TH", "TH", "TH", true}, CountryCase{"IN_VN,TH", "VN", "TH", false},
                      CountryCase{"OUT_VN", "TH", "TH", true}, CountryCase{"out_th", "TH", "TH", false},
                      CountryCase{"IN_TH", "TH", "TH", true}, CountryCase{"_", "TH", "TH", true},
                      CountryCase{"_", "VN", "TH", false}, CountryCase{"VN", "TH", "TH", false}),
    [](const ::testing::TestParamInfo<CountryCase>& i) {
      // Test names may hold letters, digits and underscores, so the comma has to be replaced:
      // "IN_VN,TH" turns into "IN_VN_or_TH". Adding both countries keeps names unique where a list
      // is used twice.
      std::string list;
      for (char ch : i.param.list) list += ch == ',' ? std::string("_or_") : std::string(1, ch);
      return "List_" + list + "_First" + i.param.first + "_Now" + i.param.current;
    });

}  // namespace
