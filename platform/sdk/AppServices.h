#pragma once
// What the game asks of the device: the persistent data folder, opening a link, vibration,
// screen size and safe area, launching another app, internet reachability.
//
// Headless runs (tests, the automation console) set setHeadless(true): links are only logged,
// nothing is started. On the desktop a link opens with `xdg-open`, started directly with the
// link as its single argument (no shell), so characters such as ';', '$' or '|' in a link are
// never interpreted.
#include <functional>
#include <string>
#include <vector>

namespace pl {

class AppServices {
 public:
  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  static void setHeadless(bool headless);
  static bool headless();

  // The persistent data folder (pl::paths::dataDir()).
  static const std::string& dataDir();

  // Opens an http://, https:// or market:// link. Returns false (and logs an error) for any
  // other scheme or a link with control characters. Headless: logs
  // "openUrl: <url>" and starts nothing.
  static bool openUrl(const std::string& url);
  // The program and arguments openUrl starts for `url` ({"xdg-open", url}); empty when the link
  // is refused.
  static std::vector<std::string> openUrlCommand(const std::string& url);

  // Logs "vibrate" and runs the hook (the SDL front-end rumbles a gamepad there).
  static void vibrate();
  static void setVibrateHook(std::function<void()> hook);

  // Screen size in pixels (default 1280 x 720) and the safe area inside it (default: the whole
  // screen; it follows the screen size until set explicitly). Set by the front-end.
  static void setScreenSize(int width, int height);
  static int screenWidth();
  static int screenHeight();
  static void setSafeArea(const Rect& area);
  static Rect safeArea();

  // Launching another installed app is not available here: logs "launchApp: <id>" and returns
  // "none" (the caller then falls back to the store page).
  static std::string launchApp(const std::string& identifier);

  // pl::web::internetReachable().
  static bool internetReachable();

  // Back to the defaults (tests).
  static void reset();
};

}  // namespace pl
