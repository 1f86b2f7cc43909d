// The country lookups of the services object against a loopback geolocation service: every
// launch sets this launch's country, the very first launch also saves the installation
// country; network errors store nothing, unreadable answers store "XX" / "XY", and an offline
// first launch is never looked up again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "EngineTest.h"
#include "PromoTestServer.h"
#include "platform/core/GameObject.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "services/MoreGames.h"
#include "services/musicBackGround.h"
#include "state/SessionCounter.h"

namespace {
using promotest::Answer;

class CountryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    pl::remoteconfig::setUrl("");
    sessionCounter::setDateSource([] { return std::string("14-06-2024"); });
    pl::web::setNetworkEnabled(true);
  }
  void TearDown() override {
    settleAll();
    pl::web::setNetworkEnabled(true);
    sessionCounter::setDateSource({});
    EngineTest::TearDown();
  }
  void settleAll() {
    if (engine_) promotest::settle(*engine_);
  }
  void pointAt(const std::string& url) { std::ofstream(dir_ + "/settings.json") << R"({"geolocation_url": ")" + url + "\"}"; }
  void laterLaunch() {
    pl::Prefs::SetInt("session", 3);
    pl::Prefs::SetInt("firstTimeDay", 1);
  }
  musicBackGround* launch() {
    pl::GameObject* go = engine_->createObject("musicBackGround");
    auto* m = go->addComponent<musicBackGround>();
    engine_->step();
    return m;
  }
  // A new launch of the game: a fresh engine (the services object goes with the old one).
  void relaunch() {
    settleAll();
    engine_.reset();
    engine_ = std::make_unique<pl::Engine>();
  }

  promotest::Server server_;
};

struct Case {
  const char* name;
  Answer answer;
  bool refused;         // nothing listens at the address
  std::string launch;   // `coumtry` after the lookup
  std::string first;    // saved "coumtry_first" after a first launch
};

class CountryAnswerTest : public CountryTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CountryAnswerTest, EveryLaunchAndTheFirstLaunchStoreWhatTheAnswerSays) {
  const Case& c = GetParam();
  server_.route("/geo", c.answer);
  pointAt(c.refused ? "http://127.0.0.1:1/geo" : server_.url("/geo"));

  // The very first launch: both lookups.
  musicBackGround* m = launch();
  settleAll();
  EXPECT_EQ(m->coumtry, c.launch);
  EXPECT_EQ(pl::Prefs::GetString("coumtry_first", " "), c.first);
  EXPECT_EQ(pl::Prefs::HasKey("coumtry_first"), c.first != " ");
  EXPECT_EQ(m->coumtry_first, c.first == " " ? "" : c.first);
  if (!c.refused) {
    EXPECT_EQ(server_.count("/geo"), 2);
  }

  // A later launch: only this launch's lookup; the saved first country stays.
  relaunch();
  pl::Prefs::SetString("coumtry_first", "ZZ");
  m = launch();
  settleAll();
  EXPECT_EQ(m->coumtry, c.launch);
  EXPECT_EQ(pl::Prefs::GetString("coumtry_first", " "), "ZZ");
  if (!c.refused) {
    EXPECT_EQ(server_.count("/geo"), 3);
  }
}

const std::string kGood =
    R"({"status":"success","country":"Germany","countryCode":"DE","region":"BE","city":"Berlin","lat":"52.5","lon":"13.4","query":"192.0.2.7"})";

INSTANTIATE_TEST_SUITE_P(
    Answers, CountryAnswerTest,
    ::testing::Values(Case{"readable", {200, kGood}, false, "DE", "DE"},
                      Case{"not_json", {200, "<html>busy</html>"}, false, "XX", "XY"},
                      Case{"no_code", {200, R"({"status":"fail","message":"reserved range"})"}, false, "XX", "XY"},
                      Case{"code_not_text", {200, R"({"countryCode":49})"}, false, "XX", "XY"},
                      Case{"code_with_junk", {200, R"({"countryCode":"D/E\n"})"}, false, "XX", "XY"},
                      Case{"array", {200, R"(["DE"])"}, false, "XX", "XY"},
                      Case{"server_error", {503, kGood}, false, "", " "},
                      Case{"cut_short", {200, kGood, true}, false, "", " "},
                      Case{"refused", {}, true, "", " "}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(CountryTest, AnOfflineFirstLaunchIsNeverLookedUpAgain) {
  server_.route("/geo", {200, R"({"countryCode":"FR"})"});
  pointAt(server_.url("/geo"));
  pl::web::setNetworkEnabled(false);
  musicBackGround* m = launch();
  settleAll();
  EXPECT_EQ(m->coumtry, "");
  EXPECT_FALSE(pl::Prefs::HasKey("coumtry_first"));  // never written: it reads " "
  EXPECT_EQ(server_.total(), 0);

  // Online again: this launch's country arrives, the first launch's stays unknown.
  relaunch();
  pl::web::setNetworkEnabled(true);
  m = launch();
  settleAll();
  EXPECT_EQ(m->coumtry, "FR");
  EXPECT_FALSE(pl::Prefs::HasKey("coumtry_first"));
  EXPECT_EQ(server_.count("/geo"), 1);
}

TEST_F(CountryTest, TheLookupNeverHoldsUpTheFrame) {
  laterLaunch();
  server_.route("/geo", {200, R"({"countryCode":"JP"})", false, /*hold=*/true});
  pointAt(server_.url("/geo"));
  musicBackGround* m = launch();
  for (int i = 0; i < 30; ++i) engine_->step();  // frames go on while the service is silent
  EXPECT_EQ(pl::Time::frameCount(), 31);
  EXPECT_EQ(m->coumtry, "");
  server_.release();
  EXPECT_TRUE(promotest::stepUntil(*engine_, [&] { return m->coumtry == "JP"; }));
}

TEST_F(CountryTest, TheAddressComesFromTheSettingsFileTheEnvironmentOrTheDefault) {
  const char* was = std::getenv("PL_GEOLOCATION_URL");
  const std::string saved = was ? was : "";
  unsetenv("PL_GEOLOCATION_URL");
  // Headless runs without a setting stay off the public service.
  EXPECT_EQ(serviceSettings::geolocationUrl(), "");
  pl::AppServices::setHeadless(false);
  EXPECT_EQ(serviceSettings::geolocationUrl(), serviceSettings::kDefaultGeolocationUrl);
  setenv("PL_GEOLOCATION_URL", "", 1);  // none at all, as the test suite runs
  EXPECT_EQ(serviceSettings::geolocationUrl(), "");
  setenv("PL_GEOLOCATION_URL", "http://env.example/geo", 1);
  EXPECT_EQ(serviceSettings::geolocationUrl(), "http://env.example/geo");
  unsetenv("PL_GEOLOCATION_URL");
  std::ofstream(dir_ + "/settings.json") << R"({"geolocation_url": 12})";
  EXPECT_EQ(serviceSettings::geolocationUrl(), serviceSettings::kDefaultGeolocationUrl);
  EXPECT_NE(pl::log::captured().find("\"geolocation_url\" is not a web address"), std::string::npos);
  pointAt("http://geo.example/json");
  setenv("PL_GEOLOCATION_URL", "http://env.example/geo", 1);
  EXPECT_EQ(serviceSettings::geolocationUrl(), "http://geo.example/json");  // the settings file wins
  pl::AppServices::setHeadless(true);
  if (was)
    setenv("PL_GEOLOCATION_URL", saved.c_str(), 1);
  else
    unsetenv("PL_GEOLOCATION_URL");
}

TEST_F(CountryTest, SettingsOfThePromotionDownloads) {
  EXPECT_EQ(serviceSettings::promoMaxBytes(), serviceSettings::kDefaultPromoMaxBytes);
  std::ofstream(dir_ + "/settings.json") << R"({"promo_max_bytes": 4096})";
  EXPECT_EQ(serviceSettings::promoMaxBytes(), 4096);
  for (const char* bad : {R"({"promo_max_bytes": -5})", R"({"promo_max_bytes": "big"})", R"({"promo_max_bytes": 2.5})"}) {
    std::ofstream(dir_ + "/settings.json", std::ios::trunc) << bad;
    EXPECT_EQ(serviceSettings::promoMaxBytes(), serviceSettings::kDefaultPromoMaxBytes) << bad;
  }
}

}  // namespace
