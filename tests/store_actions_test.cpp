// Player actions that change several saved values are all or nothing on disk: a child process
// runs the action and is killed (SIGKILL) just before its N-th store write, for every N, and the
// store it leaves must show the action wholly done or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "menus/PopupDaily.h"
#include "menus/shop.h"
#include "platform/data/PrefsStore.h"
#include "state/Data.h"
#include "tests/EngineTest.h"

using namespace pl;

namespace {

// One action under test, split across two processes: `prepare` runs in the parent and sets up the
// store, `act` runs in the forked child. `before` and `after` line up with `keys` by index, so the
// three lists must keep the same length and order.
struct ActionCase {
  const char* name;
  std::vector<std::string> keys;              // the values the action changes
  std::function<void()> prepare;              // saved values before the action
  std::function<void(EngineTest&)> act;       // the action, in the child
  std::vector<int> before, after;             // `keys` before and after the whole action
};
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class StoreFixture : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  // A missing key reads as 0, so a value that was never written and a stored 0 look the same here.
  std::vector<int> saved(const std::vector<std::string>& keys) {
    std::vector<int> v;
    for (const auto& k : keys) v.push_back(Prefs::GetInt(k, 0));
    return v;
  }

 public:
  // Public, unlike `saved`, because the case lambdas and `openShop` call it from outside the class
  // after casting the fixture.
  GameObject* instantiate(const std::string& name) {
    GameObject* go = engine_->instantiate(name);
    go->setActive(true);
    return go;
  }
  Engine& engine() { return *engine_; }
};

class StoreActions : public StoreFixture, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(StoreActions, AKillAtAnyWriteLeavesTheActionWholeOrUndone) {
  const ActionCase& c = GetParam();
  int kills = 0;
  // Each round lets the child get one write further, and the first child that ends by itself stops
  // the loop. An action of three writes is killed at n = 1, 2 and 3 and finishes at n = 4.
  for (long n = 1; n < 60; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n));
    // Needed every round: the child works on the same directory, and one killed after its changes
    // reached the disk leaves the `after` values behind.
    c.prepare();
    ASSERT_EQ(saved(c.keys), c.before);
    // Closed before the fork so that the child doesn't inherit an open store; parent and child
    // each open it for themselves.
    Prefs::close();
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      Prefs::open(dir_);
      // Set in the child only, so the parent's own writes in `prepare` are never killed.
      PrefsStore::setKillAtWrite(n);
      c.act(*this);
      Prefs::close();
      // Leaves without returning into gtest, which would otherwise run the rest of the test a
      // second time in the child. `_exit` runs no destructors or exit handlers, hence the explicit
      // close before it.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    Prefs::open(dir_);
    const std::vector<int> now = saved(c.keys);
    if (WIFSIGNALED(status)) {
      // Any other signal, such as a segmentation fault in the action, is a failure and not a
      // simulated kill.
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      ++kills;
      // The whole list must match one side. For BuySkinByCoin, {99000, 0, 0} is torn: the coins
      // are gone and the skin is missing.
      EXPECT_TRUE(now == c.before || now == c.after) << "a torn action";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(now, c.after) << "the action ran to its end";
    break;
  }
  // Without this, an action that writes nothing would end at n = 1 with no kill ever tried.
  EXPECT_GT(kills, 0) << "the action wrote nothing";
}

// The cast is unchecked, so `t` must be a StoreFixture, as both parameterised fixtures here are.
// Returns null when `shop::instance` is not set after the panel is built.
shop* openShop(EngineTest& t) {
  auto& self = static_cast<StoreFixture&>(t);
  self.instantiate("PanelShop");
  shop* s = shop::instance;
  if (s) s->openShop();
  return s;
}

// Clears what the cases may have written and sets a known start. Session 3 is what makes the
// expected rental terms 8: 3 + 5 sessions.
void prepareCoins() {
  for (const char* k : {"boughtSkin1", "skin1_RentalTerm", "count_enegry", "count_infinite", "boughtBullet2",
                        "bullet2_RentalTerm", DatakeyName::getGift6Star, "count_view_ads_skin1"})
    Prefs::SetInt(k, 0);
  Prefs::SetInt("coin", 100000);
  Prefs::SetInt("session", 3);
  Prefs::SetInt("lU", 40);
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreActions,
    ::testing::Values(
        // The shipped shop: skin 1 for 1000 coins and bullet 2 for 400, each rented for 5 sessions;
        // energy for 50 coins; shots pack for 50 coins.
        ActionCase{"BuySkinByCoin", {"coin", "boughtSkin1", "skin1_RentalTerm"}, prepareCoins,
                   [](EngineTest& t) { openShop(t)->btBuyByCoin1(); }, {100000, 0, 0}, {99000, 1, 8}},
        ActionCase{"BuyBulletByCoin", {"coin", "boughtBullet2", "bullet2_RentalTerm"}, prepareCoins,
                   [](EngineTest& t) { openShop(t)->BbtBuyByCoin2(); }, {100000, 0, 0}, {99600, 1, 8}},
        ActionCase{"BuyEnergy", {"coin", "count_enegry"}, prepareCoins,
                   [](EngineTest& t) { openShop(t)->SbtBuyByCoin2(); }, {100000, 0}, {99950, 1}},
        ActionCase{"ClaimSkinByVideos", {"count_view_ads_skin1", "boughtSkin1", "skin1_RentalTerm"},
                   [] {
                     prepareCoins();
                     // Has to follow `prepareCoins`, which sets this same count to 0.
                     Prefs::SetInt("count_view_ads_skin1", 20);
                   },
                   [](EngineTest& t) { openShop(t)->btBuyByAds1(); }, {20, 0, 0}, {0, 1, 8}},
        // Six daily stars: the first gift, 2000 coins, marked as taken.
        ActionCase{"DailyGift", {"coin", DatakeyName::getGift6Star},
                   [] {
                     prepareCoins();
                     // Days 1 and 2 get 3 stars each, 6 in all; the other days are set to 0 so
                     // that no old stars raise the sum.
                     for (int d = 1; d <= 7; ++d) Data::SetStarOfLevelDaily(d, d <= 2 ? 3 : 0);
                   },
                   [](EngineTest& t) {
                     auto& self = static_cast<StoreFixture&>(t);
                     GameObject* popup = self.instantiate("PopupDaily");
                     // If the component is missing nothing happens, and the check against `after`
                     // fails in the parent.
                     if (auto* p = popup->getComponent<PopupDaily>()) p->SetStarBar();
                   },
                   {100000, 0}, {102000, 1}}),
    [](const ::testing::TestParamInfo<ActionCase>& i) { return std::string(i.param.name); });

// ---- counts that saturate ---------------------------------------------------------------------

struct SaturateCase {
  // A case stores its counts, opens the shop, calls `buy` and compares the one saved value `key`
  // with `want`.
  const char* name;
  const char* record;                    // the shop's served record ("_": none)
  std::vector<std::pair<const char*, int>> stored;
  // A member pointer, so that each case names the button handler it presses.
  void (shop::*buy)();
  const char* key;
  int want;
};
void PrintTo(const SaturateCase& c, std::ostream* os) { *os << c.name; }

class SaturatingCounts : public StoreFixture {};
class SaturatingShop : public StoreFixture, public ::testing::WithParamInterface<SaturateCase> {};

// The largest 32-bit signed int. RentalFromTheLastSession starts at kMax - 2, so 5 more sessions
// would pass it by 3; the term must stop at kMax.
constexpr int kMax = 2147483647;

TEST_P(SaturatingShop, ABuyNeverWrapsASavedCount) {
  const SaturateCase& c = GetParam();
  // The record and the counts are saved before the shop opens, so that it opens with them in
  // place.
  Prefs::SetString("config_shop", c.record);
  Prefs::SetInt("lU", 40);
  for (const auto& [key, value] : c.stored) Prefs::SetInt(key, value);
  shop* s = openShop(*this);
  ASSERT_NE(s, nullptr);
  (s->*c.buy)();
  EXPECT_EQ(Prefs::GetInt(c.key, 0), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Store, SaturatingShop,
    ::testing::Values(
        SaturateCase{"ShotsPackOfTheLargestServedSize", R"({"amount_ball_free_inShop": 2147483647})",
                     {{"coin", 1000}, {"count_infinite", 5}}, &shop::SbtBuyByCoin3, "count_infinite", kMax},
        SaturateCase{"EnergyAtTheTop", "_", {{"coin", 1000}, {"count_enegry", kMax}}, &shop::SbtBuyByCoin2,
                     "count_enegry", kMax},
        SaturateCase{"RentalFromTheLastSession", "_", {{"coin", 5000}, {"session", kMax - 2}}, &shop::btBuyByCoin1,
                     "skin1_RentalTerm", kMax},
        SaturateCase{"CoinsAtTheTopPayThePrice", "_", {{"coin", kMax}}, &shop::btBuyByCoin1, "coin", kMax - 1000},
        // A served negative price is refused: the skin costs its usual 1000 coins.
        SaturateCase{"NegativePriceRefused", R"({"coin_buy_skin1": -5})", {{"coin", 5000}}, &shop::btBuyByCoin1,
                     "coin", 4000},
        SaturateCase{"NegativeShotsPackRefused", R"({"amount_ball_free_inShop": -100})",
                     {{"coin", 1000}, {"count_infinite", 0}}, &shop::SbtBuyByCoin3, "count_infinite", 15}),
    [](const ::testing::TestParamInfo<SaturateCase>& i) { return std::string(i.param.name); });

TEST_F(SaturatingCounts, ADailyGiftFromTheLastSessionKeepsItsRentalTerm) {
  // Only 10 below the top, so the gift's rental has to be held at kMax instead of wrapping to a
  // negative term.
  Prefs::SetInt("session", kMax - 10);
  // Three stars on all seven days, 21 in total.
  for (int d = 1; d <= 7; ++d) Data::SetStarOfLevelDaily(d, 3);
  GameObject* popup = instantiate("PopupDaily");
  auto* p = popup->getComponent<PopupDaily>();
  ASSERT_NE(p, nullptr);
  p->SetStarBar();
  EXPECT_EQ(Prefs::GetInt("bullet3_RentalTerm", 0), kMax);
  // Shows that the bullet was really given, not just that a term was saved.
  EXPECT_EQ(Prefs::GetInt("boughtBullet3", 0), 1);
}

}  // namespace
