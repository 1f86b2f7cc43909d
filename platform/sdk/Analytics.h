#pragma once
// The analytics client and the install-attribution (and ad revenue) client.
//
// Both local clients hand every event to a sink. By default the sink appends one JSON line per
// event to a file in the data folder:
//   analytics.jsonl    {"name":"level_start","params":[["level",3],["loading_time",1.25]]}
//   attribution.jsonl  {"name":"level_start","params":[["level","3"],["loading_time","1.25"]]}
// When settings.json names an analytics server ("analytics_url", see AnalyticsOutbox.h), the
// process-wide clients use an outbox sink instead: events wait in a durable outbox and a worker
// sends them to ClickHouse in batches.
// Parameters keep their order. The analytics client writes numbers as JSON numbers; the
// attribution client sends every value as text (numbers in their shortest decimal form).
// Each client also keeps the events sent since the last takeEvents() (the automation console
// prints them). Main thread use; the clients are safe to call from other threads too.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pl {

using ParamValue = std::variant<int64_t, double, std::string>;
struct Param {
  std::string name;
  ParamValue value;
  Param(std::string n, ParamValue v) : name(std::move(n)), value(std::move(v)) {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Param(std::string n, T v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
  Param(std::string n, double v) : name(std::move(n)), value(v) {}
  Param(std::string n, float v) : name(std::move(n)), value(static_cast<double>(v)) {}
  Param(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  Param(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
  // Flags are sent as the game's own text ("True"/"False"); say which explicitly.
  Param(std::string n, bool v) = delete;
};
using Params = std::vector<Param>;

struct AnalyticsEvent {
  std::string name;
  Params params;
};

// A value as text: integers in decimal, floats in their shortest round-trip form ("1.5", "2").
std::string paramText(const ParamValue& value);
// The JSON line of an event (without the newline); `valuesAsText` turns numbers into text.
std::string eventLine(const AnalyticsEvent& event, bool valuesAsText);

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void logEvent(const std::string& name) { logEvent(name, Params{}); }
  virtual void logEvent(const std::string& name, const Params& params) = 0;
  // Events sent since the last call, oldest first.
  virtual std::vector<AnalyticsEvent> takeEvents() = 0;
};

class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  // Starts ad revenue reporting (once per launch).
  virtual void start() = 0;
  virtual bool started() const = 0;
  virtual void logEvent(const std::string& name) { logEvent(name, Params{}); }
  // Values are sent as text.
  virtual void logEvent(const std::string& name, const Params& params) = 0;
  // Revenue of one ad impression: `source` the network or ad source, `value` in `currency`
  // units; `extra` is appended (ad unit, format, precision...). Sent as event "ad_revenue".
  virtual void trackAdRevenue(const std::string& source, double value, const std::string& currency,
                              const Params& extra = {}) = 0;
  void trackAdRevenueMicros(const std::string& source, int64_t micros, const std::string& currency,
                            const Params& extra = {}) {
    trackAdRevenue(source, static_cast<double>(micros) / 1e6, currency, extra);
  }
  // A promoted game was shown (event "cross_promotion_impression").
  virtual void recordCrossPromotionImpression(const std::string& appId, const std::string& campaign,
                                              const Params& params = {}) = 0;
  // A promoted game was tapped: records the click (event "cross_promotion_click") and opens its
  // store page ("market://details?id=" + appId).
  virtual void attributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                     const Params& params = {}) = 0;
  virtual std::vector<AnalyticsEvent> takeEvents() = 0;
};

// Where a client's events go.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void write(AnalyticsEvent event) = 0;
  // Events written since the last call, oldest first.
  virtual std::vector<AnalyticsEvent> take() = 0;
};

// The events written since the last take() (at most a couple of thousand when nobody takes them).
class RecentEvents {
 public:
  void push(AnalyticsEvent event);
  std::vector<AnalyticsEvent> take();

 private:
  std::mutex mutex_;
  std::vector<AnalyticsEvent> recent_;
};

// Appends event lines to a file of the data folder and keeps them for takeEvents().
class JsonLinesSink : public EventSink {
 public:
  JsonLinesSink(std::string fileName, bool valuesAsText);
  void write(AnalyticsEvent event) override;
  std::vector<AnalyticsEvent> take() override { return recent_.take(); }
  // The file's path in the current data folder.
  std::string path() const;

 private:
  std::string fileName_;
  bool valuesAsText_;
  std::mutex mutex_;
  RecentEvents recent_;
};

class ClickHouseDelivery;

// Appends events to the delivery's outbox, tagged with the client's name ("analytics" or
// "attribution") and the current "session" counter; keeps them for takeEvents().
class OutboxSink : public EventSink {
 public:
  OutboxSink(std::shared_ptr<ClickHouseDelivery> delivery, std::string clientName);
  void write(AnalyticsEvent event) override;
  std::vector<AnalyticsEvent> take() override { return recent_.take(); }
  ClickHouseDelivery& delivery() { return *delivery_; }

 private:
  std::shared_ptr<ClickHouseDelivery> delivery_;
  std::string clientName_;
  RecentEvents recent_;
};

// The parameters as one JSON object text, in their order (numbers stay numbers).
std::string paramsObject(const Params& params);

class LocalAnalyticsClient : public AnalyticsClient {
 public:
  explicit LocalAnalyticsClient(std::string fileName = "analytics.jsonl");
  explicit LocalAnalyticsClient(std::unique_ptr<EventSink> sink);
  using AnalyticsClient::logEvent;
  void logEvent(const std::string& name, const Params& params) override;
  std::vector<AnalyticsEvent> takeEvents() override { return sink_->take(); }
  // The JSON-lines file's path; empty with another sink.
  std::string path() const;
  EventSink& sink() { return *sink_; }

 private:
  std::unique_ptr<EventSink> sink_;
};

class LocalAttributionClient : public AttributionClient {
 public:
  explicit LocalAttributionClient(std::string fileName = "attribution.jsonl");
  explicit LocalAttributionClient(std::unique_ptr<EventSink> sink);
  void start() override;
  bool started() const override { return started_; }
  using AttributionClient::logEvent;
  void logEvent(const std::string& name, const Params& params) override;
  void trackAdRevenue(const std::string& source, double value, const std::string& currency,
                      const Params& extra = {}) override;
  void recordCrossPromotionImpression(const std::string& appId, const std::string& campaign,
                                      const Params& params = {}) override;
  void attributeAndOpenStore(const std::string& appId, const std::string& campaign,
                             const Params& params = {}) override;
  std::vector<AnalyticsEvent> takeEvents() override { return sink_->take(); }
  std::string path() const;
  EventSink& sink() { return *sink_; }

 private:
  std::unique_ptr<EventSink> sink_;
  bool started_ = false;
};

namespace analytics {
// The process-wide clients (local ones until replaced; nullptr puts fresh local ones back).
// A fresh client reads settings.json of the data folder: with "analytics_url" set, both share
// one outbox and delivery worker for that folder; otherwise they write the JSON-lines files.
AnalyticsClient& client();
AttributionClient& attribution();
void setClient(std::unique_ptr<AnalyticsClient> client);
void setAttribution(std::unique_ptr<AttributionClient> client);
// The delivery the process-wide clients share, or nullptr while they write JSON-lines files.
std::shared_ptr<ClickHouseDelivery> delivery();
// Stops the delivery's worker (one last short try, then what waits stays in the outbox). Called
// before the process exits, never left to a static destructor: the worker may be inside libcurl,
// whose libraries' exit handlers would run under it.
void shutdown();
}  // namespace analytics

}  // namespace pl
