#pragma once
// The real calendar time as whole seconds since 1970-01-01 UTC, for what must count time that
// passes while the game is closed (a countdown that runs across launches). Tests replace the
// clock with setSource, so a relaunch hours later or a clock turned back takes no waiting.
#include <cstdint>
#include <functional>
#include <string>

namespace pl::wallClock {

using Source = std::function<int64_t()>;
void setSource(Source source);  // empty: the system clock
int64_t now();

// A moment as text, "yyyy-MM-dd HH:mm:ss" in UTC, and back. parse returns false (leaving `out`
// as it was) for text not in that form.
std::string format(int64_t seconds);
bool parse(const std::string& text, int64_t& out);

}  // namespace pl::wallClock
