// The analytics outbox and its delivery: events kept across reopening and a killed process, the
// cap that drops the oldest, batches by count and by age, retries with backoff against a local
// HTTP server, appends that never wait for the network, the rows' columns, and the settings that
// choose between the outbox and the JSON-lines files.
#include "platform/sdk/AnalyticsOutbox.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int64_t kChristmasEveMs = 1798070400000;  // 2026-12-24 00:00:00 UTC

bool waitFor(const std::function<bool()>& pred, int ms = 10000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

std::vector<Json> rowsOf(const std::string& body) {
  std::vector<Json> rows;
  size_t start = 0;
  while (start < body.size()) {
    const size_t end = body.find('\n', start);
    rows.push_back(Json::parse(body.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// A loopback port nothing listens on (bound to find it, then closed): connections are refused.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A clock the test moves by hand.
struct FakeClock {
  std::atomic<int64_t> now{kChristmasEveMs};
  pl::ClickHouseDelivery::Clock fn() {
    return [this] { return now.load(); };
  }
};

// A transport that records every request body and answers with the statuses queued (200 after).
struct RecordingPost {
  std::vector<std::string> bodies;
  std::vector<long> answers;
  pl::ClickHouseDelivery::Post fn() {
    return [this](const std::string&, const std::string& body, const pl::AnalyticsSettings&,
                  const std::atomic<bool>&) {
      bodies.push_back(body);
      pl::PostResult r;
      r.status = bodies.size() <= answers.size() ? answers[bodies.size() - 1] : 200;
      if (!r.ok()) r.error = "refused";
      return r;
    };
  }
};

// Accepts POSTs on 127.0.0.1 with a port the system picks; the handler decides the answer.
class InsertServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  explicit InsertServer(Handler handler) : handler_(std::move(handler)) {
    server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        bodies_.push_back(req.body);
        queries_.push_back(req.get_param_value("query"));
        auth_.push_back(req.get_header_value("Authorization"));
        ports_.push_back(req.remote_port);
      }
      handler_(req, res);
    });
    server_.set_keep_alive_max_count(1000);  // a connection may carry many requests, as ClickHouse's does
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    waitFor([this] { return server_.is_running(); });
  }
  ~InsertServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  size_t requests() {
    std::lock_guard lock(mutex_);
    return bodies_.size();
  }
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  std::string query(size_t i) {
    std::lock_guard lock(mutex_);
    return queries_.at(i);
  }
  std::string auth(size_t i) {
    std::lock_guard lock(mutex_);
    return auth_.at(i);
  }
  // The client port of each request: requests on one connection share it.
  std::vector<int> ports() {
    std::lock_guard lock(mutex_);
    return ports_;
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> bodies_, queries_, auth_;
  std::vector<int> ports_;
};

class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDataDir_ = pl::paths::dataDir();
    char pattern[] = "/tmp/pl-outbox-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pl::paths::setDataDir(dir_);
    pl::Prefs::open(dir_);
    pl::AppServices::setHeadless(true);
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override {
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::Prefs::close();
    pl::log::setCapture(false);
    pl::AppServices::reset();
    pl::paths::setDataDir(savedDataDir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string path() const { return dir_ + "/" + pl::AnalyticsOutbox::kFileName; }
  std::shared_ptr<pl::AnalyticsOutbox> open(size_t capacity = 1000) {
    return std::make_shared<pl::AnalyticsOutbox>(path(), capacity);
  }
  static void appendNamed(pl::AnalyticsOutbox& box, int from, int to) {
    for (int i = from; i < to; ++i)
      box.append(kChristmasEveMs + i, 3, "1.2.3", "analytics", "e" + std::to_string(i), "{\"i\":" + std::to_string(i) + "}");
  }
  static std::vector<std::string> names(pl::AnalyticsOutbox& box) {
    std::vector<std::string> out;
    for (const auto& e : box.peek(100000)) out.push_back(e.name);
    return out;
  }

  std::string dir_, savedDataDir_;
};

// ---- the outbox file

TEST_F(OutboxTest, EventsSurviveReopeningInOrderWithTheSamePlayer) {
  std::string player;
  int64_t lastSeq = 0;
  {
    auto box = open();
    ASSERT_TRUE(box->persistent());
    player = box->playerId();
    appendNamed(*box, 0, 3);
    lastSeq = box->peek(10).back().seq;
  }
  auto box = open();
  EXPECT_EQ(box->playerId(), player);
  EXPECT_EQ(player.size(), 32u);
  EXPECT_EQ(player.find_first_not_of("0123456789abcdef"), std::string::npos) << player;
  ASSERT_EQ(box->size(), 3u);
  const auto events = box->peek(10);
  ASSERT_EQ(events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].name, "e" + std::to_string(i));
    EXPECT_EQ(events[i].clientMs, kChristmasEveMs + i);
    EXPECT_EQ(events[i].session, 3);
    EXPECT_EQ(events[i].version, "1.2.3");
    EXPECT_EQ(events[i].client, "analytics");
    EXPECT_EQ(events[i].params, "{\"i\":" + std::to_string(i) + "}");
    if (i > 0) {
      EXPECT_GT(events[i].seq, events[i - 1].seq);
    }
  }
  // Sent events leave for good, and their numbers are never handed out again.
  box->remove(lastSeq);
  EXPECT_EQ(box->size(), 0u);
  box.reset();
  box = open();
  EXPECT_EQ(box->size(), 0u);
  EXPECT_GT(box->append(kChristmasEveMs, 1, "1.2.3", "analytics", "later", "{}"), lastSeq);
}

TEST_F(OutboxTest, EveryReturnedAppendSurvivesAKilledProcess) {
  open().reset();  // the file exists before the child starts
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pl::AnalyticsOutbox box(path(), 1000);
    appendNamed(box, 0, 50);
    kill(getpid(), SIGKILL);  // no destructor, no close, no checkpoint
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto box = open();
  const auto got = names(*box);
  ASSERT_EQ(got.size(), 50u);
  EXPECT_EQ(got.front(), "e0");
  EXPECT_EQ(got.back(), "e49");
}

TEST_F(OutboxTest, AFullOutboxDropsTheOldestWithALogLine) {
  auto box = open(5);
  appendNamed(*box, 0, 8);
  EXPECT_EQ(box->size(), 5u);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"e3", "e4", "e5", "e6", "e7"}));
  EXPECT_EQ(box->dropped(), 3u);
  const std::string log = pl::log::captured();
  EXPECT_NE(log.find("outbox full (5 events); dropped the oldest 1"), std::string::npos) << log;
  box.reset();
  // Reopened with a smaller cap, it keeps the newest.
  pl::log::clearCaptured();
  box = open(2);
  EXPECT_EQ(names(*box), (std::vector<std::string>{"e6", "e7"}));
  EXPECT_NE(pl::log::captured().find("dropped the oldest 3"), std::string::npos) << pl::log::captured();
}

TEST_F(OutboxTest, AnUnreadableFileIsMovedAsideAndAFreshOneStarted) {
  std::ofstream(path(), std::ios::binary) << std::string(4096, 'x');
  auto box = open();
  EXPECT_TRUE(box->persistent());
  EXPECT_EQ(box->size(), 0u);
  appendNamed(*box, 0, 1);
  EXPECT_EQ(box->size(), 1u);
  bool aside = false;
  for (const auto& entry : fs::directory_iterator(dir_))
    aside = aside || entry.path().filename().string().find(".corrupt-") != std::string::npos;
  EXPECT_TRUE(aside);
  EXPECT_NE(pl::log::captured().find("moved aside"), std::string::npos) << pl::log::captured();
}

TEST_F(OutboxTest, AFileInUseByAnotherCopyIsLeftAloneAndThisRunKeepsEventsInMemory) {
  auto first = open();
  appendNamed(*first, 0, 2);
  pl::log::clearCaptured();
  auto second = open();
  EXPECT_FALSE(second->persistent());
  appendNamed(*second, 10, 11);
  EXPECT_EQ(names(*second), (std::vector<std::string>{"e10"}));
  EXPECT_NE(pl::log::captured().find("kept in memory"), std::string::npos) << pl::log::captured();
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
  second.reset();
  appendNamed(*first, 2, 3);
  EXPECT_EQ(names(*first), (std::vector<std::string>{"e0", "e1", "e2"}));
}

// ---- batches by count and by age

struct BatchCase {
  const char* name;
  int batch;
  double maxAgeSeconds;
  int events;
  int64_t waitedMs;                   // how long ago the events were made
  std::vector<size_t> requestSizes;   // rows per request, in order, until nothing is due
};

class OutboxBatchTest : public OutboxTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(OutboxBatchTest, SendsWhenABatchIsFullOrTheOldestIsOldEnough) {
  const BatchCase& c = GetParam();
  FakeClock clock;
  RecordingPost post;
  pl::AnalyticsSettings s;
  s.url = "http://unused.invalid/";
  s.batch = c.batch;
  s.maxAgeSeconds = c.maxAgeSeconds;
  auto box = open();
  pl::ClickHouseDelivery d(box, s, clock.fn(), post.fn());
  for (int i = 0; i < c.events; ++i) d.record("analytics", "e" + std::to_string(i), "{}", 1);
  clock.now += c.waitedMs;
  while (d.pump() == pl::ClickHouseDelivery::Step::Sent) {
  }
  std::vector<size_t> sizes;
  for (const auto& b : post.bodies) sizes.push_back(rowsOf(b).size());
  EXPECT_EQ(sizes, c.requestSizes);
  size_t sent = 0;
  for (size_t n : sizes) sent += n;
  EXPECT_EQ(box->size(), static_cast<size_t>(c.events) - sent);
  // What was sent went in order, each event once.
  int expected = 0;
  for (const auto& b : post.bodies)
    for (const auto& row : rowsOf(b)) EXPECT_EQ(row["event"], "e" + std::to_string(expected++));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OutboxBatchTest,
    ::testing::Values(BatchCase{"FullBatchGoesAtOnce", 3, 60, 3, 0, {3}},
                      BatchCase{"ShortBatchWaits", 3, 60, 2, 59999, {}},
                      BatchCase{"ShortBatchGoesWhenOldEnough", 3, 60, 2, 60000, {2}},
                      BatchCase{"LongQueueGoesInFullBatchesAndTheRestWaits", 3, 60, 7, 0, {3, 3}},
                      BatchCase{"OldLongQueueGoesWhole", 3, 60, 7, 60000, {3, 3, 1}},
                      BatchCase{"ZeroAgeSendsAtOnce", 50, 0, 1, 0, {1}},
                      BatchCase{"NothingWaitingSendsNothing", 1, 0, 0, 100000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the rows

TEST_F(OutboxTest, RowsCarryThePlayerSessionClientTimeVersionAndLevel) {
  FakeClock clock;
  clock.now = kChristmasEveMs + 3723456;  // 01:02:03.456
  RecordingPost post;
  pl::AnalyticsSettings s;
  s.url = "http://unused.invalid/";
  s.batch = 2;
  auto box = open();
  auto d = std::make_shared<pl::ClickHouseDelivery>(box, s, clock.fn(), post.fn());
  pl::Prefs::SetInt("session", 7);
  pl::LocalAnalyticsClient analytics(std::make_unique<pl::OutboxSink>(d, "analytics"));
  pl::LocalAttributionClient attribution(std::make_unique<pl::OutboxSink>(d, "attribution"));
  const pl::Params params{{"level", 12}, {"loading_time", 1.25}, {"level_name", "L07"}};
  analytics.logEvent("level_start", params);
  attribution.logEvent("level_start", params);
  ASSERT_EQ(d->pump(), pl::ClickHouseDelivery::Step::Sent);
  ASSERT_EQ(post.bodies.size(), 1u);
  const auto rows = rowsOf(post.bodies[0]);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_EQ(row["player_id"], box->playerId());
    EXPECT_EQ(row["session"], 7);
    EXPECT_EQ(row["client_ms"], kChristmasEveMs + 3723456);
    EXPECT_EQ(row["client_time"], (kChristmasEveMs + 3723456) / 1000);
    EXPECT_EQ(row["event_date"], "2026-12-24");
    EXPECT_EQ(row["game_version"], pl::gameVersion());
    EXPECT_EQ(row["event"], "level_start");
    EXPECT_EQ(row["level"], 12);  // a number from one client, text from the other
    EXPECT_EQ(row["level_name"], "L07");
  }
  EXPECT_EQ(rows[0]["client"], "analytics");
  EXPECT_EQ(rows[1]["client"], "attribution");
  EXPECT_EQ(rows[0]["params"], R"({"level":12,"loading_time":1.25,"level_name":"L07"})");
  EXPECT_EQ(rows[1]["params"], R"({"level":"12","loading_time":"1.25","level_name":"L07"})");
  EXPECT_EQ(rows[1]["seq"].get<int64_t>(), rows[0]["seq"].get<int64_t>() + 1);
  // The console still sees what each client sent.
  EXPECT_EQ(analytics.takeEvents().size(), 1u);
  EXPECT_EQ(attribution.takeEvents().size(), 1u);
}

TEST_F(OutboxTest, AnAddressLosesItsUserInformationInLogLines) {
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("http://bob:s3cret@host:8123/?database=x"), "http://host:8123/?database=x");
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("https://host/path@x"), "https://host/path@x");
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("http://host:1/"), "http://host:1/");
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("http://host/?user=game&password=pw&database=d"),
            "http://host/?user=game&password=***&database=d");
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("http://a:b@host/?password=pw"), "http://host/?password=***");
  EXPECT_EQ(pl::ClickHouseDelivery::redacted("http://host/?old_password=x"), "http://host/?old_password=x");
}

// ---- retry and backoff

struct BackoffCase {
  const char* name;
  int failures;
  int64_t least, most;
};

class OutboxBackoffTest : public OutboxTest, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(OutboxBackoffTest, WaitDoublesUpToFiveMinutesWithALittleJitter) {
  const auto& c = GetParam();
  pl::AnalyticsSettings s;
  s.url = "http://unused.invalid/";
  pl::ClickHouseDelivery d(open(), s, FakeClock().fn(), RecordingPost().fn());
  for (int i = 0; i < 20; ++i) {
    const int64_t wait = d.retryDelayMs(c.failures);
    EXPECT_GE(wait, c.least);
    EXPECT_LE(wait, c.most);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, OutboxBackoffTest,
                         ::testing::Values(BackoffCase{"NoFailureNoWait", 0, 0, 0},
                                           BackoffCase{"FirstFailureOneSecond", 1, 1000, 1100},
                                           BackoffCase{"SecondFailureTwoSeconds", 2, 2000, 2200},
                                           BackoffCase{"FourthFailureEightSeconds", 4, 8000, 8800},
                                           BackoffCase{"ManyFailuresFiveMinutes", 40, 300000, 330000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutboxTest, FailedBatchesWaitTheirBackoffThenArriveOnce) {
  std::atomic<int> calls{0};
  InsertServer server([&](const httplib::Request&, httplib::Response& res) {
    if (++calls <= 2) {
      res.status = 500;
      res.set_content("Code: 60, e.displayText() = DB::Exception: Table default.events doesn't exist", "text/plain");
    } else {
      res.status = 200;
    }
  });
  FakeClock clock;
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 2;
  s.user = "game";
  s.password = "hunter22";
  s.table = "events";  // a table named in settings.json: no other is tried
  s.fallbackTable.clear();
  auto box = open();
  pl::ClickHouseDelivery d(box, s, clock.fn());  // the real transport
  d.record("analytics", "level_start", R"({"level":1})", 1);
  d.record("analytics", "level_win", R"({"level":1})", 1);
  using Step = pl::ClickHouseDelivery::Step;

  ASSERT_EQ(d.pump(), Step::Failed);
  EXPECT_EQ(d.failures(), 1);
  const int64_t firstWait = d.nextTryMs() - clock.now;
  EXPECT_GE(firstWait, 1000);
  EXPECT_LE(firstWait, 1100);
  // Nothing is sent while the wait runs, however often the worker looks.
  clock.now = d.nextTryMs() - 1;
  EXPECT_EQ(d.pump(), Step::Backoff);
  EXPECT_EQ(server.requests(), 1u);

  clock.now = d.nextTryMs();
  ASSERT_EQ(d.pump(), Step::Failed);
  EXPECT_EQ(d.failures(), 2);
  const int64_t secondWait = d.nextTryMs() - clock.now;
  EXPECT_GE(secondWait, 2000);
  EXPECT_LE(secondWait, 2200);
  EXPECT_EQ(box->size(), 2u);  // still waiting in the outbox

  clock.now = d.nextTryMs();
  ASSERT_EQ(d.pump(), Step::Sent);
  EXPECT_EQ(d.failures(), 0);
  EXPECT_EQ(box->size(), 0u);
  EXPECT_EQ(d.pump(), Step::Idle);
  ASSERT_EQ(server.requests(), 3u);

  // The same rows each time, each event once per request, in order.
  const auto bodies = server.bodies();
  EXPECT_EQ(bodies[0], bodies[2]);
  const auto rows = rowsOf(bodies[2]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["event"], "level_start");
  EXPECT_EQ(rows[1]["event"], "level_win");
  EXPECT_EQ(server.query(2),
            "INSERT INTO events (event_date, client_time, client_ms, player_id, seq, session, game_version, client,"
            " event, level, level_name, params, platform, locale, country) FORMAT JSONEachRow");
  EXPECT_EQ(server.auth(2), "Basic Z2FtZTpodW50ZXIyMg==");  // base64 of "game:hunter22"

  // One line for the kind of failure, one when it works again; never the password.
  const std::string log = pl::log::captured();
  size_t failures = 0;
  for (size_t p = 0; (p = log.find("HTTP 500", p)) != std::string::npos; ++p) ++failures;
  EXPECT_EQ(failures, 1u) << log;
  EXPECT_NE(log.find("Table default.events doesn't exist"), std::string::npos) << log;
  EXPECT_NE(log.find("works again"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter22"), std::string::npos) << log;
}

// A player sending every 2 s must not open a connection per batch: at 10,000 players that is
// 4,000 new connections a second. The kept handle carries every batch on one connection.
TEST_F(OutboxTest, EveryBatchTravelsOnOneKeptConnection) {
  InsertServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_header("X-ClickHouse-Summary", R"({"written_rows":"2"})");
  });
  FakeClock clock;
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 2;
  auto box = open();
  pl::ClickHouseDelivery d(box, s, clock.fn());  // the real transport
  for (int batch = 0; batch < 6; ++batch) {
    d.record("analytics", "level_start", R"({"level":1})", 1);
    d.record("analytics", "level_win", R"({"level":1})", 1);
    ASSERT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Sent) << "batch " << batch;
  }
  EXPECT_EQ(box->size(), 0u);
  const auto ports = server.ports();
  ASSERT_EQ(ports.size(), 6u);
  for (size_t i = 1; i < ports.size(); ++i) EXPECT_EQ(ports[i], ports[0]) << "request " << i << " came on a new connection";
}

// Unnamed, the table is the server's buffer; a server made without one gets the rows in events,
// at once and from then on, with one line in the log. A table named in settings.json is kept.
struct FallbackCase {
  const char* name;
  const char* table;     // analytics_table in settings.json, or nullptr
  const char* answer;    // the server's words for the buffer table
  bool switches;         // the rows then go to events
};

class OutboxFallbackTest : public OutboxTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(OutboxFallbackTest, AServerWithoutTheBufferGetsTheRowsInEvents) {
  const auto& c = GetParam();
  std::vector<std::string> tables;
  auto post = [&](const std::string& url, const std::string&, const pl::AnalyticsSettings&, const std::atomic<bool>&) {
    const auto from = url.find("INSERT%20INTO%20") + 16;
    tables.push_back(url.substr(from, url.find('%', from) - from));
    pl::PostResult r;
    if (tables.back() == "events") {
      r.status = 200;
    } else {
      r.status = 404;
      r.body = r.error = c.answer;
    }
    return r;
  };
  std::ofstream(dir_ + "/settings.json")
      << (c.table ? R"({"analytics_url": "http://127.0.0.1:1/", "analytics_table": ")" + std::string(c.table) + "\"}"
                  : std::string(R"({"analytics_url": "http://127.0.0.1:1/"})"));
  const auto s = pl::AnalyticsSettings::fromFile(dir_ + "/settings.json");
  FakeClock clock;
  auto box = open();
  pl::ClickHouseDelivery d(box, s, clock.fn(), post);
  using Step = pl::ClickHouseDelivery::Step;
  d.record("analytics", "level_start", R"({"level":1})", 1);
  EXPECT_EQ(d.pump(true), c.switches ? Step::Sent : Step::Failed);
  clock.now = d.nextTryMs();
  d.record("analytics", "level_win", R"({"level":1})", 1);
  d.pump(true);
  const std::string first = c.table ? c.table : "events_buffer";
  if (c.switches) {
    EXPECT_EQ(tables, (std::vector<std::string>{first, "events", "events"}));
    EXPECT_EQ(box->size(), 0u);
    EXPECT_EQ(d.failures(), 0);
    EXPECT_NE(pl::log::captured().find("has no table events_buffer; sending to events instead"), std::string::npos)
        << pl::log::captured();
  } else {
    EXPECT_EQ(tables, (std::vector<std::string>{first, first}));
    EXPECT_EQ(box->size(), 2u);
    EXPECT_EQ(d.failures(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, OutboxFallbackTest,
    ::testing::Values(
        FallbackCase{"NoBufferTable", nullptr, "Code: 60, e.displayText() = DB::Exception: Table default.events_buffer doesn't exist., e.what() = DB::Exception", true},
        FallbackCase{"NoBufferTableInItsDatabase", nullptr, "Code: 60, e.displayText() = DB::Exception: Table game.events_buffer doesn't exist.", true},
        FallbackCase{"OtherError", nullptr, "Code: 241, e.displayText() = DB::Exception: Memory limit exceeded", false},
        FallbackCase{"AnotherTableMissing", nullptr, "Code: 60, e.displayText() = DB::Exception: Table default.events doesn't exist.", false},
        FallbackCase{"NamedBufferKept", "events_buffer", "Code: 60, e.displayText() = DB::Exception: Table default.events_buffer doesn't exist.", false},
        FallbackCase{"NamedTableKept", "game_events", "Code: 60, e.displayText() = DB::Exception: Table default.game_events doesn't exist.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutboxTest, AClockSetBackDoesNotStallRetries) {
  FakeClock clock;
  RecordingPost post;
  post.answers = {500};
  pl::AnalyticsSettings s;
  s.url = "http://unused.invalid/";
  s.batch = 1;
  pl::ClickHouseDelivery d(open(), s, clock.fn(), post.fn());
  d.record("analytics", "level_start", "{}", 1);
  ASSERT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Failed);
  EXPECT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Backoff);
  clock.now -= 3600 * 1000;  // the player set the clock an hour back
  EXPECT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Sent);
  EXPECT_EQ(post.bodies.size(), 2u);
}

TEST_F(OutboxTest, AServerThatIsNotThereKeepsEventsWaiting) {
  const int port = closedPort();
  FakeClock clock;
  pl::AnalyticsSettings s;
  s.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  s.batch = 1;
  auto box = open();
  pl::ClickHouseDelivery d(box, s, clock.fn());
  d.record("analytics", "level_start", "{}", 1);
  EXPECT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Failed);
  EXPECT_EQ(box->size(), 1u);
  EXPECT_NE(pl::log::captured().find("they wait in the outbox"), std::string::npos) << pl::log::captured();
}

// ---- the worker

TEST_F(OutboxTest, AppendsDoNotWaitForARequestInFlight) {
  std::mutex gate;
  std::condition_variable opened;
  bool open_ = false;
  std::atomic<int> waiting{0};
  InsertServer server([&](const httplib::Request&, httplib::Response& res) {
    ++waiting;
    std::unique_lock lock(gate);
    opened.wait(lock, [&] { return open_; });
    res.status = 200;
  });
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 1;
  s.maxAgeSeconds = 0;
  auto box = open();
  pl::ClickHouseDelivery d(box, s);
  d.start();
  d.record("analytics", "first", "{}", 1);
  ASSERT_TRUE(waitFor([&] { return waiting.load() == 1; }));
  // The worker is stuck in its request; the game keeps appending all the same.
  for (int i = 0; i < 100; ++i) d.record("analytics", "more", "{}", 1);
  EXPECT_EQ(box->size(), 101u);
  EXPECT_EQ(server.requests(), 1u);
  {
    std::lock_guard lock(gate);
    open_ = true;
  }
  opened.notify_all();
  ASSERT_TRUE(waitFor([&] { return box->size() == 0; }));
  d.stop();
  size_t rows = 0;
  for (const auto& b : server.bodies()) rows += rowsOf(b).size();
  EXPECT_EQ(rows, 101u);
}

TEST_F(OutboxTest, QuittingSendsWhatWaitsWithoutWaitingForAgeOrAFullBatch) {
  InsertServer server([](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 2;
  s.maxAgeSeconds = 3600;
  auto box = open();
  pl::ClickHouseDelivery d(box, s);
  d.start();
  for (int i = 0; i < 5; ++i) d.record("analytics", "e" + std::to_string(i), "{}", 1);
  ASSERT_TRUE(waitFor([&] { return box->size() == 1; }));  // two full batches went
  d.stop();
  EXPECT_EQ(box->size(), 0u);
  std::vector<std::string> sent;
  for (const auto& b : server.bodies())
    for (const auto& row : rowsOf(b)) sent.push_back(row["event"]);
  EXPECT_EQ(sent, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
}

TEST_F(OutboxTest, QuittingAbortsARequestThatHangsAndKeepsItsEvents) {
  std::atomic<bool> release{false};
  InsertServer server([&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.status = 200;
  });
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 1;
  auto box = open();
  auto d = std::make_unique<pl::ClickHouseDelivery>(box, s);
  d->start();
  d->record("analytics", "stuck", "{}", 1);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  const auto before = std::chrono::steady_clock::now();
  d.reset();
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(took, std::chrono::seconds(2)) << "a grace of half a second, then the socket is shut";
  EXPECT_EQ(box->size(), 1u);
  EXPECT_EQ(pl::log::captured().find("failed"), std::string::npos) << pl::log::captured();
  release = true;
}

// Only ClickHouse's own answer to an INSERT means the rows are stored: 200 with its summary
// header, or 200 with an empty body; any other answer keeps them.
TEST_F(OutboxTest, RowsLeaveTheOutboxOnlyOnAnInsertsAnswer) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool summary;
    bool delivered;
  } cases[] = {
      {"summary header", 200, "", true, true},
      {"empty 200", 200, "", false, true},
      {"summary header with a body", 200, "{}", true, true},
      {"200 with another page", 200, "<html>welcome to the hotel wifi</html>", false, false},
      {"201", 201, "", false, false},
      {"204", 204, "", false, false},
      {"500", 500, "Code: 60. Table does not exist", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InsertServer server([&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.summary) res.set_header("X-ClickHouse-Summary", R"({"written_rows":"1"})");
      if (*c.body) res.set_content(c.body, "text/plain");
    });
    FakeClock clock;
    pl::AnalyticsSettings s;
    s.url = server.url();
    s.batch = 1;
    auto box = open();
    pl::ClickHouseDelivery d(box, s, clock.fn());
    d.record("analytics", "level_start", "{}", 1);
    EXPECT_EQ(d.pump(), c.delivered ? pl::ClickHouseDelivery::Step::Sent : pl::ClickHouseDelivery::Step::Failed);
    EXPECT_EQ(box->size(), c.delivered ? 0u : 1u);
    box.reset();
    std::filesystem::remove(path());
  }
}

// A collector's words reach the log escaped and cut: it cannot write log lines of its own.
TEST_F(OutboxTest, TheCollectorsTextIsEscapedAndCutInTheLog) {
  InsertServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("bad\nerror: FAKE LOG LINE injected\r\n\x1b[31m" + std::string(500, 'z'), "text/plain");
  });
  FakeClock clock;
  pl::AnalyticsSettings s;
  s.url = server.url();
  s.batch = 1;
  pl::ClickHouseDelivery d(open(), s, clock.fn());
  d.record("analytics", "level_start", "{}", 1);
  EXPECT_EQ(d.pump(), pl::ClickHouseDelivery::Step::Failed);
  const std::string log = pl::log::captured();
  EXPECT_EQ(log.find("\nerror: FAKE"), std::string::npos) << log;
  EXPECT_NE(log.find("bad\\nerror: FAKE LOG LINE injected\\r\\n\\x1b[31m"), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(201, 'z')), std::string::npos) << "cut";
}

// The game quits promptly and cleanly with rows waiting for a collector that accepts and never
// answers: the worker is stopped before exit (not by a static destructor) and its request cut.
TEST_F(OutboxTest, QuittingWithRowsWaitingForASilentCollectorExitsCleanlyEveryTime) {
  std::atomic<bool> release{false};
  InsertServer server([&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.status = 200;
  });
  std::ofstream(dir_ + "/settings.json") << R"({"analytics_url": ")" << server.url()
                                         << R"(", "analytics_batch": 1, "analytics_max_age_s": 0})";
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto before = std::chrono::steady_clock::now();
    const std::string cmd = std::string("'") + PL_BINARY + "' --headless --frames 30 --data-dir '" + dir_ +
                            "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    const auto took = std::chrono::steady_clock::now() - before;
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(took, std::chrono::seconds(5)) << "waited on the collector";
  }
  EXPECT_GT(server.requests(), 0u) << "the runs did try to deliver";
  auto box = open();
  EXPECT_GT(box->size(), 0u) << "what could not be sent waits for the next launch";
  release = true;
}

// ---- settings

struct AnalyticsSettingsCase {
  const char* name;
  const char* file;  // nullptr: no settings.json
  std::string url;
  int batch;
  double maxAgeSeconds;
  std::string user, password;
  const char* logged;  // a text the log must hold, or ""
};

class AnalyticsSettingsTest : public OutboxTest, public ::testing::WithParamInterface<AnalyticsSettingsCase> {};

TEST_P(AnalyticsSettingsTest, ReadsTheAnalyticsKeys) {
  const auto& c = GetParam();
  if (c.file) std::ofstream(dir_ + "/settings.json") << c.file;
  const auto s = pl::AnalyticsSettings::fromFile(dir_ + "/settings.json");
  EXPECT_EQ(s.url, c.url);
  EXPECT_EQ(s.batch, c.batch);
  EXPECT_DOUBLE_EQ(s.maxAgeSeconds, c.maxAgeSeconds);
  EXPECT_EQ(s.user, c.user);
  EXPECT_EQ(s.password, c.password);
  EXPECT_NE(pl::log::captured().find(c.logged), std::string::npos) << pl::log::captured();
  if (!c.password.empty()) {
    EXPECT_EQ(pl::log::captured().find(c.password), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnalyticsSettingsTest,
    ::testing::Values(
        AnalyticsSettingsCase{"NoFile", nullptr, "", 50, 30, "", "", ""},
        AnalyticsSettingsCase{"OtherKeysOnly", R"({"remote_config_url": "http://x/"})", "", 50, 30, "", "", ""},
        AnalyticsSettingsCase{"UrlOnly", R"({"analytics_url": "http://127.0.0.1:18123/"})", "http://127.0.0.1:18123/", 50, 30,
                     "", "", ""},
        AnalyticsSettingsCase{"Everything",
                     R"({"analytics_url": "https://ch.example/", "analytics_batch": 10, "analytics_max_age_s": 2.5,
                         "analytics_user": "game", "analytics_password": "pw9"})",
                     "https://ch.example/", 10, 2.5, "game", "pw9", ""},
        AnalyticsSettingsCase{"BatchNotANumber", R"({"analytics_url": "http://h/", "analytics_batch": "ten"})", "http://h/", 50,
                     30, "", "", "\"analytics_batch\" in settings.json must be a number"},
        AnalyticsSettingsCase{"BatchOutOfRange", R"({"analytics_url": "http://h/", "analytics_batch": 0})", "http://h/", 50, 30,
                     "", "", "\"analytics_batch\" in settings.json must be a number"},
        AnalyticsSettingsCase{"NegativeAge", R"({"analytics_url": "http://h/", "analytics_max_age_s": -1})", "http://h/", 50,
                     30, "", "", "\"analytics_max_age_s\""},
        AnalyticsSettingsCase{"UrlNotHttp", R"({"analytics_url": "file:///etc/passwd"})", "", 50, 30, "", "",
                     "must start with http://"},
        AnalyticsSettingsCase{"UrlNotText", R"({"analytics_url": 5})", "", 50, 30, "", "", "\"analytics_url\" in settings.json is not a string"},
        AnalyticsSettingsCase{"NotJson", "{", "", 50, 30, "", "", "is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutboxTest, TheProcessWideClientsUseTheOutboxOnlyWhenAServerIsNamed) {
  pl::analytics::client().logEvent("level_start", {{"level", 1}});
  pl::analytics::attribution().logEvent("level_start", {{"level", 1}});
  EXPECT_EQ(pl::analytics::delivery(), nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/analytics.jsonl"));
  EXPECT_TRUE(fs::exists(dir_ + "/attribution.jsonl"));
  EXPECT_FALSE(fs::exists(path()));

  fs::remove(dir_ + "/analytics.jsonl");
  fs::remove(dir_ + "/attribution.jsonl");
  // A server that is not there: the events wait in the outbox.
  const int port = closedPort();
  std::ofstream(dir_ + "/settings.json")
      << Json{{"analytics_url", "http://127.0.0.1:" + std::to_string(port) + "/"}, {"analytics_batch", 100}}.dump();
  pl::analytics::setClient(nullptr);
  pl::analytics::setAttribution(nullptr);
  pl::analytics::client().logEvent("level_start", {{"level", 2}});
  pl::analytics::attribution().logEvent("level_start", {{"level", 2}});
  auto d = pl::analytics::delivery();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->running());
  EXPECT_EQ(d->settings().batch, 100);
  EXPECT_EQ(d->outbox().size(), 2u);  // both clients share the one outbox
  EXPECT_EQ(d->outbox().path(), path());
  const auto waiting = d->outbox().peek(10);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].client, "analytics");
  EXPECT_EQ(waiting[1].client, "attribution");
  EXPECT_FALSE(fs::exists(dir_ + "/analytics.jsonl"));
  EXPECT_FALSE(fs::exists(dir_ + "/attribution.jsonl"));
  EXPECT_EQ(pl::analytics::client().takeEvents().size(), 1u);
  d.reset();
  pl::analytics::setClient(nullptr);
  pl::analytics::setAttribution(nullptr);
  EXPECT_EQ(pl::analytics::delivery(), nullptr);  // the worker went with its clients
}

}  // namespace
