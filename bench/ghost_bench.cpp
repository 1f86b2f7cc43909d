// The ghost's cost: one headless frame of level 1 with the level's best run raced as a ghost,
// against the same level without one, in the same run. The level is in play throughout: the
// measured frames (200 s of game time) end well inside its timer, never in a paused or ended game. The run is made here (a trajectory of
// 200,000 frames along the level, alternating animations), so the ghost is drawn in every
// measured frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "flow/bestRuns.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AppServices.h"

using namespace pl;

namespace {

constexpr int kPoses = 200000;

bestRuns::Run syntheticRun() {
  bestRuns::Run run;
  run.level = "C00";
  run.frames = kPoses;
  run.version = bestRuns::buildVersion();  // this build's: raced without a check
  run.date = "2027-01-01T00:00:00Z";
  run.replay = "level C00\nexpect won\n";
  run.track.anims = {"basic|run", "basic|jump", "basic|fall"};
  for (int f = 0; f < kPoses; ++f) {
    bestRuns::Pose p;
    p.x = -3.0f + 0.04f * static_cast<float>(f % 2000);
    p.y = -2.0f;
    p.sx = 0.15f;
    p.sy = 0.14f;
    p.t = 0.0167f * static_cast<float>(f % 30);
    p.anim = static_cast<uint16_t>((f / 40) % 3);
    run.track.poses.push_back(p);
  }
  return run;
}

void BM_LevelOneFrameGhost(benchmark::State& state) {
  const bool ghost = state.range(0) != 0;
  char tmpl[] = "/tmp/pl-bench-ghost-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  paths::setDataDir(tmpl);
  Prefs::open(tmpl);
  AppServices::setHeadless(true);
  log::setCapture(true);
  Prefs::SetInt("maxLevel", 50);
  std::string why;
  if (ghost && !bestRuns::save(syntheticRun(), why)) state.SkipWithError(why.c_str());
  {
    Engine e;
    e.loadSceneNow(1);
    e.step();
    Behaviour* flow = nullptr;
    for (Behaviour* b : e.findComponents("gameControll"))
      if (b->classInfo().op("selectLevel1")) flow = b;
    if (!flow) {
      state.SkipWithError("no gameControll to start level 1");
    } else {
      flow->callOp("selectLevel1", {"1"});
      for (int i = 0; i < 120; ++i) e.step();  // the level settles
      auto* g = e.findObjectOfType<bestRunGhost>(true);
      if (ghost && (!g || !g->shown)) state.SkipWithError("the ghost is not racing");
      for (auto _ : state) e.step();
      if (ghost && g && !g->shown) state.SkipWithError("the ghost stopped before the measurement ended");
      if (Time::timeScale() == 0) state.SkipWithError("the level was paused or over before the measurement ended");
      state.SetItemsProcessed(state.iterations());
      state.counters["objects"] = static_cast<double>(e.objectCount());
      state.counters["ghost_bytes"] = g ? static_cast<double>(g->bytes()) : 0;
      state.counters["bytes_per_frame"] = g ? static_cast<double>(g->bytes()) / kPoses : 0;
    }
  }
  log::setCapture(false);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_LevelOneFrameGhost)->ArgName("ghost")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(12000)->Repetitions(5);

}  // namespace
