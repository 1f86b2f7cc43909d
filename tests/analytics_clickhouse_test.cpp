// Analytics delivery against a real ClickHouse server started by tools/clickhouse.sh on loopback:
// events arrive once each and in order even when an answer is lost, wait in the outbox while the
// server is down and arrive when it is back, a headless run of the game sends its launch events,
// and the operator queries of docs/analytics.md run on what arrived. Skipped when
// clickhouse-server is not installed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsOutbox.h"

namespace {
namespace fs = std::filesystem;

// Runs the analytics delivery against a live server and reads the stored rows back over HTTP. The
// fixture gives each test its own temporary directory, its own ports and a freshly started server,
// and stops that server afterwards. Events travel from a game run or a direct record() call into
// the SQLite outbox, from there in batches to the server, and are then selected by player. Sending
// and storing partly happen in the background, so the tests either poll with waitFor, pump the
// delivery by hand or flush the buffer table before they count.
bool waitFor(const std::function<bool()>& pred, int ms) {
  // Only the sleeps are counted: 8000 ms means 800 polls, and the time the predicate itself takes
  // comes on top.
  for (int i = 0; i < ms / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the final sleep. It also means that a limit below 10 ms still tests the
  // predicate once.
  return pred();
}

// Binds to port 0 on loopback, which makes the system pick an unused port, and reads the choice
// back with getsockname. The socket is closed again so that the server can bind the port itself.
int freePort() {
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

// True when nothing listens on 127.0.0.1:`port` and it can be bound.
bool portFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // The range is tested on the int, before bind is reached. Port 0 would bind to whatever is
  // unused and look free, and a number above 65535, possible when a shard offset is added, has
  // already wrapped in the 16-bit cast above.
  const bool ok = port > 0 && port < 65535 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Returns the first match in PATH order, or an empty string when there is none or PATH is not set.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (executable(dir + "/" + name)) return dir + "/" + name;
  return "";
}

// Splits a TabSeparated answer into rows and cells without decoding escapes. Empty text gives no
// rows. An empty cell in the middle of a line is kept, but an empty one at its end is dropped, so
// "a", tab, newline gives a single cell.
std::vector<std::vector<std::string>> tsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::stringstream cols(line);
    for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Owns one server process and its directory for the length of a single test.
class ClickHouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path found here only decides whether the test runs or is skipped; the start command
    // below does not receive it. An environment variable wins over PATH, and /usr/sbin is tried
    // last because it is often not on an ordinary user's PATH.
    std::string server = std::getenv("PL_CLICKHOUSE_SERVER") ? std::getenv("PL_CLICKHOUSE_SERVER") : "";
    if (server.empty()) server = onPath("clickhouse-server");
    if (server.empty() && executable("/usr/sbin/clickhouse-server")) server = "/usr/sbin/clickhouse-server";
    if (server.empty()) GTEST_SKIP() << "clickhouse-server is not installed (Debian: apt-get install clickhouse-server)";
    if (onPath("curl").empty()) GTEST_SKIP() << "tools/clickhouse.sh needs the curl command";
    char pattern[] = "/tmp/pl-clickhouse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Shards take consecutive ports from each: all of them must be free and apart.
    for (int tries = 0; tries < 50; ++tries) {
      httpPort_ = freePort();
      tcpPort_ = freePort();
      // The two ranges must not overlap. With two shards, HTTP on 40000 and TCP on 40001 would
      // both claim 40001: the distance 1 is below 2, so another pair is drawn.
      bool ok = std::abs(tcpPort_ - httpPort_) >= shards_;
      for (int i = 0; ok && i < shards_; ++i) ok = portFree(httpPort_ + i) && portFree(tcpPort_ + i);
      if (ok) break;
    }
    ASSERT_EQ(tool("start"), 0) << "tools/clickhouse.sh start failed; see " << dir_ << "/server/log";
    // Set only after a successful start, because TearDown uses it to decide whether there is a
    // server to kill.
    started_ = true;
    // Captures the log from here on and drops earlier lines, so a test that searches the captured
    // text sees only its own messages.
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  // GoogleTest calls this after a skipped or failed SetUp too, so it has to cope with an empty
  // directory name and a server that was not started.
  void TearDown() override {
    if (started_) tool("kill");
    pl::log::setCapture(false);
    std::error_code ec;
    // After a failure the directory stays, since the failure messages point to logs in it. The
    // error code overload keeps a failed removal from throwing.
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_, ec);
  }

  // Runs the server script and returns the raw status of std::system, where 0 means success. A
  // start after a kill uses the same directory and ports, so the stored rows and the address stay
  // the same. The script's output is appended to tool.log.
  int tool(const std::string& command) {
    std::string line = std::string(PL_SOURCE_DIR) + "/tools/clickhouse.sh " + command + " " + dir_ + "/server";
    if (command == "start") line += " " + std::to_string(httpPort_) + " " + std::to_string(tcpPort_);
    if (command == "start" && shards_ > 1) line += " --shards " + std::to_string(shards_);
    line += " >>" + dir_ + "/tool.log 2>&1";
    return std::system(line.c_str());
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(httpPort_) + "/"; }
  // Posts one statement to the chosen shard and returns the body, including its final newline. A
  // missing answer or a status other than 200 is recorded as a failure without ending the test,
  // because the fatal assertions cannot be used in a function that returns a value.
  std::string query(const std::string& sql, int shard = 0) {
    httplib::Client client("127.0.0.1", httpPort_ + shard);
    client.set_read_timeout(10, 0);
    // The game's rows wait in the buffer table for up to a minute; a test reads them at once.
    if (sql.rfind("SELECT", 0) == 0) {
      httplib::Client first("127.0.0.1", httpPort_);
      first.set_read_timeout(10, 0);
      first.Post("/", "OPTIMIZE TABLE events_buffer", "text/plain");
    }
    auto res = client.Post("/", sql, "text/plain");
    if (!res) {
      ADD_FAILURE() << "no answer to " << sql;
      return "";
    }
    EXPECT_EQ(res->status, 200) << sql << "\n" << res->body;
    return res->body;
  }
  // The short age sends an incomplete batch after 50 ms, so a test does not have to fill its last
  // batch.
  pl::AnalyticsSettings settings(int batch) const {
    pl::AnalyticsSettings s;
    s.url = url();
    s.batch = batch;
    s.maxAgeSeconds = 0.05;
    return s;
  }

  std::string dir_;
  int httpPort_ = 0, tcpPort_ = 0;
  int shards_ = 1;  // more: tools/clickhouse.sh --shards, on consecutive ports
  bool started_ = false;
};

class ClusterTest : public ClickHouseTest {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which uses the count to choose the ports and to build the
    // start command.
    shards_ = 2;
    ClickHouseTest::SetUp();
  }
};

TEST_F(ClickHouseTest, EventsArriveOnceEachInOrderAndWaitOutAStoppedServer) {
  // Shared between the delivery and the test, so the test can watch the number of waiting events
  // while the delivery sends them.
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(dir_ + "/analytics_outbox.sqlite3", 1000);
  // The first answer is lost after the server stored the batch: the batch goes again.
  std::atomic<int> posts{0};
  // Wraps the real sender: the request does reach the server, and only the answer is changed. The
  // delivery therefore sees a failure for rows that are already stored, which is the case that
  // could lead to duplicates.
  auto post = [&](const std::string& u, const std::string& body, const pl::AnalyticsSettings& s,
                  const std::atomic<bool>& cancel) {
    pl::PostResult r = pl::ClickHouseDelivery::curlPost(u, body, s, cancel);
    // The counter goes up on each call, whatever its result, so only the very first request can
    // lose its answer.
    if (++posts == 1 && r.ok()) {
      pl::PostResult lost;
      lost.error = "answer lost";
      return lost;
    }
    return r;
  };
  // Straight into events: the server is killed below, and a killed server loses what its buffer
  // table holds (docs/analytics.md), which is not what this test is about.
  pl::AnalyticsSettings direct = settings(4);
  direct.table = "events";
  // With no fallback table, the rows can go only to the table named above.
  direct.fallbackTable.clear();
  pl::ClickHouseDelivery delivery(outbox, direct, {}, post);
  delivery.start();
  std::vector<std::string> expected;
  // Records the levels from `from` up to but not including `to`: even ones as a start, odd ones as
  // a win. The expected list grows in the same order, so its index matches the sequence number
  // minus one.
  auto play = [&](int from, int to) {
    for (int level = from; level < to; ++level) {
      const std::string name = level % 2 ? "level_win" : "level_start";
      delivery.record("analytics", name, R"({"level":)" + std::to_string(level) + R"(,"level_name":"C0)" +
                                             std::to_string(level % 10) + R"("})", 2);
      expected.push_back(name + " " + std::to_string(level));
    }
  };
  play(0, 10);
  ASSERT_TRUE(waitFor([&] { return outbox->size() == 0; }, 8000)) << outbox->size() << " still waiting";
  // Ten events in batches of at most 4 need at least three requests, 4 + 4 + 2, and the repeated
  // batch makes it four.
  EXPECT_GE(posts.load(), 4);  // the lost answer made one batch go twice

  // The server goes away mid-run: events wait, nothing is lost.
  ASSERT_EQ(tool("kill"), 0);
  play(10, 16);
  // Waits for a failed request before counting. Without it the six events could still be waiting
  // simply because nothing had been tried yet.
  ASSERT_TRUE(waitFor([&] { return delivery.failures() >= 1; }, 5000));
  EXPECT_EQ(outbox->size(), 6u);
  ASSERT_EQ(tool("start"), 0);
  ASSERT_TRUE(waitFor([&] { return outbox->size() == 0; }, 8000)) << outbox->size() << " still waiting";
  // Ends the background sending before the rows are read.
  delivery.stop();

  const std::string player = "'" + outbox->playerId() + "'";
  const auto rows =
      tsv(query("SELECT seq, event, level, client_ms, session, game_version FROM events FINAL WHERE player_id = " +
                player + " ORDER BY seq FORMAT TabSeparated"));
  // Fatal on purpose: the loop below indexes both lists with the same position.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 6u);
    // Sequence numbers start at 1 and have no gaps, so the sixteen rows must carry 1 to 16. FINAL
    // in the query merges copies of the same row at read time, so a repeated batch does not show
    // up twice here.
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));  // every event once, none missing
    EXPECT_EQ(rows[i][1] + " " + rows[i][2], expected[i]);
    if (i > 0) {
      // Equal times are allowed, because several events can be recorded within one millisecond.
      EXPECT_GE(std::stoll(rows[i][3]), std::stoll(rows[i - 1][3]));  // client time in order
    }
    EXPECT_EQ(rows[i][4], "2");
    EXPECT_EQ(rows[i][5], pl::gameVersion());
  }

  // The level funnel of docs/analytics.md.
  const auto funnel = tsv(query(
      "SELECT level, uniqExactIf(player_id, event = 'level_start') AS started,"
      " uniqExactIf(player_id, event = 'level_win') AS won FROM events FINAL"
      " WHERE client = 'analytics' AND event IN ('level_start', 'level_win') GROUP BY level ORDER BY level"
      " FORMAT TabSeparated"));
  ASSERT_EQ(funnel.size(), 16u);
  // Each level was recorded once, either as a start or as a win. Level 0 therefore has one player
  // who started and none who won, and level 1 the reverse.
  EXPECT_EQ(funnel[0], (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_EQ(funnel[1], (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(pl::log::captured().find("HTTP"), std::string::npos) << "the server never refused a row";
}

TEST_F(ClickHouseTest, AHeadlessRunSendsItsLaunchEvents) {
  const std::string data = dir_ + "/player";
  fs::create_directories(data);
  // The temporary stream is closed at the end of this statement, so the settings are complete on
  // disk before the game starts.
  std::ofstream(data + "/settings.json") << nlohmann::json{{"analytics_url", url()},
                                                           {"analytics_batch", 5},
                                                           {"analytics_max_age_s", 0.1}}
                                                .dump();
  const std::string run = std::string(PL_BINARY) + " --headless --data-dir " + data + " --frames 240 >" + dir_ +
                          "/game.log 2>&1";
  // std::system returns only after the game has exited, so the outbox is no longer in use when the
  // test opens it below.
  ASSERT_EQ(std::system(run.c_str()), 0) << "see " << dir_ << "/game.log";
  ASSERT_TRUE(fs::exists(data + "/analytics_outbox.sqlite3"));
  // With a server address set, events go to the outbox and not to the plain event file.
  EXPECT_FALSE(fs::exists(data + "/analytics.jsonl"));
  std::ifstream logFile(data + "/pocketleap.log");
  const std::string gameLog{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  EXPECT_NE(gameLog.find("analytics: events go to " + url()), std::string::npos) << gameLog;

  // What the run had no time to send goes now, as the next launch would send it.
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(data + "/analytics_outbox.sqlite3", 1000);
  pl::AnalyticsSettings s = settings(1000);
  // An age of 0 makes whatever is waiting due at once, even though it is far from filling a batch
  // of 1000.
  s.maxAgeSeconds = 0;
  pl::ClickHouseDelivery delivery(outbox, s);
  // start() is not called here, so the test sends by hand on its own thread. The limit of 20
  // rounds keeps a delivery that makes no progress from looping for good.
  for (int i = 0; i < 20 && outbox->size() > 0; ++i) delivery.pump();
  ASSERT_EQ(outbox->size(), 0u);

  const std::string player = "'" + outbox->playerId() + "'";
  // Three numbers together prove a complete sequence: the count equals the distinct count, the
  // smallest is 1 and the largest equals the count. With 1, 2 and 4 stored, the count would be 3
  // but the largest 4.
  const auto counts = tsv(query("SELECT count(), uniqExact(seq), min(seq), max(seq) FROM events FINAL WHERE player_id = " +
                                player + " FORMAT TabSeparated"));
  ASSERT_EQ(counts.size(), 1u);
  ASSERT_EQ(counts[0].size(), 4u);
  EXPECT_NE(counts[0][0], "0");
  EXPECT_EQ(counts[0][0], counts[0][1]);  // no event twice
  EXPECT_EQ(counts[0][2], "1");
  EXPECT_EQ(counts[0][3], counts[0][0]);  // none missing
  const auto launch = tsv(query(
      "SELECT event, client, session FROM events FINAL WHERE player_id = " + player +
      " AND event IN ('campaign_first_open', 'general_user_active') ORDER BY client, event FORMAT TabSeparated"));
  // Both launch events are expected from each of the two clients. The rows are sorted by client
  // and then by event, which fixes the order of this list.
  EXPECT_EQ(launch, (std::vector<std::vector<std::string>>{{"campaign_first_open", "analytics", "1"},
                                                           {"general_user_active", "analytics", "1"},
                                                           {"campaign_first_open", "attribution", "1"},
                                                           {"general_user_active", "attribution", "1"}}));
}


// Every SELECT in docs/analytics.md, in order.
std::vector<std::string> docQueries() {
  std::ifstream in(std::string(PL_SOURCE_DIR) + "/docs/analytics.md");
  const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> out;
  // Steps over the 7 characters of the opening fence and takes the text up to the closing one. If
  // that is missing, the rest of the document becomes the block and the next search ends the loop.
  for (size_t p = 0; (p = doc.find("```sql\n", p)) != std::string::npos;) {
    p += 7;
    const size_t end = doc.find("```", p);
    const std::string block = doc.substr(p, end - p);
    // Other SQL blocks, such as table definitions, are passed over. Callers append a FORMAT clause
    // to the text, so a documented query must not end with a semicolon or a format of its own.
    if (block.rfind("SELECT", 0) == 0) out.push_back(block);
    p = end;
  }
  return out;
}

TEST_F(ClickHouseTest, APlayedLevelArrivesThroughTheBufferAndEveryDocumentedQueryRunsOnIt) {
  const std::string data = dir_ + "/player";
  fs::create_directories(data);
  std::ofstream(data + "/settings.json") << nlohmann::json{{"analytics_url", url()},
                                                           {"analytics_table", "events_buffer"},
                                                           {"analytics_batch", 20},
                                                           {"analytics_max_age_s", 0.2}}
                                                .dump();
  // A launch (its session and day events), then a won level from its replay.
  const std::string launch = std::string(PL_BINARY) + " --headless --data-dir " + data + " --frames 120 >" + dir_ +
                             "/launch.log 2>&1";
  ASSERT_EQ(std::system(launch.c_str()), 0) << "see " << dir_ << "/launch.log";
  // Uses the same data directory as the launch before it, so both runs belong to one player and
  // share one outbox.
  const std::string run = std::string(PL_BINARY) + " --headless --data-dir " + data + " --replay " +
                          PL_SOURCE_DIR + "/content/replays/C00.replay >" + dir_ + "/game.log 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << "see " << dir_ << "/game.log";
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(data + "/analytics_outbox.sqlite3", 100000);
  pl::AnalyticsSettings s = settings(1000);
  // What the game left in the outbox takes the same way through the buffer table as the rows it
  // sent itself.
  s.table = "events_buffer";
  s.maxAgeSeconds = 0;
  pl::ClickHouseDelivery delivery(outbox, s);
  for (int i = 0; i < 50 && outbox->size() > 0; ++i) delivery.pump();
  ASSERT_EQ(outbox->size(), 0u);
  // The buffer writes to events on its own within a minute; a test does not wait for it.
  query("OPTIMIZE TABLE events_buffer");

  const std::string player = "'" + outbox->playerId() + "'";
  const auto summary = tsv(query(
      "SELECT count(), uniqExact(seq), max(seq), countIf(platform = 'linux'),"
      " countIf(arrival_time BETWEEN now() - 600 AND now() + 5) FROM events FINAL WHERE player_id = " +
      player + " FORMAT TabSeparated"));
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_EQ(summary[0].size(), 5u);
  EXPECT_NE(summary[0][0], "0");
  EXPECT_EQ(summary[0][0], summary[0][1]);  // no event twice
  EXPECT_EQ(summary[0][0], summary[0][2]);  // none missing
  EXPECT_EQ(summary[0][3], summary[0][0]);  // every row says its platform
  EXPECT_EQ(summary[0][4], summary[0][0]);  // and when the server took it
  // The trailing counter of an event name, split off.
  EXPECT_EQ(tsv(query("SELECT DISTINCT event_base, event_counter FROM events WHERE player_id = " + player +
                      " AND event = 'campaign_session_1' FORMAT TabSeparated")),
            (std::vector<std::vector<std::string>>{{"campaign_session", "1"}}));
  EXPECT_EQ(tsv(query("SELECT DISTINCT event_base, event_counter FROM events WHERE player_id = " + player +
                      " AND event = 'level_start' FORMAT TabSeparated")),
            (std::vector<std::vector<std::string>>{{"level_start", "0"}}));

  const auto queries = docQueries();
  // Guards the loop below, which would pass without running a single query if the document were
  // moved or its fences changed.
  ASSERT_GE(queries.size(), 5u) << "docs/analytics.md lost its example queries";
  bool funnelSawTheWin = false;
  for (const auto& q : queries) {
    // query() itself reports a documented statement that the server refuses, so each one is tested
    // even where its rows are not looked at.
    const auto rows = tsv(query(q + " FORMAT TabSeparated"));
    // The level funnel is recognised by its win_rate column. Renaming that column in the document
    // leaves the flag false and fails the last check.
    if (q.find("AS win_rate") != std::string::npos)
      for (const auto& row : rows)
        if (row.size() == 5 && row[0] == "1" && row[2] == "1" && row[3] == "1") funnelSawTheWin = true;
  }
  EXPECT_TRUE(funnelSawTheWin) << "the level funnel did not show the replay's start and win of level 1";
}

TEST_F(ClickHouseTest, TheRewardedVideoQueryCountsEachShowWithTheRewardThatFollowsIt) {
  // Real rows: a show names where the video was loaded, its reward where it was shown.
  query("INSERT INTO events (event_date, player_id, seq, client, event, params) VALUES"
        " (today(), 'p1', 1, 'analytics', 'ad_video_show', '{\"ad_video_position\":\"gift_box\"}'),"
        " (today(), 'p1', 2, 'analytics', 'ad_video_reward', '{\"ad_video_position\":\"popup_bonus\",\"ad_video_rewardType\":\"coin\"}'),"
        " (today(), 'p1', 3, 'analytics', 'ad_video_show', '{\"ad_video_position\":\"gift_box\"}'),"
        " (today(), 'p1', 4, 'analytics', 'level_start', '{}'),"
        " (today(), 'p2', 1, 'analytics', 'ad_video_show', '{\"ad_video_position\":\"shop\"}'),"
        " (today(), 'p2', 2, 'analytics', 'ad_video_show', '{\"ad_video_position\":\"gift_box\"}'),"
        " (today(), 'p2', 3, 'analytics', 'ad_video_reward', '{\"ad_video_position\":\"popup_saveme\",\"ad_video_rewardType\":\"revival\"}'),"
        " (today(), 'p2', 3, 'attribution', 'ad_video_reward', '{\"ad_video_position\":\"popup_saveme\",\"ad_video_rewardType\":\"revival\"}')");
  std::string videoQuery;
  // Should several documented queries mention the event, the last one is used.
  for (const auto& q : docQueries())
    if (q.find("ad_video_show") != std::string::npos) videoQuery = q;
  ASSERT_FALSE(videoQuery.empty());
  // gift_box has three shows, p1's first and third events and p2's second. Two of them are
  // directly followed by a reward, which gives 2 / 3 = 0.667. The shop show is followed by another
  // show and so earns nothing. The attribution copy of p2's reward must not add to the count.
  EXPECT_EQ(tsv(query(videoQuery + " FORMAT TabSeparated")),
            (std::vector<std::vector<std::string>>{
                {"gift_box", "3", "2", "0.667", "['popup_bonus/coin','popup_saveme/revival']"},
                {"shop", "1", "0", "0", "[]"}}));
}

// The load tool's steady play split over forked copies: every copy's players set up, started
// together, and every event they record on the server once, counted by the reporting process.
TEST_F(ClickHouseTest, TheLoadToolsSteadyPlayArrivesWholeFromTwoProcesses) {
  const std::string out = dir_ + "/load.out";
  const std::string run = std::string(PL_LOAD_BINARY) + " --url " + url() +
                          " --players 12 --seconds 3 --interval 0.5 --rate 4 --processes 2 --drivers 2 --work " + dir_ +
                          "/load >" + out + " 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << "see " << out;
  std::ifstream in(out);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("2 process(es)"), std::string::npos) << text;
  // 12 players recording 4 events a second for 3 s: about 144 events, each once, none waiting.
  const auto at = text.find("events recorded ");
  ASSERT_NE(at, std::string::npos) << text;
  // The last three start at -1, a value no real count can have.
  long long recorded = 0, left = -1, stored = -1, raw = -1;
  ASSERT_EQ(std::sscanf(text.c_str() + at, "events recorded %lld, left in outboxes %lld, on the server %lld (rows before folding copies %lld)",
                        &recorded, &left, &stored, &raw),
            4)
      << text;
  // Allows one event per player either way for the timing of the start and the end, which gives a
  // range of 132 to 156.
  EXPECT_GE(recorded, 12 * 4 * 3 - 12);
  EXPECT_LE(recorded, 12 * 4 * 3 + 12);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(stored, recorded);
  // Counted before copies are folded, so this also shows that no batch was stored twice.
  EXPECT_EQ(raw, recorded);
  // The raw body is compared, hence the newline after the number.
  EXPECT_EQ(query("SELECT uniqExact(player_id) FROM events WHERE client LIKE 'load-%'"), "12\n");
}

TEST_F(ClusterTest, AHeadlessRunsEventsSpreadOverBothShardsThroughTheUnchangedAddress) {
  const std::string data = dir_ + "/player";
  fs::create_directories(data);
  std::ofstream(data + "/settings.json") << nlohmann::json{{"analytics_url", url()},
                                                           {"analytics_batch", 5},
                                                           {"analytics_max_age_s", 0.1}}
                                                .dump();
  const std::string run = std::string(PL_BINARY) + " --headless --data-dir " + data + " --frames 240 >" + dir_ +
                          "/game.log 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << "see " << dir_ << "/game.log";
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(data + "/analytics_outbox.sqlite3", 1000);
  pl::AnalyticsSettings s = settings(1000);
  s.maxAgeSeconds = 0;
  pl::ClickHouseDelivery delivery(outbox, s);
  for (int i = 0; i < 20 && outbox->size() > 0; ++i) delivery.pump();
  ASSERT_EQ(outbox->size(), 0u);

  const std::string player = "'" + outbox->playerId() + "'";
  // The distributed table hands rows to the other shard in the background.
  std::string total, first, second;
  // Polls until the two local tables add up to the distributed one, the total reaches the highest
  // sequence number and both shards hold something. The counts live outside the lambda so that the
  // failure message can show the last ones read.
  ASSERT_TRUE(waitFor(
      [&] {
        total = query("SELECT count() FROM events FINAL WHERE player_id = " + player);
        first = query("SELECT count() FROM events_local WHERE player_id = " + player);
        // Shard 1 answers on the port after the first one. events_local holds only the rows of the
        // server that is asked, while events reads across both.
        second = query("SELECT count() FROM events_local WHERE player_id = " + player, 1);
        return !first.empty() && !second.empty() && std::stoll(first) + std::stoll(second) == std::stoll(total) &&
               std::stoll(total) == std::stoll(query("SELECT max(seq) FROM events WHERE player_id = " + player)) &&
               std::stoll(first) > 0 && std::stoll(second) > 0;
      },
      10000))
      << "total " << total << ", first shard " << first << ", second " << second;
  EXPECT_GE(std::stoll(total), 10);
  // The example queries work on the cluster as on one server.
  for (const auto& q : docQueries()) query(q + " FORMAT TabSeparated");
}
}  // namespace
