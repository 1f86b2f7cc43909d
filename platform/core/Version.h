#pragma once
// The game's version (the CMake project's) and the commit it was built from.
#include <string>

namespace pl::version {

const char* number();  // "0.9.0"
const char* commit();  // short commit hash, or "" when the build did not come from a git checkout
// "pocketleap 0.9.0 (commit 1234abcd)", or without the commit when it is not known.
std::string describe();

}  // namespace pl::version
