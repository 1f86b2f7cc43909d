/*
 * Turns named events with ordered parameters into JSON and stores them, either as lines appended
 * to a file or as rows in the delivery's outbox. A client's logging calls end in logEvent(), which
 * passes one event to its sink; the sink stores it first and then moves it into RecentEvents for
 * takeEvents(). The process-wide clients are built on first use, and deliveryForDataDir() decides
 * which sink they get. Both clients hold the same delivery through their sinks, while the global
 * pointer to it is weak.
 */
#include "platform/sdk/Analytics.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AnalyticsOutbox.h"
#include "platform/sdk/AppServices.h"

namespace pl {

namespace {
constexpr size_t kKeepEvents = 2000;  // events kept for takeEvents() when nobody takes them

Params asText(const Params& params) {
  Params out;
  out.reserve(params.size());
  for (const auto& p : params) out.emplace_back(p.name, paramText(p.value));
  return out;
}
}  // namespace

std::string paramText(const ParamValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(value));
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Parameters become an array of [name, value] pairs rather than an object, so their order and
// repeated names both survive.
std::string eventLine(const AnalyticsEvent& event, bool valuesAsText) {
  nlohmann::ordered_json line;
  line["name"] = event.name;
  auto params = nlohmann::ordered_json::array();
  for (const auto& p : event.params) {
    nlohmann::ordered_json v;
    if (valuesAsText) v = paramText(p.value);
    else std::visit([&v](const auto& x) { v = x; }, p.value);
    params.push_back(nlohmann::ordered_json::array({p.name, v}));
  }
  line["params"] = std::move(params);
  // An indent of -1 keeps the JSON on one line, which the file format depends on. Invalid UTF-8 is
  // replaced; the default handler would throw out of the logging call.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A name that occurs twice keeps its first position but takes the last value, unlike the pairs
// written by eventLine().
std::string paramsObject(const Params& params) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& p : params) std::visit([&](const auto& x) { object[p.name] = x; }, p.value);
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// ---- sinks

void RecentEvents::push(AnalyticsEvent event) {
  std::lock_guard lock(mutex_);
  // Dropping half at once keeps the costly erase at the front rare: the push that finds 2000
  // events removes the oldest 1000 and leaves 1001.
  if (recent_.size() >= kKeepEvents) recent_.erase(recent_.begin(), recent_.begin() + kKeepEvents / 2);
  recent_.push_back(std::move(event));
}

std::vector<AnalyticsEvent> RecentEvents::take() {
  std::lock_guard lock(mutex_);
  std::vector<AnalyticsEvent> out;
  out.swap(recent_);
  return out;
}

JsonLinesSink::JsonLinesSink(std::string fileName, bool valuesAsText)
    : fileName_(std::move(fileName)), valuesAsText_(valuesAsText) {}

// Worked out on each call, so the sink follows a change of the data folder.
std::string JsonLinesSink::path() const { return paths::safeJoin(paths::dataDir(), fileName_); }

void JsonLinesSink::write(AnalyticsEvent event) {
  const std::string line = eventLine(event, valuesAsText_);
  {
    // Held from opening the file to closing it, so lines written by two threads through this sink
    // do not mix.
    std::lock_guard lock(mutex_);
    const std::string file = path();
    if (file.empty()) {
      log::error("analytics: bad sink file name \"" + fileName_ + "\"; event " + event.name + " kept in memory only");
    } else {
      std::ofstream out(file, std::ios::app | std::ios::binary);
      if (out) out << line << '\n';
      if (!out) log::error("analytics: cannot write " + file);
    }
  }
  recent_.push(std::move(event));
}

OutboxSink::OutboxSink(std::shared_ptr<ClickHouseDelivery> delivery, std::string clientName)
    : delivery_(std::move(delivery)), clientName_(std::move(clientName)) {}

void OutboxSink::write(AnalyticsEvent event) {
  // Readers that only report the session use 1 when the counter was never written.
  delivery_->record(clientName_, event.name, paramsObject(event.params), Prefs::GetInt("session", 1));
  recent_.push(std::move(event));
}

// ---- analytics client

LocalAnalyticsClient::LocalAnalyticsClient(std::string fileName)
    : sink_(std::make_unique<JsonLinesSink>(std::move(fileName), false)) {}
LocalAnalyticsClient::LocalAnalyticsClient(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}

std::string LocalAnalyticsClient::path() const {
  const auto* file = dynamic_cast<const JsonLinesSink*>(sink_.get());
  return file ? file->path() : std::string();
}

void LocalAnalyticsClient::logEvent(const std::string& name, const Params& params) {
  sink_->write(AnalyticsEvent{name, params});
}

// ---- attribution client

LocalAttributionClient::LocalAttributionClient(std::string fileName)
    : sink_(std::make_unique<JsonLinesSink>(std::move(fileName), true)) {}
LocalAttributionClient::LocalAttributionClient(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}

std::string LocalAttributionClient::path() const {
  const auto* file = dynamic_cast<const JsonLinesSink*>(sink_.get());
  return file ? file->path() : std::string();
}

void LocalAttributionClient::start() {
  if (started_) return;
  started_ = true;
  log::info("attribution: ad revenue reporting started");
}

// Values become text before they reach the sink, so takeEvents() and the outbox see text as well,
// whatever sink is in use.
void LocalAttributionClient::logEvent(const std::string& name, const Params& params) {
  sink_->write(AnalyticsEvent{name, asText(params)});
}

// The three fixed parameters come first and `extra` follows. An impression of 12000 micros arrives
// here as 0.012 and is sent as "0.012".
void LocalAttributionClient::trackAdRevenue(const std::string& source, double value, const std::string& currency,
                                            const Params& extra) {
  Params params{{"source", source}, {"revenue", value}, {"currency", currency}};
  params.insert(params.end(), extra.begin(), extra.end());
  logEvent("ad_revenue", params);
}

void LocalAttributionClient::recordCrossPromotionImpression(const std::string& appId, const std::string& campaign,
                                                            const Params& params) {
  Params all{{"app_id", appId}, {"campaign", campaign}};
  all.insert(all.end(), params.begin(), params.end());
  logEvent("cross_promotion_impression", all);
}

void LocalAttributionClient::attributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                                   const Params& params) {
  // Tested before anything is logged, so a link that cannot be opened leaves no click event.
  if (appId.empty()) {
    log::error("attribution: store link without an app id ignored");
    return;
  }
  Params all{{"app_id", appId}, {"campaign", campaign}};
  all.insert(all.end(), params.begin(), params.end());
  logEvent("cross_promotion_click", all);
  AppServices::openUrl("market://details?id=" + appId);
}

// ---- process-wide clients

namespace analytics {
namespace {
std::unique_ptr<AnalyticsClient>& currentClient() {
  static std::unique_ptr<AnalyticsClient> c;
  return c;
}
std::unique_ptr<AttributionClient>& currentAttribution() {
  static std::unique_ptr<AttributionClient> c;
  return c;
}

std::mutex gDeliveryMutex;
// Weak, so the sinks decide how long the delivery lives: once no client or caller holds it, it is
// destroyed and its worker stopped.
std::weak_ptr<ClickHouseDelivery> gDelivery;

// The delivery for the current data folder when its settings name a server (shared by both
// clients, started on first use), else nullptr.
std::shared_ptr<ClickHouseDelivery> deliveryForDataDir() {
  const std::string dir = paths::dataDir();
  const std::string outboxPath = paths::safeJoin(dir, AnalyticsOutbox::kFileName);
  // Held through the whole set-up, so two first calls at once cannot open the same outbox file
  // twice.
  std::lock_guard lock(gDeliveryMutex);
  // A delivery is reused only while its outbox lies in the current data folder; after a change of
  // folder the settings are read again.
  if (auto d = gDelivery.lock(); d && d->outbox().path() == outboxPath) return d;
  const std::string settingsFile = paths::settingsFile();
  if (settingsFile.empty() || outboxPath.empty()) return nullptr;
  AnalyticsSettings settings = AnalyticsSettings::fromFile(settingsFile);
  if (settings.url.empty()) return nullptr;
  auto outbox = std::make_shared<AnalyticsOutbox>(outboxPath, settings.capacity);
  auto d = std::make_shared<ClickHouseDelivery>(std::move(outbox), std::move(settings));
  d->start();
  gDelivery = d;
  return d;
}
}  // namespace

AnalyticsClient& client() {
  auto& c = currentClient();
  if (!c) {
    if (auto d = deliveryForDataDir()) c = std::make_unique<LocalAnalyticsClient>(std::make_unique<OutboxSink>(d, "analytics"));
    else c = std::make_unique<LocalAnalyticsClient>();
  }
  return *c;
}

AttributionClient& attribution() {
  auto& c = currentAttribution();
  if (!c) {
    if (auto d = deliveryForDataDir())
      c = std::make_unique<LocalAttributionClient>(std::make_unique<OutboxSink>(d, "attribution"));
    else c = std::make_unique<LocalAttributionClient>();
  }
  return *c;
}

// The old client is destroyed here, so references obtained from client() must not be kept across
// this call. A null pointer leaves the holder empty, and the next client() call builds a fresh
// one.
void setClient(std::unique_ptr<AnalyticsClient> client) { currentClient() = std::move(client); }
void setAttribution(std::unique_ptr<AttributionClient> client) { currentAttribution() = std::move(client); }

std::shared_ptr<ClickHouseDelivery> delivery() {
  std::lock_guard lock(gDeliveryMutex);
  return gDelivery.lock();
}

// Uses delivery(), which never creates one, so quitting does not start a worker. Events logged
// afterwards still go into the outbox and wait there.
void shutdown() {
  if (auto d = delivery()) d->stop();
}

}  // namespace analytics

}  // namespace pl
