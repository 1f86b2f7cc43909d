// The event forwarder: every operation sends to the analytics client first and the attribution
// client second, names in order, values with their types (text, one number, "True"/"False");
// one live forwarder that survives scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "ads/controllEvent.h"
#include "platform/core/Engine.h"
#include "platform/sdk/Analytics.h"
#include "tests/EngineTest.h"

namespace {

// Both clients write into one shared log, so the order between them shows.
struct SharedLog {
  // One entry per logEvent call from either client, in call order. The two event lists below are
  // kept per client, so the order between the clients can be read only here.
  std::vector<std::string> lines;
  std::vector<pl::AnalyticsEvent> analytics, attribution;
};

class RecordingAnalytics : public pl::AnalyticsClient {
 public:
  // The log is borrowed, not owned, so it has to outlive the client that writes to it.
  explicit RecordingAnalytics(SharedLog* log) : log_(log) {}
  using pl::AnalyticsClient::logEvent;
  void logEvent(const std::string& name, const pl::Params& params) override {
    log_->lines.push_back("analytics " + name);
    log_->analytics.push_back({name, params});
  }
  // The tests read the shared log directly, so there is nothing to hand out here.
  std::vector<pl::AnalyticsEvent> takeEvents() override { return {}; }

 private:
  SharedLog* log_;
};

class RecordingAttribution : public pl::AttributionClient {
 public:
  explicit RecordingAttribution(SharedLog* log) : log_(log) {}
  void start() override {}
  // Reports itself as running from the beginning, which lets start() stay empty.
  bool started() const override { return true; }
  using pl::AttributionClient::logEvent;
  void logEvent(const std::string& name, const pl::Params& params) override {
    log_->lines.push_back("attribution " + name);
    log_->attribution.push_back({name, params});
  }
  // Revenue and cross promotion calls leave no trace in the log, so a test about them would have
  // to record them first.
  void trackAdRevenue(const std::string&, double, const std::string&, const pl::Params&) override {}
  void recordCrossPromotionImpression(const std::string&, const std::string&, const pl::Params&) override {}
  void attributeAndOpenStore(const std::string&, const std::string&, const pl::Params&) override {}
  std::vector<pl::AnalyticsEvent> takeEvents() override { return {}; }

 private:
  SharedLog* log_;
};

// "name=value" with the value's type: s"text" or d1.25 (a 64-bit float) or i3.
std::string typed(const pl::Param& p) {
  // The type mark is what tells a text 1.25 (s"1.25") from a number 1.25 (d1.25), and the quotes
  // keep an empty text visible.
  if (const auto* s = std::get_if<std::string>(&p.value)) return p.name + "=s\"" + *s + "\"";
  if (const auto* d = std::get_if<double>(&p.value)) return p.name + "=d" + pl::paramText(*d);
  // Whatever is neither text nor double ends up here with the integer mark.
  return p.name + "=i" + pl::paramText(p.value);
}
// Keeps the parameters in the order they were sent, so comparing two lists checks order as well as
// content.
std::vector<std::string> typedParams(const pl::AnalyticsEvent& e) {
  std::vector<std::string> out;
  for (const auto& p : e.params) out.push_back(typed(p));
  return out;
}

struct EventCase {
  const char* name;
  // The single forwarder call under test, run on the fixture's live component.
  std::function<void(controllEvent&)> send;
  std::string event;
  std::vector<std::string> analytics;    // typed parameters the analytics client gets
  std::vector<std::string> attribution;  // typed parameters of the attribution map
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EventsForwarding : public EngineTest, public ::testing::WithParamInterface<EventCase> {
 protected:
  // The base set-up runs first because engine_ is used below, and both recording clients are in
  // place before the forwarder is created.
  void SetUp() override {
    EngineTest::SetUp();
    pl::analytics::setClient(std::make_unique<RecordingAnalytics>(&log_));
    pl::analytics::setAttribution(std::make_unique<RecordingAttribution>(&log_));
    forwarder_ = engine_->createObject("controllEvent")->addComponent<controllEvent>();
  }
  void TearDown() override {
    // The engine side is torn down while the clients are still installed. They are replaced
    // afterwards, before log_ dies with the fixture, because they hold a raw pointer to it.
    EngineTest::TearDown();
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
  }
  SharedLog log_;
  controllEvent* forwarder_ = nullptr;
};

TEST_P(EventsForwarding, SendsToTheAnalyticsClientThenTheAttributionClientWithTypedValues) {
  const EventCase& c = GetParam();
  // The instance is already set by addComponent, without a frame having run.
  ASSERT_EQ(controllEvent::instance, forwarder_);
  c.send(*forwarder_);
  // Comparing the whole list catches a repeated or missing call as well as a swapped order.
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"analytics " + c.event, "attribution " + c.event}));
  // These sizes are asserted rather than expected because the lines below index element 0.
  ASSERT_EQ(log_.analytics.size(), 1u);
  ASSERT_EQ(log_.attribution.size(), 1u);
  EXPECT_EQ(typedParams(log_.analytics[0]), c.analytics);
  EXPECT_EQ(typedParams(log_.attribution[0]), c.attribution);
}

// Each row gives the case name, the call, the event name and the expected parameters of the two
// clients. The lists differ only for the loading time, which is the number 1.25 for analytics and
// the text "1.25" for attribution.
const EventCase kEventCases[] = {
    {"NoParameters", [](controllEvent& f) { f.LogEvent0ParamValue("open_shop"); }, "open_shop", {}, {}},
    {"OneText",
     [](controllEvent& f) { f.LogEvent1ParamValueString("used_item", "skin_used", "Bob"); },
     "used_item",
     {"skin_used=s\"Bob\""},
     {"skin_used=s\"Bob\""}},
    {"LoadingTimeIsANumberThenText",
     [](controllEvent& f) { f.LogEvent1ParamValueLong("loading_end", "loading_time", 1.25); },
     "loading_end",
     {"loading_time=d1.25"},
     {"loading_time=s\"1.25\""}},
    {"ToggleOnIsTrueText",
     [](controllEvent& f) { f.LogEvent1ParamValueBool("setting_sound", "value", true); },
     "setting_sound",
     {"value=s\"True\""},
     {"value=s\"True\""}},
    {"ToggleOffIsFalseText",
     [](controllEvent& f) { f.LogEvent1ParamValueBool("setting_vibrate", "value", false); },
     "setting_vibrate",
     {"value=s\"False\""},
     {"value=s\"False\""}},
    {"TwoTextsNamesThenValues",
     [](controllEvent& f) { f.LogEvent2ParamValue("level_lose", "level", "level_name", "7", "C06"); },
     "level_lose",
     {"level=s\"7\"", "level_name=s\"C06\""},
     {"level=s\"7\"", "level_name=s\"C06\""}},
    {"ThreeTexts",
     [](controllEvent& f) { f.LogEvent3ParamValue("e3", "a", "b", "c", "1", "2", "3"); },
     "e3",
     {"a=s\"1\"", "b=s\"2\"", "c=s\"3\""},
     {"a=s\"1\"", "b=s\"2\"", "c=s\"3\""}},
    {"FourTextsOfALevelStart",
     [](controllEvent& f) {
       // All names come before all values, so each name pairs with the argument four places later:
       // "level" with "3", "day" with "0", "session" with "2".
       f.LogEvent4ParamValue("level_start", "level", "day", "session", "level_name", "3", "0", "2", "C02");
     },
     "level_start",
     {"level=s\"3\"", "day=s\"0\"", "session=s\"2\"", "level_name=s\"C02\""},
     {"level=s\"3\"", "day=s\"0\"", "session=s\"2\"", "level_name=s\"C02\""}},
    {"SixTextsOfARevenueReport",
     [](controllEvent& f) {
       // The amounts are passed as text and stay text for both clients, so 0.012 is expected as
       // s"0.012". Each name pairs with the argument six places later.
       f.LogEvent6ParamValue("paid_ad_impressions", "value", "valuemicros", "precision", "currency", "adunitid",
                             "network", "0.012", "12000", "ESTIMATED", "USD", "unit", "net");
     },
     "paid_ad_impressions",
     {"value=s\"0.012\"", "valuemicros=s\"12000\"", "precision=s\"ESTIMATED\"", "currency=s\"USD\"",
      "adunitid=s\"unit\"", "network=s\"net\""},
     {"value=s\"0.012\"", "valuemicros=s\"12000\"", "precision=s\"ESTIMATED\"", "currency=s\"USD\"",
      "adunitid=s\"unit\"", "network=s\"net\""}},
};

// The case name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Catalogue, EventsForwarding, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

using EventsForwarder = EngineTest;

TEST_F(EventsForwarder, OneLiveCopySurvivesSceneLoadsAndALaterCopyRemovesItself) {
  controllEvent* first = engine_->createObject("controllEvent")->addComponent<controllEvent>();
  ASSERT_EQ(controllEvent::instance, first);
  // The second object gets a different name so that find() can tell it from the first.
  pl::GameObject* second = engine_->createObject("controllEvent2");
  second->addComponent<controllEvent>();
  // The later copy is looked up only after a full frame, which gives its removal time to take
  // effect.
  engine_->step();
  EXPECT_EQ(controllEvent::instance, first);
  EXPECT_EQ(engine_->find("controllEvent2"), nullptr) << "the later copy stays";
  EXPECT_EQ(engine_->findComponents("controllEvent").size(), 1u);
}

}  // namespace
