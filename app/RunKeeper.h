#pragma once
// Every attempt recorded: while a level is played (in the window or by the console) the control
// inputs are recorded as a replay; a won attempt is offered to the best runs (flow/bestRuns.h),
// which keep it when it is the level's fastest and it plays back to the same result.
//
// The check plays a run in a separate headless process of this executable on an empty data
// folder of its own: the game's state (the engine, the player, the stored values, the random
// source) is process-wide, so that is the one way to play it without touching the game in
// progress. It also writes the trajectory the ghost plays (`--run-track`).
#include <optional>
#include <string>

#include "app/Replay.h"
#include "platform/core/Engine.h"

namespace pl::app {

struct Options;

// The stored values an attempt depends on (coins for shots, the character and skin, items
// bought, the configured times and prices), written as the run's pref lines so it plays the
// same on an empty data folder.
std::vector<ReplayPref> attemptPrefs();

class RunKeeper : public EngineSystem {
 public:
  // `record` false: the ghost is raced but nothing is recorded (replay playback).
  explicit RunKeeper(Engine& engine, bool record = true);
  ~RunKeeper() override;
  RunKeeper(const RunKeeper&) = delete;
  RunKeeper& operator=(const RunKeeper&) = delete;

  // A flow-controller control handler the player used (btRunLeftDown ...).
  void input(const std::string& op);
  void endFrame() override;
  // The attempt being recorded, if any.
  const std::optional<Replay>& recording() const { return rec_; }

 private:
  void levelCreated(const std::string& level);
  Engine& engine_;
  bool record_;
  std::optional<Replay> rec_;
};

// Installs the check that plays a run in `executable` (this program's path).
void installRunCheck(const std::string& executable);
// This program's path (/proc/self/exe).
std::string selfExecutable();

// `--export-run LEVEL FILE` / `--import-run FILE`: the exit status, or nullopt when neither was asked.
std::optional<int> runShareIfAsked(const Options& opt);

}  // namespace pl::app
