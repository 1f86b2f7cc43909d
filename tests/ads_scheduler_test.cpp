// The ad scheduler over the local ad network in the game's own gameplay scene: interstitial gaps,
// the next-level rule, the waiting dialog, close actions, rewarded videos granted, closed early
// or not loaded, the request after every close, revenue reports, and the scheduler surviving
// scene changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/controllEvent.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/MainThread.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/net/Web.h"
#include "platform/sdk/Ads.h"
#include "state/Data.h"
#include "tests/AdsSceneTest.h"

using namespace pl;

namespace {

// Drives the ad scheduler inside a running gameplay scene and checks what the local ad network has
// on screen. A test opens the scene, triggers an ad through a game button or a direct scheduler
// call, and moves time on with run() so that loads, delays and callbacks can happen. It then plays
// the user's part with closeShowing() and rewardShowing(), and reads scheduler flags, saved
// preferences and recorded events. Work that follows a close is delayed, so the checks on it need
// more run() time first. The last test runs the game binary as a separate process instead.
class AdsScheduler : public AdsSceneTest {};

TEST_F(AdsScheduler, StartUpReadsTheFallbackIdentifiersAndLoadsEveryPlacement) {
  ::ads* a = openGameplay();
  EXPECT_EQ(a->interstitials_ID, "i-general");
  EXPECT_EQ(a->open_app, "o-open");
  // Three placements load independently: interLoadED covers the general interstitial,
  // interLoadED_1 the next-level one and videoLoadEd the rewarded video. The later tests depend on
  // these flags being set by the time openGameplay() returns.
  EXPECT_TRUE(a->interLoadED);
  EXPECT_TRUE(a->interLoadED_1);
  EXPECT_TRUE(a->videoLoadEd);
  // Nothing has been shown yet in this scene, so the gap below does not hold back the first
  // interstitial.
  EXPECT_TRUE(a->CheckShowAd());
  EXPECT_FLOAT_EQ(a->timeBetweenTwoShowsInter, 30);
  EXPECT_EQ(a->position_request, "start_screen");
  EXPECT_TRUE(a->bannerTop) << "the level start asks for the in-game banner";
}

TEST_F(AdsScheduler, SurvivesSceneChangesAndALaterStartSceneCopyRemovesItself) {
  ::ads* a = openGameplay();
  // Going back to scene 0 brings in a second scheduler while the first is still alive. The half
  // second after it gives the newcomer time to remove itself before the components are counted.
  engine_->loadSceneNow(0);
  run(0.5);
  // Comparing the pointer, not just the count, proves that the survivor is the original object,
  // which still holds its loaded ads.
  EXPECT_EQ(::ads::instance, a);
  EXPECT_EQ(engine_->findComponents("ads").size(), 1u) << "the start scene's own copy stays";
  EXPECT_TRUE(a->interLoadED) << "the loaded interstitial went with the old scene";
  engine_->loadSceneNow(1);
  run(0.5);
  EXPECT_EQ(::ads::instance, a);
}

// ---- interstitial gaps: restarts after an interstitial

struct GapCase {
  const char* name;
  int gap;             // TimeBetweenTwoShowsInter
  // Counted on top of the short run() calls in the test body. With no video, the second restart
  // comes 0.5 + wait seconds after the close: 10.5 s for a wait of 10, and 4.0 s for a wait of
  // 3.5.
  double wait;         // seconds between the two restarts
  bool videoBetween;   // a gift-box video pays between them
  bool secondShows;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class InterGaps : public AdsScheduler, public ::testing::WithParamInterface<GapCase> {};

// Two gaps are at work: one since the last interstitial, set by the case, and one since the last
// rewarded video. The first restart has to show its ad, otherwise there is nothing to measure the
// second one against.
TEST_P(InterGaps, ASecondRestartShowsTheInterstitialOnlyAfterBothGaps) {
  const GapCase& c = GetParam();
  Data::TimeBetweenTwoShowsInter.set(c.gap);
  ::ads* a = openGameplay();
  // Reads the configuration at this point, so the gap stored above is in force before the first
  // restart.
  a->DelayGetConfig();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);

  gc->btRestart();
  run(0.1);
  ASSERT_EQ(net_->showing(), "interstitial");
  EXPECT_TRUE(a->afterCloseADS);
  EXPECT_FALSE(a->bannerTopIsShowing) << "banners hide under a full-screen ad";
  // Until this close the first ad is still on screen, and showing() could not tell a second
  // interstitial from the first.
  ASSERT_TRUE(net_->closeShowing());
  run(0.5);
  EXPECT_EQ(named(takeEvents(), "ad_inter_show"), std::vector<std::string>{"ad_inter_show ad_inter_position=restart"});
  EXPECT_TRUE(a->interLoadED) << "the next one is requested after the report";

  // In the video case the interstitial gap has long passed at the second restart: 0.5 + 0.1 + 0.1
  // + 0.5 + 3.5 = 4.7 s against a gap of 3. What still blocks the ad is the video, closed 4.0 s
  // earlier.
  if (c.videoBetween) {
    gc->watchVideoGiftBox();
    run(0.1);
    ASSERT_EQ(net_->showing(), "rewarded");
    ASSERT_TRUE(net_->rewardShowing());
    run(0.1);
    ASSERT_TRUE(net_->closeShowing());
    run(0.5);
  }
  run(c.wait);
  gc->btRestart();
  run(0.1);
  EXPECT_EQ(net_->showing(), c.secondShows ? "interstitial" : "none");
}

// The second and third cases share the same gap and wait and differ only in the video, so a
// different result can come only from the video.
INSTANTIATE_TEST_SUITE_P(
    Restarts, InterGaps,
    ::testing::Values(GapCase{"TenSecondsIntoAThirtySecondGap", 30, 10, false, false},
                      GapCase{"AfterAThreeSecondGap", 3, 3.5, false, true},
                      GapCase{"AfterTheGapButTooSoonAfterAVideo", 3, 3.5, true, false}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// ---- next-level interstitial rule

struct NextLevelCase {
  const char* name;
  // Text of the form YES_4: the part before the underscore switches the rule on, and the number
  // after it is the lowest level that shows the ad. Level 4 passes with YES_4 and level 3 does
  // not.
  const char* setting;  // Bonus_it_at_startlevel
  int level;
  bool eligible;        // IN_or_NotIn
  bool shows;
};

void PrintTo(const NextLevelCase& c, std::ostream* os) { *os << c.name; }

class NextLevelRule : public AdsScheduler, public ::testing::WithParamInterface<NextLevelCase> {};

TEST_P(NextLevelRule, TheSecondInterstitialFollowsTheSetting) {
  const NextLevelCase& c = GetParam();
  // Stored before the scene opens, so the scheduler finds the value from its start.
  Data::Bonus_it_at_startlevel.set(c.setting);
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  // With the ad known to be loaded, a case that expects "none" can pass only because the rule
  // refused, not because there was nothing to show.
  ASSERT_TRUE(a->interLoadED_1);
  // The level and the eligibility are written straight into the game controller, which spares the
  // test from playing up to that level. InterNextLevel() has to be called after both are set.
  gc->levelLuu = c.level;
  gc->IN_or_NotIn = c.eligible;
  a->InterNextLevel();
  run(0.1);
  EXPECT_EQ(net_->showing(), c.shows ? "interstitial" : "none");
  if (!c.shows) return;
  // The unit tells the next-level placement apart from the general interstitial, whose unit is
  // i-general; showing() reports both as "interstitial".
  EXPECT_EQ(net_->showingState().unitId, "i-next");
  ASSERT_TRUE(net_->closeShowing());
  run(0.5);
  EXPECT_EQ(named(takeEvents(), "ad_inter_in_game_show"),
            std::vector<std::string>{"ad_inter_in_game_show ad_inter_position=bonus_it_at_startlevel"});
  EXPECT_TRUE(a->interLoadED_1) << "requested again 0.25 s after the close";
}

// The refusing cases each break one condition: the level, the YES, the eligibility or the
// underscore. Level 9 is well above 4, so in the last three the level is not what stops the ad.
INSTANTIATE_TEST_SUITE_P(
    Settings, NextLevelRule,
    ::testing::Values(NextLevelCase{"Yes4AtLevel4", "YES_4", 4, true, true},
                      NextLevelCase{"Yes4AtLevel3", "YES_4", 3, true, false},
                      NextLevelCase{"No4AtLevel9", "NO_4", 9, true, false},
                      NextLevelCase{"Yes4NotEligible", "YES_4", 9, false, false},
                      NextLevelCase{"NoUnderscoreMeansNever", "YES4", 9, true, false}),
    [](const ::testing::TestParamInfo<NextLevelCase>& info) { return std::string(info.param.name); });

// ---- waiting dialog and close actions

TEST_F(AdsScheduler, TheWaitingDialogShowsForTheConfiguredMillisecondsBeforeTheInterstitial) {
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  ASSERT_TRUE(gc && gc->panelDialog);
  // In milliseconds, while run() takes seconds. The checks sit on both sides of the limit: at 1.4
  // s the dialog is still alone, and at 1.4 + 0.2 = 1.6 s the ad is up.
  a->time_before_show_inter = 1500;
  a->showInter("");
  EXPECT_TRUE(gc->panelDialog->activeSelf());
  run(1.4);
  EXPECT_EQ(net_->showing(), "none");
  EXPECT_TRUE(gc->panelDialog->activeSelf());
  run(0.2);
  EXPECT_EQ(net_->showing(), "interstitial");
  ASSERT_TRUE(net_->closeShowing());
  run(0.3);
  EXPECT_FALSE(gc->panelDialog->activeSelf()) << "the report hides it";
}

TEST_F(AdsScheduler, ACloseActionRunsOnlyAfterAShownInterstitialCloses) {
  ::ads* a = openGameplay();
  canvasControll* c = canvasControll::instance;
  ASSERT_TRUE(c && c->panelPause);
  // Nothing loaded: nothing shows and the action never runs.
  a->interLoadED = false;
  // The close action is passed as text in the form Class.method. Opening the pause panel is its
  // visible effect, so the panel's state shows whether the action has run.
  a->showInter("gameControll.btPause");
  run(1);
  EXPECT_EQ(net_->showing(), "none");
  EXPECT_FALSE(c->panelPause->activeSelf());

  // The flag was cleared by hand above, so a fresh request is needed before the second half can
  // show an ad.
  a->RequestInterstitial();
  run(0.1);
  ASSERT_TRUE(a->interLoadED);
  a->showInter("gameControll.btPause");
  run(3);
  EXPECT_EQ(net_->showing(), "interstitial");
  EXPECT_FALSE(c->panelPause->activeSelf()) << "ran while the ad was on screen";
  ASSERT_TRUE(net_->closeShowing());
  // The two steps of 0.2 s bracket the 0.3 s delay: the action must not have run at 0.2 s and must
  // have run by 0.4 s.
  run(0.2);
  EXPECT_FALSE(c->panelPause->activeSelf()) << "ran before 0.3 s after the close";
  run(0.2);
  EXPECT_TRUE(c->panelPause->activeSelf());
  // The time scale is global state, so it is set back to normal for the tests that run after this
  // one in the same process.
  Time::setTimeScale(1);
}

TEST_F(AdsScheduler, PaidImpressionsAreReportedWithValueMicrosAndUnit) {
  ::ads* a = openGameplay();
  // Set before the show, because the payment is reported while the ad is on screen; this test
  // never closes it. 12000 micros are 12000 / 1000000 = 0.012 in the currency, which is the value
  // expected below.
  net_->setPaidMicros(AdFormat::Interstitial, 12000);
  a->showInter("");
  run(0.1);
  const auto paid = named(takeEvents(), "paid_ad_impressions");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0],
            "paid_ad_impressions value=0.012 valuemicros=12000 precision=ESTIMATED currency=USD adunitid=i-general "
            "network=LocalAdNetwork");
  bool revenue = false;
  // The attribution client keeps its own event list, separate from the one that takeEvents() of
  // the fixture returned above, so the revenue event has to be looked for here.
  for (const auto& e : analytics::attribution().takeEvents())
    if (e.name == "ad_revenue") revenue = true;
  EXPECT_TRUE(revenue);
}

// ---- rewarded videos: granted, closed early, not loaded

enum class Outcome { Granted, ClosedEarly, NotLoaded };

// One way of offering a video, described by three steps that share the same game controller. The
// test body calls them in the order prepare, offer, check, and only check needs to know the
// outcome.
struct VideoCase {
  const char* name;
  const char* position;
  std::function<void(gameControll&)> prepare;  // the state before the offer
  std::function<void(gameControll&)> offer;
  std::function<void(gameControll&, Outcome)> check;  // after the outcome settled
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Outcome o, std::ostream* os) { *os << static_cast<int>(o); }

class RewardedVideos : public AdsScheduler, public ::testing::WithParamInterface<std::tuple<VideoCase, Outcome>> {};

TEST_P(RewardedVideos, RewardFallbackOrNotReadyPath) {
  const auto& [c, outcome] = GetParam();
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  // Turning the fill off alone would leave the video that was loaded at the start. The new request
  // drops that one and then fails, which leaves the offer with nothing to show.
  if (outcome == Outcome::NotLoaded) {
    net_->setFill(false);
    a->RequestRewarded("start_screen");  // replaces the loaded one: nothing loaded now
    run(0.1);
    EXPECT_FALSE(a->videoLoadEd) << "the replaced video is gone and its successor failed";
  }
  c.prepare(*gc);
  takeEvents();
  c.offer(*gc);
  run(0.1);
  if (outcome == Outcome::NotLoaded) {
    EXPECT_EQ(net_->showing(), "none");
    EXPECT_EQ(a->position_request, c.position) << "the offer asks for a video for next time";
  } else {
    ASSERT_EQ(net_->showing(), "rewarded");
    if (outcome == Outcome::Granted) {
      ASSERT_TRUE(net_->rewardShowing());
    }
    run(0.1);
    ASSERT_TRUE(net_->closeShowing());
    run(0.1);
    EXPECT_EQ(a->position_request, c.position) << "a new video is requested for the closed position";
    EXPECT_TRUE(a->videoLoadEd) << "and it loads";
  }
  // What happens after a close, such as the fallback for a lost video, is decided with a delay.
  // The wait lets it finish, so that the check does not read a state that is about to change.
  run(1.0);
  c.check(*gc, outcome);
  Time::setTimeScale(1);
}

// Each prepare step sets a known starting value that the check compares against, for example 10
// coins before the gift box. Four offers with three outcomes make twelve tests, so a new entry
// here adds three and its check has to cover every outcome.
const VideoCase kVideoCases[] = {
    {"SaveMe", "popup_saveme", [](gameControll& gc) { gc.countHeart = 0; },
     [](gameControll& gc) { gc.btSaveMe(); },
     [](gameControll& gc, Outcome o) {
       canvasControll* c = canvasControll::instance;
       EXPECT_EQ(gc.countHeart, o == Outcome::Granted ? 1 : 0);
       EXPECT_EQ(c->panelEndGame->activeSelf(), o != Outcome::Granted) << "the end panel after a lost video";
     }},
    {"SkipLevel", "skip_level", [](gameControll&) { Prefs::SetInt("lU", 2); },
     [](gameControll& gc) { gc.skipLevel(); },
     [](gameControll&, Outcome o) {
       // Closed early: no skip; granted, or no video at all: the skip happens.
       EXPECT_EQ(Prefs::GetInt("lU", 0), o == Outcome::ClosedEarly ? 2 : 3);
     }},
    {"GiftBox", "popup_giftBox", [](gameControll&) { Prefs::SetInt("coin", 10); },
     [](gameControll& gc) { gc.watchVideoGiftBox(); },
     [](gameControll&, Outcome o) {
       const int reward = static_cast<int>(::ads::instance->coinReward);
       EXPECT_EQ(Prefs::GetInt("coin", 0), o == Outcome::Granted ? 10 + reward : 10);
     }},
    {"IceBullets", "popup_bullect_ice", [](gameControll&) { Prefs::SetInt("bullectIce", 0); },
     [](gameControll& gc) { gc.videoBonusBullectIce(); },
     [](gameControll&, Outcome o) {
       EXPECT_EQ(Prefs::GetInt("bullectIce", 0) > 0, o == Outcome::Granted);
     }},
};

// There is no default branch, so a compiler with switch warnings on points out an outcome added
// without a name.
std::string outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Granted: return "Granted";
    case Outcome::ClosedEarly: return "ClosedEarly";
    case Outcome::NotLoaded: return "NotLoaded";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewardedVideos,
                         ::testing::Combine(::testing::ValuesIn(kVideoCases),
                                            ::testing::Values(Outcome::Granted, Outcome::ClosedEarly,
                                                              Outcome::NotLoaded)),
                         [](const ::testing::TestParamInfo<std::tuple<VideoCase, Outcome>>& info) {
                           // Joins both parts into one name, such as SaveMeClosedEarly. GoogleTest
                           // requires parameter names to be unique and made of letters, digits or
                           // underscores, so case names must not contain spaces.
                           return std::string(std::get<0>(info.param).name) + outcomeName(std::get<1>(info.param));
                         });

TEST_F(AdsScheduler, ARewardReportedJustAfterTheCloseStillPaysAndSuppressesTheFallback) {
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  canvasControll* c = canvasControll::instance;
  gc->countHeart = 0;
  gc->btSaveMe();
  run(0.1);
  ASSERT_EQ(net_->showing(), "rewarded");
  // A copy of the listener, not a reference: after the close, rewardedAd refers to the newly
  // requested video, and the late reward has to reach the callbacks of the one that was shown.
  const AdListener shown = a->rewardedAd->listener;  // the close replaces the object
  ASSERT_TRUE(net_->closeShowing());
  run(0.1);
  shown.onRewardEarned("reward", 1);  // the SDK reports the reward 0.1 s after the close
  run(0.5);
  EXPECT_EQ(gc->countHeart, 1) << "the revival is paid";
  EXPECT_FALSE(c->panelEndGame->activeSelf()) << "the lost-video fallback ran anyway";
  EXPECT_FALSE(a->userEarnedReward);
  EXPECT_FALSE(a->video_save) << "the check clears the kinds";
  const auto rewards = named(takeEvents(), "ad_video_reward");
  EXPECT_EQ(rewards, std::vector<std::string>{"ad_video_reward ad_video_position=popup_saveme ad_video_rewardType=revival"});
}

TEST_F(AdsScheduler, VideoCountsSendTheirCampaignEvents) {
  ::ads* a = openGameplay();
  // Three rounds reach the counts 1 and 3, which send an event, and pass 2, which sends none. That
  // is why three videos leave two events of each kind.
  for (int i = 0; i < 3; ++i) {
    a->showVideo("", "popup_giftBox", "coin");
    run(0.1);
    ASSERT_EQ(net_->showing(), "rewarded") << "video " << i;
    ASSERT_TRUE(net_->rewardShowing());
    run(0.1);
    ASSERT_TRUE(net_->closeShowing());
    run(0.3);
  }
  EXPECT_EQ(Prefs::GetInt("countAdVideo", 0), 3);
  const auto events = takeEvents();
  // The name is given without its number, so the result holds the events for every count that was
  // sent.
  EXPECT_EQ(named(events, "campaign_ad_video_view_"),
            (std::vector<std::string>{"campaign_ad_video_view_1 day=0 session=1", "campaign_ad_video_view_3 day=0 session=1"}));
  EXPECT_EQ(named(events, "campaign_ad_total_view_").size(), 2u);
}

// ---- end to end: the shipped scenes, a first launch playing C00 to its door and a video reward

TEST(AdsPlaythrough, AFirstLaunchPlaysC00ToTheDoorAndTriplesTheBonusWithAVideo) {
  // mkdtemp replaces the six X characters in place, so the path has to be a writable array and not
  // a string literal.
  char tmpl[] = "/tmp/pl-ads-play-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // The timeout ends a run that hangs. Only standard output is read back; log lines on standard
  // error would otherwise mix with the script's results.
  const std::string cmd = std::string("timeout 60 \"") + PL_BINARY + "\" --headless --data-dir \"" + dir +
                          "\" --content \"" + PL_SOURCE_DIR + "/content\" --script \"" + PL_SOURCE_DIR +
                          "/tests/fixtures/ads/video_reward.script\" 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines;
  char buf[1 << 16];
  std::string line;
  while (fgets(buf, sizeof buf, p)) {
    line += buf;
    // A line longer than the buffer arrives in pieces, and a piece without a newline is kept and
    // extended by the next read. Text after the last newline is not added to the list.
    if (line.back() != '\n') continue;
    line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  pclose(p);
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("error", 0), std::string::npos) << "line " << i + 1 << ": " << lines[i];
  // The script's last line of output carries the recorded events, so a command that prints
  // something after them would break the checks below.
  const std::string& events = lines.back();
  // Returns the largest possible position for text that is absent. The order checks at the end
  // would accept a missing second event, so they depend on the presence checks that come before
  // them.
  auto at = [&](const std::string& what) { return events.find(what); };
  for (const char* e : {"\"level_win\"", "\"ad_video_show\"", "\"ad_video_reward\"", "\"campaign_ad_video_view_1\""})
    EXPECT_NE(at(e), std::string::npos) << e;
  EXPECT_NE(at(R"({"name":"ad_video_reward","params":[["ad_video_position","popup_bonus"],["ad_video_rewardType","coin"]]})"),
            std::string::npos);
  EXPECT_LT(at("\"level_win\""), at("\"ad_video_show\"")) << "the video follows the win";
  EXPECT_LT(at("\"ad_video_show\""), at("\"ad_video_reward\""));
}

}  // namespace
