#pragma once
// The headless automation console: `pocketleap --headless --script FILE` (FILE "-" reads standard
// input) loads the start scene as a launch and runs one command a line. Each command prints
// exactly one line to standard output: "ok", "ok VALUE" or "error MESSAGE"; the script goes on
// after an error and the process exits 1 when any command failed. Commands: docs/automation.md.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pl {
class Behaviour;
class Engine;
class GameObject;
}  // namespace pl

namespace pl::app {

struct Options;

// One command's outcome.
struct CommandResult {
  bool ok = true;
  std::string value;  // ok: its value ("" for a bare ok); error: the message
  // The printed line: "ok", "ok VALUE" or "error MESSAGE".
  std::string line() const;
  static CommandResult success(std::string v = {}) { return {true, std::move(v)}; }
  static CommandResult failure(std::string m) { return {false, std::move(m)}; }
};

class Console {
 public:
  explicit Console(Engine& engine) : engine_(engine) {}

  // One script line; nullopt for a blank or comment line.
  std::optional<CommandResult> executeLine(const std::string& line);
  // One command (no comment handling).
  CommandResult execute(const std::string& command);
  // `quit` ran.
  bool quitRequested() const { return quit_; }
  // Called with each control handler `hold`, `release`, `press`, `key` and `pad` run (the
  // attempt recorder).
  std::function<void(const std::string& op)> onButton;

  // The live object of a behaviour class: the only one that has woken up and is not destroyed,
  // or, among several, the only one active and enabled.
  Behaviour* liveObject(const std::string& className, std::string& error) const;

 private:
  CommandResult advance(long long frames);
  CommandResult until(const std::string& args);
  CommandResult gameButton(const std::string& op);
  // CLASS.MEMBER to the class's live object, or NAME:CLASS.MEMBER to the CLASS component of the
  // object named NAME; also the class and the member name. A failure says why.
  std::optional<CommandResult> liveMember(const std::string& target, const std::string& usage, Behaviour*& object,
                                          std::string& cls, std::string& member) const;
  CommandResult call(const std::string& args);
  CommandResult spawn(const std::string& args);
  CommandResult click(const std::string& name);
  CommandResult keyOrPad(bool pad, const std::string& args);
  CommandResult getField(const std::string& args);
  CommandResult setField(const std::string& args);
  CommandResult pref(const std::string& key);
  CommandResult setPref(const std::string& args);
  CommandResult text(const std::string& name);
  CommandResult findObject(const std::string& name);
  // A UI object's rectangle on the screen, in pixels from the top-left.
  CommandResult rect(const std::string& name);
  CommandResult player();
  CommandResult events();
  CommandResult ads(const std::string& args);
  CommandResult appPause(bool paused);
  CommandResult time();
  CommandResult load(const std::string& args);
  CommandResult expect(const std::string& args);

  Engine& engine_;
  bool quit_ = false;
};

// The app left (paused = true) or came back: every active behaviour with a reflected operation
// "OnApplicationPause" gets it with the flag, in creation order. Returns the messages of calls
// that failed. The window front-end calls this on minimise/restore too.
std::vector<std::string> sendApplicationPause(Engine& engine, bool paused);

// JSON on one line: floats in their shortest form (a float field reads "0.1", not
// "0.10000000149011612"), invalid UTF-8 replaced.
std::string jsonLine(const nlohmann::json& j);
std::string jsonLine(const nlohmann::ordered_json& j);
// Seconds of play rounded to the microsecond, so 60 frames of 1/60 s read exactly 1.
double roundedSeconds(double s);

// The --script mode; returns the exit status.
int runScript(const Options& opt);

}  // namespace pl::app
