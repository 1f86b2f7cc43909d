/*
 * Works out the data folder, the content folder and the settings file, each from a value set by
 * the caller or else a fallback. dataDir and contentDir store their fallback on first use, and a
 * later setter call replaces it. safeJoin judges a name by its text alone, without looking at the
 * disk.
 */
#include "platform/core/Paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace pl::paths {
namespace fs = std::filesystem;
namespace {
std::string gDataDir;
std::string gContentDir;
std::string gSettingsFile;
std::mutex gMutex;  // the folders are read from the web and analytics workers too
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
  if (gDataDir.empty()) setDataDir(defaultDataDir());
  return gDataDir;
}

std::string executableDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  // readlink adds no terminator, which is why the call above keeps one byte of buf back.
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}

std::string installedContentDir(const std::string& exeDir) {
  if (exeDir.empty()) return "";
  // bin/pocketleap -> share/pocketleap (PL_CONTENT_INSTALL_DIR is relative to the prefix).
  const fs::path dir = (fs::path(exeDir).parent_path() / PL_CONTENT_INSTALL_DIR).lexically_normal();
  std::error_code ec;
  // A "scenes" subfolder marks a real content folder; without it contentDir falls back to
  // PL_CONTENT_DIR.
  return fs::is_directory(dir / "scenes", ec) ? dir.string() : "";
}

void setContentDir(const std::string& dir) {
  std::lock_guard lock(gMutex);
  gContentDir = dir;
}

const std::string& contentDir() {
  std::lock_guard lock(gMutex);
  if (gContentDir.empty()) {
    gContentDir = installedContentDir(executableDir());
    if (gContentDir.empty()) gContentDir = PL_CONTENT_DIR;
  }
  return gContentDir;
}

void setSettingsFile(const std::string& file) {
  std::lock_guard lock(gMutex);
  gSettingsFile = file;
}

std::string settingsFile() {
  {
    std::lock_guard lock(gMutex);
    if (!gSettingsFile.empty()) return gSettingsFile;
  }
  return safeJoin(dataDir(), "settings.json");
}

std::string safeJoin(const std::string& folder, const std::string& name) {
  if (name.empty()) return "";
  fs::path rel(name);
  // Appending an absolute path with / would discard the folder.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return "";
  for (const auto& part : rel) {
    // Refuses "a/../b" too, though it stays inside; "a..b" is an ordinary name and passes.
    if (part == "..") return "";
  }
  fs::path joined = (fs::path(folder) / rel).lexically_normal();
  fs::path base = fs::path(folder).lexically_normal();
  auto [b, j] = std::mismatch(base.begin(), base.end(), joined.begin(), joined.end());
  // A folder ending in a slash has an empty last part: "/data/" with "x" compares "" to "x", and
  // that mismatch is accepted.
  if (b != base.end() && !(b->empty())) return "";
  return joined.string();
}

}  // namespace pl::paths
