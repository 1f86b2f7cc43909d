/*
 * Supplies the time in UTC seconds from a replaceable source or the system clock, and converts it
 * to and from text.
 */
#include "platform/core/WallClock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace pl::wallClock {
namespace {
std::mutex gMutex;
Source gSource;
}  // namespace

void setSource(Source source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

int64_t now() {
  {
    std::lock_guard lock(gMutex);
    // The source runs with the lock held, so it must not call now or setSource itself.
    if (gSource) return gSource();
  }
  return static_cast<int64_t>(std::time(nullptr));
}

std::string format(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buf;
}

bool parse(const std::string& text, int64_t& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n is not counted among the six conversions; it stores the length consumed, so trailing text
  // is refused below.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  if (used != static_cast<int>(text.size())) return false;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
    return false;
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  // timegm, unlike mktime, ignores the local time zone.
  out = static_cast<int64_t>(timegm(&utc));
  return true;
}

}  // namespace pl::wallClock
