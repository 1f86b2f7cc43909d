// The level map loader on arbitrary text: a load error or a node tree, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/data/JsonLimits.h"
#include "platform/data/TiledMap.h"
#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    pl::installLevelSource(fuzzsetup::engine());
    return true;
  }();
  (void)ready;
  fuzzsetup::engine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const pl::Json map = pl::json::parseLimited(text);
    const pl::Json node = pl::tiledMapToNode(map, "fuzz.tmj", "F01");
    (void)node.dump();
  } catch (const std::exception&) {
    // A refused map is the expected outcome for most inputs.
  }
  return 0;
}
