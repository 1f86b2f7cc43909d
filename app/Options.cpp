#include "app/Options.h"

#include <algorithm>
#include <chrono>

#include "app/FrontEnd.h"

#include "app/Console.h"
#include "app/Replay.h"
#include "app/RunKeeper.h"
#include "flow/LevelCheck.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "platform/sdk/AppServices.h"

#include <cstdlib>
#include <iostream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/media/Video.h"

namespace pl::app {

std::string usage() {
  return "usage: pocketleap [options] [--frames N | --seconds S] [--record FILE]\n"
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
         "options: [--data-dir DIR] [--content DIR] [--seed N] [--settings FILE] [--remote-config URL] [--log-stderr]\n"
         "         [--size WxH] (with --screenshot)\n"
         "         [--stats] [--no-vsync] (in the window: print frame and CPU figures at the end; present without vsync;\n"
         "                                         headless: print when the first frame has run)\n"
         "         [--renderer auto|gpu|software] (in the window: OpenGL, or SDL's software renderer; auto picks software\n"
         "                                         on X11 where OpenGL is a software rasteriser)\n";
}

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--log-stderr") o.logToStderr = true;
    else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.frames = static_cast<int>(std::strtol(v.c_str(), &end, 10));
      if (*end || o.frames < 0) return error = "--frames needs a whole number", false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.seconds = std::strtod(v.c_str(), &end);
      if (*end || o.seconds < 0) return error = "--seconds needs a number", false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), &end, 10));
      if (*end) return error = "--seed needs a whole number", false;
      o.seedSet = true;
    } else if (a == "--data-dir") {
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
      o.extra.push_back(v);
    } else if (a == "--export-run") {
      std::string file;
      if (!value(v) || !value(file)) return error = "--export-run needs LEVEL FILE", false;
      o.extra.insert(o.extra.end(), {a, v, file});
    } else if (a == "--screenshot" || a == "--level" || a == "--size" || a == "--replay" || a == "--replay-trace" || a == "--record" ||
               a == "--remote-config" || a == "--export-art" || a == "--import-run" || a == "--run-track") {
      // Read by the mode that uses them; here only checked for a value.
      if (!value(v)) return false;
      o.extra.push_back(a);
      o.extra.push_back(v);
    } else {
      return error = "unknown option " + a, false;
    }
  }
  return true;
}

// The front-end, or null after a line on stderr (the log says why).
static const FrontEndApi* frontEndOrSay() {
  const FrontEndApi* fe = frontEnd();
  if (!fe) std::cerr << "pocketleap: the window and picture front-end cannot be opened (see the log)\n";
  return fe;
}

static int runMode(const Options& opt) {
  if (auto it = std::find(opt.extra.begin(), opt.extra.end(), "--export-art"); it != opt.extra.end() && it + 1 != opt.extra.end()) {
    const FrontEndApi* fe = frontEndOrSay();
    return fe ? fe->runExportArt(opt, *(it + 1)) : 1;
  }
  if (const auto status = runShareIfAsked(opt)) return *status;
  if (std::find(opt.extra.begin(), opt.extra.end(), "--check-levels") != opt.extra.end()) {
    const int failed = levelCheck::checkAll(std::cout);
    return failed == 0 ? 0 : 1;
  }
  // The window front-end: --screenshot draws offscreen; a plain start opens the window.
  if (!opt.headless && std::find(opt.extra.begin(), opt.extra.end(), "--screenshot") != opt.extra.end()) {
    const FrontEndApi* fe = frontEndOrSay();
    return fe ? fe->runScreenshot(opt) : 1;
  }
  // In the window, --frames / --seconds close it after that much game time (smoke tests).
  const bool replay = std::find(opt.extra.begin(), opt.extra.end(), "--replay") != opt.extra.end();
  if (!opt.headless && opt.script.empty() && !replay) {
    // A downloaded clip is opened off the frame in the window (headless runs stay in step).
    VideoPlayer::setOpenInBackground(true);
    if (const FrontEndApi* fe = frontEndOrSay()) return fe->runWindow(opt);
    return 1;
  }
  if (!opt.script.empty()) return runScript(opt);
  if (const auto status = runReplayIfAsked(opt)) return *status;
  int frames = opt.frames;
  if (frames < 0) frames = opt.seconds >= 0 ? static_cast<int>(opt.seconds * 60.0 + 0.5) : 600;
  int left = frames;

  // Headless as the console and replays are: links are logged, not opened, and there is no
  // country lookup at the public service.
  AppServices::setHeadless(true);
  Engine engine;
  engine.loadSceneNow(0);
  std::cerr << "pocketleap: headless, scene " << engine.sceneIndex() << " " << engine.sceneName() << ", running " << frames
            << " frames\n";
  if (std::find(opt.extra.begin(), opt.extra.end(), "--stats") != opt.extra.end() && frames > 0) {
    // For tools/start_time.py: when the first frame has run, on the steady clock the tool
    // read just before it started the process.
    engine.runFrames(1);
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

int run(const Options& opt) {
  paths::setDataDir(opt.dataDir.empty() ? paths::defaultDataDir() : opt.dataDir);
  if (!opt.contentDir.empty()) paths::setContentDir(opt.contentDir);
  log::open(paths::dataDir());
  log::setEchoToStderr(opt.logToStderr);
  if (opt.seedSet) Random::seed(opt.seed);
  remoteconfig::applyArgs(opt.extra);  // --remote-config URL
  installRunCheck(selfExecutable());   // won attempts are checked in a copy of this program
  const int status = runMode(opt);
  // The web workers are stopped before the process exits: a worker still starting libcurl (or
  // in a transfer) while exit handlers tear down the TLS library it loaded would crash.
  web::shutdown();
  log::close();
  return status;
}

}  // namespace pl::app
