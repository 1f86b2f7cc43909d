// The automation console's command parser on arbitrary script text, against a live engine with
// a small scene of its own: every line gets an ok or an error line, never a crash. Commands that
// run frames, load scenes, write files or end the session are skipped: they would only make
// each input slow (their arguments are parsed by the same helpers the other commands use).
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "app/Console.h"
#include "platform/core/GameObject.h"
#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::string> kSkipped = {"run", "frames", "until", "scene", "load", "screenshot", "quit"};
  pl::Engine& engine = fuzzsetup::engine();
  static pl::app::Console console(engine);
  // The play scene, woken up: its objects are what get, set, call and click reach.
  static const bool sceneReady = [&] {
    engine.loadScene(1);
    for (int i = 0; i < 5; ++i) engine.step();
    return true;
  }();
  (void)sceneReady;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line) && lines < 16; ++lines) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (kSkipped.count(first)) continue;
    (void)console.executeLine(line);
  }
  return 0;
}
