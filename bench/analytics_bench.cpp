// What one analytics event costs the thread that logs it: appending to the outbox (the event is
// on disk when the call returns) against writing a JSON line, both through the client the game
// calls. The delivery worker is not running, so no network time is counted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AnalyticsOutbox.h"

namespace {

// A fresh data folder under /tmp with its own preferences store, removed afterwards.
class TempDataDir {
 public:
  TempDataDir() {
    char pattern[] = "/tmp/pl-analytics-bench-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    saved_ = pl::paths::dataDir();
    pl::paths::setDataDir(dir_);
    pl::Prefs::open(dir_);
    pl::log::open(dir_);  // the outbox-full lines go to the folder's log, not the report
  }
  ~TempDataDir() {
    pl::log::close();
    pl::Prefs::close();
    pl::paths::setDataDir(saved_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_, saved_;
};

const pl::Params& levelParams() {
  static const pl::Params params{{"level", 12}, {"day", 3}, {"session", 7}, {"level_name", "C12"}};
  return params;
}

void BM_OutboxLogEvent(benchmark::State& state) {
  TempDataDir dir;
  pl::AnalyticsSettings settings;
  settings.url = "http://127.0.0.1:9/";
  settings.capacity = 1000000;
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(dir.dir() + "/" + pl::AnalyticsOutbox::kFileName, settings.capacity);
  auto delivery = std::make_shared<pl::ClickHouseDelivery>(outbox, settings);
  pl::LocalAnalyticsClient client(std::make_unique<pl::OutboxSink>(delivery, "analytics"));
  for (auto _ : state) {
    client.logEvent("level_start", levelParams());
    if (state.iterations() % 1000 == 0) client.takeEvents();
  }
  if (!outbox->persistent()) state.SkipWithError("outbox is not persistent");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutboxLogEvent)->Repetitions(3)->ReportAggregatesOnly(true);

// At the cap every append also drops the oldest event.
void BM_OutboxLogEventWhenFull(benchmark::State& state) {
  TempDataDir dir;
  pl::AnalyticsSettings settings;
  settings.url = "http://127.0.0.1:9/";
  auto outbox = std::make_shared<pl::AnalyticsOutbox>(dir.dir() + "/" + pl::AnalyticsOutbox::kFileName, 1000);
  auto delivery = std::make_shared<pl::ClickHouseDelivery>(outbox, settings);
  pl::LocalAnalyticsClient client(std::make_unique<pl::OutboxSink>(delivery, "analytics"));
  for (int i = 0; i < 1000; ++i) client.logEvent("level_start", levelParams());
  for (auto _ : state) {
    client.logEvent("level_start", levelParams());
    if (state.iterations() % 1000 == 0) client.takeEvents();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutboxLogEventWhenFull)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_JsonLinesLogEvent(benchmark::State& state) {
  TempDataDir dir;
  pl::LocalAnalyticsClient client;
  for (auto _ : state) {
    client.logEvent("level_start", levelParams());
    if (state.iterations() % 1000 == 0) client.takeEvents();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonLinesLogEvent)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
