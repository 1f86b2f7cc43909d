// The shipped start screen: its menu buttons and panels (shop, settings, gift box), the shop
// request from the gameplay scene consumed once, a rental bought in the shop ending at the start
// screen of its last session, and objects kept across scene loads.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "menus/controllStart.h"
#include "menus/shop.h"
#include "platform/core/MainThread.h"
#include "platform/net/Web.h"
#include "platform/sdk/Ads.h"
#include "ads/ads.h"
#include "state/Data.h"
#include "tests/GameplaySceneTest.h"

using namespace pl;

namespace {

class StartTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    mainThread::drain();
    ads::setSdk(std::make_unique<LocalAdNetwork>());
    web::setInterfaceProbe([] { return true; });
    Prefs::SetInt("session", 3);  // not the first launch: the start screen stays
  }
  void TearDown() override {
    GameplaySceneTest::TearDown();
    ads::setSdk(nullptr);
    web::setInterfaceProbe({});
    mainThread::drain();
  }

  // A launch: a fresh engine on the start scene, its first frame run.
  controllStart* launch() {
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    engine_->loadSceneNow(0);
    EXPECT_EQ(engine_->lastLoadError(), "");
    engine_->step();
    return controllStart::instance;
  }
  bool shown(const char* path) {
    GameObject* g = engine_->find(path);
    EXPECT_NE(g, nullptr) << path;
    return g && g->activeInHierarchy();
  }
  void click(const char* path) {
    GameObject* g = engine_->find(path);
    ASSERT_NE(g, nullptr) << path;
    auto* b = g->getComponent<UIButton>();
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(g->activeInHierarchy()) << path;
    b->click();
  }
};

TEST_F(StartTest, ShopButtonOpensThePreparedShopAndCloseHidesIt) {
  Prefs::SetInt("lU", 6);
  Prefs::SetInt("coin", 321);
  launch();
  EXPECT_FALSE(shown("Canvas/panelShop"));
  click("Canvas/btShop");
  EXPECT_TRUE(shown("Canvas/panelShop"));
  ASSERT_NE(shop::instance, nullptr);
  EXPECT_EQ(shop::instance->textStratLV->text, "PLAY LEVEL 6");
  EXPECT_EQ(shop::instance->textCoin->text, "321");
  EXPECT_FALSE(controllStart::instance->CheckShowShop());
  click("Canvas/panelShop/btCloseShop");
  EXPECT_FALSE(shown("Canvas/panelShop"));
  EXPECT_TRUE(controllStart::instance->CheckShowShop());
}

TEST_F(StartTest, SettingsHidesThePlayButtonsUntilClosed) {
  launch();
  click("Canvas/btSetting");
  EXPECT_TRUE(shown("Canvas/panelSetting"));
  EXPECT_FALSE(shown("Canvas/btPlay"));
  EXPECT_FALSE(shown("Canvas/btSelect"));
  click("Canvas/panelSetting/btCloseSetting");
  EXPECT_FALSE(shown("Canvas/panelSetting"));
  EXPECT_TRUE(shown("Canvas/btPlay"));
  EXPECT_TRUE(shown("Canvas/btSelect"));
}

TEST_F(StartTest, GiftBoxShowsTheRewardAndCloses) {
  controllStart* cs = launch();
  ASSERT_NE(cs, nullptr);
  click("Canvas/btGiftBox");
  ASSERT_TRUE(shown("Canvas/panelGifBox"));
  int reward = Data::CoinReward.get();
  if (auto* a = ::ads::instance) reward = static_cast<int>(a->coinReward);
  EXPECT_EQ(cs->texrCoinGiftBox->text, "+" + std::to_string(reward));
  click("Canvas/panelGifBox/card/btClose");
  EXPECT_FALSE(shown("Canvas/panelGifBox"));
}

TEST_F(StartTest, ShopRequestFromTheGameplaySceneOpensTheShopOnce) {
  Prefs::SetInt("openShop", 1);
  launch();
  EXPECT_TRUE(shown("Canvas/panelShop"));
  ASSERT_NE(shop::instance, nullptr);
  EXPECT_EQ(shop::instance->textStratLV->text, "PLAY LEVEL 1");
  EXPECT_EQ(Prefs::GetInt("openShop", -1), 0);
  launch();
  EXPECT_FALSE(shown("Canvas/panelShop"));
}

// Bought in session 7 for 5 sessions: still worn at the start screen of session 11, back to
// skin 0 at the one of session 12.
TEST_F(StartTest, RentalFromTheShopEndsAtTheStartScreenOfItsLastSession) {
  Prefs::SetInt("session", 6);
  Prefs::SetInt("coin", 1000);
  ASSERT_EQ(launch()->session, 7);
  // The launch stores the configuration it runs on; the shop reads the record when it is created.
  Prefs::SetString("config_shop", R"({"session_skin1": 5, "coin_buy_skin1": 100, "levelUnlockSkin1": 1,
                                      "session_bullet2": 5, "coin_buy_bullet2": 100, "levelUnlockBullet2": 1})");
  click("Canvas/btShop");
  shop* s = shop::instance;
  ASSERT_NE(s, nullptr);
  s->btBuyByCoin1();
  s->chooseSkin(1);
  s->BbtBuyByCoin2();
  s->chooseBullet(1);
  const int end = Prefs::GetInt("skin1_RentalTerm", 0);
  ASSERT_EQ(end, 12);

  // The launch counts the session; the start screen reads the counted one.
  for (int session = 8; session <= 12; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    Prefs::SetInt("session", session - 1);
    controllStart* cs = launch();
    ASSERT_NE(cs, nullptr);
    ASSERT_EQ(cs->session, session) << "the launch counts one session";
    EXPECT_EQ(Prefs::GetInt("character", -1), session < 12 ? 1 : 0);
    EXPECT_EQ(Prefs::GetInt("idBullet", -1), session < 12 ? 1 : 0);
  }
}

// With the scheduler's video loaded: a shop video button short of views shows a video, each
// granted video counts one view, and the press after the last one claims the good.
TEST_F(StartTest, ShopVideosCountViewsUntilThePressThatClaims) {
  Prefs::SetInt("lU", 50);
  launch();
  auto* net = ads::localNetwork();
  ASSERT_NE(net, nullptr);
  net->setLatency(0);
  Prefs::SetString("config_shop", R"({"video_views_to_buy_skin1": 2})");
  for (int i = 0; i < 60 && !(::ads::instance && ::ads::instance->videoLoadEd); ++i) engine_->step();
  ASSERT_NE(::ads::instance, nullptr);
  ASSERT_TRUE(::ads::instance->videoLoadEd);
  controllStart::instance->OpenShop_();
  shop* s = shop::instance;
  ASSERT_NE(s, nullptr);
  for (int view = 1; view <= 2; ++view) {
    SCOPED_TRACE("view " + std::to_string(view));
    for (int i = 0; i < 60 && !::ads::instance->videoLoadEd; ++i) engine_->step();
    s->btBuyByAds1();
    EXPECT_TRUE(::ads::instance->video_shop);
    EXPECT_TRUE(::ads::instance->video_buySkin1);
    engine_->step();
    ASSERT_EQ(net->showing(), "rewarded");
    ASSERT_TRUE(net->rewardShowing());
    for (int i = 0; i < 6; ++i) engine_->step();
    ASSERT_TRUE(net->closeShowing());
    for (int i = 0; i < 60; ++i) engine_->step();
    EXPECT_EQ(Prefs::GetInt("count_view_ads_skin1", 0), view);
    EXPECT_EQ(s->textView_ads_skin1->text, std::to_string(view) + "/");
    EXPECT_EQ(Prefs::GetInt("boughtSkin1", 0), 0);
  }
  s->btBuyByAds1();
  engine_->step();
  EXPECT_EQ(net->showing(), "none");
  EXPECT_EQ(Prefs::GetInt("boughtSkin1", 0), 1);
  EXPECT_EQ(Prefs::GetInt("count_view_ads_skin1", -1), 0);
}

// ---------------------------------------------------------------- kept across scene loads

class KeepAcrossLoads : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/tests/fixtures/start"; }
};

TEST_F(KeepAcrossLoads, ObjectSurvivesAndALaterCopyRemovesItself) {
  engine_->loadSceneNow(0);
  GameObject* keeper = engine_->createObject("keeper");
  engine_->createObject("part", keeper)->addComponent<DontDestroy>();
  engine_->step();
  engine_->loadSceneNow(1);
  engine_->step();
  EXPECT_EQ(engine_->find("keeper"), keeper);
  EXPECT_FALSE(keeper->destroyed());

  // Back on the first scene, which makes its copy again.
  engine_->loadSceneNow(0);
  GameObject* copy = engine_->createObject("keeper");
  copy->addComponent<DontDestroy>();
  engine_->step();
  EXPECT_EQ(engine_->find("keeper"), keeper);
  int alive = 0;
  for (Behaviour* b : engine_->findComponents("DontDestroy"))
    if (!b->engineState().destroyed) ++alive;
  EXPECT_EQ(alive, 1);
  EXPECT_FALSE(keeper->destroyed());
}

// ---------------------------------------------------------------- the console, end to end

// The executable on the shipped content: a player buys Candy in the shop, puts her in use and
// plays; the level starts with her skeleton shown.
class ShopConsole : public EngineTest {
 protected:
  std::vector<std::string> run(const std::string& script) {
    const std::string file = dir_ + "/script.txt";
    std::ofstream(file) << script;
    const std::string cmd = std::string(PL_BINARY) + " --headless --data-dir '" + dir_ + "/game' --script '" + file +
                            "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(ShopConsole, BuyASkinAndStartALevelWearingIt) {
  // The first launch goes straight into a level; the coins are there for the second one.
  run("setpref coin int 1500\nsetpref lU int 5\nquit\n");
  const std::vector<std::string> out = run(
      "click Canvas/btShop\n"
      "click panelShop/card/panelCharacter/skin1/listBt1/btBuyCoin1\n"
      "pref coin\n"
      "click panelShop/card/panelCharacter/skin1/btUse1\n"
      "pref character\n"
      "click panelShop/card/btPlay\n"
      "until scene 1 10\n"
      "frames 30\n"
      "active player_girl\n"
      "active player_main\n");
  const std::vector<std::string> expected = {"ok", "ok", "ok int 500", "ok", "ok int 1", "ok", "ok", "ok",
                                             "ok true", "ok false"};
  EXPECT_EQ(out, expected);
}

}  // namespace
