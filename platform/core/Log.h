#pragma once
// Engine log: text lines written to "pocketleap.log" in the data folder, and to stderr when
// asked. Each line is "TIME LEVEL: text", TIME in UTC ("2027-01-03T21:04:05.123Z"), LEVEL
// "info" (what happened, including ordinary conditions such as no sound device) or "error"
// (something failed that should not have). The file is capped: past the cap it is renamed to
// "pocketleap.log.1" (replacing the older one) and a new file starts. Safe from any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace pl::log {

inline constexpr const char* kFileName = "pocketleap.log";
inline constexpr uintmax_t kDefaultMaxBytes = 1024 * 1024;

// Opens (appending) the log file in `dataDir`. Before this is called lines go to stderr only.
void open(const std::string& dataDir);
void close();
void setEchoToStderr(bool echo);
// The size at which the file is rotated (0: the default, 1 MiB).
void setMaxBytes(uintmax_t bytes);

// A line at the "info" level.
void info(std::string_view line);
// A line at the "error" level.
void error(std::string_view line);

// Lines written since start-up (or since clearCaptured), kept for tests that check what was
// logged: each line without the time, an error's with its "error: " prefix.
void setCapture(bool capture);
std::string captured();
void clearCaptured();

}  // namespace pl::log
