/*
 * Stores one best run per level, proves it by playing its replay again, and races it as a ghost. A
 * run enters through offer or importRun, where the checker fills in the frames and trajectory
 * before save writes the files. When a level is created, forRace loads the stored run, checks it
 * again if another build kept it, and hands it to a bestRunGhost, which shows one recorded pose
 * per frame. The ghost and the result texts share the level name and start frame kept here, so
 * levelCreating has to run before the level is made and levelCreated after it.
 */
#include "flow/bestRuns.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Version.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UI.h"
#include "player/player.h"
#include "state/Data.h"

namespace fs = std::filesystem;
using nlohmann::json;

PL_REGISTER(bestRunGhost) {
  c.field("level", &bestRunGhost::level);
  c.field("frames", &bestRunGhost::frames);
  c.field("seconds", &bestRunGhost::seconds);
  c.field("frame", &bestRunGhost::frame);
  c.field("shown", &bestRunGhost::shown);
  c.field("alpha", &bestRunGhost::alpha);
  c.field("skeleton", &bestRunGhost::skeleton);
  // Computed on each read from the run the ghost holds, with no setter, since there is no field
  // behind it.
  c.property<int>("bytes", [](bestRunGhost& g) { return static_cast<int>(g.bytes()); }, nullptr);
}

namespace bestRuns {

namespace {

// Empty until setChecker is called; without it no run can be offered or imported, and a run of
// another build cannot race.
Checker s_checker;
std::string s_level;          // the level being played
int64_t s_start = 0;          // frame count at its creation
// The best is the one the caller passed in when the attempt finished, not the stored one, which
// may have been replaced since.
std::optional<int64_t> s_lastFrames, s_lastBest;  // the last finished attempt
std::string s_lastLevel;
// An entry without a value means the file was looked at and gave no time, so save and drop must
// erase the entry whenever they change the file.
std::map<std::string, std::optional<int64_t>> s_bestCache;  // metadata path -> frames

// A stable hash of the replay text (FNV-1a), so a torn or edited pair of files is noticed.
std::string hashOf(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string nowUtc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  // Inserting from rdbuf leaves the state of the input stream alone, so an empty file succeeds
  // with empty text.
  return static_cast<bool>(in) || in.eof();
}

// Writes `text` beside `path` and renames it into place, so a reader sees the old file or the
// new one, never half of one.
bool writeAtomically(const std::string& path, const std::string& text, std::string& why) {
  // A temp name of this process's own, so two games writing at once never share one.
  const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
  {
    // The inner block closes the stream before the rename, and the temp file lies in the target's
    // directory so that the rename stays within one file system.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Buffered text may fail only when it reaches the disk, so the flush has to come before the
    // test of the stream.
    out.flush();
    if (!out) {
      why = "cannot write " + tmp;
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    // The message is taken before the cleanup below, which reuses ec and would overwrite the
    // reason.
    why = "cannot rename " + tmp + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// With scale 10000 this keeps four decimals: 1.23456 becomes 12346 after rounding and then 1.2346.
float rounded(float v, float scale) { return std::round(v * scale) / scale; }

// Poses are written as one flat array, six numbers each in the order x, y, sx, sy, t, anim.
// trackFrom reads them by position, so the two must change together.
json trackJson(const Track& t) {
  json flat = json::array();
  for (const Pose& p : t.poses) {
    flat.push_back(rounded(p.x, 10000));
    flat.push_back(rounded(p.y, 10000));
    flat.push_back(rounded(p.sx, 10000));
    flat.push_back(rounded(p.sy, 10000));
    flat.push_back(rounded(p.t, 10000));
    flat.push_back(p.anim);
  }
  return json{{"character", t.character}, {"anims", t.anims}, {"poses", std::move(flat)}};
}

// Builds the track in a local and moves it to out only at the end, so a failure leaves out as it
// was and puts the reason in why.
bool trackFrom(const json& j, Track& out, std::string& why) {
  if (!j.is_object() || !j.contains("anims") || !j.contains("poses") || !j["anims"].is_array() || !j["poses"].is_array())
    return why = "no trajectory", false;
  Track t;
  t.character = j.value("character", 0);
  for (const auto& a : j["anims"]) {
    if (!a.is_string()) return why = "an animation name is not a string", false;
    t.anims.push_back(a.get<std::string>());
  }
  const auto& p = j["poses"];
  // Twelve numbers make two poses; thirteen mean that the last pose is incomplete, and the whole
  // track is refused.
  if (p.size() % 6 != 0) return why = "the trajectory is cut short", false;
  t.poses.reserve(p.size() / 6);
  for (size_t i = 0; i < p.size(); i += 6) {
    for (size_t k = 0; k < 6; ++k)
      if (!p[i + k].is_number()) return why = "the trajectory holds a value that is not a number", false;
    Pose q{p[i].get<float>(), p[i + 1].get<float>(), p[i + 2].get<float>(), p[i + 3].get<float>(), p[i + 4].get<float>(), 0};
    const int64_t a = p[i + 5].get<int64_t>();
    // The ghost indexes its animation lists with this number unchecked, so an index outside the
    // list must be refused here.
    if (a < 0 || static_cast<size_t>(a) >= t.anims.size()) return why = "the trajectory names an animation it does not list", false;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.sx) || !std::isfinite(q.sy) || !std::isfinite(q.t))
      return why = "the trajectory holds a value that is not finite", false;
    q.anim = static_cast<uint16_t>(a);
    t.poses.push_back(q);
  }
  out = std::move(t);
  return true;
}

}  // namespace

// Counts reserved capacity rather than used size, as that is what the vectors and strings hold in
// memory. The Track object itself is not included.
size_t Track::bytes() const {
  size_t n = poses.capacity() * sizeof(Pose);
  for (const auto& a : anims) n += sizeof(std::string) + a.capacity();
  return n;
}

// Times are kept as whole frames and turned into seconds only for display and the metadata, so
// comparisons between runs stay exact.
double Run::seconds() const { return static_cast<double>(frames) * pl::Time::kHeadlessFrame; }

// forRace compares this text for equality, so any difference in number or commit makes a stored
// run be checked again. An empty commit adds no plus sign.
const std::string& buildVersion() {
  // The game's version and the commit it was built from: a new commit may play differently.
  static const std::string v = std::string(pl::version::number()) +
                               (*pl::version::commit() ? std::string("+") + pl::version::commit() : std::string());
  return v;
}

// Rounds to whole hundredths before splitting, so that carries come out right: 83.456 s gives
// 8346, shown as 1:23.46, and 59.999 s gives 6000, shown as 1:00.00. Negative or non-finite input
// shows as 0:00.00.
std::string formatTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const long long cs = std::llround(seconds * 100.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", cs / 6000, (cs / 100) % 60, cs % 100);
  return buf;
}

// The sign comes from the frame counts and not from the rounded seconds, so a difference too small
// to show still has its plus or minus. Equal counts get no sign.
std::string formatDelta(int64_t frames, int64_t bestFrames) {
  const double d = static_cast<double>(frames - bestFrames) * pl::Time::kHeadlessFrame;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%.2f s", frames < bestFrames ? "-" : frames > bestFrames ? "+" : "", std::fabs(d));
  return buf;
}

void setChecker(Checker c) { s_checker = std::move(c); }
bool haveChecker() { return static_cast<bool>(s_checker); }
bool check(const std::string& replayText, const std::string& level, Run& out, std::string& why) {
  if (!s_checker) return why = "no check is available in this mode", false;
  return s_checker(replayText, level, out, why);
}

// The name becomes part of a file path, so only letters, digits and underscores pass, up to 32
// characters. A name with a slash or a dot is refused, and the path functions below then return an
// empty string.
bool validLevelName(const std::string& level) {
  if (level.empty() || level.size() > 32) return false;
  for (char c : level)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Counts from 1, and gives an empty string when n is outside the order.
std::string campaignLevelName(int n) {
  std::string order = Data::MapLoadOder.get();
  // Fewer than three characters cannot hold a name such as C00, so the built-in order is used:
  // eight letters with ten levels each, 80 names. There n = 1 gives C00, n = 11 gives R00 and n =
  // 80 gives B09.
  if (order.size() < 3) {
    order.clear();
    for (char theme : std::string("CRSNDTHB"))
      for (int i = 0; i < 10; ++i) order += std::string(order.empty() ? "" : "_") + theme + "0" + char('0' + i);
  }
  std::istringstream in(order);
  int k = 0;
  for (std::string name; std::getline(in, name, '_');)
    if (++k == n) return name;
  return "";
}

std::string runsDir() { return pl::paths::dataDir() + "/runs"; }
std::string replayPath(const std::string& level) { return validLevelName(level) ? runsDir() + "/" + level + ".replay" : ""; }
std::string metaPath(const std::string& level) { return validLevelName(level) ? runsDir() + "/" + level + ".json" : ""; }

// Returns the stored run only if all of its checks pass. A file that exists but fails one is
// dropped with its replay, so the same broken run is not met again at the next load.
std::optional<Run> load(const std::string& level) {
  const std::string path = metaPath(level);
  if (path.empty() || !fs::exists(path)) return std::nullopt;
  std::string text, why;
  Run r;
  if (!readFile(path, text)) {
    why = "cannot be read";
  } else {
    // With exceptions turned off, bad text yields a discarded value instead of a throw.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) why = "is not JSON";
    else if (!j.contains("replay") || !j["replay"].is_string() || !j.contains("frames") || !j["frames"].is_number_integer())
      why = "lacks its replay or time";
    else {
      r.level = j.value("level", "");
      r.frames = j["frames"].get<int64_t>();
      r.date = j.value("date", "");
      r.version = j.value("version", "");
      r.replay = j["replay"].get<std::string>();
      // A file copied under another level's name fails here, since the level written inside must
      // match the one asked for.
      if (r.level != level) why = "is for level " + r.level;
      else if (r.frames <= 0) why = "has no time";
      else if (j.value("replayHash", "") != hashOf(r.replay)) why = "does not match its replay";
      else if (!j.contains("track") || !trackFrom(j["track"], r.track, why)) why = "has a broken trajectory" + (why.empty() ? "" : ": " + why);
    }
  }
  if (!why.empty()) {
    drop(level, "its file " + why);
    return std::nullopt;
  }
  // The replay beside it is for sharing and playing back; put it back if it went missing.
  std::string onDisk;
  // The replay inside the metadata is the one that counts. A missing or different copy on disk is
  // overwritten from it, and a failure to do so is only logged because the loaded run is still
  // complete.
  if (!readFile(replayPath(level), onDisk) || onDisk != r.replay) {
    std::string err;
    if (!writeAtomically(replayPath(level), r.replay, err)) pl::log::error("best run " + level + ": " + err);
  }
  return r;
}

// Succeeds once the metadata is in place. A failed write of the separate replay is logged and
// still returns true, since load can restore that copy later.
bool save(const Run& run, std::string& why) {
  const std::string meta = metaPath(run.level);
  if (meta.empty()) return why = "'" + run.level + "' is not a level name", false;
  std::error_code ec;
  fs::create_directories(runsDir(), ec);
  if (ec) return why = "cannot make " + runsDir() + ": " + ec.message(), false;
  const json j = {{"level", run.level},
                  {"frames", run.frames},
                  {"seconds", run.seconds()},
                  {"date", run.date},
                  {"version", run.version},
                  {"replayHash", hashOf(run.replay)},
                  {"replay", run.replay},
                  {"track", trackJson(run.track)}};
  // The metadata holds the replay too, so the one rename that replaces it replaces the run.
  if (!writeAtomically(meta, j.dump(), why)) return false;
  // Done right after the rename, so the next bestFrames reads the new time and not the remembered
  // one.
  s_bestCache.erase(meta);
  if (!writeAtomically(replayPath(run.level), run.replay, why)) pl::log::error("best run " + run.level + ": " + why);
  return true;
}

// Removal errors are ignored, so a file that is already gone does no harm.
void drop(const std::string& level, const std::string& why) {
  const std::string meta = metaPath(level);
  if (meta.empty()) return;
  std::error_code ec;
  fs::remove(meta, ec);
  fs::remove(replayPath(level), ec);
  s_bestCache.erase(meta);
  pl::log::error("best run " + level + " dropped: " + why);
}

// Reads just the frame count, without the hash and trajectory checks that load makes, and
// remembers the answer, including that there is none.
std::optional<int64_t> bestFrames(const std::string& level) {
  const std::string meta = metaPath(level);
  if (meta.empty()) return std::nullopt;
  if (auto it = s_bestCache.find(meta); it != s_bestCache.end()) return it->second;
  std::optional<int64_t> frames;
  std::string text;
  if (readFile(meta, text)) {
    const json j = json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("frames") && j["frames"].is_number_integer() && j["frames"].get<int64_t>() > 0)
      frames = j["frames"].get<int64_t>();
  }
  s_bestCache[meta] = frames;
  return frames;
}

Offer offer(const std::string& level, const std::string& replayText, int64_t frames, std::string& why) {
  // The cheap comparison comes first, because the check plays the whole replay. A tie counts as
  // slower: with a best of 600 frames, 600 is turned away and 599 goes on.
  if (const auto best = bestFrames(level); best && *best <= frames) {
    why = formatTime(frames * pl::Time::kHeadlessFrame) + " is not faster than the best " + formatTime(*best * pl::Time::kHeadlessFrame);
    return Offer::Slower;
  }
  Run run;
  if (!check(replayText, level, run, why)) return Offer::Failed;
  // The replayed count must match the claimed one exactly; a run that plays differently the second
  // time would not be a reliable best.
  if (run.frames != frames) {
    why = "played again it reached the door after " + std::to_string(run.frames) + " frames, not " + std::to_string(frames);
    return Offer::Failed;
  }
  // The frames and trajectory come from the check; the rest is filled in here. The level must be
  // set before save, which builds the file names from it.
  run.level = level;
  run.replay = replayText;
  run.date = nowUtc();
  run.version = buildVersion();
  if (!save(run, why)) return Offer::Failed;
  return Offer::Kept;
}

bool importRun(const std::string& replayText, Run& out, std::string& why) {
  Run run;
  // An imported replay has no expected level, so an empty name is passed and the level is taken
  // from what the check reports.
  if (!check(replayText, "", run, why)) return false;
  if (!validLevelName(run.level) || run.level == "L00") return why = "the run played no level of its own", false;
  run.replay = replayText;
  run.date = nowUtc();
  run.version = buildVersion();
  if (!save(run, why)) return false;
  out = std::move(run);
  return true;
}

// Returns null when there is nothing to race. A run of the current build is used as loaded,
// without being played again.
std::shared_ptr<const Run> forRace(const std::string& level) {
  auto run = load(level);
  if (!run) return nullptr;
  if (run->version != buildVersion()) {
    // Another build kept it: it races only if this build still plays it to the same result.
    Run again;
    std::string why;
    // Without a checker the run is neither raced nor dropped, so a mode that has one can still
    // judge it later.
    if (!haveChecker()) {
      pl::log::info("best run " + level + " is of build " + run->version + " and cannot be checked here; no ghost");
      return nullptr;
    }
    // A result that differs by even one frame drops the run, because its time could no longer be
    // reached by this build.
    if (!check(run->replay, level, again, why) || again.frames != run->frames) {
      if (why.empty()) why = "it now takes " + std::to_string(again.frames) + " frames, not " + std::to_string(run->frames);
      drop(level, "recorded by build " + run->version + ", it no longer reproduces its result: " + why);
      return nullptr;
    }
    // The new trajectory and version are saved, so the next race in this build skips the check.
    // The original date stays.
    run->track = std::move(again.track);
    run->version = buildVersion();
    if (!save(*run, why)) pl::log::error("best run " + level + ": " + why);
  }
  return std::make_shared<const Run>(std::move(*run));
}

bool ghostsOn() { return pl::Prefs::GetInt("ghosts", 1) != 0; }

namespace {
std::function<void(const std::string&)> s_levelHook;

// Does nothing when there is no engine or no object of that name, so callers need not know whether
// the text is in the scene.
void showText(const char* name, const std::string& text, bool active) {
  pl::GameObject* go = pl::Engine::current() ? pl::Engine::current()->find(name) : nullptr;
  if (!go) return;
  if (auto* t = go->getComponentInChildren<pl::UIText>(true)) t->text = text;
  go->setActive(active);
}
}  // namespace

void setLevelHook(std::function<void(const std::string& level)> hook) { s_levelHook = std::move(hook); }

std::string s_random;

std::optional<std::string> s_restoreRandom;
bool s_sceneStart = false;

// A state waiting to be restored is applied before the snapshot, so randomAtCreation reports the
// state the level really starts from. It is used once; later levels go on from the generator's own
// state.
void levelCreating() {
  if (s_restoreRandom) pl::Random::setState(*s_restoreRandom);
  s_restoreRandom.reset();
  s_random = pl::Random::state();
}
void restoreRandomAtNextLevel(const std::string& state) { s_restoreRandom = state; }
bool levelMadeAtSceneStart() { return s_sceneStart; }
const std::string& randomAtCreation() { return s_random; }

void levelCreated(gameControll&, pl::GameObject* level) {
  s_level = level ? level->name() : "";
  // Frames count from the level load as replays count them: a level made at the start of a
  // frame plays that whole frame, as a replay's level plays its first.
  s_sceneStart = pl::engine().startingFrame();
  // Made at the start of frame 100, the level gets start 99 and that frame counts as 1. Made later
  // within frame 100, it gets start 100 and frame 101 is its first.
  s_start = pl::Time::frameCount() - (s_sceneStart ? 1 : 0);
  showText("textBestRunDelta", "", false);
  // Called before the return below, so the hook also hears of levels that get no ghost, and gets
  // an empty name when there is no level.
  if (s_levelHook) s_levelHook(s_level);
  if (!level || !validLevelName(s_level) || !ghostsOn()) return;
  auto run = forRace(s_level);
  if (!run) return;
  pl::log::info("bestRunGhost: racing " + s_level + " (" + formatTime(run->seconds()) + ")");
  // The ghost is a child of the level because setRun finds the player through its parent. The
  // skeleton is added first since setRun looks for it on the same object.
  pl::GameObject* go = pl::engine().createObject("bestRunGhost", level);
  go->addComponent<pl::Skeleton>();
  go->addComponent<bestRunGhost>()->setRun(std::move(run));
}

const std::string& currentLevel() { return s_level; }
int64_t levelStartFrame() { return s_start; }

// The previous best is handed in by the caller, so the comparison still holds after this attempt
// has been saved as the new best.
void attemptFinished(int64_t frames, std::optional<int64_t> best) {
  s_lastLevel = s_level;
  s_lastFrames = frames;
  s_lastBest = best;
  if (best) {
    const std::string d = formatDelta(frames, *best);
    const char* what = frames < *best ? "  BEST BEATEN" : frames > *best ? "  BEST MISSED" : "  BEST EQUALLED";
    showText("textBestRunDelta", d + what, true);
  }
}

std::string levelCompleteLine() {
  if (!s_lastFrames || s_lastLevel.empty()) return "";
  std::string line = "TIME " + formatTime(*s_lastFrames * pl::Time::kHeadlessFrame);
  const auto best = bestFrames(s_lastLevel);
  if (best) line += "   BEST " + formatTime(*best * pl::Time::kHeadlessFrame);
  // The stored best must be this very time and beat the earlier one. After a best of 600, a kept
  // run of 580 is new, while another run of 600 equals the best and is not.
  if (best && *best == *s_lastFrames && (!s_lastBest || *s_lastFrames < *s_lastBest)) line += "   NEW BEST";
  return line;
}

// Adds exactly one pose per call, so the position in the list stays equal to the frame number
// minus one, which the ghost relies on.
void TrackRecorder::frame() {
  Pose p;
  const player* pl_ = player::instance;
  pl::Skeleton* k = pl_ ? pl_->skeleton.get() : nullptr;
  if (!k) {
    // While there is no player skeleton the last pose is repeated, or a default one is stored, so
    // that later poses do not move to earlier frames.
    if (!track_.poses.empty()) p = track_.poses.back();
    track_.poses.push_back(p);
    return;
  }
  const pl::GameObject* go = k->gameObject();
  const pl::Vec3 pos = go->position(), s = go->lossyScale();
  p.x = pos.x;
  p.y = pos.y;
  p.sx = s.x;
  p.sy = s.y;
  p.t = k->animationTime();
  // Skin and animation share one entry, so changing either gives a new index. Each distinct pair
  // is listed once and poses refer to it by number.
  const std::string key = k->skin() + "|" + k->currentAnimation();
  size_t i = 0;
  while (i < track_.anims.size() && track_.anims[i] != key) ++i;
  if (i == track_.anims.size()) track_.anims.push_back(key);
  p.anim = static_cast<uint16_t>(i);
  track_.character = pl::Prefs::GetInt("character", 0);
  track_.poses.push_back(p);
}

std::string TrackRecorder::json() const { return trackJson(track_).dump(); }

bool parseTrack(const std::string& text, Track& out, std::string& why) {
  const auto j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return why = "the trajectory is not JSON", false;
  return trackFrom(j, out, why);
}

}  // namespace bestRuns

// ---- the ghost

void bestRunGhost::setRun(std::shared_ptr<const bestRuns::Run> run) {
  run_ = std::move(run);
  if (!run_) return;
  level = run_->level;
  frames = run_->frames;
  seconds = static_cast<float>(run_->seconds());
  for (const std::string& a : run_->track.anims) {
    // Undoes the recorder's joining at the first bar: "a|run" gives skin "a" and animation "run".
    // An entry without a bar is taken as an animation alone, and the skin is then left unchanged.
    const size_t bar = a.find('|');
    skinOf_.push_back(bar == std::string::npos ? std::string() : a.substr(0, bar));
    animOf_.push_back(bar == std::string::npos ? a : a.substr(bar + 1));
  }
  skeleton.reset(gameObject()->getComponent<pl::Skeleton>());
  if (!skeleton) return;
  // The look of the run's character, taken from the player's copy of that character.
  pl::GameObject* level = gameObject()->parent();
  player* p = level ? level->getComponentInChildren<player>(true) : nullptr;
  const int c = run_->track.character;
  // The character number comes from a stored file, so it is checked against the player's list
  // before it is used as an index.
  pl::Skeleton* from = p && c >= 0 && c < static_cast<int>(p->listCharacter.size()) ? p->listCharacter[c].get() : nullptr;
  if (from) {
    skeleton->animations = from->animations;
    skeleton->skins = from->skins;
    skeleton->atlas = from->atlas;
    skeleton->scaleX = from->scaleX;
    skeleton->scaleY = from->scaleY;
    skeleton->sortingOrder = from->sortingOrder - 1;  // under the player
  } else {
    pl::log::error("bestRunGhost: no character " + std::to_string(c) + " to copy; the ghost is not drawn");
    // Without a run, lateUpdate never shows the ghost.
    run_.reset();
  }
  skeleton->timeScale = 0;  // the trajectory sets the animation time
  skeleton->color = {0.8f, 0.9f, 1.0f, alpha};
  skeleton->visible = false;
}

// Runs after the frame's normal updates and derives the pose from the frame count alone, so the
// ghost cannot drift from the recorded run.
void bestRunGhost::lateUpdate() {
  frame = pl::Time::frameCount() - bestRuns::levelStartFrame();
  // Frame 1 shows the first pose, and past the last pose the ghost disappears. The name test hides
  // a ghost left over after another level has become current, as the start frame is then that
  // level's.
  shown = run_ && frame >= 1 && frame <= static_cast<int64_t>(run_->track.poses.size()) && bestRuns::ghostsOn() &&
          bestRuns::currentLevel() == level;
  if (skeleton) skeleton->visible = shown;
  if (!shown || !skeleton) return;
  const bestRuns::Pose& p = run_->track.poses[static_cast<size_t>(frame - 1)];
  pl::GameObject* go = gameObject();
  go->setPosition({p.x, p.y, 0});
  // The pose holds the world scale; the level the ghost belongs to may have one of its own.
  const pl::Vec3 ps = go->parent() ? go->parent()->lossyScale() : pl::Vec3{1, 1, 1};
  // A world scale of 2 under a parent scaled 0.5 needs a local scale of 4. A parent scale of zero
  // cannot be divided by, so the recorded value is used as it is.
  go->setLocalScale({ps.x != 0 ? p.sx / ps.x : p.sx, ps.y != 0 ? p.sy / ps.y : p.sy, 1});
  // The animation is set only when the index changes; the time within it is set below on every
  // shown frame.
  if (p.anim != lastAnim_) {
    lastAnim_ = p.anim;
    if (!skinOf_[p.anim].empty() && skinOf_[p.anim] != skeleton->skin()) skeleton->setSkin(skinOf_[p.anim]);
    if (!animOf_[p.anim].empty()) skeleton->setAnimation(0, animOf_[p.anim], true);
  }
  if (pl::TrackEntry* e = skeleton->current(0)) e->time = p.t;
  // Copied each shown frame, so a change to the alpha field takes effect at once.
  skeleton->color[3] = alpha;
}

size_t bestRunGhost::bytes() const { return run_ ? sizeof(bestRuns::Run) + run_->track.bytes() + run_->replay.capacity() : 0; }
