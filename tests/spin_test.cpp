// The lucky spin popup: the free first spin, the countdown after a free spin and how it counts
// real time across launches (with a faked wall clock), the weighted roll and its rounding rule,
// the wheel landing on the drawn segment, and each segment's prize reaching the saved counts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>

#include "EngineTest.h"
#include "menus/PopupSpin.h"
#include "platform/core/Random.h"
#include "platform/core/WallClock.h"
#include "platform/media/UI.h"

using namespace pl;

namespace {

constexpr int64_t kStart = 1'800'000'000;  // a fixed wall-clock moment for the fake clock

class Spin : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  void SetUp() override {
    EngineTest::SetUp();
    now_ = kStart;
    wallClock::setSource([this] { return now_; });
    Random::seed(7);
  }
  void TearDown() override {
    wallClock::setSource(nullptr);
    EngineTest::TearDown();
  }

  // The popup from its template, shown (created on first showing, as on the start screen).
  PopupSpin* open() {
    return showPopup<PopupSpin>("PopupSpin", root_);
  }
  void close(PopupSpin* p) { p->Close(); }
  // Quits and starts the game again: a new engine, the store closed and opened again.
  void relaunch() {
    root_ = nullptr;
    EngineTest::relaunch();
  }
  // Runs frames until the wheel stops (or a limit that a working wheel never reaches).
  int spinToRest(PopupSpin* p) {
    int frames = 0;
    while (p->rotate && frames < 5000) {
      engine_->step();
      ++frames;
    }
    return frames;
  }
  void runSeconds(double s) { engine_->runFrames(static_cast<int>(std::lround(s * 60))); }
  // A saved spin list: entry j weighs weights[j] and pays 100 + j.
  static void saveList(const std::array<float, 6>& weights) {
    std::string s = R"({"Spin":[)";
    for (int j = 0; j < 6; ++j) {
      if (j) s += ",";
      s += R"({"nameReward":"x","percentRewards":)" + std::to_string(weights[j]) +
           R"(,"valueReward":)" + std::to_string(100 + j) + "}";
    }
    Prefs::SetString("data_spin", s + "]}");
  }

  int64_t now_ = kStart;
  GameObject* root_ = nullptr;
};

// ---- the first opening and the countdown after a free spin -------------------------------------

TEST_F(Spin, TheVeryFirstOpeningOffersAFreeSpin) {
  PopupSpin* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isFreeTurn);
  EXPECT_EQ(p->textTimer->text, "00:00:00");
  EXPECT_TRUE(p->textSpin->activeSelf());
  EXPECT_FALSE(p->imgAds->activeSelf());
  EXPECT_EQ(p->TimeTam, 43200) << "the cooldown is the template's timeStop";
}

TEST_F(Spin, AFreeSpinStartsACountdownThatFreesTheNextSpinOneSecondAfterTimeTam) {
  PopupSpin* p = open();
  p->TimeTam = 5;
  p->BtSpin();
  EXPECT_TRUE(p->rotate);
  EXPECT_FALSE(p->btnFree->interactable) << "not clickable while the wheel turns";
  EXPECT_EQ(Prefs::GetInt("firstOS", 0), 1);
  spinToRest(p);
  ASSERT_FALSE(p->rotate);
  EXPECT_TRUE(p->btnFree->interactable);
  EXPECT_FALSE(p->isFreeTurn);
  EXPECT_TRUE(p->imgAds->activeSelf()) << "the next spin costs a video";
  EXPECT_EQ(p->textTimer->text, "00:00:04");
  runSeconds(5.5);  // 5 s have passed: still counting (its last second shows 00:00:00)
  EXPECT_FALSE(p->isFreeTurn);
  runSeconds(1);    // 6 s = TimeTam + 1
  EXPECT_TRUE(p->isFreeTurn);
  EXPECT_EQ(p->textTimer->text, "00:00:00");
  EXPECT_TRUE(p->textSpin->activeSelf());
}

TEST_F(Spin, TheTimerShowsHoursMinutesAndSeconds) {
  PopupSpin* p = open();
  p->TimeTam = 3 * 3600 + 25 * 60 + 8;
  p->BtSpin();
  spinToRest(p);
  EXPECT_EQ(p->textTimer->text, "03:25:07");
  EXPECT_EQ(p->hour, 3);
  EXPECT_EQ(p->min, 25);
  EXPECT_EQ(p->sec, 7);
}

// ---- the countdown across launches -------------------------------------------------------------

struct AwayCase {
  const char* name;
  int64_t away;       // wall-clock seconds between leaving and reopening (negative: clock turned back)
  bool free;          // the reopened popup offers a free spin at once
  int timeStopAfter;  // timeStop right after reopening (before the first tick counts it down)
};

class SpinAway : public Spin, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(SpinAway, TheTimeAwayIsTakenOffTheCountdown) {
  const AwayCase& c = GetParam();
  PopupSpin* p = open();
  p->TimeTam = 1000;
  p->BtSpin();
  spinToRest(p);
  runSeconds(100.2);  // 101 ticks: 1000 -> 899
  ASSERT_EQ(p->timeStop, 899);
  close(p);
  EXPECT_EQ(Prefs::GetInt("secondsQuit", 0), 899);
  EXPECT_NE(Prefs::GetString("dateQuit", ""), "");

  relaunch();
  now_ += c.away;
  p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->isFreeTurn, c.free);
  EXPECT_EQ(Prefs::GetString("dateQuit", "x"), "") << "the moment of leaving is used once";
  if (c.free) {
    EXPECT_EQ(p->textTimer->text, "00:00:00");
    EXPECT_TRUE(p->textSpin->activeSelf());
  } else {
    // The first tick ran in the opening frame.
    EXPECT_EQ(p->timeStop, c.timeStopAfter - 1);
    EXPECT_TRUE(p->imgAds->activeSelf());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launches, SpinAway,
    ::testing::Values(AwayCase{"aMinuteAway", 60, false, 839}, AwayCase{"justUnderTheRest", 898, false, 1},
                      AwayCase{"exactlyTheRest", 899, true, 0}, AwayCase{"aDayAway", 86400, true, 0},
                      AwayCase{"clockTurnedBackAnHour", -3600, false, 899}, AwayCase{"noTimeAtAll", 0, false, 899}),
    [](const ::testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.name); });

TEST_F(Spin, ReopeningTwiceCountsTheTimeAwayOnlyOnce) {
  PopupSpin* p = open();
  p->TimeTam = 1000;
  p->BtSpin();
  spinToRest(p);
  close(p);
  const int saved = Prefs::GetInt("secondsQuit", 0);
  now_ += 300;
  p = open();
  const int afterFirst = p->timeStop;
  EXPECT_EQ(afterFirst, saved - 300 - 1);
  close(p);  // at once: no wall-clock time passes
  p = open();
  EXPECT_EQ(p->timeStop, afterFirst - 1) << "the 300 s away must not be taken off a second time";
}

TEST_F(Spin, QuittingWithThePopupOpenSavesTheCountdown) {
  PopupSpin* p = open();
  p->TimeTam = 500;
  p->BtSpin();
  spinToRest(p);
  const int left = p->timeStop;
  relaunch();  // the popup was still open
  EXPECT_EQ(Prefs::GetInt("secondsQuit", 0), left);
  int64_t when = 0;
  ASSERT_TRUE(wallClock::parse(Prefs::GetString("dateQuit", ""), when));
  EXPECT_EQ(when, now_);
}

// The bonus-coin button hides the popup without saving; the next opening starts again from the
// countdown saved before, less the time away counted at the last opening.
TEST_F(Spin, TheBonusCoinButtonHidesWithoutSavingAndTheLastTimeAwayStillCounts) {
  PopupSpin* p = open();
  p->TimeTam = 1000;
  p->BtSpin();
  spinToRest(p);
  runSeconds(100.2);  // 1000 -> 899
  close(p);
  ASSERT_EQ(Prefs::GetInt("secondsQuit", 0), 899);
  now_ += 300;
  p = open();
  EXPECT_EQ(p->secondsQuit, 300);
  EXPECT_EQ(p->timeStop, 899 - 300 - 1);
  runSeconds(20.2);
  p->BtBonusCoin();
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_EQ(Prefs::GetInt("secondsQuit", 0), 899) << "the bonus-coin button saves no countdown";
  EXPECT_EQ(Prefs::GetString("dateQuit", "x"), "") << "nor a moment of leaving";
  now_ += 50;
  p = open();
  EXPECT_EQ(p->secondsQuit, 300) << "no new moment of leaving: the last time away is kept";
  EXPECT_EQ(p->timeStop, 899 - 300 - 1);
}

TEST_F(Spin, AnUnreadableLeavingTimeCountsNoTimeAway) {
  PopupSpin* p = open();
  p->TimeTam = 400;
  p->BtSpin();
  spinToRest(p);
  close(p);
  const int saved = Prefs::GetInt("secondsQuit", 0);
  Prefs::SetString("dateQuit", "yesterday-ish");
  relaunch();
  now_ += 100;
  p = open();
  EXPECT_FALSE(p->isFreeTurn);
  EXPECT_EQ(p->timeStop, saved - 1);
}

TEST(WallClockText, RoundTripsAndRefusesOtherText) {
  for (int64_t t : {int64_t{0}, int64_t{951782400}, kStart, int64_t{4102444799}}) {
    int64_t back = -1;
    ASSERT_TRUE(wallClock::parse(wallClock::format(t), back)) << wallClock::format(t);
    EXPECT_EQ(back, t);
  }
  int64_t out = 42;
  for (const char* bad : {"", "2026-13-01 00:00:00", "2026-01-01", "2026-01-01 10:00:00 extra", "abc"})
    EXPECT_FALSE(wallClock::parse(bad, out)) << bad;
  EXPECT_EQ(out, 42);
}

// ---- the roll -----------------------------------------------------------------------------------

struct RollCase {
  const char* name;
  std::array<float, 6> weights;
  float u;
  int index;
};

class SpinRoll : public ::testing::TestWithParam<RollCase> {};

TEST_P(SpinRoll, PicksTheIndexTheWeightsGive) {
  const RollCase& c = GetParam();
  EXPECT_EQ(PopupSpin::chooseIndex(c.weights, c.u), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, SpinRoll,
    ::testing::Values(
        RollCase{"equalLowest", {10, 10, 10, 10, 10, 10}, 0.0f, 0},
        RollCase{"equalJustInsideSecond", {10, 10, 10, 10, 10, 10}, 11.0f / 60, 1},
        RollCase{"equalJustUnderTheTop", {10, 10, 10, 10, 10, 10}, 0.999f, 5},
        RollCase{"roundingPastTheLastWeightPicksTheLast", {10, 10, 10, 10, 10, 10}, 1.0f, 5},
        RollCase{"roundingWithUnevenWeights", {0.1f, 0.2f, 0.3f, 0.7f, 1.1f, 0.3f}, 1.0f, 5},
        RollCase{"zeroFirstWeightSkipsIt", {0, 10, 10, 10, 10, 10}, 0.0f, 1},
        RollCase{"zeroLastWeightNeverPickedByRounding", {10, 10, 10, 10, 10, 0}, 1.0f, 4},
        RollCase{"heavyMiddle", {1, 1, 96, 1, 1, 0}, 0.5f, 2},
        RollCase{"negativeWeightCountsAsZero", {-50, 10, 0, 0, 0, 0}, 0.0f, 1}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return std::string(info.param.name); });

TEST_F(Spin, EqualWeightsGiveEachSegmentTheSameChance) {
  PopupSpin* p = open();
  std::map<int, int> seen;
  constexpr int kRolls = 60000;
  for (int i = 0; i < kRolls; ++i) {
    p->CheckHasReward();
    ++seen[p->rewardId];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [id, n] : seen) {
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 6);
    EXPECT_NEAR(n, kRolls / 6, kRolls / 6 * 0.05) << "segment " << id;
  }
}

struct UnreachableCase {
  const char* name;
  int entry;    // the list entry weighing 0
  int segment;  // the segment it makes unreachable
};

class SpinUnreachable : public Spin, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(SpinUnreachable, AZeroWeightMakesItsSegmentUnreachable) {
  std::array<float, 6> w{10, 10, 10, 10, 10, 10};
  w[GetParam().entry] = 0;
  saveList(w);
  PopupSpin* p = open();
  std::map<int, int> seen;
  for (int i = 0; i < 20000; ++i) {
    p->CheckHasReward();
    ++seen[p->rewardId];
  }
  EXPECT_EQ(seen.count(GetParam().segment), 0u);
  EXPECT_EQ(seen.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Weights, SpinUnreachable,
                         ::testing::Values(UnreachableCase{"firstEntry", 0, 1}, UnreachableCase{"lastEntry", 5, 6}),
                         [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

// ---- the wheel and the prize --------------------------------------------------------------------

struct PrizeCase {
  const char* name;
  int segment;
  const char* key;  // the saved count that grows
  int amount;       // what the saved list (entry j pays 100 + j) makes it pay
  const char* icon; // the notice's icon shown
};

class SpinPrize : public Spin, public ::testing::WithParamInterface<PrizeCase> {};

TEST_P(SpinPrize, TheWheelLandsOnTheDrawnSegmentAndPaysItsPrize) {
  const PrizeCase& c = GetParam();
  std::array<float, 6> w{0, 0, 0, 0, 0, 0};
  w[c.segment - 1] = 1;  // entry j's weight decides segment j + 1
  saveList(w);
  Prefs::SetInt("coin", 7);
  PopupSpin* p = open();
  const float y0 = p->Notification->localPosition().y;  // the notice's resting height
  p->BtSpin();
  EXPECT_EQ(p->rewardId, c.segment);
  EXPECT_FLOAT_EQ(p->angleStop, 60.0f * c.segment);
  const int frames = spinToRest(p);
  ASSERT_FALSE(p->rotate) << "the wheel never stopped";
  EXPECT_GT(frames, 100) << "the wheel turns for a while before it stops";
  const float expected = std::fmod(60.0f * c.segment, 360.0f);
  const float rest = p->wheelAngle();
  EXPECT_NEAR(std::min(std::fabs(rest - expected), 360 - std::fabs(rest - expected)), 0.0f, 0.01f) << rest;
  const float z = p->targetTranform->localEulerAngles().z;
  EXPECT_NEAR(std::fmod(z + 720.0f, 360.0f), rest, 0.05f) << "the wheel object shows the angle";

  const bool coins = std::string(c.key) == "coin";
  EXPECT_EQ(Prefs::GetInt(c.key, 0), c.amount + (coins ? 7 : 0));
  for (const char* other : {"coin", "count_infinite", "count_enegry", "bullectIce"})
    if (std::string(other) != c.key) {
      EXPECT_EQ(Prefs::GetInt(other, 0), std::string(other) == "coin" ? 7 : 0) << other;
    }
  EXPECT_TRUE(p->Notification->activeSelf());
  EXPECT_EQ(p->textNotification->text, "+" + std::to_string(c.amount));
  for (const char* icon : {"imgC", "imgB", "imgE", "imgI"}) {
    GameObject* g = icon == std::string("imgC") ? p->imgC.get()
                    : icon == std::string("imgB") ? p->imgB.get()
                    : icon == std::string("imgE") ? p->imgE.get()
                                                  : p->imgI.get();
    EXPECT_EQ(g->activeSelf(), std::string(icon) == c.icon) << icon;
  }
  if (coins) {
    EXPECT_EQ(p->textCoinNomal->text, std::to_string(c.amount + 7));
  }
  // The notice rises 2 units over 2 s, then hides and returns.
  runSeconds(1);
  EXPECT_GT(p->Notification->localPosition().y, y0 + 0.5f);
  runSeconds(1.5);
  EXPECT_FALSE(p->Notification->activeSelf());
  EXPECT_NEAR(p->Notification->localPosition().y, y0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SpinPrize,
    ::testing::Values(PrizeCase{"segment1Coins", 1, "coin", 101, "imgC"},
                      PrizeCase{"segment2Energy", 2, "count_enegry", 102, "imgE"},
                      PrizeCase{"segment3Coins", 3, "coin", 103, "imgC"},
                      PrizeCase{"segment4IceBullets", 4, "bullectIce", 104, "imgI"},
                      PrizeCase{"segment5Coins", 5, "coin", 105, "imgC"},
                      PrizeCase{"segment6InfiniteShots", 6, "count_infinite", 100, "imgB"}),
    [](const ::testing::TestParamInfo<PrizeCase>& info) { return std::string(info.param.name); });

TEST_F(Spin, TheLabelsShowTheSavedAmountsAndTurnWithTheWheel) {
  saveList({10, 10, 10, 10, 10, 10});
  PopupSpin* p = open();
  ASSERT_EQ(p->txtCoinRewards.size(), 6u);
  // Labels 0..5 show segments 1, 3, 5 (coins), 6 (infinite), 2 (energy), 4 (ice): entries 1, 3, 5, 0, 2, 4.
  const int entries[] = {1, 3, 5, 0, 2, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p->txtCoinRewards[i]->text, "+" + std::to_string(100 + entries[i])) << i;
  // Segment 6's label (label 3) sits under the pointer at the top of the unturned wheel.
  const Vec3 top = p->txtCoinRewards[3]->gameObject()->localPosition();
  EXPECT_NEAR(top.x, 0, 1e-3f);
  EXPECT_GT(top.y, 0.5f);
  p->BtSpin();
  for (int i = 0; i < 30; ++i) engine_->step();
  const Vec3 moved = p->txtCoinRewards[3]->gameObject()->localPosition();
  EXPECT_GT(std::fabs(moved.x - top.x) + std::fabs(moved.y - top.y), 0.05f) << "the label follows the wheel";
}

TEST_F(Spin, AShortOrUnreadableListKeepsTheBuiltInPrizes) {
  for (const char* saved : {R"({"Spin":[]})", "not json", R"({"Spin":[{"percentRewards":5,"valueReward":9}]})"}) {
    SCOPED_TRACE(saved);
    relaunch();
    Prefs::SetString("data_spin", saved);
    PopupSpin* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->txtCoinRewards.size(), 6u);
    const bool oneEntry = std::string(saved).find("valueReward") != std::string::npos;
    // Entry 0 (the infinite shots of segment 6, label 3) comes from the list when it has one.
    const char* expected[] = {"+100", "+250", "+1000", oneEntry ? "+9" : "+2", "+4", "+20"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->txtCoinRewards[i]->text, expected[i]) << i;
    EXPECT_EQ(p->TimeTam, 43200);
    EXPECT_FLOAT_EQ(p->percentRewards[0], oneEntry ? 5.0f : 10.0f);
  }
}

// ---- the video spin and a second press ----------------------------------------------------------

TEST_F(Spin, DuringTheCountdownASpinNeedsAVideoAndAVideoSpinKeepsTheCountdown) {
  PopupSpin* p = open();
  p->TimeTam = 600;
  p->BtSpin();
  spinToRest(p);
  const int coinsBefore = Prefs::GetInt("coin", 0) + Prefs::GetInt("count_enegry", 0) + Prefs::GetInt("count_infinite", 0) +
                          Prefs::GetInt("bullectIce", 0);
  runSeconds(10);
  const int left = p->timeStop;
  // No ad scheduler in this scene: no video is ready, nothing spins.
  p->BtSpin();
  EXPECT_FALSE(p->rotate);
  // The video's reward action spins; the countdown goes on from where it was.
  p->FreeSpin();
  EXPECT_TRUE(p->rotate);
  const int frames = spinToRest(p);
  const int paid = Prefs::GetInt("coin", 0) + Prefs::GetInt("count_enegry", 0) + Prefs::GetInt("count_infinite", 0) +
                   Prefs::GetInt("bullectIce", 0);
  EXPECT_GT(paid, coinsBefore) << "the video spin pays its prize";
  EXPECT_FALSE(p->isFreeTurn);
  EXPECT_NEAR(p->timeStop, left - frames / 60, 2) << "a video spin does not restart the countdown";
}

TEST_F(Spin, ASecondPressWhileTheWheelTurnsIsIgnored) {
  PopupSpin* p = open();
  p->BtSpin();
  ASSERT_TRUE(p->rotate);
  const int drawn = p->rewardId;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(p->StartedSpin());
    p->BtSpin();
    EXPECT_FALSE(p->btnFree->click()) << "the button is not clickable";
  }
  EXPECT_EQ(p->rewardId, drawn);
  const int before = Prefs::GetInt("coin", 0) + Prefs::GetInt("count_enegry", 0) + Prefs::GetInt("count_infinite", 0) +
                     Prefs::GetInt("bullectIce", 0);
  spinToRest(p);
  const int after = Prefs::GetInt("coin", 0) + Prefs::GetInt("count_enegry", 0) + Prefs::GetInt("count_infinite", 0) +
                    Prefs::GetInt("bullectIce", 0);
  EXPECT_GT(after, before);
  // Exactly one prize: the amounts of the built-in list are all distinct from their doubles.
  const std::map<int, int> prizeOf{{1, 100}, {2, 4}, {3, 250}, {4, 20}, {5, 1000}, {6, 2}};
  EXPECT_EQ(after - before, prizeOf.at(drawn));
}

TEST_F(Spin, TheChasingLightsLightOneLampAtATime) {
  PopupSpin* p = open();
  ASSERT_EQ(p->listI1.size(), 3u);
  runSeconds(0.2);  // look in the middle of each 0.4 s phase
  for (int round = 0; round < 6; ++round) {
    int lit = 0, at = -1;
    for (int i = 0; i < 3; ++i)
      if (p->listI1[i]->sprite == p->AF) ++lit, at = i;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(at, round % 3);
    runSeconds(0.4);
  }
}

}  // namespace
