// The start screen: the loading bar into the gameplay scene, rental expiry, the coin display
// cap, the link button, and the one-shot requests to open the daily popup or the shop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "menus/controllStart.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UI.h"

using namespace pl;

namespace {

// Each test gets its own temporary data directory and store, while the scenes come from a small
// fixture content directory. Tests write preferences first and then call launch(), so the start
// screen meets them as saved state; the store stays open between launches, so a loop must reset
// what an earlier pass left.
class StartScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pl-start-XXXXXX";
    dir_ = mkdtemp(tmpl);
    paths::setDataDir(dir_);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/start");
    Prefs::open(dir_);
    log::setCapture(true);
  }
  void TearDown() override {
    // The engine goes first, while the store is still open and its directory still exists.
    engine_.reset();
    Prefs::close();
    log::setCapture(false);
    std::filesystem::remove_all(dir_);
  }
  controllStart* launch() {
    // Without this reset the new engine would be built before the assignment destroyed the old
    // one, and two would be alive at once.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    engine_->loadSceneNow(0);
    engine_->step();
    return controllStart::instance;
  }
  // The path must name an object that has a UIText; neither lookup is checked for null.
  std::string text(const char* path) { return engine_->find(path)->getComponent<UIText>()->text; }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(StartScreen, PlayFillsTheBarToJustUnderFullThenLoadsTheGameplayScene) {
  controllStart* cs = launch();
  ASSERT_NE(cs, nullptr);
  UISlider* bar = cs->sliderLoadding.get();
  cs->BtPlay();
  EXPECT_EQ(Prefs::GetInt("typePlay", 0), 1);
  EXPECT_TRUE(engine_->find("Canvas/panelLoading")->activeInHierarchy());
  EXPECT_FALSE(engine_->find("Canvas/btPlay")->activeSelf());
  // Real time drives the bar: a paused game still loads.
  Time::setTimeScale(0);
  engine_->runFrames(60 * 3);  // 3 s of the 3.2 s fill
  EXPECT_EQ(engine_->sceneIndex(), 0);
  EXPECT_GT(bar->value, 0.5f);
  EXPECT_LT(bar->value, 0.97f);
  // At 60 frames a second this makes 200 frames, about 3.33 s, just past the 3.2 s fill.
  engine_->runFrames(20);
  EXPECT_EQ(engine_->sceneIndex(), 1);
  EXPECT_NE(engine_->find("marker"), nullptr);
  // The fixture does not restore the time scale. The checks since the change are EXPECTs, so a
  // failed one still reaches this line.
  Time::setTimeScale(1);
}

TEST_F(StartScreen, LoadingRecordsTheStartAndIgnoresASecondTap) {
  controllStart* cs = launch();
  cs->selectLevel();
  EXPECT_EQ(Prefs::GetInt("select_level_in_start", 0), 1);
  EXPECT_TRUE(Prefs::HasKey("startLoading"));
  engine_->runFrames(60);
  const float before = cs->sliderLoadding->value;
  cs->BtPlay();  // must not restart the bar from where it is
  engine_->step();
  EXPECT_GE(cs->sliderLoadding->value, before);
  // Only 181 frames follow the second tap, fewer than the 192 that a new 3.2 s fill would take, so
  // a restarted bar would also fail the scene check.
  engine_->runFrames(60 * 3);
  EXPECT_EQ(engine_->sceneIndex(), 1);
}

TEST_F(StartScreen, RentalsEndAtTheStartScreenOfTheirLastSession) {
  struct Case {
    const char* key;
    const char* resets;
    int term;
  } cases[] = {
      {"skin1_RentalTerm", "character", 4}, {"skin3_RentalTerm", "character", 4},
      {"bullet2_RentalTerm", "idBullet", 4}, {"bullet3_RentalTerm", "idBullet", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The store outlives each launch, so a term left by the previous case, such as skin1's 4,
    // could end a rental in this one.
    for (const char* k : {"skin1_RentalTerm", "skin2_RentalTerm", "skin3_RentalTerm", "bullet2_RentalTerm", "bullet3_RentalTerm"})
      Prefs::SetInt(k, 0);
    Prefs::SetInt("session", 4);
    // Both goods start at non-zero values, so a reset to 0 shows.
    Prefs::SetInt("character", 2);
    Prefs::SetInt("idBullet", 1);
    Prefs::SetInt(c.key, c.term);
    launch();
    // With the session at 4, a term of 4 ends the rental and a term of 5 leaves the good in use.
    const bool ends = c.term == 4;
    EXPECT_EQ(Prefs::GetInt(c.resets, -1), ends ? 0 : (std::string(c.resets) == "character" ? 2 : 1));
    // The other good is untouched.
    if (std::string(c.resets) == "character") EXPECT_EQ(Prefs::GetInt("idBullet", -1), 1);
    else EXPECT_EQ(Prefs::GetInt("character", -1), 2);
  }
}

TEST_F(StartScreen, LevelLabelShowsTheLevelReached) {
  Prefs::SetInt("lU", 7);
  launch();
  EXPECT_EQ(text("Canvas/textLevel"), "LEVEL 7");
}

// The coin text shows the saved balance, capped at "99999" from 100000 coins on.
struct CoinTextCase {
  const char* name;
  int coins;
  const char* shown;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const CoinTextCase& c, std::ostream* os) { *os << c.name; }


class StartScreenCoins : public StartScreen, public ::testing::WithParamInterface<CoinTextCase> {};

TEST_P(StartScreenCoins, ShownOnLaunchAndOnUpdate) {
  const CoinTextCase& c = GetParam();
  Prefs::SetInt("coin", c.coins);
  controllStart* cs = launch();
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(text("Canvas/coins/textCoin"), c.shown);
  // A different balance in between proves that updateCoin() rewrites the text; otherwise the last
  // check could pass on what the launch had shown.
  Prefs::SetInt("coin", 5);
  cs->updateCoin();
  ASSERT_EQ(text("Canvas/coins/textCoin"), "5");
  Prefs::SetInt("coin", c.coins);
  cs->updateCoin();
  EXPECT_EQ(text("Canvas/coins/textCoin"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cap, StartScreenCoins,
    ::testing::Values(CoinTextCase{"zero", 0, "0"}, CoinTextCase{"some", 1234, "1234"},
                      CoinTextCase{"justUnderTheCap", 99998, "99998"}, CoinTextCase{"lastUncapped", 99999, "99999"},
                      CoinTextCase{"atTheCap", 100000, "99999"}, CoinTextCase{"justOverTheCap", 100001, "99999"},
                      CoinTextCase{"farOver", 123456, "99999"}),
    [](const ::testing::TestParamInfo<CoinTextCase>& info) { return std::string(info.param.name); });

// An empty or blank address would open nothing: its button stays hidden.
TEST_F(StartScreen, LinkButtonShowsTwoSecondsInUnlessTheLinkIsBlank) {
  for (const char* url : {"https://example.org/page", " ", "", "   ", "\t"}) {
    SCOPED_TRACE(url);
    Prefs::SetString("URL", url);
    launch();
    GameObject* bt = engine_->find("Canvas/btOpenFaceBook");
    engine_->runFrames(60);
    EXPECT_FALSE(bt->activeSelf());
    // 130 frames in all, about 2.17 s, just past the two-second delay.
    engine_->runFrames(70);
    EXPECT_EQ(bt->activeSelf(), std::string(url) == "https://example.org/page");
  }
}

TEST_F(StartScreen, DailyAndShopRequestsAreConsumedOnce) {
  Prefs::SetInt("openPopupDaily", 1);
  Prefs::SetInt("openShop", 1);
  launch();
  // The default of -1 tells a request written back as 0 from a missing key.
  EXPECT_EQ(Prefs::GetInt("openPopupDaily", -1), 0);
  EXPECT_EQ(Prefs::GetInt("openShop", -1), 0);
}

TEST_F(StartScreen, CameraSizeFollowsTheAspect) {
  // The wide screens (1280x720 at about 1.78, 2400x1080 at about 2.22) expect 4.6; the narrower
  // ones (1.33 and 1.6) expect 5.5.
  for (auto [w, h, size] : {std::tuple{1280, 720, 4.6f}, {1024, 768, 5.5f}, {2400, 1080, 4.6f}, {1280, 800, 5.5f}}) {
    AppServices::setScreenSize(w, h);
    launch();
    EXPECT_FLOAT_EQ(engine_->find("Main Camera")->getComponent<Camera>()->orthographicSize, size) << w << "x" << h;
  }
  // The screen size is set through a static call and TearDown leaves it alone, so the test puts
  // 1280x720 back for those that follow.
  AppServices::setScreenSize(1280, 720);
}

}  // namespace
