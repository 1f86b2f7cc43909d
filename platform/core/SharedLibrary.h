#pragma once
// Libraries opened on first use instead of linked (FFmpeg, SDL_mixer, libcurl): most runs never
// need them, and linking them made every start map and link dozens more.
#include <string>

namespace pl {

// Opens the library named by its soname (symbols kept local); null, with `why` set to
// "cannot load NAME (reason)", when it cannot.
void* openSharedLibrary(const std::string& soname, std::string& why);

}  // namespace pl
