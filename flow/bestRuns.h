#pragma once
// Best runs: every won attempt's inputs are offered here; the fastest per level is kept in the
// data folder (runs/NAME.replay, the replay file `--replay` plays, and runs/NAME.json, its time,
// date, build version and the character's trajectory frame by frame). A run is kept only once a
// check has played it again headless in an isolated game and it reproduced its result there;
// that check also records the trajectory the ghost plays.
//
// The ghost (`bestRunGhost`, a child of the level) shows the kept run of the level being played
// as a translucent copy of the character, moved along the stored trajectory: it has no body, no
// collider and no sound, reads and writes no stored value and sends nothing, so the real game
// plays the same with and without it. The pref "ghosts" (int, 1 by default) turns it off.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Skeleton.h"

class gameControll;

namespace bestRuns {

// The character's look after one frame of the run.
struct Pose {
  float x = 0, y = 0;    // world position of the character's skeleton object
  float sx = 1, sy = 1;  // its world scale (a negative x faces left)
  float t = 0;           // seconds into the animation
  uint16_t anim = 0;     // index into Track::anims
};

struct Track {
  int character = 0;               // the character played (pref "character")
  std::vector<std::string> anims;  // "skin|animation" of each Pose::anim
  std::vector<Pose> poses;         // poses[f] is the look after f + 1 frames
  size_t bytes() const;            // memory held
};

// A kept run: its replay text and what the check found.
struct Run {
  std::string level;        // the level template's name ("C05", "day_3")
  int64_t frames = 0;       // frames from the level load to the door
  std::string date;         // UTC, ISO 8601
  std::string version;      // the build that checked it
  std::string replay;       // the replay file's text
  Track track;
  double seconds() const;
};

// The build's version, written with every run: a run of another build is checked again before
// it is raced.
const std::string& buildVersion();
// "M:SS.cc" for a time in seconds.
std::string formatTime(double seconds);
// "-1.25 s" (faster than the best) or "+0.40 s".
std::string formatDelta(int64_t frames, int64_t bestFrames);

// The check: plays the replay text headless in an isolated game and fills `out`'s frames and
// track (and level) from what happened. False, with `why`, when it does not reproduce a win on
// `level`. The app installs it; without one no run is kept and runs of another build are not raced.
using Checker = std::function<bool(const std::string& replayText, const std::string& level, Run& out, std::string& why)>;
void setChecker(Checker c);
bool haveChecker();
bool check(const std::string& replayText, const std::string& level, Run& out, std::string& why);

// The data folder's runs/ folder and a level's two files there (empty for a name that is not a
// plain level name).
std::string runsDir();
std::string replayPath(const std::string& level);
std::string metaPath(const std::string& level);
bool validLevelName(const std::string& level);
// The template name of campaign level n (1-based) in the stored map order, or the built-in one.
std::string campaignLevelName(int n);

// The kept run's time in frames, or nullopt (the grid and the panels read this; it reads the
// metadata file once and keeps it until a run is kept or dropped).
std::optional<int64_t> bestFrames(const std::string& level);
// The whole kept run, or nullopt after a log line when its files are missing, torn or unreadable.
std::optional<Run> load(const std::string& level);
// Writes the run's two files atomically (temp file, then rename). False with `why`.
bool save(const Run& run, std::string& why);
// Removes the level's kept run, with a log line saying why.
void drop(const std::string& level, const std::string& why);

// What became of a won attempt offered for keeping.
enum class Offer { Kept, Slower, Failed };
// A won attempt: kept as the level's best when it is faster than the kept one (or there is none)
// and the check reproduces it. `frames` is the attempt's own count from the level load.
Offer offer(const std::string& level, const std::string& replayText, int64_t frames, std::string& why);
// Makes a run the level's kept run when the check reproduces it on its level (--import-run).
bool importRun(const std::string& replayText, Run& out, std::string& why);

// The run to race on `level`: the kept one, checked again when another build kept it (dropped,
// with a log line, when it no longer reproduces its result). Nullopt when there is none.
std::shared_ptr<const Run> forRace(const std::string& level);

// Ghosts shown (pref "ghosts", 1 by default).
bool ghostsOn();

// The level session, told by the flow controller: a level is about to be created (the random
// source's state is noted, as a recorded run carries it), then it was created (frame count now).
void levelCreating();
const std::string& randomAtCreation();
// Playback: the random source takes this state as the next level is created.
void restoreRandomAtNextLevel(const std::string& state);
// The level was made as a frame started (by the gameplay scene's own start).
bool levelMadeAtSceneStart();
void levelCreated(gameControll& flow, pl::GameObject* level);
// Called with the level's template name each time a level is created (the app's recorder).
void setLevelHook(std::function<void(const std::string& level)> hook);
// The current level's template name and the frame count when it was created.
const std::string& currentLevel();
int64_t levelStartFrame();
// The attempt reached the door after `frames`; `best` is the kept time before it (if any).
// Shows the HUD's difference and remembers both for the level-complete panel.
void attemptFinished(int64_t frames, std::optional<int64_t> best);
// The level-complete panel's "TIME ... BEST ..." line for the last finished attempt.
std::string levelCompleteLine();

// Records the look of the live player after each frame (the check's trajectory).
class TrackRecorder {
 public:
  void frame();
  Track& track() { return track_; }
  std::string json() const;

 private:
  Track track_;
};
// The trajectory file the check writes and reads back.
bool parseTrack(const std::string& json, Track& out, std::string& why);

}  // namespace bestRuns

// The ghost of the level's kept run. Shows poses[f - 1] of the run's trajectory in frame f of
// the attempt (frames counted from the level load, as replays count them); hidden before the
// first frame, after the run's last one, and when ghosts are off.
class bestRunGhost : public pl::Behaviour {
  PL_CLASS(bestRunGhost)
 public:
  std::string level;          // the level raced
  int64_t frames = 0;         // the kept run's time in frames
  float seconds = 0;          // the same in seconds
  int64_t frame = 0;          // the attempt's frame shown now
  bool shown = false;         // the copy is drawn this frame
  float alpha = 0.45f;        // the copy's opacity
  pl::Ref<pl::Skeleton> skeleton;

  void setRun(std::shared_ptr<const bestRuns::Run> run);
  void lateUpdate() override;
  size_t bytes() const;  // memory held by the trajectory

 private:
  std::shared_ptr<const bestRuns::Run> run_;
  std::vector<std::string> animOf_, skinOf_;  // per Track::anims entry
  int lastAnim_ = -1;
};
