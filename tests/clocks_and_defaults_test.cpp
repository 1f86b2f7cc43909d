// Which clock each timing reads, and which default a partial record gives: the loading time
// counts real time on both ends (a pause before the load must not make it negative), the start
// screen's interstitial gate compares scaled time with deadlines set in scaled time, and a shop
// record without "amount_ball_free" gives the record's own default of 5 free shots.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ads/ads.h"
#include "ads/controllEvent.h"
#include "flow/gameControll.h"
#include "menus/controllStart.h"
#include "platform/core/Time.h"
#include "platform/sdk/Analytics.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/EngineTest.h"

using namespace pl;

namespace {

class Clocks : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
};

TEST_F(Clocks, LoadingTimeIsRealTimeSinceTheLoadWasAskedForEvenAfterAPause) {
  Data::TimeBetweenTwoShowsInter.set(20);  // configured: no first-launch copy
  engine_->createObject("controllEvent")->addComponent<controllEvent>();
  // Two seconds paused earlier in the launch: scaled time lags real time by 2 s.
  Time::setTimeScale(0);
  engine_->runFrames(120);
  Time::setTimeScale(1);
  ASSERT_LT(Time::time() + 1.9, Time::realtimeSinceStartup());
  Prefs::SetFloat("startLoading", static_cast<float>(Time::realtimeSinceStartup()));
  const double asked = Time::realtimeSinceStartup();
  engine_->runFrames(30);  // the loading bar
  analytics::client().takeEvents();
  GameObject* go = engine_->createObject("gameControll");
  go->setActive(false);
  go->addComponent<gameControll>()->loadOnStart = false;
  go->setActive(true);
  engine_->runFrames(2);
  double loading = -1;
  for (const auto& e : analytics::client().takeEvents())
    if (e.name == "loading_end") {
      ASSERT_EQ(e.params.size(), 1u);
      ASSERT_TRUE(std::holds_alternative<double>(e.params[0].value));
      loading = std::get<double>(e.params[0].value);
    }
  // Half a second of bar and the frame the scene starts in, never the 2 s pause before.
  EXPECT_GE(loading, 0.5);
  EXPECT_NEAR(loading, Time::realtimeSinceStartup() - asked, 2 * Time::kHeadlessFrame);
}

struct GateCase {
  const char* name;
  float scale;         // time scale while the launch runs 2 s of real time
  bool actionNow;      // the button's action runs at once (no interstitial first)
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class InterstitialGate : public Clocks, public ::testing::WithParamInterface<GateCase> {};

// The gaps end 1 s of scaled time after the launch; a loaded interstitial is waiting.
TEST_P(InterstitialGate, GapsAreMeasuredInScaledTime) {
  const GateCase& c = GetParam();
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  ASSERT_EQ(ads::instance, a);
  a->interLoadED = true;
  a->timeShowInter = 1;
  a->timeShowInter1 = 1;
  Time::setTimeScale(c.scale);
  engine_->runFrames(120);
  Time::setTimeScale(1);
  bool ran = false;
  controllStart::interstitialGate("controllStart.ActionOpenSpin", [&] { ran = true; });
  EXPECT_EQ(ran, c.actionNow);
}

INSTANTIATE_TEST_SUITE_P(Launch, InterstitialGate,
                         ::testing::Values(
                             // Paused the whole time: 0 s of scaled time, the gaps still hold.
                             GateCase{"PausedGapsHold", 0, true},
                             // Slow motion: 0.8 s of scaled time, not yet past the gaps.
                             GateCase{"SlowMotionBeforeTheDeadline", 0.4f, true},
                             // Running: 2 s of scaled time, past the gaps: the interstitial first.
                             GateCase{"RunningGapsPassed", 1, false}),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

struct FreeShotCase {
  const char* name;
  const char* record;  // saved "config_shop"
  float shots;
};

void PrintTo(const FreeShotCase& c, std::ostream* os) { *os << c.name; }

class FreeShots : public Clocks, public ::testing::WithParamInterface<FreeShotCase> {};

TEST_P(FreeShots, ThePlayerTakesTheShopRecordsFreeShots) {
  Prefs::SetString("config_shop", GetParam().record);
  GameObject* go = engine_->instantiate("player", Vec3(0, 0, 0), identityRotation());
  ASSERT_NE(go, nullptr);
  EXPECT_FLOAT_EQ(go->getComponent<player>()->amount_ball_free, GetParam().shots);
}

INSTANTIATE_TEST_SUITE_P(
    Records, FreeShots,
    ::testing::Values(FreeShotCase{"FieldGiven", R"({"amount_ball_free": 7})", 7},
                      // The record's default for the field is 5.
                      FreeShotCase{"FieldMissing", R"({"coin_buy_skin1": 500})", 5},
                      FreeShotCase{"EmptyRecord", "{}", 5},
                      // A record that cannot be read keeps the player's own 15.
                      FreeShotCase{"Unreadable", "{broken", 15},
                      FreeShotCase{"WrongType", R"({"amount_ball_free": "many"})", 15},
                      FreeShotCase{"NeverConfigured", "_", 15}),
    [](const ::testing::TestParamInfo<FreeShotCase>& info) { return std::string(info.param.name); });

}  // namespace
