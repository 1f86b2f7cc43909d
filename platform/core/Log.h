#pragma once
// Engine log: plain text lines written to "pocketleap.log" in the data folder, and to stderr
// when asked. Safe to call from any thread.
#include <string>
#include <string_view>

namespace pl::log {

// Opens (appending) the log file in `dataDir`. Before this is called lines go to stderr only.
void open(const std::string& dataDir);
void close();
void setEchoToStderr(bool echo);

// A diagnostic line.
void info(std::string_view line);
// A diagnostic line with the error flag (written with an "error: " prefix).
void error(std::string_view line);

// Lines written since start-up (or since clearCaptured), kept for tests that check what was logged.
void setCapture(bool capture);
std::string captured();
void clearCaptured();

}  // namespace pl::log
