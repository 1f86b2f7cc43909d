#pragma once
// Session and day counting, once per app launch (when the persistent music and services object
// starts): advances "session", `session_in_day` and "day", sends the launch events, and on the
// very first launch sets up campaign play and has the start screen load the gameplay scene.
#include <functional>
#include <string>

namespace sessionCounter {

// Today's local calendar date as "dd-MM-yyyy". Tests replace the clock with setDateSource.
using DateSource = std::function<std::string()>;
void setDateSource(DateSource source);  // empty: the local clock
std::string today();
std::string formatDate(int day, int month, int year);  // 5, 3, 2024 -> "05-03-2024"

struct Hooks {
  // Stores the built-in configuration (the first time only, step 7).
  std::function<void()> saveBuiltInConfig;
  // Starts the first-launch country lookup.
  std::function<void()> startFirstCountryLookup;
};

struct Result {
  int session = 0;
  int day = 0;
  bool firstLaunch = false;
};

// Seconds after which the start screen loads the gameplay scene by itself on a first launch.
inline constexpr double kFirstLaunchLoadDelay = 3.5;

Result countLaunch(const Hooks& hooks = {});

}  // namespace sessionCounter
