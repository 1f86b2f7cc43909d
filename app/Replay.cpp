#include "app/Replay.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Console.h"
#include "app/Options.h"
#include "flow/bestRuns.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"
#include "services/musicBackGround.h"
#include "state/Data.h"

namespace pl::app {

namespace {

// The map order the game ships with, for a replay that names its level when the flow controller
// has not copied a configured order yet.
std::string builtInMapOrder() {
  std::string order;
  for (char theme : std::string("CRSNDTHB"))
    for (int i = 0; i < 10; ++i) {
      if (!order.empty()) order += '_';
      order += theme;
      order += '0';
      order += static_cast<char>('0' + i);
    }
  return order;
}

bool isNumber(const std::string& s, int& v) { return replay_detail::wholeNumber(s, v); }

Json fieldOf(Behaviour* b, const std::string& field) {
  if (!b) return nullptr;
  const FieldInfo* f = b->classInfo().field(field);
  if (!f) return nullptr;
  WriteContext w;
  return f->get(*b, w);
}

std::vector<std::string> mapNames(Behaviour* flow) {
  std::string order;
  if (const Json o = fieldOf(flow, "configMapOder"); o.is_string()) order = o.get<std::string>();
  if (order.empty()) order = Data::MapLoadOder.get();
  if (order.empty()) order = builtInMapOrder();
  std::vector<std::string> names;
  std::istringstream in(order);
  for (std::string name; std::getline(in, name, '_');) names.push_back(name);
  return names;
}

// The fallback template that plays when a level of the map order has no template of its own.
constexpr const char* kFallbackLevel = "L00";

// The campaign number of the replay's level: the number itself, or the 1-based position of the
// template name in the map order. The fallback level is played through the first number of the
// order whose template is missing. 0 when there is no such number; `why` then says so.
int levelNumber(const std::string& level, Behaviour* flow, Engine& engine, std::string& why) {
  int n = 0;
  const auto names = mapNames(flow);
  if (isNumber(level, n)) {
    if (n >= 1 && static_cast<size_t>(n) <= names.size()) return n;
    why = "level " + level + " is outside the map order (1 to " + std::to_string(names.size()) + ")";
    return 0;
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == level) return static_cast<int>(i + 1);
  if (level == kFallbackLevel) {
    installLevelSource(engine);
    for (size_t i = 0; i < names.size() && i < 100; ++i)
      if (!engine.templateExists("Levels/" + names[i])) return static_cast<int>(i + 1);
    why = std::string("level ") + kFallbackLevel + " is not reachable: every level of the map order has a template";
    return 0;
  }
  why = "level " + level + " is not in the map order";
  return 0;
}

// A daily level's number from its template name "day_N" (N >= 1); 0 for any other name.
int dailyNumber(const std::string& level) {
  int n = 0;
  if (level.rfind("day_", 0) == 0 && isNumber(level.substr(4), n) && n >= 1) return n;
  return 0;
}

// A fresh data folder has only the first level unlocked and may hold daily play: the replay's
// level is unlocked ("lU" raised to it) and campaign play chosen, so any level plays back. A level
// past the configured level count (the built-in count is 50) plays as it does once the remote
// configuration raises the count: to the whole map order, in the store and in the flow controller.
void unlockForReplay(int n, Behaviour* flow) {
  if (Prefs::GetInt("lU", 1) < n) Prefs::SetInt("lU", n);
  if (Data::TypePlay.get() != 1) Data::TypePlay.set(1);
  if (Data::MaxLevel.get() < n) {
    const int all = static_cast<int>(mapNames(flow).size());
    Data::MaxLevel.set(all);
    if (auto* gc = dynamic_cast<gameControll*>(flow)) gc->maxLevel = static_cast<float>(all);
  }
}

// The store as a launch leaves it, then the replay's own values: a data folder that never saw a
// launch gets the configuration the services object stores on a first launch without a service
// (shipped over built-in: the map order, the level count...), which the gameplay scene alone
// does not store.
void prepareStore(const Replay& replay) {
  if (Prefs::GetInt("first_save", 0) == 0) musicBackGround::storeBuiltIn();
  for (const ReplayPref& p : replay.prefs) {
    if (p.kind == "int") Prefs::SetInt(p.key, std::stoi(p.value));
    else if (p.kind == "float") Prefs::SetFloat(p.key, std::stof(p.value));
    else Prefs::SetString(p.key, p.value);
  }
}

// The root name of the level template the flow controller created: the level that really plays.
std::string loadedLevel(Behaviour* flow) {
  if (auto* gc = dynamic_cast<gameControll*>(flow); gc && gc->levelTam) return gc->levelTam->name();
  return {};
}

// `--replay-trace FILE`: one line per frame of the attempt, for tools that search for inputs.
class ReplayTrace {
 public:
  explicit ReplayTrace(const Options& opt) {
    const auto& x = opt.extra;
    for (size_t i = 0; i + 1 < x.size(); ++i)
      if (x[i] == "--replay-trace") path_ = x[i + 1];
    if (path_.empty()) return;
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) log::error("cannot write replay trace " + path_);
    else out_ << "# frame x y vx vy countJump grounded dead hearts\n";
  }
  void frame(int64_t f) {
    if (!out_) return;
    const player* p = player::instance;
    if (!p) {
      out_ << f << " - - - - - - - -\n";
      return;
    }
    const Vec3 pos = p->gameObject()->position();
    Vec2 v{0, 0};
    if (p->rb) v = p->rb->velocity();
    const gameControll* gc = gameControll::instance;
    char line[160];
    std::snprintf(line, sizeof line, "%lld %.4f %.4f %.3f %.3f %d %d %d %d\n", static_cast<long long>(f), pos.x, pos.y, v.x,
                  v.y, p->countJump, p->touchBorderDown ? 1 : 0, p->isDie ? 1 : 0, gc ? gc->countHeart : -1);
    out_ << line;
  }

 private:
  std::string path_;
  std::ofstream out_;
};

nlohmann::ordered_json plain(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number()) return v.get<double>();
  return nullptr;
}

int runReplay(const Options& opt, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  Replay replay;
  std::string error;
  const bool parsed = file ? parseReplay(text.str(), replay, error) : (error = "cannot read the file", false);
  if (!parsed) {
    std::cerr << "pocketleap: replay " << path << ": " << error << "\n";
    log::error("replay " + path + ": " + error);
    return 2;
  }
  AppServices::setHeadless(true);
  if (replay.seed) Random::seed(*replay.seed);
  else if (opt.seedSet) Random::seed(opt.seed);

  ReplayResult result = ReplayResult::Timeout;
  int64_t frames = 0;
  std::string loaded;  // the level template that really loaded; empty when none did
  ReplayTrace trace(opt);
  // --run-track OUT: the character's look each frame, for the ghost of a kept run.
  const std::string trackPath = extraValue(opt, "--run-track");
  bestRuns::TrackRecorder track;
  Json coins = nullptr, hearts = nullptr;
  {
    Engine engine;
    Console console(engine);
    prepareStore(replay);
    // A recorded attempt's chance draws start where the attempt's did: the state goes back in
    // place as the level is created.
    // `start scene`: the gameplay scene's own start opens the level, as it does after a launch.
    // The unlocked level is the replay's for that start, and a higher one is put back after it.
    // The level's number (a daily level's day, in `day`), or 0 after saying why not.
    auto numberOf = [&](Behaviour* flow, int& day) {
      std::string why;
      day = dailyNumber(replay.level);
      const int n = day ? day : levelNumber(replay.level, flow, engine, why);
      if (n <= 0) {
        std::cerr << "pocketleap: replay " << path << ": " << why << "\n";
        log::error("replay " + path + ": " + why);
      }
      return n;
    };
    // A daily level plays in daily play, as the daily challenge starts it; a campaign level is
    // unlocked for the attempt. Then the recorded chance draws go in place.
    auto prepareLevel = [&](int n, int day, Behaviour* flow) {
      if (day) {
        Data::TypePlay.set(2);
        Data::LevelSelectInDaily.set(day);
      } else {
        unlockForReplay(n, flow);
      }
      if (replay.random) bestRuns::restoreRandomAtNextLevel(*replay.random);
    };
    int unlockedBefore = 0, sceneStartLevel = 0;
    if (replay.sceneStart) {
      int day = 0;
      const int n = numberOf(nullptr, day);
      if (n <= 0) return 2;
      if (!day) {
        unlockedBefore = Prefs::GetInt("lU", 1);
        Prefs::SetInt("lU", n);
      }
      prepareLevel(n, day, nullptr);
      sceneStartLevel = n;
    }
    engine.loadSceneNow(engine.sceneIndexOf("gamePlay"));
    if (!replay.sceneStart) engine.step(Time::kHeadlessFrame);

    std::string err;
    if (replay.sceneStart) {
      // The level comes with the first frame.
    } else if (Behaviour* flow = console.liveObject("gameControll", err)) {
      int day = 0;
      const int n = numberOf(flow, day);
      if (n <= 0) return 2;
      prepareLevel(n, day, flow);
      flow->callOp("selectLevel1", {std::to_string(n)});
      loaded = loadedLevel(flow);
    } else {
      log::error("replay " + path + ": " + err + "; level " + replay.level + " not loaded, the replay runs to its timeout");
    }

    auto apply = [&](const ReplayInput& in) {
      std::string why;
      Behaviour* flow = console.liveObject("gameControll", why);
      const std::string what = std::string(replayActionName(in.action)) + " " + replayControlName(in.control);
      if (!flow) {
        log::error("replay frame " + std::to_string(in.frame) + " " + what + ": " + why);
        return;
      }
      try {
        flow->callOp(replayHandlerOp(in.action, in.control));
      } catch (const std::exception& e) {
        log::error("replay frame " + std::to_string(in.frame) + " " + what + ": " + e.what());
      }
    };
    auto won = [&] { return attemptWon(engine); };
    auto lost = [&] { return attemptLost(engine); };

    const int64_t last = replay.inputs.empty() ? 0 : replay.inputs.back().frame;
    const int64_t endAt = last + kReplayTailFrames;
    size_t next = 0;
    for (;;) {
      while (next < replay.inputs.size() && replay.inputs[next].frame == frames) apply(replay.inputs[next++]);
      if (frames >= endAt) break;
      engine.step(Time::kHeadlessFrame);
      ++frames;
      trace.frame(frames);
      if (!trackPath.empty()) track.frame();
      if (replay.sceneStart && frames == 1) {
        if (unlockedBefore > sceneStartLevel) Prefs::SetInt("lU", unlockedBefore);
        std::string why;
        loaded = loadedLevel(console.liveObject("gameControll", why));
      }
      if (won()) {
        result = ReplayResult::Won;
        break;
      }
      if (lost()) {
        result = ReplayResult::Lost;
        break;
      }
    }
    std::string why;
    if (const Json c = fieldOf(console.liveObject("levelControll", why), "countCoinInLevel"); c.is_number()) coins = c;
    if (const Json h = fieldOf(console.liveObject("gameControll", why), "countHeart"); h.is_number()) hearts = h;
  }

  if (!trackPath.empty()) {
    std::ofstream out(trackPath, std::ios::binary | std::ios::trunc);
    if (out) out << track.json();
    if (!out) log::error("cannot write run track " + trackPath);
  }
  nlohmann::ordered_json outcome;
  if (loaded.empty()) outcome["level"] = nullptr;
  else outcome["level"] = loaded;
  int n = 0;
  if (isNumber(replay.level, n)) outcome["asked"] = n;
  else outcome["asked"] = replay.level;
  outcome["result"] = replayResultName(result);
  outcome["seconds"] = roundedSeconds(static_cast<double>(frames) * Time::kHeadlessFrame);
  outcome["coins"] = plain(coins);
  outcome["hearts"] = plain(hearts);
  std::cout << jsonLine(outcome) << '\n' << std::flush;
  log::info(std::string("replay ") + path + ": " + replayResultName(result));
  // A replay that names its level passes only on that level: a fallback template is not it.
  const bool wrongLevel = !isNumber(replay.level, n) && !loaded.empty() && loaded != replay.level;
  if (wrongLevel) {
    std::cerr << "pocketleap: replay " << path << " is for level " << replay.level << " but " << loaded << " loaded\n";
    log::error("replay " + path + ": level " + loaded + " loaded instead of " + replay.level);
  }
  if (wrongLevel) return 1;
  if (replay.expect) return *replay.expect == result ? 0 : 1;
  return 0;
}

}  // namespace

std::optional<int> runReplayIfAsked(const Options& opt) {
  for (size_t i = 0; i < opt.extra.size(); ++i) {
    if (opt.extra[i] != "--replay") continue;
    if (i + 1 >= opt.extra.size()) {
      std::cerr << "pocketleap: --replay needs a value\n";
      return 2;
    }
    return runReplay(opt, opt.extra[i + 1]);
  }
  return std::nullopt;
}

}  // namespace pl::app
