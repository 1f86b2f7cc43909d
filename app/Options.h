#pragma once
// Command-line options of the pocketleap executable and the run modes they select.
#include <string>
#include <vector>

namespace pl::app {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  int frames = -1;        // frames to run (in the window: then it closes)
  double seconds = -1;    // seconds to run (at 60 frames a second)
  std::string dataDir;    // default: the XDG data folder
  std::string contentDir; // default: the installed content beside the executable, else the source tree's
  std::string settingsFile;  // default: settings.json in the data folder
  std::string script;     // automation console script ("-" = stdin)
  bool logToStderr = false;
  bool seedSet = false;
  unsigned seed = 0;
  std::vector<std::string> extra;  // options other modes read (kept for them)
};

// The value after the first `name` among the extra options, or "".
inline std::string extraValue(const Options& opt, const std::string& name) {
  for (size_t i = 0; i + 1 < opt.extra.size(); ++i)
    if (opt.extra[i] == name) return opt.extra[i + 1];
  return "";
}

// Reads the arguments; false with `error` set for an unknown option, a missing or bad value, two
// run modes, or an option the chosen mode does not use.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string usage();
// Runs the selected mode; returns the process exit status.
int run(const Options& opt);

}  // namespace pl::app
