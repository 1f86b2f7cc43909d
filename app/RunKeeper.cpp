/*
 * Turns the level being played into a replay, offers a won one to bestRuns, and proves such
 * replays by playing them again in a child process. A level hook opens the recording, input()
 * appends to it, and endFrame() drops it on a loss or hands it over on a win, so the one optional
 * recording is the state they share. The checker installed here writes the replay to a scratch
 * folder, runs the executable on it and fills a Run from the printed result and the track. Export
 * and import of runs answer command-line options with an exit status.
 */
#include "app/RunKeeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Options.h"
#include "flow/bestRuns.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "state/DatakeyName.h"

// Declared outside the namespace: inside pl::app it would name a different variable from the C
// library's.
extern char** environ;

namespace pl::app {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a child that wrote nothing shows up
// later as unparsable output.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

// Plays `replayText` in a headless copy of `exe` on an empty data folder and reads back what
// it did: the level that loaded, the result, and the trajectory.
bool checkInProcess(const std::string& exe, const std::string& replayText, const std::string& level, bestRuns::Run& out,
                    std::string& why) {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "pocketleap-run-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so pattern holds the real folder name afterwards.
  // The comma expression sets why and still returns false, as in the other refusals below.
  if (!mkdtemp(pattern.data())) return why = "cannot make a folder for the check", false;
  const std::string dir = pattern;
  const std::string replay = dir + "/run.replay", track = dir + "/track.json", result = dir + "/result.json";
  {
    // The inner scope closes the stream, so the whole replay is on disk before the child opens it.
    std::ofstream f(replay, std::ios::binary);
    f << replayText;
  }
  const std::string dataDir = dir + "/data";
  std::vector<std::string> args = {exe, "--headless", "--data-dir", dataDir, "--replay", replay, "--run-track", track};
  // These pointers refer into the strings of args, so args must not change until the spawn is
  // done.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child's standard output becomes result.json, which is parsed below; its input and error
  // output go to /dev/null.
  posix_spawn_file_actions_addopen(&actions, 1, result.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The environment minus the test hooks that would act on the check's own stored values.
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "PL_TEST_", 8) != 0) env.push_back(*e);
  env.push_back(nullptr);
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  // A signal can interrupt the wait. Without the retry the files would be read and the folder
  // removed while the child still runs.
  if (spawned == 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  const std::string outText = readAll(result), trackText = readAll(track);
  // Both outputs are in memory by now, so the folder goes before the first refusal can return.
  fs::remove_all(dir, ec);
  if (spawned != 0) return why = "cannot start " + exe + " for the check", false;
  // With exceptions turned off, bad JSON comes back as a discarded value and is refused on the
  // next line.
  const auto j = Json::parse(outText, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return why = "the check printed no result", false;
  const std::string loaded = j.value("level", nlohmann::json()).is_string() ? j["level"].get<std::string>() : "";
  const std::string got = j.value("result", "");
  // An empty level accepts whichever level the replay loads; the caller learns it from out.level.
  if (!level.empty() && loaded != level) return why = "the run plays level " + (loaded.empty() ? "(none)" : loaded) + ", not " + level, false;
  if (got != "won") return why = "played again it is " + (got.empty() ? std::string("not played") : got) + ", not won", false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return why = "played again it does not reproduce its recorded result", false;
  bestRuns::Run run;
  if (!bestRuns::parseTrack(trackText, run.track, why)) return false;
  run.level = loaded;
  run.frames = static_cast<int64_t>(run.track.poses.size());
  const double seconds = j.value("seconds", -1.0);
  // One pose stands for one frame, so 600 poses must match 10 s. With 599 the difference is about
  // 0.017 s, well over the tolerance. A missing seconds value reads as -1 and is refused too.
  if (std::fabs(seconds - run.frames * Time::kHeadlessFrame) > 0.001) return why = "the trajectory does not cover the run", false;
  out = std::move(run);
  return true;
}

// Stored values a level attempt reads (see attemptPrefs).
const char* const kAttemptKeys[] = {
    "coin", "character", "Skin", "idBullet", "bullectIce", "count_infinite", "is_zoomed",
    DatakeyName::time_freeze, DatakeyName::max_hit_points_of_boss, DatakeyName::timeImmortal,
    DatakeyName::timeAfterSpawn, DatakeyName::price_of_bullet, DatakeyName::point_structure,
    DatakeyName::bonus_it_ingame, DatakeyName::zoom_in_on_next_level, DatakeyName::show_effect,
    DatakeyName::princess_gift_list, DatakeyName::give_ice_bullets, DatakeyName::bonus_vd_at_startlevel,
};

// Rounds to six decimals for the printed JSON: 12.3456789 becomes 12.345679.
double micro(double s) { return std::round(s * 1e6) / 1e6; }

}  // namespace

std::vector<ReplayPref> attemptPrefs() {
  std::vector<ReplayPref> out;
  PrefsStore* store = Prefs::store();
  if (!store) return out;
  for (const char* key : kAttemptKeys) {
    // A key never stored gets no pref line, so the playback finds it unset as well.
    if (!store->hasKey(key)) continue;
    switch (store->kindOf(key)) {
      case PrefsStore::Kind::Int: out.push_back({key, "int", std::to_string(store->getInt(key))}); break;
      case PrefsStore::Kind::Float: {
        std::ostringstream s;
        // Nine significant digits are enough to read back the same float; the default six could
        // change the value.
        s.precision(9);
        s << store->getFloat(key);
        out.push_back({key, "float", s.str()});
        break;
      }
      // An empty string is left out because its line would have three words, and parseReplay
      // refuses a pref with fewer than four.
      case PrefsStore::Kind::String: {
        const std::string v = store->getString(key);
        // A replay line holds one line: a value with a line break is left to the data folder.
        if (v.find_first_of("\r\n") == std::string::npos && !v.empty()) out.push_back({key, "string", v});
        break;
      }
      default: break;
    }
  }
  return out;
}

RunKeeper::RunKeeper(Engine& engine, bool record) : engine_(engine), record_(record) {
  engine_.addSystem(this);
  bestRuns::setLevelHook([this](const std::string& level) { levelCreated(level); });
}

RunKeeper::~RunKeeper() {
  // The hook holds this object's address, so it must be gone before the object is.
  bestRuns::setLevelHook(nullptr);
  engine_.removeSystem(this);
}

void RunKeeper::levelCreated(const std::string& level) {
  // Reset comes before the checks, so an attempt cut short by a new level is dropped, even when
  // the new level is not recorded.
  rec_.reset();
  // The fallback level stands in for a missing map: it is no level of its own to race.
  if (!record_ || !bestRuns::validLevelName(level) || level == "L00") return;
  Replay r;
  r.level = level;
  // Read as the level is created, before play can change values such as the coins.
  r.prefs = attemptPrefs();
  r.random = bestRuns::randomAtCreation();
  r.sceneStart = bestRuns::levelMadeAtSceneStart();
  rec_ = std::move(r);
}

void RunKeeper::input(const std::string& op) {
  if (!rec_) return;
  // Counted from the level's start: a level begun at frame 120 and a button at 132 give frame 12.
  // Handlers that replayInputForHandler does not know are ignored.
  const int64_t frame = Time::frameCount() - bestRuns::levelStartFrame();
  if (auto in = replayInputForHandler(op, frame)) rec_->inputs.push_back(*in);
}

void RunKeeper::endFrame() {
  if (!rec_) return;
  // Loss is tested first, so an attempt that counts as both lost and won in one frame is not
  // offered.
  if (attemptLost(engine_)) {
    rec_.reset();
    return;
  }
  if (!attemptWon(engine_)) return;
  Replay r = std::move(*rec_);
  // A moved-from optional still counts as set. Without the reset the next frame would offer the
  // same win again.
  rec_.reset();
  r.expect = ReplayResult::Won;
  const int64_t frames = Time::frameCount() - bestRuns::levelStartFrame();
  // Fetched before the offer, which may replace the best run, so attemptFinished gets the earlier
  // best to compare with.
  const auto best = bestRuns::bestFrames(r.level);
  bestRuns::attemptFinished(frames, best);
  std::string why;
  switch (bestRuns::offer(r.level, formatReplay(r), frames, why)) {
    case bestRuns::Offer::Kept:
      log::info("best run " + r.level + " kept: " + bestRuns::formatTime(frames * Time::kHeadlessFrame));
      break;
    case bestRuns::Offer::Slower: log::info("best run " + r.level + " not replaced: " + why); break;
    case bestRuns::Offer::Failed: log::error("best run " + r.level + " not kept: " + why); break;
  }
}

std::string selfExecutable() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // An empty path on failure makes installRunCheck remove the checker instead of installing one.
  return ec ? std::string() : p.string();
}

void installRunCheck(const std::string& executable) {
  if (executable.empty()) {
    bestRuns::setChecker(nullptr);
    return;
  }
  // The path is captured by copy, since the checker outlives this call.
  bestRuns::setChecker([executable](const std::string& text, const std::string& level, bestRuns::Run& out, std::string& why) {
    return checkInProcess(executable, text, level, out, why);
  });
}

std::optional<int> runShareIfAsked(const Options& opt) {
  const auto& x = opt.extra;
  for (size_t i = 0; i < x.size(); ++i) {
    // An option with too few values after it is passed over: "--export-run C00" alone ends in
    // nullopt.
    if (x[i] == "--export-run" && i + 2 < x.size()) {
      const std::string level = x[i + 1], file = x[i + 2];
      const auto run = bestRuns::load(level);
      if (!run) {
        std::cerr << "pocketleap: no best run of level " << level << " in " << bestRuns::runsDir() << "\n";
        return 1;
      }
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      if (out) out << run->replay;
      if (!out) {
        std::cerr << "pocketleap: cannot write " << file << "\n";
        return 1;
      }
      std::cout << nlohmann::ordered_json{{"level", level}, {"seconds", micro(run->seconds())}, {"file", file}}.dump() << "\n";
      return 0;
    }
    if (x[i] == "--import-run" && i + 1 < x.size()) {
      const std::string file = x[i + 1];
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::cerr << "pocketleap: cannot read " << file << "\n";
        return 2;
      }
      std::ostringstream s;
      s << in.rdbuf();
      Replay parsed;
      std::string why;
      // Parsed here just to tell a malformed file (status 2) from a run that importRun turns down
      // (status 1); importRun gets the raw text.
      if (!parseReplay(s.str(), parsed, why)) {
        std::cerr << "pocketleap: run " << file << ": " << why << "\n";
        return 2;
      }
      bestRuns::Run run;
      if (!bestRuns::importRun(s.str(), run, why)) {
        std::cerr << "pocketleap: run " << file << " not imported: " << why << "\n";
        log::error("run " + file + " not imported: " + why);
        return 1;
      }
      log::info("run " + file + " imported as the best run of " + run.level);
      std::cout << nlohmann::ordered_json{{"level", run.level}, {"seconds", micro(run.seconds())}, {"imported", true}}.dump() << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace pl::app
