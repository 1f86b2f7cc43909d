/*
 * Answers the game's requests to the device from process-wide state: links, vibration, screen
 * geometry and a headless switch. A link first passes a check of its scheme and characters, then
 * is either logged or handed to a program started through two forks. The mutex covers the hook,
 * the screen size and the safe area; the headless flag is atomic, so openUrl reads it without
 * locking.
 */
#include "platform/sdk/AppServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/net/Web.h"

namespace pl {
namespace {

std::atomic<bool> gHeadless{false};
std::mutex gMutex;  // guards the fields below (the vibrate hook may be set from the front-end)
std::function<void()> gVibrateHook;
int gWidth = 1280, gHeight = 720;
bool gSafeAreaSet = false;
AppServices::Rect gSafeArea{};

bool hasScheme(const std::string& url, std::string_view scheme) {
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

bool acceptableUrl(const std::string& url) {
  if (!hasScheme(url, "http://") && !hasScheme(url, "https://") && !hasScheme(url, "market://")) return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Printable form of a refused link for the log (control characters escaped).
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      // High four bits first, then the low four: byte 0x1b gives 1 and 11, written as \x1b.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Full path of an executable found on PATH, or "".
std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // For "/a:/b" (size 5) start goes 0, 3, 6, and 6 ends the loop; without the + 1 below it would
  // find the same colon forever.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// Starts `argv` detached from the game: a short-lived child forks the program and exits at
// once, so nothing is left to reap and the game never waits on the program.
bool spawnDetached(const std::vector<std::string>& argv) {
  // `argv` must hold at least the program name. The path is resolved here because execv does no
  // PATH search, and a missing program can then be logged before any fork.
  const std::string exe = findOnPath(argv[0]);
  if (exe.empty()) {
    log::error("openUrl: " + argv[0] + " not found");
    return false;
  }
  // Everything the children need is prepared before fork (only async-signal-safe calls after).
  std::vector<char*> args;
  // These pointers borrow the strings in `argv`, which stay alive until this function returns. The
  // null entry marks the end of the list for execv.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t child = fork();
  if (child < 0) {
    if (devNull >= 0) ::close(devNull);
    log::error("openUrl: cannot start " + argv[0]);
    return false;
  }
  if (child == 0) {
    // A session of its own keeps signals from the game's terminal away from the program.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      if (devNull >= 0) {
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
      }
      execv(exe.c_str(), args.data());
      // Reached only when execv fails. _exit skips the exit handlers and stream buffers inherited
      // from the game, which would otherwise run or be flushed twice.
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  if (devNull >= 0) ::close(devNull);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True means the second fork worked; a failing execv in the grandchild is not seen here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void AppServices::setHeadless(bool headless) { gHeadless = headless; }
bool AppServices::headless() { return gHeadless.load(); }

const std::string& AppServices::dataDir() { return paths::dataDir(); }

std::vector<std::string> AppServices::openUrlCommand(const std::string& url) {
  if (!acceptableUrl(url)) return {};
  return {"xdg-open", url};
}

bool AppServices::openUrl(const std::string& url) {
  const auto argv = openUrlCommand(url);
  if (argv.empty()) {
    log::error("openUrl: refused \"" + printable(url) + "\" (only http, https and market links)");
    return false;
  }
  if (headless()) {
    log::info("openUrl: " + url);
    return true;
  }
  return spawnDetached(argv);
}

void AppServices::vibrate() {
  // The hook is copied under the lock and called after its release, so a hook that calls
  // setScreenSize or setVibrateHook does not deadlock on the non-recursive mutex.
  std::function<void()> hook;
  {
    std::lock_guard lock(gMutex);
    hook = gVibrateHook;
  }
  log::info("vibrate");
  if (hook) hook();
}

void AppServices::setVibrateHook(std::function<void()> hook) {
  std::lock_guard lock(gMutex);
  gVibrateHook = std::move(hook);
}

void AppServices::setScreenSize(int width, int height) {
  std::lock_guard lock(gMutex);
  // One bad value rejects the pair, so 0x720 leaves both the old width and the old height.
  if (width <= 0 || height <= 0) {
    log::error("screen size " + std::to_string(width) + "x" + std::to_string(height) + " ignored");
    return;
  }
  gWidth = width;
  gHeight = height;
}

int AppServices::screenWidth() {
  std::lock_guard lock(gMutex);
  return gWidth;
}

int AppServices::screenHeight() {
  std::lock_guard lock(gMutex);
  return gHeight;
}

void AppServices::setSafeArea(const Rect& area) {
  std::lock_guard lock(gMutex);
  gSafeArea = area;
  gSafeAreaSet = true;
}

AppServices::Rect AppServices::safeArea() {
  std::lock_guard lock(gMutex);
  // The default is worked out at each call, so a later setScreenSize changes it; an area once set
  // stays as it is until reset.
  if (gSafeAreaSet) return gSafeArea;
  return Rect{0, 0, static_cast<float>(gWidth), static_cast<float>(gHeight)};
}

std::string AppServices::launchApp(const std::string& identifier) {
  log::info("launchApp: " + printable(identifier));
  return "none";
}

bool AppServices::internetReachable() { return web::internetReachable(); }

void AppServices::reset() {
  std::lock_guard lock(gMutex);
  gHeadless = false;
  gVibrateHook = nullptr;
  gWidth = 1280;
  gHeight = 720;
  gSafeAreaSet = false;
  gSafeArea = Rect{};
}

}  // namespace pl
