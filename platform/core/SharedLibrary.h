#pragma once
// Libraries opened on first use instead of linked (FFmpeg, SDL_mixer, libcurl): most runs never
// need them, and linking them made every start map and link dozens more.
#include <string>
#include <vector>

namespace pl {

// The sonames of the libraries opened at run time, as the build found them (CMake reads each
// library's soname; the Debian package's Depends names the packages that hold them).
namespace libs {
inline constexpr const char* kCurl = PL_SONAME_CURL;
inline constexpr const char* kSdlMixer = PL_SONAME_SDL2_MIXER;
inline constexpr const char* kAvutil = PL_SONAME_AVUTIL;
inline constexpr const char* kSwscale = PL_SONAME_SWSCALE;
inline constexpr const char* kAvcodec = PL_SONAME_AVCODEC;
inline constexpr const char* kAvformat = PL_SONAME_AVFORMAT;
// Every one of them, for checks.
inline std::vector<std::string> all() { return {kCurl, kSdlMixer, kAvutil, kSwscale, kAvcodec, kAvformat}; }
}  // namespace libs

// Opens the library named by its soname (symbols kept local); null, with `why` set to
// "cannot load NAME (reason)", when it cannot.
void* openSharedLibrary(const std::string& soname, std::string& why);

}  // namespace pl
