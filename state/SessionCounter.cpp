/*
 * Advances the stored launch and day counters in one pass and reports them through the event
 * forwarder when one exists. The date source decides whether a new day has begun, by comparing
 * today's text with the saved one. The session is counted before the day, and the general activity
 * event goes out last so that it carries both new values. Only the replaceable date source is
 * guarded by a lock; the counting itself is not.
 */
#include "state/SessionCounter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>

#include "menus/controllStart.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "state/Data.h"
#include "ads/controllEvent.h"

namespace sessionCounter {
namespace {

std::mutex gMutex;
DateSource gSource;

constexpr std::array kSessionMilestones{1, 3, 5, 7, 10, 20, 25};
constexpr std::array kDayMilestones{1, 3, 7, 14, 28};

template <size_t N>
bool oneOf(const std::array<int, N>& set, int v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

std::string localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon starts at 0 and tm_year at 1900, so March 2024 arrives as 2 and 124.
  return formatDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

// The start screen loads the gameplay scene by itself after a delay (when it is there).
void askStartScreenToLoad() {
  if (auto* s = controllStart::instance) s->loadScenes(static_cast<float>(kFirstLaunchLoadDelay));
}

}  // namespace

void setDateSource(DateSource source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

std::string today() {
  DateSource source;
  {
    std::lock_guard lock(gMutex);
    // Copied under the lock but called after its release, so a source may itself call
    // setDateSource without a deadlock.
    source = gSource;
  }
  return source ? source() : localToday();
}

std::string formatDate(int day, int month, int year) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", day, month, year);
  return buf;
}

Result countLaunch(const Hooks& hooks) {
  using pl::Prefs;
  // May be null; the counters are then still stored and only the events are left out.
  controllEvent* f = controllEvent::instance;  // the event forwarder, created with the start scene
  Result r;

  const int firstTimeDay = Prefs::GetInt("firstTimeDay", 0);

  r.session = Prefs::GetInt("session", 0) + 1;
  Prefs::SetInt("session", r.session);
  Data::session_in_day.set(Data::session_in_day.get() + 1);

  if (f && oneOf(kSessionMilestones, r.session)) f->LogEvent0ParamValue("campaign_session_" + std::to_string(r.session));

  if (firstTimeDay != 0) {
    const std::string date = today();
    // Any different date counts as a new day, an earlier one included. The default " " matches no
    // formatted date.
    if (date != Prefs::GetString("save_date", " ")) {
      Data::session_in_day.set(1);
      Prefs::SetString("save_date", date);
      const int day = Prefs::GetInt("day", 0) + 1;
      Prefs::SetInt("day", day);
      if (f && oneOf(kDayMilestones, day)) f->LogEvent0ParamValue("campaign_day_" + std::to_string(day));
    }
  } else {
    r.firstLaunch = true;
    Prefs::SetInt("firstTimeDay", 1);
    Prefs::SetString("save_date", today());
    Prefs::SetInt("day", 0);
    if (f) {
      f->LogEvent0ParamValue("campaign_day_0");
      f->LogEvent0ParamValue("campaign_session_" + std::to_string(r.session));
      f->LogEvent0ParamValue("campaign_first_open");
      f->LogEvent1ParamValueString("used_item", "skin_used", "Jack");
    }
    // Stored before the scene load is asked for, so the gameplay scene finds the play type in
    // place.
    Data::TypePlay.set(1);
    askStartScreenToLoad();
    if (hooks.startFirstCountryLookup) hooks.startFirstCountryLookup();
  }

  // Read back from the store because a repeat launch on the same day passes through neither write
  // above.
  r.day = Prefs::GetInt("day", 0);
  if (f) f->LogEvent2ParamValue("general_user_active", "day", "session", std::to_string(r.day), std::to_string(r.session));

  if (Prefs::GetInt("first_save", 0) == 0) {
    Prefs::SetInt("first_save", 1);
    if (hooks.saveBuiltInConfig) hooks.saveBuiltInConfig();
  }
  return r;
}

}  // namespace sessionCounter
