// Engine core costs: a frame of many plain objects, and scheduling timed routines and
// delayed calls; and one frame of level 1 as the game plays it headless.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <stdlib.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AppServices.h"

using namespace pl;

namespace {

class Spinner : public Behaviour {
  PL_CLASS(Spinner)
 public:
  float angle = 0;
  void update() override { angle += Time::deltaTime(); }
  void ping() { angle += 1; }
  Routine wait() { co_await WaitSeconds{1000.0}; }
};
PL_REGISTER(Spinner) { c.op("ping", &Spinner::ping); }

// A new engine with 100 spinners (the old one destroyed first: one engine at a time).
void freshEngine(std::unique_ptr<Engine>& e, std::vector<Spinner*>& s) {
  s.clear();
  e.reset();
  e = std::make_unique<Engine>();
  for (int i = 0; i < 100; ++i) s.push_back(e->createObject("o")->addComponent<Spinner>());
}

// One frame of 10,000 objects, each with a trivial frame update.
void BM_FrameTenThousandObjects(benchmark::State& state) {
  Engine e;
  for (int i = 0; i < 10000; ++i) e.createObject("o")->addComponent<Spinner>();
  e.step();
  for (auto _ : state) e.step();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameTenThousandObjects)->Unit(benchmark::kMicrosecond);

// Starting 10,000 timed routines, then a frame that checks all of them.
void BM_StartTenThousandRoutines(benchmark::State& state) {
  std::unique_ptr<Engine> e;
  std::vector<Spinner*> s;
  for (auto _ : state) {
    state.PauseTiming();
    freshEngine(e, s);
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) s[i % 100]->startRoutine(s[i % 100]->wait());
    e->step();
  }
}
BENCHMARK(BM_StartTenThousandRoutines)->Unit(benchmark::kMicrosecond);

// Scheduling 10,000 delayed calls that all fire in one frame.
void BM_TenThousandDelayedCalls(benchmark::State& state) {
  std::unique_ptr<Engine> e;
  std::vector<Spinner*> s;
  for (auto _ : state) {
    state.PauseTiming();
    freshEngine(e, s);
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) s[i % 100]->invoke("ping", 0.01);
    e->step();
  }
}
BENCHMARK(BM_TenThousandDelayedCalls)->Unit(benchmark::kMicrosecond);

// A frame with 10,000 routines waiting: the steady cost of checking them.
void BM_FrameWithTenThousandWaitingRoutines(benchmark::State& state) {
  Engine e;
  std::vector<Spinner*> s;
  for (int i = 0; i < 100; ++i) s.push_back(e.createObject("o")->addComponent<Spinner>());
  for (int i = 0; i < 10000; ++i) s[i % 100]->startRoutine(s[i % 100]->wait());
  e.step();
  for (auto _ : state) e.step();
}
BENCHMARK(BM_FrameWithTenThousandWaitingRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- a level frame ------------------------------------------------------------------------------

namespace {

// One headless frame of level 1 with the player standing: the whole game's per-frame cost (its
// behaviours, physics, tweens, animation) on the shipped map. items/s is frames per second of
// processor time; 60 frames are one second of play.
void BM_LevelOneFrame(benchmark::State& state) {
  char tmpl[] = "/tmp/pl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  paths::setDataDir(tmpl);
  // PL_BENCH_CONTENT=DIR plays another content folder's level 1 (to compare two builds on one map).
  if (const char* content = std::getenv("PL_BENCH_CONTENT"); content && *content) paths::setContentDir(content);
  Prefs::open(tmpl);
  AppServices::setHeadless(true);
  log::setCapture(true);
  Prefs::SetInt("maxLevel", 50);
  {
    Engine e;
    e.loadSceneNow(1);
    e.step();
    bool started = false;
    for (Behaviour* b : e.findComponents("gameControll"))
      if (b->classInfo().op("selectLevel1")) {
        b->callOp("selectLevel1", {"1"});
        started = true;
        break;
      }
    if (!started) {
      state.SkipWithError("no gameControll to start level 1");
    } else {
      for (int i = 0; i < 120; ++i) e.step();  // the level settles
      for (auto _ : state) e.step();
      state.SetItemsProcessed(state.iterations());
      state.counters["objects"] = static_cast<double>(e.objectCount());
    }
  }
  log::setCapture(false);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_LevelOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
