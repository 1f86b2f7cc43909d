/*
 * Holds the data and content folders as process-wide strings and builds paths under a folder from
 * untrusted names.
 */
#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace pl::paths {
namespace fs = std::filesystem;
namespace {
std::string gDataDir;
std::string gContentDir = PL_CONTENT_DIR;
}  // namespace

std::string defaultDataDir() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/pocketleap";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/pocketleap";
  return "./pocketleap-data";
}

void setDataDir(const std::string& dir) {
  gDataDir = dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
}

const std::string& dataDir() {
  // The first use without an earlier setDataDir() picks the default folder and creates it.
  if (gDataDir.empty()) setDataDir(defaultDataDir());
  return gDataDir;
}

void setContentDir(const std::string& dir) { gContentDir = dir; }
const std::string& contentDir() { return gContentDir; }

std::string safeJoin(const std::string& folder, const std::string& name) {
  if (name.empty()) return "";
  fs::path rel(name);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return "";
  // Any ".." part is refused, even in "a/../b", which would stay inside the folder.
  for (const auto& part : rel) {
    if (part == "..") return "";
  }
  fs::path joined = (fs::path(folder) / rel).lexically_normal();
  fs::path base = fs::path(folder).lexically_normal();
  // The whole base must be a prefix of the result. A folder written "data/" ends in an empty part,
  // which mismatches "a.txt" in "data/a.txt"; the empty check accepts that case.
  auto [b, j] = std::mismatch(base.begin(), base.end(), joined.begin(), joined.end());
  if (b != base.end() && !(b->empty())) return "";
  return joined.string();
}

}  // namespace pl::paths
