// Preferences store latency: a write-through set (one autocommit statement each) and a cached get.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/PrefsStore.h"

namespace {

// A store in a fresh folder under /tmp, removed afterwards.
class TempStore {
 public:
  TempStore() {
    char pattern[] = "/tmp/pl-prefs-bench-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    store_ = std::make_unique<pl::PrefsStore>(dir_ + "/prefs.sqlite3");
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  pl::PrefsStore& operator*() { return *store_; }

 private:
  std::string dir_;
  std::unique_ptr<pl::PrefsStore> store_;
};

void BM_SetInt(benchmark::State& state) {
  TempStore store;
  int value = 0;
  for (auto _ : state) (*store).setInt("coin", ++value);
  if (!(*store).persistent()) state.SkipWithError("store is not persistent");
}
BENCHMARK(BM_SetInt)->Repetitions(5)->ReportAggregatesOnly(true);

// The same over a realistic spread of keys (a few hundred, as after some play).
void BM_SetIntManyKeys(benchmark::State& state) {
  TempStore store;
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back("save_start" + std::to_string(i));
  for (const auto& k : keys) (*store).setInt(k, 0);
  std::size_t i = 0;
  int value = 0;
  for (auto _ : state) {
    (*store).setInt(keys[i], ++value);
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_SetIntManyKeys)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SetString(benchmark::State& state) {
  TempStore store;
  std::string values[2] = {"22-12-2026 10:15:00", "23-12-2026 08:01:59"};
  int n = 0;
  for (auto _ : state) (*store).setString("dateQuit", values[++n & 1]);
}
BENCHMARK(BM_SetString)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetIntCached(benchmark::State& state) {
  TempStore store;
  (*store).setInt("coin", 1234);
  for (auto _ : state) benchmark::DoNotOptimize((*store).getInt("coin"));
}
BENCHMARK(BM_GetIntCached)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
