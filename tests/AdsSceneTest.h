#pragma once
// The ad scheduler over the local ad network (no latency) in the game's own gameplay scene, with
// a configured store, so the scheduler's timings are the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/controllEvent.h"
#include "platform/core/MainThread.h"
#include "platform/core/Random.h"
#include "platform/net/Web.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "state/Data.h"
#include "tests/GameplaySceneTest.h"

class AdsSceneTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    pl::mainThread::drain();
    pl::ads::setSdk(std::make_unique<pl::LocalAdNetwork>());
    net_ = pl::ads::localNetwork();
    net_->setLatency(0);
    pl::web::setInterfaceProbe([] { return true; });
    pl::Random::seed(7);
    Data::TimeBetweenTwoShowsInter.set(30);  // a configured store: the built-in values stay out
    Data::TimeBetweenTwoShowsVideoAndInter.set(20);
    Data::Time_before_show_inter.set(0);
    Data::Session_show_app_open.set(1000);  // no app-open ad at start-up
    Data::Rate_show_shop.set(0);
    Data::Level_need_internet_to_play.set(1000);
    Data::Percentage_show_inter.set(100);
    pl::Prefs::SetInt("lU", 2);
  }
  void TearDown() override {
    GameplaySceneTest::TearDown();
    pl::ads::setSdk(nullptr);
    pl::web::setInterfaceProbe({});
    pl::mainThread::drain();
  }

  // The scheduler as the start scene leaves it, then the gameplay scene on level 2; start-up
  // has run (identifiers read, every placement requested and loaded).
  ::ads* openGameplay() {
    pl::GameObject* go = engine_->createObject("ads");
    auto* a = go->addComponent<::ads>();
    a->ListID = {"b-bottom", "b-ingame", "i-general", "i-next", "v-video", "o-open"};
    engine_->createObject("controllEvent")->addComponent<controllEvent>();
    engine_->loadSceneNow(1);
    EXPECT_EQ(engine_->lastLoadError(), "");
    run(4.5);  // InitAds at 0.15 s, the timing copy at 4 s
    EXPECT_EQ(::ads::instance, a);
    takeEvents();
    return a;
  }

  void run(double seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) engine_->step();
  }

  std::vector<std::string> takeEvents() {
    std::vector<std::string> out;
    for (const auto& e : pl::analytics::client().takeEvents()) {
      std::string line = e.name;
      for (const auto& p : e.params) line += " " + p.name + "=" + pl::paramText(p.value);
      out.push_back(line);
    }
    return out;
  }
  static std::vector<std::string> named(const std::vector<std::string>& events, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  pl::LocalAdNetwork* net_ = nullptr;
};
