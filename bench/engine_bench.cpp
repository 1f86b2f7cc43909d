// Engine core costs: a frame of many plain objects, and scheduling timed routines and
// delayed calls. A level as the game plays it headless is timed in play_bench.cpp.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"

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
