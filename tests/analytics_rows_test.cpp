// What each analytics row says beyond the event: platform, locale and country, the loss the outbox
// had to take (cap or a refusing disk) sent as an event of its own, and one kept connection for
// a delivery's requests.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsOutbox.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Step = pl::ClickHouseDelivery::Step;

// Splits a request body into one JSON value per line. A final newline leaves start equal to
// body.size(), so it adds no row, and an empty body gives none. A blank line in the middle would
// make Json::parse throw and fail the test.
std::vector<Json> rowsOf(const std::string& body) {
  std::vector<Json> rows;
  size_t start = 0;
  while (start < body.size()) {
    const size_t end = body.find('\n', start);
    // Without a closing newline, end is npos and the count is huge; substr clamps it to the rest
    // of the body.
    rows.push_back(Json::parse(body.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// Takes the place of the HTTP post: keeps each body and answers 200, so the delivery sees success.
// The function from fn() captures this, so the Recording must stay in place and outlive the
// delivery; the tests declare it first for that reason.
struct Recording {
  std::vector<std::string> bodies;
  pl::ClickHouseDelivery::Post fn() {
    return [this](const std::string&, const std::string& body, const pl::AnalyticsSettings&,
                  const std::atomic<bool>&) {
      bodies.push_back(body);
      pl::PostResult r;
      r.status = 200;
      return r;
    };
  }
  // Collects the loss reports from all the bodies. A row's params is a string that itself holds
  // JSON, hence the second parse.
  std::vector<Json> drops() const {
    std::vector<Json> out;
    for (const auto& b : bodies)
      for (auto& row : rowsOf(b))
        if (row["event"] == pl::AnalyticsOutbox::kDropEvent) out.push_back(Json::parse(row["params"].get<std::string>()));
    return out;
  }
};

class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/pl-rows-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override {
    pl::log::setCapture(false);
    // With an error_code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path() const { return dir_ + "/" + pl::AnalyticsOutbox::kFileName; }
  pl::AnalyticsSettings settings(int batch) const {
    pl::AnalyticsSettings s;
    // Recording ignores the settings it is given, so tests that use one never contact this
    // address; the connection test sets its own.
    s.url = "http://127.0.0.1:9/";
    s.batch = batch;
    s.maxAgeSeconds = 0;
    return s;
  }
  std::string dir_;
};

TEST_F(RowsTest, EventsDroppedAtTheCapAreReportedOnceAndSurviveARestart) {
  {
    // The inner scope destroys this outbox before another opens the same file. Eight events into a
    // cap of 3 leave 3 kept and 5 dropped.
    auto box = std::make_shared<pl::AnalyticsOutbox>(path(), 3);
    for (int i = 0; i < 8; ++i) box->append(1000 + i, 4, "1.0", "analytics", "level_start", "{}");
    EXPECT_EQ(box->size(), 3u);
    EXPECT_EQ(box->unreportedDrops().cap, 5u);
    EXPECT_EQ(box->unreportedDrops().disk, 0u);
  }
  // The game quit before it could tell the server: the count waits in the file.
  auto box = std::make_shared<pl::AnalyticsOutbox>(path(), 3);
  EXPECT_EQ(box->unreportedDrops().cap, 5u);
  Recording post;
  pl::ClickHouseDelivery d(box, settings(100), {}, post.fn());
  d.record("analytics", "level_win", "{}", 4);
  while (d.pump(true) == Step::Sent) {
  }
  const auto drops = post.drops();
  ASSERT_EQ(drops.size(), 1u);
  // Five dropped before the restart, and the oldest once more when level_win arrived in a full box.
  EXPECT_EQ(drops[0], Json::parse(R"({"dropped_cap": 6, "dropped_disk": 0})"));
  EXPECT_EQ(box->unreportedDrops().cap, 0u);
  EXPECT_EQ(box->size(), 0u);
  // Nothing more lost: no second report.
  d.record("analytics", "level_lose", "{}", 4);
  while (d.pump(true) == Step::Sent) {
  }
  EXPECT_EQ(post.drops().size(), 1u);
  // Only level_lose may be in the last body: a repeated loss report or a row sent twice would make
  // it longer.
  const auto last = rowsOf(post.bodies.back());
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0]["event"], "level_lose");
}

TEST_F(RowsTest, EventsTheDiskRefusedAreCountedAndReportedWhenItTakesWritesAgain) {
  // The cap is far above the 200 events below, so every loss here is the disk's.
  auto box = std::make_shared<pl::AnalyticsOutbox>(path(), 100000);
  Recording post;
  pl::ClickHouseDelivery d(box, settings(100000), {}, post.fn());
  // About 8 KB an event: 200 of them come to some 1.6 MB against the 256 KB limit, so some fit and
  // the rest are refused.
  const std::string big = R"({"pad":")" + std::string(8000, 'x') + R"("})";
  // A file-size limit makes writes fail as a full disk does.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process; ignored, the write past the limit fails with an error
  // instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges.
  small.rlim_cur = 256 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int refused = 0, kept = 0;
  for (int i = 0; i < 200; ++i) {
    // append returns 0 for an event it could not store.
    if (box->append(1000 + i, 2, "1.0", "analytics", "level_start", big) == 0) ++refused;
    else ++kept;
  }
  // Limit and handler are put back before the first ASSERT after the loop, which could leave the
  // test early and pass them on to later ones.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_GT(refused, 0) << "the limit never bit";
  ASSERT_GT(kept, 0);
  EXPECT_EQ(box->unreportedDrops().disk, static_cast<uint64_t>(refused));
  EXPECT_NE(pl::log::captured().find("cannot append event level_start"), std::string::npos);

  while (d.pump(true) == Step::Sent) {
  }
  const auto drops = post.drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]["dropped_disk"], refused);
  EXPECT_EQ(drops[0]["dropped_cap"], 0);
  EXPECT_EQ(box->unreportedDrops().disk, 0u);
}

TEST_F(RowsTest, RowsCarryPlatformLocaleAndTheCountryOnceKnown) {
  auto box = std::make_shared<pl::AnalyticsOutbox>(path(), 100);
  Recording post;
  pl::ClickHouseDelivery d(box, settings(100), {}, post.fn());
  const char* savedLang = std::getenv("LANG");
  // Copied because setenv and unsetenv may invalidate the pointer from getenv; savedLang then only
  // tells whether LANG was set.
  const std::string lang = savedLang ? savedLang : "";
  // Both variables come before LANG in the lookup, so they must be gone for pt_BR to be chosen.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "pt_BR.UTF-8", 1);
  d.record("analytics", "level_start", "{}", 1);
  // Sent before the next event is recorded, so each row has a body of its own.
  d.pump(true);
  pl::setAnalyticsCountry("BR");
  pl::setAnalyticsCountry("XX");  // an unreadable answer does not undo a known country
  pl::setAnalyticsCountry("b r");
  d.record("analytics", "level_win", "{}", 1);
  d.pump(true);
  // LANG is restored before the assertions, as a failing ASSERT would skip it.
  if (savedLang) setenv("LANG", lang.c_str(), 1);
  else unsetenv("LANG");
  ASSERT_EQ(post.bodies.size(), 2u);
  const auto first = rowsOf(post.bodies[0]).at(0), second = rowsOf(post.bodies[1]).at(0);
  EXPECT_EQ(first["platform"], "linux");
  EXPECT_EQ(first["locale"], "pt_BR");
  EXPECT_EQ(second["country"], "BR");
  EXPECT_EQ(second["locale"], "pt_BR");
}

// An empty variable counts as unset, but the first one with text decides even if it yields no
// locale: POSIX in the first place gives "" although lang is de_DE. The encoding after the dot and
// the modifier after @ are cut off.
TEST(Locale, NamesComeFromTheFirstVariableSetAndOnlyInTheShapeOfALocale) {
  struct Case {
    const char *all, *messages, *lang, *expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
      {"fr_FR@euro", nullptr, "de_DE.UTF-8", "fr_FR"},
      {"", "ja_JP.eucJP", "de_DE", "ja_JP"},
      {nullptr, nullptr, "C", ""},
      {"POSIX", nullptr, "de_DE", ""},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "en'); DROP TABLE events; --", ""},
      {nullptr, nullptr, "en", "en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pl::localeFrom(c.all, c.messages, c.lang), c.expected) << (c.lang ? c.lang : "(none)");
}

// Counts the client ports a real server sees. Connections open side by side, or one soon after
// another, normally differ in port, so four requests from one port mean the connection was kept.
TEST_F(RowsTest, OneConnectionCarriesEveryRequestOfADelivery) {
  httplib::Server server;
  std::mutex mutex;
  std::set<int> ports;
  int requests = 0;
  server.Post("/", [&](const httplib::Request& req, httplib::Response& res) {
    // Handlers run on the server's worker threads; the counts are read without the lock only after
    // the listener has been joined.
    std::lock_guard lock(mutex);
    ports.insert(req.remote_port);
    ++requests;
    res.status = 200;
    res.set_header("X-ClickHouse-Summary", "{}");
  });
  // Bound before the thread starts, so the port is known for the URL and early connections can
  // queue.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  // Waits up to 200 x 5 ms, one second. stop() acts only on a running server, so stopping too
  // early could leave join() waiting.
  for (int i = 0; i < 200 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto box = std::make_shared<pl::AnalyticsOutbox>(path(), 100);
  // With a batch of 1 each recorded event fills a batch, so four events make four requests.
  pl::AnalyticsSettings s = settings(1);
  s.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  {
    // No post function is passed, so the delivery's own HTTP path is used. The scope destroys the
    // delivery before the server is stopped.
    pl::ClickHouseDelivery d(box, s);
    for (int i = 0; i < 4; ++i) {
      d.record("analytics", "level_start", "{}", 1);
      EXPECT_EQ(d.pump(), Step::Sent);
    }
  }
  server.stop();
  listener.join();
  EXPECT_EQ(requests, 4);
  EXPECT_EQ(ports.size(), 1u) << "each request opened a connection of its own";
}

}  // namespace
