/*
 * Wraps dlopen and turns its failure into a message.
 */
#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>

namespace pl {

void* openSharedLibrary(const std::string& soname, std::string& why) {
  void* h = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // Reading dlerror clears it, so the result is kept.
    const char* reason = dlerror();
    why = "cannot load " + soname + (reason ? std::string(" (") + reason + ")" : std::string());
  }
  return h;
}

}  // namespace pl
