#include "app/FrontEnd.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/SharedLibrary.h"

// Defined only where the front-end is linked into the executable itself.
extern "C" const pl::app::FrontEndApi* pocketleap_front_end() __attribute__((weak));

namespace pl::app {
namespace {

constexpr const char* kLibraryName = "pocketleap-frontend.so";

// The folder of the running executable ("" when /proc does not say).
std::string executableDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

const FrontEndApi* open() {
  if (pocketleap_front_end) return pocketleap_front_end();
  // Only the copy beside the executable: never one found through a search path.
  const std::string dir = executableDir();
  const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + kLibraryName;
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
