// Remote configuration: the HTTP client against a loopback server, and the launch of the
// music and services object that copies the served values into the store.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "state/SessionCounter.h"

namespace {
namespace fs = std::filesystem;
namespace rc = pl::remoteconfig;
using Json = nlohmann::json;
using pl::Prefs;

// Polls `pred` for up to 20 s: the result is what the test asserts, the wait only gives the
// worker thread time.
bool waitFor(const std::function<bool()>& pred) {
  // 4000 rounds of 5 ms make up the 20 s. The condition is tested before each sleep, so one that
  // already holds costs no time, and once more after the last sleep.
  for (int i = 0; i < 4000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

// Serves GET /config on 127.0.0.1 with a port the system picks.
class ConfigServer {
 public:
  using Handler = std::function<void(httplib::Response&)>;
  using RequestHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // Wraps a handler that ignores the request so that both kinds share the constructor below. Which
  // one is chosen depends on the parameters the given lambda takes.
  explicit ConfigServer(Handler handler)
      : ConfigServer(RequestHandler([h = std::move(handler)](const httplib::Request&, httplib::Response& res) { h(res); })) {}
  // The order matters: the route is registered and the port bound before the thread starts, so
  // url() is right from the beginning. Waiting for the server to run also means that a test which
  // ends at once calls stop() on a server that has really started.
  explicit ConfigServer(RequestHandler handler) : handler_(std::move(handler)) {
    server_.Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the handler runs, so a request whose handler is still hanging is already
      // visible to requests().
      ++requests_;
      handler_(req, res);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    waitFor([this] { return server_.is_running(); });
  }
  // Returns the new object directly, so it is built in the caller's variable and needs no move.
  // That is why this works although the move constructor is deleted.
  static ConfigServer serving(const std::string& body, int status = 200) {
    return ConfigServer([body, status](httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  // The route and the thread both hold `this`, so the object must stay at one address. Deleting
  // the move constructor also removes the implicit copy.
  ConfigServer(ConfigServer&&) = delete;
  // stop() makes the listening call return, and the thread can then be joined. Destroying a thread
  // that is still joinable would end the whole program.
  ~ConfigServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
  int requests() const { return requests_; }

 private:
  RequestHandler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the server's threads raise it while the test thread reads it.
  std::atomic<int> requests_{0};
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A document with a value for every remote key, none of them the built-in one.
Json servedDocument() {
  // The 41 keys must be spelled as the configuration code looks them up, "map_load_oder" and
  // "coin_bonuss" included. Values such as id_ads are JSON held inside a string, so they travel
  // and are stored as text. A key added here needs its pair in servedValues().
  return Json{
      {"session_show_app_open", 6},
      {"session_show_app_open_in_day", 4},
      {"number_of_times_to_lose_to_skip_level", 3},
      {"level_need_internet_to_play", 12},
      {"stream", 2},
      {"time_freeze", 4},
      {"bonus_it_at_endlevel", 8},
      {"bonus_vd_at_startlevel", 5},
      {"rate_show_it", 70},
      {"time_does_not_take_damage", 2},
      {"time_immortal", 6},
      {"coin_reward", 250},
      {"inter_video_frequency", 30},
      {"timer", 180},
      {"max_hit_points_of_boss", 9},
      {"level_select_after_win", 1},
      {"time_before_show_inter", 1500},
      {"max_level", 80},
      {"rate_show_shop", 20},
      {"inter_frequency", 45},
      {"give_ice_bullets", 5},
      {"app_open_frequency", 15},
      {"id_ads", R"({"banner_ID":"ban-1"})"},
      {"list_country", "IN_VN,US"},
      {"point_structure", R"({"monter":10})"},
      {"config_shop", "shop-record"},
      {"bonus_it_at_startlevel", "YES_6"},
      {"URL", "https://example.org/page"},
      {"bonus_it_ingame", "3_20"},
      {"princess_gift_list", "coin_head"},
      {"json_config_map", R"({"map":[]})"},
      {"price_of_bullet", R"({"priceBullet":12})"},
      {"coin_bonuss", R"({"coin_buonus1":1})"},
      {"map_load_oder", "C01_C00"},
      {"show_more_games", "more-games"},
      {"data_spin", R"({"Spin":[]})"},
      {"show_inter_when_die", true},
      {"show_effect", false},
      {"unlock_level", false},
      {"display_name_level", true},
      {"zoom_in_on_next_level", true},
  };
}

using StoredValue = std::variant<const Data::IntValue*, const Data::BoolValue*, const Data::StringValue*>;
using Expected = std::variant<int, bool, std::string>;

// What each stored value holds after servedDocument() was copied in.
const std::vector<std::pair<StoredValue, Expected>>& servedValues() {
  // Ties each key of servedDocument() to the place where it is stored, since the names often
  // differ: "rate_show_it" with 70 ends up in Percentage_show_inter. Text is wrapped in
  // std::string because a bare literal could be taken for a bool when the variant picks its type.
  static const std::vector<std::pair<StoredValue, Expected>> values = {
      {&Data::Session_show_app_open, 6},
      {&Data::Session_show_app_open_in_day, 4},
      {&Data::Number_of_times_to_lose_to_skip_level, 3},
      {&Data::Level_need_internet_to_play, 12},
      {&Data::Stream, 2},
      {&Data::time_freeze, 4},
      {&Data::Bonus_it_at_endlevel, 8},
      {&Data::Bonus_vd_at_startlevel, 5},
      {&Data::Percentage_show_inter, 70},
      {&Data::TimeAfterSpawn, 2},
      {&Data::TimeImmortal, 6},
      {&Data::CoinReward, 250},
      {&Data::TimeBetweenTwoShowsVideoAndInter, 30},
      {&Data::Timer, 180},
      {&Data::Max_hit_points_of_boss, 9},
      {&Data::LevelSelectWhenWin, 1},
      {&Data::Time_before_show_inter, 1500},
      {&Data::MaxLevel, 80},
      {&Data::Rate_show_shop, 20},
      {&Data::TimeBetweenTwoShowsInter, 45},
      {&Data::Give_ice_bullets, 5},
      {&Data::TimeBetweenTwoShowsAppOpenAndInter, 15},
      {&Data::IdAds, std::string(R"({"banner_ID":"ban-1"})")},
      {&Data::List_country, std::string("IN_VN,US")},
      {&Data::Point_structure, std::string(R"({"monter":10})")},
      {&Data::Config_shop, std::string("shop-record")},
      {&Data::Bonus_it_at_startlevel, std::string("YES_6")},
      {&Data::URL, std::string("https://example.org/page")},
      {&Data::Bonus_it_ingame, std::string("3_20")},
      {&Data::princess_gift_list, std::string("coin_head")},
      {&Data::JsonConfigMap, std::string(R"({"map":[]})")},
      {&Data::Price_of_bullet, std::string(R"({"priceBullet":12})")},
      {&Data::Coin_bonus, std::string(R"({"coin_buonus1":1})")},
      {&Data::MapLoadOder, std::string("C01_C00")},
      {&Data::Config_show_more_game, std::string("more-games")},
      {&Data::Data_spin, std::string(R"({"Spin":[]})")},
      {&Data::ShowInterWhenDie, true},
      {&Data::Show_effect, false},
      {&Data::Unlock_level, false},
      {&Data::DisplayNameLevel, true},
      {&Data::Zoom_in_on_next_level, true},
  };
  return values;
}

const char* keyOf(const StoredValue& v) {
  // The three stored types have no common base here, but each has a `key` member, so one generic
  // lambda serves them all.
  return std::visit([](auto* p) { return p->key; }, v);
}

Expected read(const StoredValue& v) {
  // The return type is written out because get() gives a different type for each kind, and
  // std::visit needs the same one from each alternative.
  return std::visit([](auto* p) -> Expected { return p->get(); }, v);
}

std::string show(const Expected& e) {
  // Turns a value into text so that a failed comparison prints something readable. Strings get
  // quotes, which keeps the text "2" apart from the number 2. A bool prints as 1 or 0 and so looks
  // like an int.
  return std::visit(
      [](const auto& x) -> std::string {
        // The choice has to be made at compile time, because std::to_string does not accept a
        // string and the other branch would not compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) return "\"" + x + "\"";
        else return std::to_string(x);
      },
      e);
}

// The music object's own fields (session, audio) are not configuration.
bool isConfigField(const std::string& name) {
  // Lists the exceptions and not the configuration fields. A new field of the music object that is
  // not configuration must be added here, or the count of 41 in the shipped document test no
  // longer holds.
  for (const char* other : {"session", "enabled", "mB", "buttonClickSound", "music1", "music2", "isMuteSound", "coumtry",
                            "coumtry_first", "strConfigMoreGame", "isDownloaded"})
    if (name == other) return false;
  return true;
}

// Every configuration field of a music object as JSON, by field name.
Json fieldsOf(musicBackGround& m) {
  Json out = Json::object();
  pl::WriteContext w;
  // Goes through the class's own field list, so a new configuration field turns up here without
  // any change to this helper.
  m.classInfo().forEachField([&](const pl::FieldInfo& f) {
    if (isConfigField(f.name)) out[f.name] = f.get(m, w);
  });
  return out;
}

struct NoObjects : pl::ReadContext {
  pl::GameObject* resolve(const Json&) override { return nullptr; }
  std::string where() const override { return "test"; }
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/pl-remote-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Each test gets a data folder of its own, and it has to be set before the store is opened
    // there. Files such as settings.json and the store itself are then never shared between tests.
    pl::paths::setDataDir(dir_);
    Prefs::open(dir_);
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    // Fixes today's date to the one seedEarlierLaunch() saves, so a seeded store belongs to the
    // same day whenever the tests run.
    sessionCounter::setDateSource([] { return std::string("14-06-2024"); });
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override {
    // The client goes first, while the store and the data folder still exist. The other settings
    // here are process-wide too and are put back for the next test, and the store is closed before
    // its folder is deleted.
    rc::setClient(nullptr);
    rc::setUrl("");
    pl::web::setNetworkEnabled(true);
    sessionCounter::setDateSource({});
    pl::log::setCapture(false);
    Prefs::close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  rc::HttpClient* useClient(const std::string& url) {
    // The second argument is the timeout in seconds. Ownership passes to rc::setClient(), so
    // `client_` is a borrowed pointer that is good only until the client is next replaced.
    auto c = std::make_unique<rc::HttpClient>(url, 10);
    client_ = c.get();
    rc::setClient(std::move(c));
    return client_;
  }

  // A store as an earlier launch left it: counted, configured by an answer of `address`, with
  // values unlike the built-in and shipped ones.
  static void seedEarlierLaunch(const std::string& address = "") {
    // Tests of a failing or partial answer pass the address the client will ask, so the seeded
    // values count as an earlier answer of that same service.
    Prefs::SetString("remoteConfigAnswered", address);
    Prefs::SetInt("firstTimeDay", 1);
    Prefs::SetInt("first_save", 1);
    // The next launch raises this to 5, which is how a test can see that the launch was counted
    // even though its fetch failed.
    Prefs::SetInt("session", 4);
    Prefs::SetString("save_date", "14-06-2024");
    Data::Timer.set(100);
    Data::MaxLevel.set(60);
    Data::IdAds.set("old-ids");
    Data::Unlock_level.set(false);
    Data::Bonus_it_ingame.set("9_9");
  }

  // Creates the music object in a fresh start scene and runs frames until the remote
  // configuration has finished (the worker is idle and its result was picked up).
  musicBackGround* launch(pl::Engine& engine) {
    // Needs `client_` to be set first, through useClient() or by hand, because the wait below asks
    // it whether the worker is idle. The returned object belongs to `engine` and is gone when that
    // is destroyed.
    auto* m = engine.createObject("music")->addComponent<musicBackGround>();
    engine.step();
    EXPECT_TRUE(waitFor([this] { return client_->busy() == 0; }));
    engine.step();
    return m;
  }

  void expectServedValues() {
    // Compares the store and not the music object's fields, so it covers the whole way from the
    // answer through the fields to the saved values.
    for (const auto& [value, expected] : servedValues())
      EXPECT_EQ(show(read(value)), show(expected)) << keyOf(value);
  }

  std::string dir_;
  rc::HttpClient* client_ = nullptr;
};

// ---- launch -------------------------------------------------------------------------------------

TEST_F(RemoteConfigTest, FirstLaunchWithoutServiceStoresTheShippedValues) {
  // No address configured, and an address with the network switched off.
  for (bool networkOff : {false, true}) {
    SCOPED_TRACE(networkOff ? "network off" : "no address");
    // Each round opens an empty store in its own folder. With a shared one, the second round would
    // find the values of the first and would not be a first launch.
    Prefs::close();
    const std::string dataDir = dir_ + (networkOff ? "/off" : "/none");
    pl::paths::setDataDir(dataDir);
    Prefs::open(dataDir);
    pl::web::setNetworkEnabled(!networkOff);
    // The port in this address does not matter: the network is switched off before the client is
    // made, so the answer has to be "not ready" without waiting for a connection.
    useClient(networkOff ? "http://127.0.0.1:9/config" : "");
    pl::log::clearCaptured();

    pl::Engine engine;
    auto* m = launch(engine);
    EXPECT_FALSE(m->isInitialized());
    // No address is an ordinary condition (info); an address that cannot answer is an error.
    const std::string logged = pl::log::captured();
    EXPECT_NE(logged.find("remote config: not ready"), std::string::npos) << logged;
    // The comparison works both ways: the error prefix must be there with the network off and must
    // be missing when no address is set.
    EXPECT_EQ(logged.find("error: remote config: not ready") != std::string::npos, networkOff) << logged;

    // The shipped document opens every level and gives fair times and rewards.
    EXPECT_EQ(Data::MaxLevel.get(), 80);
    EXPECT_EQ(Data::CoinReward.get(), 100);
    EXPECT_EQ(Data::TimeImmortal.get(), 10);
    EXPECT_EQ(Data::TimeAfterSpawn.get(), 3);
    EXPECT_EQ(Data::TimeBetweenTwoShowsInter.get(), 45);
    EXPECT_EQ(Data::TimeBetweenTwoShowsVideoAndInter.get(), 30);
    EXPECT_EQ(Data::Time_before_show_inter.get(), 500);
    EXPECT_EQ(Data::Level_need_internet_to_play.get(), 1000);
    EXPECT_EQ(Data::Max_hit_points_of_boss.get(), 1);
    // The rest as the built-in record has them.
    EXPECT_EQ(Data::Stream.get(), 1);
    EXPECT_EQ(Data::Timer.get(), 239);
    EXPECT_EQ(Data::Percentage_show_inter.get(), 50);
    EXPECT_TRUE(Data::Unlock_level.get());
    EXPECT_TRUE(Data::Show_effect.get());
    EXPECT_FALSE(Data::ShowInterWhenDie.get());
    EXPECT_EQ(Data::Session_show_app_open.get(), 5);
    EXPECT_EQ(Data::Session_show_app_open_in_day.get(), 3);
    EXPECT_EQ(Data::Number_of_times_to_lose_to_skip_level.get(), 2);
    EXPECT_EQ(Data::time_freeze.get(), 3);
    EXPECT_EQ(Data::Bonus_it_at_endlevel.get(), 5);
    EXPECT_EQ(Data::Give_ice_bullets.get(), 3);
    EXPECT_EQ(Data::TimeBetweenTwoShowsAppOpenAndInter.get(), 5);
    EXPECT_EQ(Data::Rate_show_shop.get(), 1);
    EXPECT_EQ(Data::Bonus_it_ingame.get(), "2_10");
    EXPECT_EQ(Data::Bonus_it_at_startlevel.get(), "NO_4");
    EXPECT_EQ(Data::princess_gift_list.get(), "head_diamond_immportal_coin");
    // Eighty names of three characters, such as C00, with 79 underscores between them: 80 x 3 + 79
    // = 319, which is 80 x 4 - 1.
    EXPECT_EQ(Data::MapLoadOder.get().size(), 80u * 4 - 1);
    EXPECT_EQ(Data::MapLoadOder.get().substr(0, 8), "C00_C01_");
    EXPECT_EQ(Data::List_country.get(), "");  // stored empty, not the unconfigured "_"
    EXPECT_FALSE(Prefs::HasKey("idAds"));     // not part of either copy
    EXPECT_FLOAT_EQ(m->maxLevel, 80.0f) << "the fields show what is stored";
    EXPECT_EQ(m->session, 1);
  }
}

// A store an earlier version configured with the built-in record (levels 1 to 50, zero
// rewards) takes the shipped values at the next launch; values that are not the built-in ones
// (an earlier service answer) stay.
TEST_F(RemoteConfigTest, AnUpgradedStoreTakesTheShippedValuesWhereItHoldsBuiltInOnes) {
  // Written by hand and not with seedEarlierLaunch(), which would also record an answering address
  // and use values unlike the built-in ones.
  Prefs::SetInt("firstTimeDay", 1);
  Prefs::SetInt("first_save", 1);
  Prefs::SetInt("session", 4);
  Prefs::SetString("save_date", "14-06-2024");
  {
    // What an earlier version stored: the built-in values, zeros too.
    Data::MaxLevel.set(50);
    Data::CoinReward.set(0);
    Data::TimeImmortal.set(0);
    Data::Timer.set(239);
  }
  Data::Bonus_it_ingame.set("4_30");  // served once
  Data::Give_ice_bullets.set(7);
  useClient("");
  pl::Engine engine;
  launch(engine);
  // 50 is the built-in maximum and gives way to the shipped 80; the stored zeros give way in the
  // same manner. The texts and numbers below differ from the built-in "2_10" and 3, so they stay.
  EXPECT_EQ(Data::MaxLevel.get(), 80);
  EXPECT_EQ(Data::CoinReward.get(), 100);
  EXPECT_EQ(Data::TimeImmortal.get(), 10);
  EXPECT_EQ(Data::Timer.get(), 239);
  EXPECT_EQ(Data::Bonus_it_ingame.get(), "4_30");
  EXPECT_EQ(Data::Give_ice_bullets.get(), 7);
}

TEST_F(RemoteConfigTest, WithoutTheShippedFileTheBuiltInValuesApplyAndNoneValuesStayUnstored) {
  const std::string empty = dir_ + "/no-content";
  fs::create_directories(empty);
  // The content folder is a process-wide setting. It is remembered here and put back once the
  // engine is gone, so that later tests find the shipped files again.
  const std::string content = pl::paths::contentDir();
  pl::paths::setContentDir(empty);
  useClient("");
  {
    pl::Engine engine;
    launch(engine);
  }
  pl::paths::setContentDir(content);
  EXPECT_NE(pl::log::captured().find("shipped configuration: none"), std::string::npos);
  EXPECT_EQ(Data::MaxLevel.get(), 50) << "the built-in maximum";
  EXPECT_EQ(Data::Timer.get(), 239);
  EXPECT_EQ(Data::Stream.get(), 1);
  // "none" (0) values no configuration gave are not written over their readers' own values.
  for (const Data::IntValue* v : {&Data::CoinReward, &Data::TimeImmortal, &Data::TimeAfterSpawn,
                                  &Data::TimeBetweenTwoShowsInter, &Data::Max_hit_points_of_boss})
    EXPECT_FALSE(Prefs::HasKey(v->key)) << v->key;
  // Nothing is stored under the key, so the read falls back to its own default of 100. Had the
  // built-in 0 been written, the reader would get 0 and the player no reward.
  EXPECT_EQ(Data::CoinReward.get(), 100) << "the key's read default";
}

TEST_F(RemoteConfigTest, ServedDocumentReplacesTheValues) {
  auto server = ConfigServer::serving(servedDocument().dump());
  useClient(server.url());
  pl::Engine engine;
  auto* m = launch(engine);
  EXPECT_TRUE(m->isInitialized());
  // A launch makes one request, not one for each value.
  EXPECT_EQ(server.requests(), 1);
  expectServedValues();
  EXPECT_FLOAT_EQ(m->timer, 180.0f);
  EXPECT_EQ(m->id_ads, R"({"banner_ID":"ban-1"})");
}

TEST_F(RemoteConfigTest, AddressFromTheSettingsFile) {
  auto server = ConfigServer::serving(servedDocument().dump());
  std::ofstream(dir_ + "/settings.json") << Json{{"remote_config_url", server.url()}}.dump();
  // Dropping the test client makes rc::client() hand out the standard one, which has to find its
  // address in the settings file. The cast below gets the concrete type, since launch() needs
  // busy().
  rc::setClient(nullptr);  // the process-wide client with no fixed address
  client_ = dynamic_cast<rc::HttpClient*>(&rc::client());
  ASSERT_NE(client_, nullptr);
  pl::Engine engine;
  launch(engine);
  EXPECT_EQ(server.requests(), 1);
  expectServedValues();
}

TEST_F(RemoteConfigTest, MissingIdAdsLeavesTheStoredIdentifiers) {
  seedEarlierLaunch();
  Json doc = servedDocument();
  // One key is taken out of an otherwise full answer, so the test shows that its absence affects
  // neither the stored identifiers nor the other values.
  doc.erase("id_ads");
  auto server = ConfigServer::serving(doc.dump());
  useClient(server.url());
  pl::Engine engine;
  auto* m = launch(engine);
  EXPECT_EQ(Data::IdAds.get(), "old-ids");
  // The field and the store differ here on purpose: the music object has no identifiers of its
  // own, while the ones stored earlier remain in use.
  EXPECT_EQ(m->id_ads, "");
  EXPECT_EQ(Data::Timer.get(), 180);  // the rest still arrives
  EXPECT_EQ(Data::Bonus_it_ingame.get(), "3_20");
}

TEST_F(RemoteConfigTest, FailedFetchesLeaveTheStoredValues) {
  // A key the game reads, holding an array nested far past any sane document.
  static const std::string deepDocument = R"({"timer": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool serve;  // false: no address at all (readiness fails)
  };
  // The HTTP 500 case carries a well-formed body with timer 5, so it fails if the status is
  // ignored. The malformed case begins with a readable timer, so it fails if part of a broken
  // document is applied.
  const std::vector<Case> cases = {
      {"readiness failure", 200, "", false},
      {"HTTP 500", 500, R"({"timer": 5})", true},
      {"HTTP 404", 404, "not here", true},
      {"malformed JSON", 200, R"({"timer": 5, "max_level": )", true},
      {"not an object", 200, R"([{"timer": 5}])", true},
      {"nested 100,000 deep", 200, deepDocument.c_str(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::close();
    // The distance from the start of the table gives the case's index, so the folders are called
    // 0, 1 and so on. This works only because `c` is a reference to the element and not a copy.
    const std::string dataDir = dir_ + "/" + std::to_string(&c - cases.data());
    pl::paths::setDataDir(dataDir);
    Prefs::open(dataDir);
    auto server = ConfigServer::serving(c.body, c.status);
    seedEarlierLaunch(c.serve ? server.url() : "");
    useClient(c.serve ? server.url() : "");

    pl::Engine engine;
    launch(engine);
    // Values of their own (not the built-in ones) stay, also over the shipped document.
    EXPECT_EQ(Data::Timer.get(), 100);
    EXPECT_EQ(Data::MaxLevel.get(), 60);
    EXPECT_EQ(Data::IdAds.get(), "old-ids");
    EXPECT_FALSE(Data::Unlock_level.get());
    EXPECT_EQ(Data::Bonus_it_ingame.get(), "9_9");
    EXPECT_EQ(Prefs::GetInt("session", 0), 5);
    // In the readiness case the server runs but is never given to the client, so the request count
    // and the fetch status are checked just for the cases that use it.
    if (c.serve) {
      EXPECT_EQ(server.requests(), 1);
      EXPECT_EQ(client_->lastFetchStatus(), rc::FetchStatus::Failure);
    }
  }
}

// Each key present and valid is applied and stored; a key missing or invalid keeps its stored
// value, and the log names it.
TEST_F(RemoteConfigTest, ValuesApplyKeyByKey) {
  struct Case {
    const char* name;
    Json document;
    std::vector<std::pair<StoredValue, Expected>> after;
    const char* logged;  // a text the log names the kept key(s) with
  };
  // Full documents with a single fault, so the cases also show that the valid keys next to a bad
  // one are still applied.
  Json badTimer = servedDocument();
  badTimer["timer"] = "soon";
  Json badSwitch = servedDocument();
  badSwitch["unlock_level"] = "maybe";
  // A fraction is not rounded or cut to fit an integer key. The stored 1 stays, although the full
  // document would have given 2.
  badSwitch["stream"] = 1.5;
  const std::vector<Case> cases = {
      {"only max_level",
       Json{{"max_level", 80}},
       {{&Data::MaxLevel, 80}, {&Data::Timer, 100}, {&Data::Unlock_level, false}, {&Data::Bonus_it_ingame, std::string("9_9")},
        {&Data::IdAds, std::string("old-ids")}},
       "timer"},
      {"unreadable timer",
       badTimer,
       {{&Data::Timer, 100}, {&Data::Stream, 2}, {&Data::Max_hit_points_of_boss, 9}, {&Data::MaxLevel, 80},
        {&Data::Bonus_it_ingame, std::string("3_20")}, {&Data::Zoom_in_on_next_level, true}},
       "\"timer\" has no integer value"},
      {"unreadable switch and fraction",
       badSwitch,
       {{&Data::Unlock_level, false}, {&Data::Stream, 1}, {&Data::Timer, 180}, {&Data::Show_effect, false}},
       "\"unlock_level\" has no boolean value"},
      {"empty document",
       Json::object(),
       {{&Data::MaxLevel, 60}, {&Data::Timer, 100}, {&Data::Unlock_level, false}, {&Data::Bonus_it_ingame, std::string("9_9")}},
       "max_level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::close();
    const std::string dataDir = dir_ + "/" + std::to_string(&c - cases.data());
    pl::paths::setDataDir(dataDir);
    Prefs::open(dataDir);
    // seedEarlierLaunch() sets no value for this key, so it is given one here for the case in
    // which the served number is unreadable.
    Data::Stream.set(1);
    auto server = ConfigServer::serving(c.document.dump());
    seedEarlierLaunch(server.url());
    useClient(server.url());
    // Empties the log so that the kept key is looked for only in what this launch writes.
    pl::log::clearCaptured();
    pl::Engine engine;
    launch(engine);
    for (const auto& [value, expected] : c.after) EXPECT_EQ(show(read(value)), show(expected)) << keyOf(value);
    // The expected text names the key that was kept, so someone reading the log can tell which
    // part of the answer was not used.
    EXPECT_NE(pl::log::captured().find(c.logged), std::string::npos) << pl::log::captured();
  }
}

// A live answer overrides the shipped document key by key, and stays over it at the next
// launches, also when the service is down then.
TEST_F(RemoteConfigTest, ALiveAnswerOverridesTheShippedValuesAndOutlastsAnOutage) {
  // Atomic because the test changes it while the server's thread reads it for each answer.
  std::atomic<int> status{200};
  ConfigServer server([&](httplib::Response& res) {
    res.status = status.load();
    res.set_content(R"({"max_level": 60, "timer": 120})", "application/json");
  });
  useClient(server.url());
  {
    pl::Engine engine;
    launch(engine);
  }
  EXPECT_EQ(Data::MaxLevel.get(), 60);
  EXPECT_EQ(Data::Timer.get(), 120);
  EXPECT_EQ(Data::CoinReward.get(), 100) << "not served: the shipped value";
  status = 503;
  // Two launches during the outage, because the first failed fetch must not disturb what the
  // second one relies on. The store and the client stay the same; only the engine is new each
  // time.
  for (int launchNo = 2; launchNo <= 3; ++launchNo) {
    SCOPED_TRACE(launchNo);
    pl::Engine engine;
    launch(engine);
    EXPECT_EQ(Data::MaxLevel.get(), 60) << "the last answer stays over the shipped 80";
    EXPECT_EQ(Data::Timer.get(), 120);
    EXPECT_EQ(Data::CoinReward.get(), 100);
  }
}

// The next fetch asks with the answer's validators; 304 keeps the kept document.
TEST_F(RemoteConfigTest, ConditionalRequestsAnsweredNotModifiedKeepTheDocument) {
  struct Seen {
    std::string ifNoneMatch, ifModifiedSince;
  };
  // The handler runs on the server's threads, so the list of requests is guarded by this mutex,
  // also when the test reads it at the end.
  std::mutex m;
  std::vector<Seen> seen;
  std::atomic<bool> changed{false};
  const std::string lastModified = "Wed, 21 Oct 2026 07:28:00 GMT";
  ConfigServer server([&](const httplib::Request& req, httplib::Response& res) {
    Seen s{req.get_header_value("If-None-Match"), req.get_header_value("If-Modified-Since")};
    {
      std::lock_guard lock(m);
      seen.push_back(s);
    }
    // The tag stands for the document's version. The second launch sends "v1" and matches, giving
    // 304; by the third the tag is "v2", so the same "v1" no longer matches and the new document
    // is sent in full.
    const std::string tag = changed ? "\"v2\"" : "\"v1\"";
    if (s.ifNoneMatch == tag) {
      res.status = 304;
      return;
    }
    res.set_header("ETag", tag);
    res.set_header("Last-Modified", lastModified);
    res.set_content(changed ? R"({"max_level": 70})" : R"({"max_level": 60, "timer": 120})", "application/json");
  });
  useClient(server.url());
  auto launchOnce = [&] {
    pl::Engine engine;
    launch(engine);
  };
  launchOnce();
  EXPECT_FALSE(client_->lastFetchNotModified());
  EXPECT_EQ(Data::MaxLevel.get(), 60);
  // A value changed since (by hand here) shows the 304 really re-applies the kept document.
  Data::Timer.set(5);
  launchOnce();
  // The store held 5 just before this launch and the server sent no body, so the 120 checked below
  // can come only from the document the client kept.
  EXPECT_TRUE(client_->lastFetchNotModified());
  EXPECT_EQ(Data::MaxLevel.get(), 60);
  EXPECT_EQ(Data::Timer.get(), 120);
  changed = true;
  launchOnce();
  EXPECT_FALSE(client_->lastFetchNotModified());
  EXPECT_EQ(Data::MaxLevel.get(), 70);
  EXPECT_EQ(Data::Timer.get(), 120) << "not in the new document: the stored value stays";
  std::lock_guard lock(m);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].ifNoneMatch, "");
  EXPECT_EQ(seen[0].ifModifiedSince, "");
  EXPECT_EQ(seen[1].ifNoneMatch, "\"v1\"");
  EXPECT_EQ(seen[1].ifModifiedSince, lastModified);
  // The third request still carries the first answer's tag: the 304 in between brought no new one
  // and must not have cleared the old.
  EXPECT_EQ(seen[2].ifNoneMatch, "\"v1\"");
}

// A 304 with no kept document (the file lost) is a failed fetch: the stored values stay.
TEST_F(RemoteConfigTest, NotModifiedWithoutAKeptDocumentFails) {
  // This server answers 304 whatever the request holds, and the test's data folder is new, so the
  // client has nothing kept that the answer could refer to.
  auto server = ConfigServer::serving("", 304);
  seedEarlierLaunch(server.url());
  useClient(server.url());
  pl::Engine engine;
  launch(engine);
  EXPECT_EQ(client_->lastFetchStatus(), rc::FetchStatus::Failure);
  EXPECT_EQ(Data::Timer.get(), 100);
  EXPECT_EQ(Data::MaxLevel.get(), 60);
}

// The document shipped in content/ holds every key with a value of its kind and opens all
// eighty levels.
TEST_F(RemoteConfigTest, ShippedDocumentHasEveryKeyReadable) {
  std::string why;
  // Reads the file from the source tree and parses it directly, so the test looks at the document
  // itself before the music object applies it. On failure `why` holds the parser's reason.
  const auto doc = rc::Document::parse(readFile(std::string(PL_SOURCE_DIR) + "/content/remote-config.json"), why);
  ASSERT_TRUE(doc) << why;
  EXPECT_EQ(doc->getInt64("max_level"), 80);
  pl::Engine engine;
  auto* m = engine.createObject("music")->addComponent<musicBackGround>();
  m->id_ads = "";
  pl::log::clearCaptured();
  // Applied without running a frame, so no launch and no fetch can add values or log lines. A
  // missing or unreadable key would leave "not given" or "error" in the log.
  ASSERT_TRUE(m->applyShippedConfig());
  EXPECT_EQ(pl::log::captured().find("error"), std::string::npos) << pl::log::captured();
  EXPECT_EQ(pl::log::captured().find("not given"), std::string::npos) << pl::log::captured();
  EXPECT_FALSE(doc->has("id_ads")) << "ad units are served, not shipped";
  EXPECT_FLOAT_EQ(m->maxLevel, 80.0f);
  // The same number of keys as in servedDocument(). A field added to the music object fails here,
  // as a reminder to give it a shipped value and a line in the tables above.
  EXPECT_EQ(fieldsOf(*m).size(), 41u);
}

TEST_F(RemoteConfigTest, StoringTruncatesNumbersAndLeavesIdAdsOut) {
  useClient("");
  pl::Engine engine;
  auto* m = engine.createObject("music")->addComponent<musicBackGround>();
  // Fractions are cut toward zero, so -2.9 becomes -2 and not -3. Numbers beyond the int range are
  // held at its ends, because converting such a float directly is undefined in C++.
  const std::vector<std::pair<float, int>> cases = {
      {2.9f, 2}, {-2.9f, -2}, {239.99f, 239}, {0.5f, 0}, {1e10f, INT_MAX}, {-1e10f, INT_MIN}};
  for (const auto& [field, stored] : cases) {
    m->timer = field;
    m->id_ads = "unsaved";
    m->SaveDataConfig();
    EXPECT_EQ(Data::Timer.get(), stored) << field;
  }
  // The identifiers were set before each of the saves and still never reached the store.
  EXPECT_FALSE(Prefs::HasKey("idAds"));
}

TEST_F(RemoteConfigTest, SecondCopyRemovesItselfAndCountsNothing) {
  useClient("");
  pl::Engine engine;
  auto* first = engine.createObject("music")->addComponent<musicBackGround>();
  // Both objects exist before the first frame, as when a scene is loaded that has its own music
  // object. The one created first has to win.
  engine.createObject("music copy")->addComponent<musicBackGround>();
  engine.step();
  ASSERT_TRUE(waitFor([this] { return client_->busy() == 0; }));
  engine.step();
  EXPECT_EQ(musicBackGround::instance, first);
  EXPECT_TRUE(first->gameObject()->survivesSceneLoad());
  EXPECT_EQ(engine.find("music copy"), nullptr);
  // The count is 1 and not 2: the copy removed itself without counting a session.
  EXPECT_EQ(Prefs::GetInt("session", 0), 1);
  EXPECT_EQ(engine.findComponents("musicBackGround").size(), 1u);
}

// ---- the client ----------------------------------------------------------------------------------

TEST_F(RemoteConfigTest, ClientReadsValuesByKindAfterActivation) {
  // The last number is 2^53 + 1, which a double cannot hold exactly. It comes back unchanged only
  // if integers are never passed through floating point.
  const Json doc = {{"s", "text"},     {"i", 42},        {"neg", -7},      {"f", 3.0},     {"frac", 2.5},
                    {"istr", "123"},   {"bad", "12a"},   {"t", true},      {"f0", false},  {"one", 1},
                    {"two", 2},        {"tstr", "TRUE"}, {"zstr", "0"},    {"obj", {{"a", 1}}},
                    {"nul", nullptr},  {"big", 9007199254740993LL}};
  auto server = ConfigServer::serving(doc.dump());
  auto* c = useClient(server.url());

  std::atomic<bool> readyOffMain{false}, fetchOffMain{false};
  const auto mainId = std::this_thread::get_id();
  // The value -1 means that no answer has come yet. The callback stores `fetchOffMain` before it
  // sets this, so once the wait sees a status the other flag is final too.
  std::atomic<int> fetchStatus{-1};
  // The callbacks run on the client's worker and write to local variables of this test. The wait
  // below therefore has to succeed before the test may go on and leave the scope.
  c->checkReady([&, c](rc::ReadyStatus s) {
    readyOffMain = std::this_thread::get_id() != mainId;
    if (s == rc::ReadyStatus::Available)
      c->fetch(0, [&](rc::FetchStatus f) {
        fetchOffMain = std::this_thread::get_id() != mainId;
        fetchStatus = static_cast<int>(f);
      });
  });
  ASSERT_TRUE(waitFor([&] { return fetchStatus >= 0; }));
  EXPECT_TRUE(readyOffMain);
  EXPECT_TRUE(fetchOffMain);
  EXPECT_EQ(fetchStatus, static_cast<int>(rc::FetchStatus::Success));

  EXPECT_EQ(c->getString("s"), std::nullopt);  // fetched, not active yet
  ASSERT_TRUE(c->activate());
  // The second call has no newly fetched document to take over, so it reports false while the
  // active values stay readable.
  EXPECT_FALSE(c->activate());  // nothing new

  using OS = std::optional<std::string>;
  using OI = std::optional<int64_t>;
  using OB = std::optional<bool>;
  struct Case {
    const char* key;
    OS s;
    OI i;
    OB b;
  };
  // A whole number counts as an integer even when written 3.0 or as text, but 2.5 and "12a" do
  // not. A bool may be true or false, 1 or 0, or such text in any case; 2 is none of these. A null
  // reads like an absent key.
  const std::vector<Case> cases = {
      {"s", "text", std::nullopt, std::nullopt},
      {"i", "42", 42, std::nullopt},
      {"neg", "-7", -7, std::nullopt},
      {"f", "3.0", 3, std::nullopt},
      {"frac", "2.5", std::nullopt, std::nullopt},
      {"istr", "123", 123, std::nullopt},
      {"bad", "12a", std::nullopt, std::nullopt},
      {"t", "true", std::nullopt, true},
      {"f0", "false", std::nullopt, false},
      {"one", "1", 1, true},
      {"two", "2", 2, std::nullopt},
      {"tstr", "TRUE", std::nullopt, true},
      {"zstr", "0", 0, false},
      {"obj", R"({"a":1})", std::nullopt, std::nullopt},
      {"nul", std::nullopt, std::nullopt, std::nullopt},
      {"big", "9007199254740993", 9007199254740993LL, std::nullopt},
      {"absent", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c->getString(k.key), k.s) << k.key;
    EXPECT_EQ(c->getInt64(k.key), k.i) << k.key;
    EXPECT_EQ(c->getBool(k.key), k.b) << k.key;
  }
  // The null key is included here, although each of the typed reads above gives nothing for it.
  EXPECT_EQ(c->keys().size(), doc.size());
}

// The document is an object (depth 1), so a value may nest 63 deep and not 64.
TEST_F(RemoteConfigTest, ServedNestingIsCappedAtTheEdge) {
  // With the outer object, 63 nested arrays make a depth of 64, which is accepted; 64 arrays make
  // 65, which is refused.
  for (const auto& [inner, accepted] : {std::pair{63, true}, std::pair{64, false}}) {
    SCOPED_TRACE(inner);
    const std::string value = std::string(inner, '[') + std::string(inner, ']');
    auto server = ConfigServer::serving(R"({"timer": 5, "deep": )" + value + "}");
    auto* c = useClient(server.url());
    pl::log::clearCaptured();
    c->checkReady([c](rc::ReadyStatus) { c->fetch(0, {}); });
    // Being idle is not enough, because the client may also be idle before it has fetched
    // anything. A status other than None shows that the fetch has really ended.
    ASSERT_TRUE(waitFor([c] { return c->busy() == 0 && c->lastFetchStatus() != rc::FetchStatus::None; }));
    EXPECT_EQ(c->lastFetchStatus(), accepted ? rc::FetchStatus::Success : rc::FetchStatus::Failure);
    // Refusal covers the whole document: although "timer" is well formed, there is nothing to
    // activate.
    EXPECT_EQ(c->activate(), accepted);
    EXPECT_EQ(c->getString("deep"), accepted ? std::optional<std::string>(value) : std::nullopt);
    if (!accepted) {
      const std::string log = pl::log::captured();
      EXPECT_NE(log.find("deeper than 64"), std::string::npos) << log;
      EXPECT_LT(log.size(), 400u) << "the log quotes no more than a short prefix";
    }
  }
}

// Quitting while the service hangs: the client aborts the request instead of waiting for its
// timeout.
TEST_F(RemoteConfigTest, HangingFetchIsAbortedWhenTheClientGoesAway) {
  std::atomic<bool> release{false};
  ConfigServer server([&](httplib::Response& res) {
    // Holds the answer back for up to 1000 x 10 ms, about 10 s, unless the test releases it
    // sooner.
    for (int i = 0; i < 1000 && !release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.set_content("{}", "application/json");
  });
  auto* c = useClient(server.url());
  c->checkReady([c](rc::ReadyStatus) { c->fetch(0, {}); });
  // Waits until the request has reached the server. Dropping the client earlier might meet it
  // before it had connected, and then no hanging request would be tested.
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  rc::setClient(nullptr);  // the old client goes away here
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Set after the time is taken, so that it cannot shorten the measured wait. Without it, the
  // server's destructor would have to wait for the handler to run its course.
  release = true;
  EXPECT_LT(waited, 2.5) << "the client of a 10 s timeout waited " << waited << " s";
}

TEST_F(RemoteConfigTest, CacheExpirationZeroAlwaysAsksTheService) {
  auto server = ConfigServer::serving(R"({"timer": 5})");
  auto* c = useClient(server.url());
  c->checkReady({});
  // The three fetches are queued without waiting in between. The two with 0 each ask the service;
  // the third accepts a document up to 3600 s old and is met by the one that has just arrived.
  for (double expiration : {0.0, 0.0, 3600.0}) c->fetch(expiration, {});
  ASSERT_TRUE(waitFor([c] { return c->busy() == 0; }));
  EXPECT_EQ(server.requests(), 2);  // the last fetch is served by the one before
  EXPECT_EQ(c->lastFetchStatus(), rc::FetchStatus::Success);
}

TEST_F(RemoteConfigTest, AddressFromOptionsAndSettings) {
  EXPECT_EQ(rc::url(), "");
  std::ofstream(dir_ + "/settings.json") << R"({"remote_config_url": "http://settings.example/rc"})";
  // The file was written after the first call to url(), which had returned nothing, so the
  // settings are read again on a later call and not remembered from the first.
  EXPECT_EQ(rc::url(), "http://settings.example/rc");

  EXPECT_TRUE(rc::applyArgs({"--headless", "--remote-config", "http://option.example/rc"}));
  EXPECT_EQ(rc::url(), "http://option.example/rc");
  EXPECT_TRUE(rc::applyArgs({"--remote-config=http://other.example/rc"}));
  EXPECT_EQ(rc::url(), "http://other.example/rc");
  // The option needs an address after it. Without one the arguments are refused, and the address
  // set before is not relied on afterwards.
  EXPECT_FALSE(rc::applyArgs({"--remote-config"}));
  // An empty address removes the one given by option, and the settings file, which was hidden
  // behind it, applies again.
  rc::setUrl("");
  EXPECT_EQ(rc::url(), "http://settings.example/rc");

  // Three kinds of unusable settings: text that is not JSON, an address that is a number, and an
  // array where an object is needed. Each gives an empty address and an error in the log, not an
  // exception.
  for (const char* bad : {"{not json", R"({"remote_config_url": 7})", "[]"}) {
    std::ofstream(dir_ + "/settings.json", std::ios::trunc) << bad;
    pl::log::clearCaptured();
    EXPECT_EQ(rc::url(), "") << bad;
    EXPECT_NE(pl::log::captured().find("error: remote config"), std::string::npos) << bad;
  }
}

}  // namespace
