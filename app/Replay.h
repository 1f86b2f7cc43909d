#pragma once
// Replays: a level attempt as the inputs of the on-screen buttons, frame by frame, so a run can be
// played back exactly (headless frames are a fixed 1/60 s and the random source is seeded).
//
// The file is plain text, one item a line, '#' starts a comment line:
//   level C00              a template name from the map order, or a campaign level number
//   seed 7                 the random seed (optional)
//   expect won             the recorded outcome: won, lost or timeout (optional)
//   pref coin int 500      a stored value put in place before the attempt (any number of them)
//   frame 12 hold right    hold/release left|right|jump, press fire|ice
//   random N N ...         the random source's state when the level was created (optional; a
//                          recorded attempt carries it so chance draws play back the same)
//   start scene            the level is the one the gameplay scene opens as it starts (optional)
//
// Frame F counts the frames run since the level was loaded: an input of frame F is applied
// after F frames have run, before the next one. Inputs of one frame keep their file order.
//
// The parser, the writer and the recorders are header-only so the window front-end and the
// tests use them without the executable's playback runner (runReplay, in Replay.cpp).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "player/player.h"

namespace pl::app {

struct Options;

enum class ReplayControl { Left, Right, Jump, Fire, Ice };
enum class ReplayAction { Hold, Release, Press };
enum class ReplayResult { Won, Lost, Timeout };

struct ReplayInput {
  int64_t frame = 0;
  ReplayAction action = ReplayAction::Hold;
  ReplayControl control = ReplayControl::Left;
  bool operator==(const ReplayInput&) const = default;
};

// A stored value the attempt needs (coins for paid shots, a setting), written to the
// preferences store before the level loads.
struct ReplayPref {
  std::string key;
  std::string kind;   // "int", "float" or "string"
  std::string value;  // a string value may hold spaces
  bool operator==(const ReplayPref&) const = default;
};

struct Replay {
  std::string level;
  std::optional<uint32_t> seed;
  std::optional<ReplayResult> expect;
  std::optional<std::string> random;  // the random source's state at the level load
  bool sceneStart = false;            // the gameplay scene's start opens the level
  std::vector<ReplayPref> prefs;    // in file order
  std::vector<ReplayInput> inputs;  // by frame; one frame's inputs in recording order
};

// Frames the playback goes on after the last input before it calls the attempt a timeout (10 s).
inline constexpr int64_t kReplayTailFrames = 600;
// The last frame an input may name: a day of play. Larger numbers are refused, so frame counts
// and the tail after the last input never overflow.
inline constexpr int64_t kReplayMaxFrame = 24LL * 60 * 60 * 60;

inline const char* replayResultName(ReplayResult r) {
  switch (r) {
    case ReplayResult::Won: return "won";
    case ReplayResult::Lost: return "lost";
    case ReplayResult::Timeout: return "timeout";
  }
  return "timeout";
}

inline std::optional<ReplayResult> replayResultFromName(const std::string& s) {
  if (s == "won") return ReplayResult::Won;
  if (s == "lost") return ReplayResult::Lost;
  if (s == "timeout") return ReplayResult::Timeout;
  return std::nullopt;
}

inline const char* replayControlName(ReplayControl c) {
  switch (c) {
    case ReplayControl::Left: return "left";
    case ReplayControl::Right: return "right";
    case ReplayControl::Jump: return "jump";
    case ReplayControl::Fire: return "fire";
    case ReplayControl::Ice: return "ice";
  }
  return "left";
}

inline const char* replayActionName(ReplayAction a) {
  switch (a) {
    case ReplayAction::Hold: return "hold";
    case ReplayAction::Release: return "release";
    case ReplayAction::Press: return "press";
  }
  return "hold";
}

inline std::optional<ReplayAction> replayActionFromName(const std::string& s) {
  if (s == "hold") return ReplayAction::Hold;
  if (s == "release") return ReplayAction::Release;
  if (s == "press") return ReplayAction::Press;
  return std::nullopt;
}

inline std::optional<ReplayControl> replayControlFromName(const std::string& s) {
  if (s == "left") return ReplayControl::Left;
  if (s == "right") return ReplayControl::Right;
  if (s == "jump") return ReplayControl::Jump;
  if (s == "fire") return ReplayControl::Fire;
  if (s == "ice") return ReplayControl::Ice;
  return std::nullopt;
}

// Hold and release go with the run and jump buttons, press with the two fire buttons.
inline bool replayInputValid(ReplayAction a, ReplayControl c) {
  const bool pressButton = c == ReplayControl::Fire || c == ReplayControl::Ice;
  return (a == ReplayAction::Press) == pressButton;
}

// The flow controller's button handler an input runs.
inline const char* replayHandlerOp(ReplayAction a, ReplayControl c) {
  if (!replayInputValid(a, c)) return nullptr;
  switch (c) {
    case ReplayControl::Left: return a == ReplayAction::Hold ? "btRunLeftDown" : "btRunUp";
    case ReplayControl::Right: return a == ReplayAction::Hold ? "btRunRightDown" : "btRunUp";
    case ReplayControl::Jump: return a == ReplayAction::Hold ? "btJumpDown" : "btJumpUp";
    case ReplayControl::Fire: return "btFire";
    case ReplayControl::Ice: return "btFire_Ice";
  }
  return nullptr;
}

// The replay input a control handler call stands for (the inverse of replayHandlerOp; a run
// release is written as "release left", which plays back as the same btRunUp).
inline std::optional<ReplayInput> replayInputForHandler(const std::string& op, int64_t frame) {
  if (op == "btRunLeftDown") return ReplayInput{frame, ReplayAction::Hold, ReplayControl::Left};
  if (op == "btRunRightDown") return ReplayInput{frame, ReplayAction::Hold, ReplayControl::Right};
  if (op == "btRunUp") return ReplayInput{frame, ReplayAction::Release, ReplayControl::Left};
  if (op == "btJumpDown") return ReplayInput{frame, ReplayAction::Hold, ReplayControl::Jump};
  if (op == "btJumpUp") return ReplayInput{frame, ReplayAction::Release, ReplayControl::Jump};
  if (op == "btFire") return ReplayInput{frame, ReplayAction::Press, ReplayControl::Fire};
  if (op == "btFire_Ice") return ReplayInput{frame, ReplayAction::Press, ReplayControl::Ice};
  return std::nullopt;
}

namespace replay_detail {
inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}
template <class T>
bool wholeNumber(const std::string& s, T& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}
// The text after the first n words and the blanks that follow them.
inline std::string restAfter(const std::string& line, int n) {
  size_t i = 0;
  // The same blanks as words() splits at, so the rest starts after the same words.
  auto blank = [&](size_t k) { return std::isspace(static_cast<unsigned char>(line[k])) != 0; };
  for (int k = 0; k < n; ++k) {
    while (i < line.size() && blank(i)) ++i;
    while (i < line.size() && !blank(i)) ++i;
  }
  while (i < line.size() && blank(i)) ++i;
  return line.substr(i);
}
inline bool floatNumber(const std::string& s, float& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}
}  // namespace replay_detail

// Reads a replay. On a malformed file returns false with `error` naming the line.
inline bool parseReplay(const std::string& text, Replay& out, std::string& error) {
  using namespace replay_detail;
  Replay r;
  bool haveLevel = false, haveSeed = false, haveExpect = false, haveRandom = false;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const auto w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (w[0] == "level") {
      if (w.size() != 2) return error = at + "level needs one name or number", false;
      if (haveLevel) return error = at + "a second level line", false;
      r.level = w[1];
      haveLevel = true;
    } else if (w[0] == "seed") {
      uint32_t s = 0;
      if (w.size() != 2 || !wholeNumber(w[1], s)) return error = at + "seed needs a whole number", false;
      if (haveSeed) return error = at + "a second seed line", false;
      r.seed = s;
      haveSeed = true;
    } else if (w[0] == "expect") {
      if (w.size() != 2 || !replayResultFromName(w[1]))
        return error = at + "expect needs won, lost or timeout", false;
      if (haveExpect) return error = at + "a second expect line", false;
      r.expect = replayResultFromName(w[1]);
      haveExpect = true;
    } else if (w[0] == "start") {
      if (w.size() != 2 || w[1] != "scene") return error = at + "expected: start scene", false;
      if (r.sceneStart) return error = at + "a second start line", false;
      r.sceneStart = true;
    } else if (w[0] == "random") {
      const std::string state = restAfter(line, 1);
      if (!Random::validState(state)) return error = at + "random needs a random source state", false;
      if (haveRandom) return error = at + "a second random line", false;
      r.random = state;
      haveRandom = true;
    } else if (w[0] == "pref") {
      // pref KEY int|float|string VALUE: the value is the rest of the line for a string.
      if (w.size() < 4) return error = at + "expected: pref KEY int|float|string VALUE", false;
      ReplayPref p{w[1], w[2], w[3]};
      if (p.kind == "string") {
        p.value = restAfter(line, 3);
      } else if (w.size() != 4) {
        return error = at + "a pref " + p.kind + " takes one value", false;
      }
      int i = 0;
      float f = 0;
      if (p.kind == "int" ? !wholeNumber(p.value, i)
                          : p.kind == "float" ? !floatNumber(p.value, f) : p.kind != "string")
        return error = at + "pref " + p.key + " needs int, float or string and a value of that kind", false;
      r.prefs.push_back(std::move(p));
    } else if (w[0] == "frame") {
      ReplayInput input;
      if (w.size() != 4 || !wholeNumber(w[1], input.frame) || input.frame < 0)
        return error = at + "expected: frame F hold|release|press BUTTON", false;
      if (input.frame > kReplayMaxFrame)
        return error = at + "frame " + w[1] + " is past the last frame a replay may name (" +
                       std::to_string(kReplayMaxFrame) + ")", false;
      const auto action = replayActionFromName(w[2]);
      const auto control = replayControlFromName(w[3]);
      if (!action || !control || !replayInputValid(*action, *control))
        return error = at + "unknown input '" + w[2] + " " + w[3] + "'", false;
      input.action = *action;
      input.control = *control;
      r.inputs.push_back(input);
    } else {
      return error = at + "unknown item '" + w[0] + "'", false;
    }
  }
  if (!haveLevel) return error = "no level line", false;
  std::stable_sort(r.inputs.begin(), r.inputs.end(),
                   [](const ReplayInput& a, const ReplayInput& b) { return a.frame < b.frame; });
  out = std::move(r);
  return true;
}

inline std::string formatReplay(const Replay& r) {
  std::string s = "level " + r.level + "\n";
  if (r.sceneStart) s += "start scene\n";
  if (r.seed) s += "seed " + std::to_string(*r.seed) + "\n";
  for (const auto& p : r.prefs) s += "pref " + p.key + " " + p.kind + " " + p.value + "\n";
  if (r.random) s += "random " + *r.random + "\n";
  for (const auto& i : r.inputs)
    s += "frame " + std::to_string(i.frame) + " " + replayActionName(i.action) + " " + replayControlName(i.control) + "\n";
  if (r.expect) s += std::string("expect ") + replayResultName(*r.expect) + "\n";
  return s;
}

// Records a played attempt: the front-end reports each button input with the number of frames
// run since the level was loaded, then the outcome; save() writes the replay file.
class ReplayRecorder {
 public:
  explicit ReplayRecorder(std::string level, std::optional<uint32_t> seed = std::nullopt) {
    replay_.level = std::move(level);
    replay_.seed = seed;
  }

  // False (and nothing recorded) for a control that does not take the action (hold fire, press
  // left) or a frame before the last recorded one.
  bool record(int64_t frame, ReplayAction action, ReplayControl control) {
    if (!replayInputValid(action, control) || frame < 0) return false;
    if (!replay_.inputs.empty() && frame < replay_.inputs.back().frame) return false;
    replay_.inputs.push_back({frame, action, control});
    return true;
  }
  bool hold(int64_t frame, ReplayControl c) { return record(frame, ReplayAction::Hold, c); }
  bool release(int64_t frame, ReplayControl c) { return record(frame, ReplayAction::Release, c); }
  bool press(int64_t frame, ReplayControl c) { return record(frame, ReplayAction::Press, c); }
  // The attempt's outcome, written as the expect line.
  void finish(ReplayResult result) { replay_.expect = result; }

  const Replay& replay() const { return replay_; }
  std::string text() const { return formatReplay(replay_); }
  bool save(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text();
    if (!out) {
      error = "cannot write replay " + path;
      return false;
    }
    return true;
  }

 private:
  Replay replay_;
};

// The window's `--record FILE`: each time the flow controller creates a level a new recording
// starts; the control handlers the player uses are written with the frames run since; when the
// attempt is won or lost (or the window closes) it is saved to FILE, so the file holds the last
// attempt played.
class AttemptRecorder {
 public:
  AttemptRecorder(std::string path, std::optional<uint32_t> seed) : path_(std::move(path)), seed_(seed) {}
  // After every engine step.
  void afterStep(Engine& engine);
  // A flow-controller handler an input called.
  void handler(const std::string& op);
  // The window closes: an attempt still running is saved without an outcome.
  void close();

 private:
  void save();
  std::string path_;
  std::optional<uint32_t> seed_;
  std::optional<ReplayRecorder> rec_;
  uint64_t level_ = 0;  // id of the level object being recorded
  int64_t frames_ = 0;
};

// Whether the attempt in progress has ended: won (the player reached the door) or lost (the end
// panel is up). Playback and recording decide alike.
inline bool attemptWon(Engine&) { return player::instance && player::instance->isFinished; }

inline bool attemptLost(Engine& engine) {
  GameObject* panel = engine.find("panelEndGame");
  return panel && panel->activeInHierarchy();
}

inline void AttemptRecorder::afterStep(Engine& engine) {
  const gameControll* flow = gameControll::instance;
  const uint64_t level = flow && flow->levelTam ? flow->levelTam->id() : 0;
  if (level && level != level_) {
    if (rec_) save();  // the previous attempt ended without an outcome (restart, next level)
    level_ = level;
    rec_.emplace(std::to_string(flow->levelLuu), seed_);
    frames_ = 0;
    return;
  }
  if (!rec_) return;
  ++frames_;
  if (attemptWon(engine)) rec_->finish(ReplayResult::Won);
  else if (attemptLost(engine)) rec_->finish(ReplayResult::Lost);
  else return;
  save();
}

inline void AttemptRecorder::handler(const std::string& op) {
  if (!rec_) return;
  if (auto in = replayInputForHandler(op, frames_)) rec_->record(in->frame, in->action, in->control);
}

inline void AttemptRecorder::close() {
  if (rec_) save();
}

inline void AttemptRecorder::save() {
  std::string err;
  if (rec_->save(path_, err)) log::info("replay recorded: " + path_ + " (level " + rec_->replay().level + ")");
  else log::error(err);
  rec_.reset();
}

// `--replay FILE` among the options the lead's parser left over: plays it back and returns the
// exit status; nullopt when no replay was asked for.
std::optional<int> runReplayIfAsked(const Options& opt);

}  // namespace pl::app
