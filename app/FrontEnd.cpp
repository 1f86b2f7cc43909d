#include "app/FrontEnd.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedLibrary.h"

// Defined only where the front-end is linked into the executable itself.
extern "C" const pl::app::FrontEndApi* pocketleap_front_end() __attribute__((weak));

namespace pl::app {
namespace {

constexpr const char* kLibraryName = "pocketleap-frontend.so";

const FrontEndApi* open() {
  if (pocketleap_front_end) return pocketleap_front_end();
  // Only the copy beside the executable (a build tree) or in the installed prefix's
  // lib/pocketleap: never one found through a search path.
  std::string dir = paths::executableDir();
  if (dir.empty()) dir = ".";
  std::string file = dir + "/" + kLibraryName;
  const std::string installed =
      (std::filesystem::path(dir).parent_path() / PL_FRONTEND_INSTALL_DIR / kLibraryName).lexically_normal().string();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && std::filesystem::exists(installed, ec)) file = installed;
  std::string why;
  void* h = openSharedLibrary(file, why);
  if (!h) {
    log::error("front-end: " + why);
    return nullptr;
  }
  using Entry = const FrontEndApi* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(h, "pocketleap_front_end"));
  const FrontEndApi* api = entry ? entry() : nullptr;
  if (!api || api->version != kFrontEndVersion) {
    log::error("front-end: " + file + " is not this build's front-end");
    return nullptr;  // left open: unloading code that may have run is not worth the risk
  }
  return api;
}

}  // namespace

const FrontEndApi* frontEnd() {
  static std::once_flag once;
  static const FrontEndApi* api = nullptr;
  std::call_once(once, [] { api = open(); });
  return api;
}

}  // namespace pl::app
