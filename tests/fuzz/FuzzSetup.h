#pragma once
// Shared set-up of the fuzz targets: a scratch data folder, the shipped content, the log kept
// quiet, the network off, and one engine that lives for the whole run.
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/Web.h"
#include "platform/sdk/AppServices.h"

namespace fuzzsetup {

// Never destroyed: the run ends with exit(), after which the process-wide audio and log objects
// are gone, and an engine tearing down its scene then would reach them.
inline pl::Engine& engine() {
  static pl::Engine* e = [] {
    char tmpl[] = "/tmp/pl-fuzz-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    pl::paths::setDataDir(dir ? dir : "/tmp");
    pl::paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
    pl::Prefs::open(dir ? dir : "/tmp");
    pl::AppServices::setHeadless(true);
    pl::web::setNetworkEnabled(false);
    pl::log::setCapture(true);  // captured, not printed: a fuzz run would drown in lines
    return new pl::Engine();
  }();
  pl::log::clearCaptured();
  return *e;
}

}  // namespace fuzzsetup
