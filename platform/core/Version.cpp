/*
 * Builds the version text from PL_GAME_VERSION, adding the commit when commit() is not empty.
 */
#include "platform/core/Version.h"

namespace pl::version {

const char* number() { return PL_GAME_VERSION; }

std::string describe() {
  std::string s = std::string("pocketleap ") + number();
  if (*commit()) s += std::string(" (commit ") + commit() + ")";
  return s;
}

}  // namespace pl::version
