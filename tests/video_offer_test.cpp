// Video offers whose video does not show: a replaced video whose successor fails to load, a
// "loaded" flag that no loaded video backs, and a network that refuses to show. Every button that
// hides its panel before the video must bring the player back to a panel (or to play), never
// leave the attempt with no panel, no video and the game paused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "bosses/Princess.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "objects/addHeart.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "tests/AdsSceneTest.h"

using namespace pl;

namespace {

enum class Failure { ReplacedLoadFails, FlagWithoutVideo, ShowRefused };

struct OfferCase {
  const char* name;
  std::function<void(gameControll&, canvasControll&)> open;   // the panel as the player sees it
  std::function<void(gameControll&)> press;                  // the video button
  std::function<void(gameControll&, canvasControll&)> check;  // once the offer settled
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

bool shown(const Ref<GameObject>& g) { return g && g->activeSelf(); }

const OfferCase kOffers[] = {
    {"SaveMe",
     [](gameControll&, canvasControll& c) {
       c.panelLose->setActive(true);
       Time::setTimeScale(0);
     },
     [](gameControll& gc) { gc.btSaveMe(); },
     [](gameControll&, canvasControll& c) {
       EXPECT_TRUE(shown(c.panelEndGame)) << "the end panel follows the save-me offer";
     }},
    {"Triple",
     [](gameControll& gc, canvasControll& c) {
       c.panelBonus->setActive(true);
       gc.coin_bonus = 30;
     },
     [](gameControll& gc) { gc.btBonus(); },
     [](gameControll&, canvasControll& c) {
       EXPECT_TRUE(shown(c.panelBonus) || shown(c.panelLevelComplete)) << "the bonus or level-complete panel";
     }},
    {"IceRefill",
     [](gameControll& gc, canvasControll&) {
       gc.panelBonusBullectIce->setActive(true);
       Time::setTimeScale(0);  // the ice offer pauses the game
     },
     [](gameControll& gc) { gc.videoBonusBullectIce(); },
     [](gameControll&, canvasControll&) { EXPECT_EQ(Time::timeScale(), 1.0f) << "play goes on"; }},
    {"GiftBox", [](gameControll& gc, canvasControll&) { gc.btBox(); },
     [](gameControll& gc) { gc.watchVideoGiftBox(); },
     [](gameControll&, canvasControll& c) {
       EXPECT_FALSE(shown(c.panelGiftBox));
       EXPECT_EQ(Time::timeScale(), 1.0f) << "play goes on";
     }},
};

std::string failureName(Failure f) {
  switch (f) {
    case Failure::ReplacedLoadFails: return "ReplacedLoadFails";
    case Failure::FlagWithoutVideo: return "FlagWithoutVideo";
    case Failure::ShowRefused: return "ShowRefused";
  }
  return "";
}

class VideoOffers : public AdsSceneTest, public ::testing::WithParamInterface<std::tuple<OfferCase, Failure>> {};

TEST_P(VideoOffers, NoVideoStillEndsOnAPanel) {
  const auto& [offer, failure] = GetParam();
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  canvasControll* c = canvasControll::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(a->videoLoadEd);

  std::shared_ptr<Ad> other;
  if (failure == Failure::ShowRefused) {
    // Another full-screen ad is on screen: the network refuses to show ours.
    other = net_->createRewarded("v-other");
    other->load();
    run(0.1);
    other->show();
    run(0.1);
    ASSERT_EQ(net_->showing(), "rewarded");
  } else {
    // A new request replaces the loaded video and fails.
    net_->setFill(false);
    a->RequestRewarded("no_internet");
    run(0.1);
    EXPECT_FALSE(a->videoLoadEd) << "a failed load leaves nothing loaded";
    if (failure == Failure::FlagWithoutVideo) a->videoLoadEd = true;
  }

  offer.open(*gc, *c);
  offer.press(*gc);
  run(0.2);
  if (other) {
    ASSERT_TRUE(net_->closeShowing());
    other.reset();
  }
  EXPECT_EQ(net_->showing(), "none");
  run(2.5);  // every not-ready path has settled (the save-me end panel after 0.5 s, the bonus after 2 s)
  offer.check(*gc, *c);
  if (failure == Failure::ShowRefused) EXPECT_TRUE(a->videoLoadEd) << "a fresh video was asked for and loaded";
  else EXPECT_FALSE(a->videoLoadEd) << "no video is loaded";
  Time::setTimeScale(1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, VideoOffers,
                         ::testing::Combine(::testing::ValuesIn(kOffers),
                                            ::testing::Values(Failure::ReplacedLoadFails, Failure::FlagWithoutVideo,
                                                              Failure::ShowRefused)),
                         [](const ::testing::TestParamInfo<std::tuple<OfferCase, Failure>>& info) {
                           return std::string(std::get<0>(info.param).name) + failureName(std::get<1>(info.param));
                         });

// The princess's offer bubble and the extra heart's button hide or lock as their video starts;
// when none shows they are there again for another try.
TEST_F(AdsSceneTest, ThePrincessAndHeartOffersStayWhenNoVideoShows) {
  ::ads* a = openGameplay();
  net_->setFill(false);
  a->RequestRewarded("no_internet");
  run(0.1);
  a->videoLoadEd = true;  // the flag alone, with no video behind it
  GameObject* pg = engine_->instantiate("Princess");
  ASSERT_NE(pg, nullptr);
  auto* princess = pg->getComponent<Princess>();
  ASSERT_NE(princess, nullptr);
  ASSERT_TRUE(princess->WV);
  princess->WV->setActive(true);
  princess->btWatchVideo();
  EXPECT_TRUE(princess->WV->activeSelf()) << "the bubble is back";
  GameObject* hg = engine_->instantiate("addHeart");
  ASSERT_NE(hg, nullptr);
  auto* heart = hg->getComponent<addHeart>();
  ASSERT_NE(heart, nullptr);
  engine_->step();
  a->videoLoadEd = true;
  heart->btGetHeart();
  EXPECT_FALSE(heart->touchBT) << "the button works again";
  EXPECT_EQ(net_->showing(), "none");
}

// The connectivity retry keeps the video it already has: asking for another could lose it.
TEST_F(AdsSceneTest, TheConnectivityRetryKeepsALoadedVideo) {
  httplib::Server server;
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  ::ads* a = openGameplay();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(a->videoLoadEd);
  const std::shared_ptr<Ad> loaded = a->rewardedAd;
  net_->setFill(false);  // a new request would fail
  gc->connectivityUrl = "http://127.0.0.1:" + std::to_string(port) + "/ok";
  gc->btTryAgain();
  for (int i = 0; i < 400 && web::activeRequests() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  run(4.5);
  EXPECT_EQ(a->rewardedAd, loaded) << "the loaded video was not replaced";
  EXPECT_TRUE(a->videoLoadEd);
  ASSERT_NE(gc->textOfPopupNoInternet, nullptr);
  EXPECT_EQ(gc->textOfPopupNoInternet->text, "IS CONNECTED");
  server.stop();
  t.join();
}

}  // namespace
