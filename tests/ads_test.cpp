// The local ad network: load latency in real time, fill and error codes, the full-screen
// show / reward / close sequence, banners, and notifications arriving on the main thread.
#include "platform/sdk/Ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"

namespace {
using pl::AdFormat;
using pl::LocalAdNetwork;

// Each test gets a new LocalAdNetwork as the SDK, and its ads write their notifications as text
// into events_. show() changes the network's state at once, while the notification reaches events_
// only when a later engine step runs the main-thread queue. That is why the tests check net_ right
// after a call but call take() after a step.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::mainThread::drain();
    pl::ads::setSdk(std::make_unique<LocalAdNetwork>());
    // The unique_ptr was handed to setSdk(), so net_ is only borrowed and must not be used once
    // another SDK is installed.
    net_ = pl::ads::localNetwork();
    ASSERT_NE(net_, nullptr);
    net_->setLatency(0.5);
  }
  void TearDown() override {
    // The SDK goes before the drain, so anything still queued when it is torn down cannot leak
    // into the next test.
    pl::ads::setSdk(nullptr);
    pl::mainThread::drain();
    // The banner test changes the screen size, which is shared by the whole process.
    pl::AppServices::reset();
  }

  // Records every notification of `ad` as text, in delivery order.
  void listen(pl::Ad& ad) {
    // The callbacks capture the fixture, so a listened ad must not deliver after the test ends.
    // The text does not say which ad it came from.
    auto& l = ad.listener;
    l.onLoaded = [this] { events_.push_back("loaded"); };
    l.onFailedToLoad = [this](int code) { events_.push_back("failedToLoad " + std::to_string(code)); };
    l.onOpened = [this] { events_.push_back("opened"); };
    l.onClosed = [this] { events_.push_back("closed"); };
    l.onRewardEarned = [this](const std::string& type, int amount) {
      events_.push_back("reward " + type + " " + std::to_string(amount));
    };
    l.onFailedToShow = [this](int code) { events_.push_back("failedToShow " + std::to_string(code)); };
    l.onPaid = [this](const pl::AdValue& v) {
      // The amount is in millionths of the currency: 20000 is 0.02 USD.
      events_.push_back("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + " " +
                        std::to_string(v.precision) + " " + v.adSourceName);
    };
  }
  // Empties the list as it returns it, so each check covers only what arrived since the previous
  // take().
  std::vector<std::string> take() { return std::exchange(events_, {}); }
  using Events = std::vector<std::string>;

  // Steps the engine until `seconds` of real time have passed since it started.
  void runUntil(double seconds) {
    while (pl::Time::unscaledTime() < seconds) engine_.step();
  }

  // Tests pass small absolute times to runUntil(), which works because the clock starts again with
  // each test's engine.
  pl::Engine engine_;
  LocalAdNetwork* net_ = nullptr;
  Events events_;
};

TEST_F(AdsTest, InitializeCompletesOnTheNextFrame) {
  int done = 0;
  pl::ads::sdk().initialize([&] { ++done; });
  EXPECT_TRUE(pl::ads::sdk().initialized());
  EXPECT_EQ(done, 0);
  engine_.step();
  EXPECT_EQ(done, 1);
}

TEST_F(AdsTest, RewardedVideoLoadsAfterTheLatencyThenShowsRewardsAndCloses) {
  net_->setReward("coins", 50);
  auto ad = pl::ads::sdk().createRewarded("video-unit");
  listen(*ad);
  ad->load();
  // The load began at time 0 with a latency of 0.5 s, so 0.45 falls just before it completes and
  // 0.6 leaves room for the length of a frame.
  runUntil(0.45);
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_EQ(net_->pendingLoads(), 1);
  EXPECT_EQ(take(), Events{});
  runUntil(0.6);
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(take(), Events{"loaded"});

  ad->show();
  EXPECT_EQ(net_->showing(), "rewarded");
  EXPECT_FALSE(ad->isLoaded()) << "a full-screen ad shows once";
  EXPECT_EQ(take(), Events{}) << "notifications wait for the main-thread queue";
  engine_.step();
  // The outer parentheses stop the macro from splitting the braced list at its comma.
  EXPECT_EQ(take(), (Events{"opened", "paid 20000 USD 1 LocalAdNetwork"}));

  // This call acts as well as answers: the first one grants the reward and returns true, the
  // second returns false and queues nothing, so a single reward arrives below.
  EXPECT_TRUE(net_->rewardShowing());
  EXPECT_FALSE(net_->rewardShowing()) << "the reward is granted once";
  EXPECT_TRUE(net_->showingState().rewardGranted);
  engine_.step();
  EXPECT_EQ(take(), Events{"reward coins 50"});
  // Earning the reward does not end the ad; it holds the screen until it is closed.
  EXPECT_EQ(net_->showing(), "rewarded");

  EXPECT_TRUE(net_->closeShowing());
  EXPECT_EQ(net_->showing(), "none");
  EXPECT_FALSE(net_->closeShowing());
  engine_.step();
  EXPECT_EQ(take(), Events{"closed"});

  // The earlier show used up the load, so showing again without a new load() is refused.
  ad->show();
  engine_.step();
  EXPECT_EQ(take(), Events{"failedToShow " + std::to_string(LocalAdNetwork::kErrorNotLoaded)});
  EXPECT_EQ(net_->showing(), "none");
}

TEST_F(AdsTest, FillOffFailsLoadsWithTheSetErrorCodeAfterTheLatency) {
  net_->setFill(false);
  net_->setErrorCode(7);
  auto ad = pl::ads::sdk().createInterstitial("inter-unit");
  listen(*ad);
  ad->load();
  runUntil(0.45);
  EXPECT_EQ(take(), Events{});
  runUntil(2);
  EXPECT_EQ(take(), Events{"failedToLoad 7"});
  EXPECT_FALSE(ad->isLoaded());
  // The refusal carries its own code, not the 7 from the failed load.
  ad->show();
  engine_.step();
  EXPECT_EQ(take(), Events{"failedToShow " + std::to_string(LocalAdNetwork::kErrorNotLoaded)});

  net_->setFill(true);
  net_->setLatency(0);
  // A failed ad object can be loaded again; with no latency, one step delivers the result.
  ad->load();
  engine_.step();
  EXPECT_EQ(take(), Events{"loaded"});
}

TEST_F(AdsTest, RewardedCloseWithoutRewardEarnsNothing) {
  net_->setLatency(0);
  auto ad = pl::ads::sdk().createRewarded("video-unit");
  listen(*ad);
  ad->load();
  engine_.step();
  ad->show();
  runUntil(30);  // autoClose is off: the video waits for the player
  EXPECT_EQ(net_->showing(), "rewarded");
  // show() came a frame after the clock started, so the time shown is slightly under 30.
  EXPECT_NEAR(net_->showingState().secondsShown, 30, 0.1);
  EXPECT_TRUE(net_->closeShowing());
  engine_.step();
  EXPECT_EQ(take(), (Events{"loaded", "opened", "paid 20000 USD 1 LocalAdNetwork", "closed"}));
}

TEST_F(AdsTest, AutoCloseEndsInterstitialsAndGrantsRewardsOnlyWhenOn) {
  // Both passes share net_ and events_, so each must end with nothing showing and the events
  // taken.
  for (bool autoClose : {false, true}) {
    SCOPED_TRACE(autoClose ? "autoClose on" : "autoClose off");
    net_->setAutoClose(autoClose);
    net_->setLatency(0);
    net_->setInterstitialSeconds(2);
    net_->setRewardSeconds(3);

    auto inter = pl::ads::sdk().createInterstitial("inter-unit");
    inter->load();
    engine_.step();
    inter->show();
    // Times are measured from the show because the second pass starts with the clock already well
    // past zero.
    const double shownAt = pl::Time::unscaledTime();
    runUntil(shownAt + 1.5);
    EXPECT_EQ(net_->showing(), "interstitial");
    // 2 s of length less 1.5 s shown leaves 0.5 s, and the countdown runs even with autoClose off.
    EXPECT_NEAR(net_->showingState().secondsToClose, 0.5, 0.05);
    runUntil(shownAt + 2.5);
    EXPECT_EQ(net_->showing(), autoClose ? "none" : "interstitial");
    // With autoClose off the interstitial is still up and would block the video below; with it on,
    // there is nothing left to close.
    net_->closeShowing();

    auto video = pl::ads::sdk().createRewarded("video-unit");
    listen(*video);
    video->load();
    engine_.step();
    video->show();
    const double videoAt = pl::Time::unscaledTime();
    runUntil(videoAt + 4);
    EXPECT_EQ(net_->showingState().rewardGranted, autoClose);
    EXPECT_EQ(net_->showing(), "rewarded") << "a rewarded video waits for its close button";
    net_->closeShowing();
    engine_.step();
    // "reward reward 1" is the default type and amount, since this test does not call setReward().
    const Events withReward{"loaded", "opened", "paid 20000 USD 1 LocalAdNetwork", "reward reward 1", "closed"};
    const Events without{"loaded", "opened", "paid 20000 USD 1 LocalAdNetwork", "closed"};
    EXPECT_EQ(take(), autoClose ? withReward : without);
  }
}

TEST_F(AdsTest, OneFullScreenAdAtATime) {
  net_->setLatency(0);
  auto open = pl::ads::sdk().createAppOpen("open-unit");
  auto inter = pl::ads::sdk().createInterstitial("inter-unit");
  listen(*inter);
  open->load();
  inter->load();
  engine_.step();
  open->show();
  inter->show();
  EXPECT_EQ(net_->showing(), "appopen");
  EXPECT_TRUE(inter->isLoaded()) << "a refused show keeps the ad";
  engine_.step();
  EXPECT_EQ(take(), (Events{"loaded", "failedToShow " + std::to_string(LocalAdNetwork::kErrorAlreadyShowing)}));
  net_->closeShowing();
  // The refused ad kept its load, so it shows without another load() once the screen is free.
  inter->show();
  EXPECT_EQ(net_->showing(), "interstitial");
}

TEST_F(AdsTest, ReplacedOrDestroyedAdsGetNoMoreNotifications) {
  auto first = pl::ads::sdk().createRewarded("video-unit");
  listen(*first);
  first->load();
  runUntil(0.2);
  first = pl::ads::sdk().createRewarded("video-unit");  // replaces the one loading
  EXPECT_EQ(net_->pendingLoads(), 0);
  // Runs well past the 0.5 s latency, when the replaced ad's load would have completed.
  runUntil(1);
  EXPECT_EQ(take(), Events{});

  net_->setLatency(0);
  auto inter = pl::ads::sdk().createInterstitial("inter-unit");
  listen(*inter);
  inter->load();
  inter->destroy();
  engine_.step();
  EXPECT_EQ(take(), Events{}) << "the loaded notification was already queued but the ad is gone";
  EXPECT_FALSE(inter->isLoaded());

  // Replacing the SDK detaches the ads it made.
  auto banner = pl::ads::sdk().createBanner("banner-unit", pl::BannerSize::Standard, pl::BannerPosition::Bottom);
  listen(*banner);
  pl::ads::setSdk(nullptr);
  // The banner object outlives its SDK, so calls on it must still be harmless and do nothing.
  banner->load();
  engine_.step();
  EXPECT_EQ(take(), Events{});
  EXPECT_FALSE(banner->isLoaded());
  // net_ belonged to the replaced SDK, so the current local network is fetched again.
  EXPECT_TRUE(pl::ads::localNetwork()->visibleBanners().empty());
}

TEST_F(AdsTest, BannersAppearOnceLoadedUntilHidden) {
  net_->setLatency(0);
  net_->setPaidMicros(AdFormat::Banner, 1234);
  auto bottom = pl::ads::sdk().createBanner("bottom-unit", pl::BannerSize::Adaptive, pl::BannerPosition::Bottom);
  auto top = pl::ads::sdk().createBanner("top-unit", pl::BannerSize::Standard, pl::BannerPosition::TopLeft);
  listen(*bottom);
  // Hidden before loading, so top loads without appearing and only bottom opens below.
  top->hide();
  bottom->load();
  top->load();
  engine_.step();
  EXPECT_EQ(take(), (Events{"loaded", "opened", "paid 1234 USD 1 LocalAdNetwork"}));
  auto visible = net_->visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->unitId(), "bottom-unit");
  EXPECT_EQ(net_->showing(), "none") << "banners are not full-screen ads";

  EXPECT_EQ(top->widthPixels(), 320);
  EXPECT_EQ(top->heightPixels(), 50);
  // An adaptive banner follows the screen width even when it changes after loading; the standard
  // one is 320 by 50.
  pl::AppServices::setScreenSize(2400, 1080);
  EXPECT_EQ(bottom->widthPixels(), 2400);
  EXPECT_GE(bottom->heightPixels(), 50);

  bottom->hide();
  // top was loaded while hidden, so it becomes visible at once, with no new load or step.
  top->show();
  visible = net_->visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->unitId(), "top-unit");
  EXPECT_FALSE(bottom->isVisible());
  bottom->show();
  engine_.step();
  EXPECT_EQ(take(), Events{}) << "showing again after a hide is the same impression";
  EXPECT_EQ(net_->visibleBanners().size(), 2u);
}

}  // namespace
