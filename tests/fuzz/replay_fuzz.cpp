// The replay file parser: arbitrary text is parsed or refused with a message, and a parsed
// replay writes back to text that parses to the same replay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Replay.h"
#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::engine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  pl::app::Replay r;
  std::string error;
  if (!pl::app::parseReplay(text, r, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string written = pl::app::formatReplay(r);
  pl::app::Replay again;
  if (!pl::app::parseReplay(written, again, error) || pl::app::formatReplay(again) != written) std::abort();
  return 0;
}
