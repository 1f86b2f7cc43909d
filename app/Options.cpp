/*
 * Turns the command line into an Options value and runs the one mode it selects. parseOptions
 * fills the named fields and keeps the options only some modes read in `extra`, each value right
 * after its option, where the modes look them up again; checkMode then refuses two modes together
 * and options the chosen mode would ignore. run expects a successful parse: it sets the paths,
 * opens the log, checks the named inputs, hands over to runMode and stops the workers before
 * returning. runMode is a chain of tests whose order decides what runs, ending in the plain
 * headless run.
 */
#include "app/Options.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "app/FrontEnd.h"

#include "app/Console.h"
#include "app/Replay.h"
#include "app/RunKeeper.h"
#include "flow/LevelCheck.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"

#include <cstdlib>
#include <iostream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/TiledProject.h"
#include "platform/core/Random.h"
#include "platform/core/Version.h"
#include "platform/media/Video.h"

namespace pl::app {

// This text is written by hand and not built from the tables below, so a new option has to be
// added here, in parseOptions and, when only some modes read it, in modeOptions.
std::string usage() {
  return "usage: pocketleap [options] [--frames N | --seconds S] [--level NAME|N] [--record FILE]\n"
         "                                         play in a window (closing after N frames; recording replays)\n"
         "       pocketleap --headless --frames N | --seconds S\n"
         "       pocketleap --headless --script FILE|-    automation console (docs/automation.md)\n"
         "       pocketleap --headless --replay FILE [--replay-trace OUT] [--run-track OUT]\n"
         "                                         play a replay back (OUT: the player's state each frame)\n"
         "       pocketleap --export-run LEVEL FILE       write the best run of a level as a replay\n"
         "       pocketleap --import-run FILE             make a run the ghost to race (checked headless first)\n"
         "       pocketleap --screenshot FILE.png [--level NAME|N] [--seconds S]\n"
         "       pocketleap --check-levels                load every level map and report errors\n"
         "       pocketleap --export-art DIR              write the drawn tilesets and object icons as PNG (for Tiled)\n"
         "       pocketleap --export-tiled-project DIR    write the Tiled project and its object types from the templates\n"
         "       pocketleap --version | --help\n"
         "options: [--data-dir DIR] [--content DIR] [--seed N] [--settings FILE] [--remote-config URL] [--log-stderr]\n"
         "         (every option that takes a value also takes it as --option=VALUE; an option the chosen mode does not\n"
         "          use is an error)\n"
         "         [--size WxH] (with --screenshot)\n"
         "         [--stats] [--no-vsync] (in the window: print frame and CPU figures at the end; present without vsync;\n"
         "                                         headless: print when the first frame has run)\n"
         "         [--renderer auto|gpu|software] (in the window: OpenGL, or SDL's software renderer; auto picks software\n"
         "                                         on X11 where OpenGL is a software rasteriser)\n";
}

namespace {

// The run modes, by the option that selects each (the first that is given wins none: two are an error).
struct Mode {
  // The option doubles as the mode's key in the ModeOption lists; the name serves only the error
  // messages.
  const char* option;
  const char* name;
};
// When two modes are given, the error names them in the order of this table, not in the order they
// were typed.
constexpr Mode kModes[] = {{"--export-art", "the art export"}, {"--export-tiled-project", "the Tiled project export"},
                           {"--check-levels", "the level check"},
                           {"--screenshot", "the screenshot"}, {"--script", "the console script"},
                           {"--replay", "the replay"}, {"--export-run", "the run export"},
                           {"--import-run", "the run import"}};

// Options only some modes read, and those modes ("headless", "window" or a mode's option).
struct ModeOption {
  const char* option;
  std::vector<std::string> modes;
};
// An option missing from this table is accepted by every mode, as --content and --data-dir are.
// The table is built on the first call and kept.
const std::vector<ModeOption>& modeOptions() {
  static const std::vector<ModeOption> table = {
      {"--frames", {"headless", "window"}},
      {"--seconds", {"headless", "window", "--screenshot"}},
      {"--level", {"window", "--screenshot"}},
      {"--size", {"--screenshot"}},
      {"--record", {"window"}},
      {"--stats", {"headless", "window"}},
      {"--no-vsync", {"window"}},
      {"--renderer", {"window"}},
      {"--replay-trace", {"--replay"}},
      {"--run-track", {"--replay"}},
      {"--headless", {"headless", "--script", "--replay", "--check-levels", "--export-art", "--export-tiled-project",
                      "--export-run", "--import-run"}},
      // What the level check and the art export read is the content alone.
      {"--seed", {"headless", "window", "--screenshot", "--script", "--replay"}},
      {"--settings", {"headless", "window", "--screenshot", "--script", "--replay"}},
      {"--remote-config", {"headless", "window", "--screenshot", "--script", "--replay"}},
  };
  return table;
}

// Tells whether an option was on the command line. Options with a field of their own are
// recognised by the field having left its default (-1 for --frames and --seconds); the others are
// looked up in `extra`.
bool given(const Options& o, const std::string& option) {
  if (option == "--frames") return o.frames >= 0;
  if (option == "--seconds") return o.seconds >= 0;
  if (option == "--headless") return o.headless;
  if (option == "--script") return !o.script.empty();
  if (option == "--seed") return o.seedSet;
  if (option == "--settings") return !o.settingsFile.empty();
  return std::find(o.extra.begin(), o.extra.end(), option) != o.extra.end();
}

// One mode at a time, and no option the chosen mode would ignore.
bool checkMode(const Options& o, std::string& error) {
  // Stays null when no mode option was given, which leaves the plain headless run or the window.
  const Mode* mode = nullptr;
  for (const Mode& m : kModes) {
    if (!given(o, m.option)) continue;
    if (mode) return error = std::string(mode->option) + " and " + m.option + " are two run modes; give one", false;
    mode = &m;
  }
  // A mode's own option outranks --headless: "--headless --script f" is judged as "--script", and
  // --headless must then itself be listed for that mode. It is not listed for --screenshot, so
  // that pair is an error.
  const std::string key = mode ? mode->option : o.headless ? "headless" : "window";
  const std::string name = mode ? std::string(mode->name) + " (" + mode->option + ")"
                                : o.headless ? "the headless run (--headless)" : "the window";
  for (const ModeOption& m : modeOptions()) {
    // Skips what was not given and what the mode reads. With --check-levels --seed 3, --seed is
    // given but "--check-levels" is not in its list, so the error below names both.
    if (!given(o, m.option) || std::find(m.modes.begin(), m.modes.end(), key) != m.modes.end()) continue;
    return error = std::string(m.option) + " is not used by " + name, false;
  }
  return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    // "--name=value" is the same as "--name value".
    std::string a = args[i];
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so "--level=a=b" gives the value "a=b". Arguments without the
    // leading "--" are left whole.
    if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = a.substr(eq + 1);
      a.resize(eq);
    }
    // Fetches the current option's value, from the inline part if there is one, else from the next
    // argument, which it consumes by moving i. Clearing inlineValue marks it as used for the check
    // at the end of the loop.
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
        inlineValue.reset();
        return true;
      }
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--log-stderr") o.logToStderr = true;
    else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.frames = static_cast<int>(std::strtol(v.c_str(), &end, 10));
      // strtol stops at the first character it cannot use, so "12x" leaves *end at 'x'. An empty
      // string leaves nothing behind and needs its own test. Negative counts are refused because
      // -1 stands for "not given".
      if (v.empty() || *end || o.frames < 0) return error = "--frames needs a whole number", false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      char* end = nullptr;
      // Fractions are fine here: "1.5" is 90 frames in a headless run.
      o.seconds = std::strtod(v.c_str(), &end);
      if (v.empty() || *end || o.seconds < 0) return error = "--seconds needs a number", false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), &end, 10));
      if (v.empty() || *end) return error = "--seed needs a whole number", false;
      // Needed beside the number because 0 is a valid seed and also the field's default.
      o.seedSet = true;
    } else if (a == "--data-dir") {
      // An empty value passes here, and run then uses the default folder as if the option had not
      // been given.
      if (!value(o.dataDir)) return false;
    } else if (a == "--content") {
      if (!value(o.contentDir)) return false;
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return false;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--check-levels" || a == "--stats" || a == "--no-vsync") {
      o.extra.push_back(a);
    } else if (a == "--renderer") {
      if (!value(v)) return false;
      if (v != "auto" && v != "gpu" && v != "software") return error = "--renderer needs auto, gpu or software", false;
      o.extra.push_back(a);
      // The value follows its option directly, the layout extraValue relies on.
      o.extra.push_back(v);
    } else if (a == "--export-run") {
      std::string file;
      // Two values are taken one after the other, so "--export-run=LEVEL FILE" works as well: the
      // first call uses the inline part and the second the next argument.
      if (!value(v) || !value(file)) return error = "--export-run needs LEVEL FILE", false;
      o.extra.insert(o.extra.end(), {a, v, file});
    } else if (a == "--screenshot" || a == "--level" || a == "--size" || a == "--replay" || a == "--replay-trace" || a == "--record" ||
               a == "--remote-config" || a == "--export-art" || a == "--export-tiled-project" || a == "--import-run" ||
               a == "--run-track") {
      // Read by the mode that uses them; here only checked for a value.
      if (!value(v)) return false;
      // extraValue answers "" for an option that is absent, so an empty value could not be told
      // from none.
      if (v.empty()) return error = a + " needs a value", false;
      o.extra.push_back(a);
      o.extra.push_back(v);
    } else {
      return error = "unknown option " + args[i], false;
    }
    // An inline value still here was not asked for by any branch: "--headless=1" ends in this
    // error.
    if (inlineValue) return error = a + " takes no value", false;
  }
  // Help and version skip the mode check, so they work beside options that would clash. A
  // malformed argument has already failed above.
  if (o.help || o.version) return true;
  return checkMode(o, error);
}

// The front-end, or null after a line on stderr (the log says why).
static const FrontEndApi* frontEndOrSay() {
  const FrontEndApi* fe = frontEnd();
  if (!fe) std::cerr << "pocketleap: the window and picture front-end cannot be opened (see the log)\n";
  return fe;
}

// The exports, run sharing and the level check come first because they run with or without
// --headless; the tests after them depend on it.
static int runMode(const Options& opt) {
  if (auto it = std::find(opt.extra.begin(), opt.extra.end(), "--export-art"); it != opt.extra.end() && it + 1 != opt.extra.end()) {
    const FrontEndApi* fe = frontEndOrSay();
    return fe ? fe->runExportArt(opt, *(it + 1)) : 1;
  }
  if (auto it = std::find(opt.extra.begin(), opt.extra.end(), "--export-tiled-project"); it != opt.extra.end() && it + 1 != opt.extra.end())
    return pl::exportTiledProject(*(it + 1));
  // An empty optional means that no sharing option was given and the chain goes on; otherwise its
  // value is the exit status.
  if (const auto status = runShareIfAsked(opt)) return *status;
  if (std::find(opt.extra.begin(), opt.extra.end(), "--check-levels") != opt.extra.end()) {
    const int failed = levelCheck::checkAll(std::cout);
    if (failed != 0) std::cerr << "pocketleap: " << failed << " level(s) failed the check (listed above)\n";
    // The count is folded to 1 because an exit status keeps only its low eight bits on POSIX
    // systems, where 256 failed levels would read as success.
    return failed == 0 ? 0 : 1;
  }
  // The window front-end: --screenshot draws offscreen; a plain start opens the window.
  if (!opt.headless && std::find(opt.extra.begin(), opt.extra.end(), "--screenshot") != opt.extra.end()) {
    const FrontEndApi* fe = frontEndOrSay();
    return fe ? fe->runScreenshot(opt) : 1;
  }
  // In the window, --frames / --seconds close it after that much game time (smoke tests).
  const bool replay = std::find(opt.extra.begin(), opt.extra.end(), "--replay") != opt.extra.end();
  // The window is what remains when neither --headless, a script nor a replay was asked for; the
  // last two run without a window even if --headless is left out.
  if (!opt.headless && opt.script.empty() && !replay) {
    // A downloaded clip is opened off the frame in the window (headless runs stay in step).
    VideoPlayer::setOpenInBackground(true);
    if (const FrontEndApi* fe = frontEndOrSay()) return fe->runWindow(opt);
    return 1;
  }
  if (!opt.script.empty()) {
    const int status = runScript(opt);
    // Only status 1 gets this line; other values are passed on without it.
    if (status == 1) std::cerr << "pocketleap: a command of the script answered error (see its output)\n";
    return status;
  }
  if (const auto status = runReplayIfAsked(opt)) {
    if (*status == 1) std::cerr << "pocketleap: the replay did not end as it expects (see its result line)\n";
    return *status;
  }
  int frames = opt.frames;
  // --frames wins over --seconds. Seconds are rounded to the nearest frame at 60 a second (0.51 s
  // is 30.6, so 31 frames), and with neither option the run lasts 600 frames.
  if (frames < 0) frames = opt.seconds >= 0 ? static_cast<int>(opt.seconds * 60.0 + 0.5) : 600;
  int left = frames;

  // Headless as the console and replays are: links are logged, not opened, and there is no
  // country lookup at the public service.
  AppServices::setHeadless(true);
  Engine engine;
  engine.loadSceneNow(0);
  std::cerr << "pocketleap: headless, scene " << engine.sceneIndex() << " " << engine.sceneName() << ", running " << frames
            << " frames\n";
  // With --frames 0 there is no first frame to time, so the figure is left out.
  if (std::find(opt.extra.begin(), opt.extra.end(), "--stats") != opt.extra.end() && frames > 0) {
    // For tools/start_time.py: when the first frame has run, on the steady clock the tool
    // read just before it started the process.
    engine.runFrames(1);
    // The timed frame counts towards the total, so the run still has exactly `frames` frames.
    --left;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::cout << "stats: first frame done at steady " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << " ns"
              << std::endl;
  }
  engine.runFrames(left);
  std::cerr << "pocketleap: ran " << frames << " frames (" << Time::unscaledTime() << " s), scene " << engine.sceneIndex()
            << " " << engine.sceneName() << ", " << engine.sceneObjects().size() << " objects\n";
  return 0;
}

// A folder or file named on the command line that is not there: the run stops before it starts.
static bool inputsMissing(const Options& opt) {
  namespace fs = std::filesystem;
  // With an error code the file tests report failure by returning false instead of throwing, so an
  // unreadable path also counts as missing.
  std::error_code ec;
  std::string why;
  if (!opt.contentDir.empty() && !fs::is_directory(opt.contentDir, ec))
    why = "--content " + opt.contentDir + ": no such folder";
  else if (!opt.settingsFile.empty() && !fs::is_regular_file(opt.settingsFile, ec))
    why = "--settings " + opt.settingsFile + ": no such file";
  if (why.empty()) return false;
  std::cerr << "pocketleap: " << why << "\n";
  log::error(why);
  return true;
}

// The paths come before log::open because the log lives in the data folder. The seed and the
// remote configuration are applied before runMode, so they are in place when the first scene
// loads.
int run(const Options& opt) {
  paths::setDataDir(opt.dataDir.empty() ? paths::defaultDataDir() : opt.dataDir);
  if (!opt.contentDir.empty()) paths::setContentDir(opt.contentDir);
  if (!opt.settingsFile.empty()) paths::setSettingsFile(opt.settingsFile);
  log::open(paths::dataDir());
  log::setEchoToStderr(opt.logToStderr);
  log::info(version::describe() + ", content " + paths::contentDir());
  // Tested only now so that the reason reaches the log as well as stderr. Status 2 sets a missing
  // input apart from the 1 of a failed mode.
  if (inputsMissing(opt)) {
    log::close();
    return 2;
  }
  if (opt.seedSet) Random::seed(opt.seed);
  remoteconfig::applyArgs(opt.extra);  // --remote-config URL
  installRunCheck(selfExecutable());   // won attempts are checked in a copy of this program
  // The status is held back rather than returned at once, because the workers must be stopped
  // first whichever mode ran.
  const int status = runMode(opt);
  // The analytics and web workers are stopped before the process exits: a worker still starting
  // libcurl (or in a transfer) while exit handlers tear down the TLS library it loaded would crash.
  analytics::shutdown();
  web::shutdown();
  // Closed last, so that lines written during the two shutdowns still find the log open.
  log::close();
  return status;
}

}  // namespace pl::app
