#include "app/Replay.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Console.h"
#include "app/Options.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/Web.h"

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

// The campaign number of the replay's level: the number itself, or the 1-based position of the
// template name in the flow controller's map order. 0 when the name is not in it.
int levelNumber(const std::string& level, Behaviour* flow) {
  int n = 0;
  if (isNumber(level, n)) return n;
  std::string order;
  if (const Json o = fieldOf(flow, "configMapOder"); o.is_string()) order = o.get<std::string>();
  if (order.empty()) order = builtInMapOrder();
  int position = 1;
  std::istringstream in(order);
  for (std::string name; std::getline(in, name, '_'); ++position)
    if (name == level) return position;
  return 0;
}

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
    log::close();
    return 2;
  }
  AppServices::setHeadless(true);
  if (replay.seed) Random::seed(*replay.seed);
  else if (opt.seedSet) Random::seed(opt.seed);

  ReplayResult result = ReplayResult::Timeout;
  int64_t frames = 0;
  Json coins = nullptr, hearts = nullptr;
  {
    Engine engine;
    Console console(engine);
    // The gameplay scene starts as it does in play; loading the replay's level afterwards
    // replaces whatever level the scene start opened.
    engine.loadSceneNow(engine.sceneIndexOf("gamePlay"));
    engine.step(Time::kHeadlessFrame);

    std::string err;
    if (Behaviour* flow = console.liveObject("gameControll", err)) {
      const int n = levelNumber(replay.level, flow);
      if (n <= 0) {
        std::cerr << "pocketleap: replay " << path << ": level " << replay.level << " is not in the map order\n";
        log::close();
        return 2;
      }
      flow->callOp("selectLevel1", {std::to_string(n)});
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

  nlohmann::ordered_json outcome;
  int n = 0;
  if (isNumber(replay.level, n)) outcome["level"] = n;
  else outcome["level"] = replay.level;
  outcome["result"] = replayResultName(result);
  outcome["seconds"] = roundedSeconds(static_cast<double>(frames) * Time::kHeadlessFrame);
  outcome["coins"] = plain(coins);
  outcome["hearts"] = plain(hearts);
  std::cout << jsonLine(outcome) << '\n' << std::flush;
  log::info(std::string("replay ") + path + ": " + replayResultName(result));
  web::shutdown();
  log::close();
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
