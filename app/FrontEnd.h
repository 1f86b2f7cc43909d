#pragma once
// The SDL front-end (the window, drawing, screenshots, art export) is a library of its own,
// pocketleap-frontend.so beside the executable, opened the first time a window or a picture
// is wanted: a headless run never maps SDL and the sixty libraries it brings.
#include <string>

#include "app/Options.h"

namespace pl {
class Engine;
}

namespace pl::app {

struct FrontEndApi {
  int version;  // kFrontEndVersion of the build that made the library
  int (*runWindow)(const Options& opt);
  int (*runScreenshot)(const Options& opt);
  int (*runExportArt)(const Options& opt, const std::string& dir);
  bool (*saveScreenshot)(Engine& engine, const std::string& file, int width, int height);
};
inline constexpr int kFrontEndVersion = 1;

// The front-end: linked in (the console fuzzer), or opened from beside the executable. Null,
// after one log line saying why, when it cannot be opened or is from another build.
const FrontEndApi* frontEnd();

}  // namespace pl::app

// The library's one entry point.
extern "C" const pl::app::FrontEndApi* pocketleap_front_end();
