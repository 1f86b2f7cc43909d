// The analytics and attribution clients: JSON lines in the data folder (numbers vs text),
// parameter order, the in-memory event list, and the attribution extras.
#include "platform/sdk/Analytics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sdk/AppServices.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace {
namespace fs = std::filesystem;

// A file that does not exist gives an empty list, not an error, because getline fails at once on a
// stream that did not open. The newline is stripped from each entry.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test its own temporary data folder and puts back the process-wide state afterwards,
// so that a client set in one test cannot receive the events of the next.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDataDir_ = pl::paths::dataDir();
    // mkdtemp writes the real folder name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pl-analytics-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pl::paths::setDataDir(dir_);
    // Null selects the built-in client that writes to the data folder, as the last test relies on.
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::AppServices::setHeadless(true);
  }
  void TearDown() override {
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::AppServices::reset();
    pl::log::setCapture(false);
    pl::paths::setDataDir(savedDataDir_);
    // With an error code, remove_all reports a failed delete through ec and does not throw out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // One event with every kind of value, in a deliberate non-alphabetical order.
  static pl::Params mixed() {
    // The whole double 2.0 is the telling value: it must stay 2.0 as a JSON number but become "2"
    // as text.
    return {{"level", 12}, {"loading_time", 1.25}, {"level_name", "L07"}, {"count", int64_t{-3}}, {"whole", 2.0}};
  }

  std::string dir_, savedDataDir_;
};

// Both clients get the same two events, so the files differ just in how values are written.
// Parameters are stored as an array of pairs, which keeps the order of the call.
TEST_F(AnalyticsTest, AnalyticsLinesKeepNumbersAndAttributionLinesSendText) {
  auto& a = pl::analytics::client();
  auto& b = pl::analytics::attribution();
  a.logEvent("campaign_first_open");
  a.logEvent("level_start", mixed());
  b.logEvent("campaign_first_open");
  b.logEvent("level_start", mixed());

  EXPECT_EQ(readLines(dir_ + "/analytics.jsonl"),
            (std::vector<std::string>{
                R"({"name":"campaign_first_open","params":[]})",
                R"({"name":"level_start","params":[["level",12],["loading_time",1.25],["level_name","L07"],["count",-3],["whole",2.0]]})",
            }));
  EXPECT_EQ(readLines(dir_ + "/attribution.jsonl"),
            (std::vector<std::string>{
                R"({"name":"campaign_first_open","params":[]})",
                R"({"name":"level_start","params":[["level","12"],["loading_time","1.25"],["level_name","L07"],["count","-3"],["whole","2"]]})",
            }));
}

TEST_F(AnalyticsTest, NumbersAsText) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this case fails if integers are
  // converted by way of floating point.
  struct Case {
    pl::ParamValue value;
    const char* text;
  } cases[] = {
      {int64_t{0}, "0"},       {int64_t{-42}, "-42"}, {int64_t{9007199254740993}, "9007199254740993"},
      {1.5, "1.5"},            {2.0, "2"},            {0.1, "0.1"},
      {-0.25, "-0.25"},        {1e21, "1e+21"},       {std::string("True"), "True"},
      {std::string(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pl::paramText(c.value), c.text);
}

TEST_F(AnalyticsTest, TakeEventsReturnsWhatWasSentSinceTheLastTake) {
  auto& a = pl::analytics::client();
  a.logEvent("one");
  a.logEvent("two", {{"x", 1}});
  auto events = a.takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "one");
  EXPECT_EQ(events[1].name, "two");
  ASSERT_EQ(events[1].params.size(), 1u);
  EXPECT_EQ(events[1].params[0].name, "x");
  // std::get throws if the variant holds another type, so this also checks that the plain int 1
  // was stored as int64_t.
  EXPECT_EQ(std::get<int64_t>(events[1].params[0].value), 1);
  EXPECT_TRUE(a.takeEvents().empty());
  a.logEvent("three");
  ASSERT_EQ(a.takeEvents().size(), 1u);
  EXPECT_EQ(readLines(dir_ + "/analytics.jsonl").size(), 3u) << "taking events does not touch the file";

  // The attribution client's list holds the text it sent.
  auto& b = pl::analytics::attribution();
  // Numbers become text before the event is stored, so 0.5 is read back below as a string.
  b.logEvent("level_win", {{"loading_time", 0.5}});
  auto sent = b.takeEvents();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<std::string>(sent[0].params[0].value), "0.5");
}

TEST_F(AnalyticsTest, AwkwardTextStaysOneValidLine) {
  // Written without escaping, the newline in this name would split the event over two lines and
  // the size check below would fail.
  const std::string name = "quote\"back\\slash\nnew line";
  // The bytes ff and fe never occur in UTF-8. The test leaves open what replaces them and requires
  // just that the text after them survives.
  const std::string bad = std::string("bad utf8 \xff\xfe end");
  pl::analytics::client().logEvent(name, {{"v", bad}, {"tab", "a\tb"}});
  const auto lines = readLines(dir_ + "/analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  const auto j = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(j["name"], name);
  EXPECT_EQ(j["params"][1][1], "a\tb");
  EXPECT_EQ(j["params"][0][0], "v");
  EXPECT_NE(j["params"][0][1].get<std::string>().find("end"), std::string::npos);
}

TEST_F(AnalyticsTest, AttributionRevenueAndCrossPromotion) {
  pl::log::setCapture(true);
  pl::log::clearCaptured();
  auto& b = pl::analytics::attribution();
  EXPECT_FALSE(b.started());
  b.start();
  EXPECT_TRUE(b.started());
  // Micros are millionths: 12500 / 1000000 gives the revenue "0.0125". The extra parameters follow
  // the three fixed ones in the order given.
  b.trackAdRevenueMicros("LocalAdNetwork", 12500, "USD", {{"ad_unit", "inter-unit"}, {"precision", 1}});
  b.recordCrossPromotionImpression("com.example.runner", "show campaign");
  b.attributeAndOpenStore("com.example.runner", "click campaign");
  // An empty app id must leave no click event, so the file below holds three lines for four calls,
  // and the refusal shows up in the log.
  b.attributeAndOpenStore("", "click campaign");

  EXPECT_EQ(readLines(dir_ + "/attribution.jsonl"),
            (std::vector<std::string>{
                R"({"name":"ad_revenue","params":[["source","LocalAdNetwork"],["revenue","0.0125"],["currency","USD"],["ad_unit","inter-unit"],["precision","1"]]})",
                R"({"name":"cross_promotion_impression","params":[["app_id","com.example.runner"],["campaign","show campaign"]]})",
                R"({"name":"cross_promotion_click","params":[["app_id","com.example.runner"],["campaign","click campaign"]]})",
            }));
  const std::string log = pl::log::captured();
  EXPECT_NE(log.find("openUrl: market://details?id=com.example.runner\n"), std::string::npos) << log;
  EXPECT_NE(log.find("error: attribution: store link without an app id"), std::string::npos) << log;
}

TEST_F(AnalyticsTest, ClientsAreReplaceableAndFollowTheDataFolder) {
  struct Recorder : pl::AnalyticsClient {
    std::vector<std::string> names;
    void logEvent(const std::string& name, const pl::Params&) override { names.push_back(name); }
    std::vector<pl::AnalyticsEvent> takeEvents() override { return {}; }
  };
  auto rec = std::make_unique<Recorder>();
  // The raw pointer is taken before the move empties rec. It is not used after the client is
  // replaced further down.
  Recorder* r = rec.get();
  pl::analytics::setClient(std::move(rec));
  pl::analytics::client().logEvent("level_start");
  EXPECT_EQ(r->names, std::vector<std::string>{"level_start"});
  EXPECT_FALSE(fs::exists(dir_ + "/analytics.jsonl"));

  pl::analytics::setClient(nullptr);
  // Nothing in the test creates this folder, so the line found in it also shows that it gets made
  // on the way to writing.
  const std::string other = dir_ + "/second";
  pl::paths::setDataDir(other);
  pl::analytics::client().logEvent("after_move");
  EXPECT_EQ(readLines(other + "/analytics.jsonl").size(), 1u);
}

}  // namespace
