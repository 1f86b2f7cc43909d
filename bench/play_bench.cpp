// Headless play of shipped levels: each benchmark iteration is one frame of a level being played
// by its winning replay (the inputs applied on their frames, the level timer running). When the
// attempt ends (won, lost, or the replay's tail ran out) the level starts again on a fresh data
// folder, outside the timed part, so no frame of a paused or ended game is ever counted.
//
// Counters: `x_real_time` is game seconds per wall second (60 frames are one second of play),
// `objects` the scene's object count in the last frame, `won` the attempts won out of
// `attempts` ended (every shipped replay wins, so the two match when the play is the real one).
//
// BM_LevelOneFrame plays C00 (level 1); BM_LevelPlay/NAME plays a few chosen levels: the busiest
// map by object count (B08), a boss level (B09) and C03, whose few fast bodies make it the
// heaviest on Box2D. PL_BENCH_LEVELS="C00 R05 ..." (or "all") adds BM_LevelPlay/NAME for the
// levels named (all: every replay in content/replays).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AppServices.h"
#include "services/musicBackGround.h"
#include "state/Data.h"

using namespace pl;

namespace {

std::string replayPath(const std::string& level) { return paths::contentDir() + "/replays/" + level + ".replay"; }

bool readReplay(const std::string& level, app::Replay& out, std::string& error) {
  std::ifstream in(replayPath(level), std::ios::binary);
  if (!in) return error = "no replay for " + level, false;
  std::ostringstream text;
  text << in.rdbuf();
  return app::parseReplay(text.str(), out, error);
}

// The 1-based campaign number of a template name in the flow controller's map order.
int levelNumber(const gameControll& gc, const std::string& level) {
  std::string order = gc.configMapOder;
  if (order.empty() || order == "_") order = Data::MapLoadOder.get();
  std::istringstream in(order);
  int i = 0;
  for (std::string name; std::getline(in, name, '_');) {
    ++i;
    if (name == level) return i;
  }
  return 0;
}

// One attempt at a level as a replay plays it headless: a fresh data folder with the store a
// first launch leaves, the gameplay scene, the level unlocked and selected.
class Attempt {
 public:
  ~Attempt() { end(); }

  bool start(const app::Replay& replay, std::string& error) {
    return prepare(replay, error) && select(replay.level, error);
  }

  // The fresh data folder and the gameplay scene, before a level is chosen.
  bool prepare(const app::Replay& replay, std::string& error) {
    end();
    char tmpl[] = "/tmp/pl-play-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return error = "no temporary folder", false;
    dir_ = tmpl;
    paths::setDataDir(dir_);
    Prefs::open(dir_);
    log::open(dir_);  // the game's log lines go to the folder's log, not the report
    if (Prefs::GetInt("first_save", 0) == 0) musicBackGround::storeBuiltIn();
    for (const app::ReplayPref& p : replay.prefs) {
      if (p.kind == "int") Prefs::SetInt(p.key, std::stoi(p.value));
      else if (p.kind == "float") Prefs::SetFloat(p.key, std::stof(p.value));
      else Prefs::SetString(p.key, p.value);
    }
    Random::seed(replay.seed.value_or(1));
    engine_ = std::make_unique<Engine>();
    engine_->loadSceneNow(engine_->sceneIndexOf("gamePlay"));
    engine_->step(Time::kHeadlessFrame);
    replay_ = &replay;
    return true;
  }

  // Loads `level` (map, templates, objects, colliders) as the level select does.
  bool select(const std::string& level, std::string& error) {
    gameControll* gc = gameControll::instance;
    if (!gc) return error = "no flow controller in the gameplay scene", false;
    const int n = levelNumber(*gc, level);
    if (n <= 0) return error = "level " + level + " is not in the map order", false;
    if (Prefs::GetInt("lU", 1) < n) Prefs::SetInt("lU", n);
    Data::TypePlay.set(1);
    if (Data::MaxLevel.get() < n) {
      Data::MaxLevel.set(n);
      gc->maxLevel = static_cast<float>(n);
    }
    gc->callOp("selectLevel1", {std::to_string(n)});
    if (!gc->levelTam || gc->levelTam->name() != level) return error = "level " + level + " did not load", false;
    frames_ = 0;
    next_ = 0;
    endAt_ = (replay_->inputs.empty() ? 0 : replay_->inputs.back().frame) + app::kReplayTailFrames;
    return true;
  }

  // One frame of play: the inputs of this frame, then the step. False once the attempt is over
  // (`won` says how), before or after the step.
  bool frame(bool& won) {
    const auto& inputs = replay_->inputs;
    while (next_ < inputs.size() && inputs[next_].frame == frames_) {
      const auto& in = inputs[next_++];
      if (gameControll::instance) gameControll::instance->callOp(app::replayHandlerOp(in.action, in.control));
    }
    if (frames_ >= endAt_) return won = false, false;
    engine_->step(Time::kHeadlessFrame);
    ++frames_;
    won = app::attemptWon(*engine_);
    return !won && !app::attemptLost(*engine_);
  }

  size_t objects() const { return engine_ ? engine_->objectCount() : 0; }

 private:
  void end() {
    engine_.reset();
    if (dir_.empty()) return;
    log::close();
    Prefs::close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }

  std::unique_ptr<Engine> engine_;
  std::string dir_;
  const app::Replay* replay_ = nullptr;
  int64_t frames_ = 0, endAt_ = 0;
  size_t next_ = 0;
};

// PL_BENCH_CONTENT=DIR plays and loads another content folder's maps and replays (two builds on
// one map, or an older build on the content it knows).
void useBenchContent() {
  if (const char* content = std::getenv("PL_BENCH_CONTENT"); content && *content) paths::setContentDir(content);
}

void playLevel(benchmark::State& state, const std::string& level) {
  useBenchContent();
  const std::string savedData = paths::dataDir();
  AppServices::setHeadless(true);
  app::Replay replay;
  std::string error;
  Attempt attempt;
  int64_t attempts = 0, won = 0, frames = 0;
  if (!readReplay(level, replay, error) || !attempt.start(replay, error)) {
    state.SkipWithError(error.c_str());
  } else {
    for (auto _ : state) {
      bool w = false;
      ++frames;
      if (attempt.frame(w)) continue;
      state.PauseTiming();
      ++attempts;
      won += w;
      if (!attempt.start(replay, error)) state.SkipWithError(error.c_str());
      state.ResumeTiming();
    }
    state.SetItemsProcessed(frames);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
    state.counters["objects"] = static_cast<double>(attempt.objects());
    state.counters["attempts"] = static_cast<double>(attempts);
    state.counters["won"] = static_cast<double>(won);
  }
  paths::setDataDir(savedData);
}

void BM_LevelOneFrame(benchmark::State& state) { playLevel(state, "C00"); }
// Whole attempts (about 50 s of play each) so that every stretch of the level counts.
BENCHMARK(BM_LevelOneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The shipped maps (content/levels/*.tmj) that the map order names: the 80 campaign levels.
std::vector<std::string> shippedLevels(Attempt& attempt, std::string& error) {
  std::vector<std::string> names;
  static const app::Replay none;
  if (!attempt.prepare(none, error)) return names;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(paths::contentDir() + "/levels", ec))
    if (f.path().extension() == ".tmj" && gameControll::instance &&
        levelNumber(*gameControll::instance, f.path().stem().string()) > 0)
      names.push_back(f.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A level's first load in a process (its templates not cached yet), from the level select's
// call to the level standing ready: map read and parse, templates, objects, colliders. Each
// iteration loads the next of the 80 levels into a fresh gameplay scene (made outside the timed
// part); `median_ms` and `max_ms` are the median and the slowest load and `levels` how many levels were loaded. The map files
// come from the page cache after the first round.
void BM_LevelLoadFirst(benchmark::State& state) {
  useBenchContent();
  const std::string savedData = paths::dataDir();
  AppServices::setHeadless(true);
  Attempt attempt;
  std::string error;
  const std::vector<std::string> levels = shippedLevels(attempt, error);
  static const app::Replay none;
  std::vector<double> times;
  size_t i = 0;
  if (levels.empty()) state.SkipWithError(error.empty() ? "no shipped levels" : error.c_str());
  else
    for (auto _ : state) {
      if (!attempt.prepare(none, error)) {
        state.SkipWithError(error.c_str());
        break;
      }
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = attempt.select(levels[i++ % levels.size()], error);
      const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (!ok) {
        state.SkipWithError(error.c_str());
        break;
      }
      state.SetIterationTime(d);
      times.push_back(d);
    }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
  }
  state.counters["levels"] = static_cast<double>(std::min(i, levels.size()));
  paths::setDataDir(savedData);
}
BENCHMARK(BM_LevelLoadFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(240);

std::vector<std::string> benchLevels() {
  std::vector<std::string> levels{"B08", "B09", "C03"};
  const char* extra = std::getenv("PL_BENCH_LEVELS");
  if (!extra || !*extra) return levels;
  std::vector<std::string> asked;
  if (std::string(extra) == "all") {
    std::error_code ec;
    // Registration runs before main, so the content folder is the build's (or PL_BENCH_CONTENT).
    const char* content = std::getenv("PL_BENCH_CONTENT");
    const std::string dir = std::string(content && *content ? content : PL_CONTENT_DIR) + "/replays";
    for (const auto& f : std::filesystem::directory_iterator(dir, ec))
      if (f.path().extension() == ".replay") asked.push_back(f.path().stem().string());
    std::sort(asked.begin(), asked.end());
  } else {
    std::istringstream in(extra);
    for (std::string name; in >> name;) asked.push_back(name);
  }
  for (const auto& name : asked)
    if (std::find(levels.begin(), levels.end(), name) == levels.end()) levels.push_back(name);
  return levels;
}

// PL_BENCH_MIN_TIME=S times each level for at least S seconds instead of 2 (a quick pass over
// every level).
double minTime() {
  const char* t = std::getenv("PL_BENCH_MIN_TIME");
  const double s = t && *t ? std::atof(t) : 0.0;
  return s > 0 ? s : 2.0;
}

const bool registered = [] {
  for (const std::string& level : benchLevels())
    benchmark::RegisterBenchmark(("BM_LevelPlay/" + level).c_str(),
                                 [level](benchmark::State& s) { playLevel(s, level); })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(minTime());
  return true;
}();

}  // namespace
