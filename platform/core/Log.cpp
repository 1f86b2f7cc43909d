/*
 * Turns each message into one timestamped line and sends it to the log file, stderr and an
 * in-memory capture, whichever apply. The public info and error both go through write, which
 * rotates a file that the new line would push past the cap. Lines reach a file only between open
 * and close; otherwise they go to stderr. One mutex guards the shared state.
 */
#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace pl::log {
namespace {
std::mutex gMutex;
std::ofstream gFile;
std::string gPath;
uintmax_t gBytes = 0;  // the size of the open file
uintmax_t gMaxBytes = kDefaultMaxBytes;
bool gEcho = false;
bool gCapture = false;
std::string gCaptured;

// "2027-01-03T21:04:05.123Z", the UTC wall-clock time.
std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // write calls this before it takes the lock, so the result goes into a local tm through
  // gmtime_r, not into gmtime's shared buffer.
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// Opens gPath for appending and notes its size. Called with the lock held.
void openFile() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(gPath, ec);
  // For a missing file file_size fails and returns the largest uintmax_t, so an error has to count
  // as 0 bytes.
  gBytes = ec ? 0 : size;
  gFile.open(gPath, std::ios::app);
}

// The file full: it becomes "pocketleap.log.1" (replacing the older one) and a new one starts.
void rotate() {
  // The caller already holds gMutex, which is not recursive, so locking it here would deadlock.
  gFile.close();
  std::error_code ec;
  std::filesystem::rename(gPath, gPath + ".1", ec);
  if (ec) std::filesystem::remove(gPath, ec);  // cannot keep it: start afresh rather than grow
  openFile();
}

void write(std::string_view level, std::string_view line) {
  std::string text = timestamp();
  text.append(" ").append(level).append(": ").append(line).push_back('\n');
  std::lock_guard lock(gMutex);
  const bool toFile = gFile.is_open();
  if (toFile) {
    // With a cap of 100, 80 bytes in the file and a 30-byte line, 110 > 100 rotates first. An
    // empty file is not rotated, so a line longer than the cap is still written whole.
    if (gBytes > 0 && gBytes + text.size() > gMaxBytes) rotate();
    if (gFile.is_open()) {
      gFile << text;
      gFile.flush();
      gBytes += text.size();
    }
  }
  if (gEcho || !toFile) std::cerr << text;
  if (gCapture) {
    if (level != "info") gCaptured.append(level).append(": ");
    gCaptured.append(line).push_back('\n');
  }
}
}  // namespace

void open(const std::string& dataDir) {
  std::lock_guard lock(gMutex);
  if (gFile.is_open()) gFile.close();
  gPath = dataDir + "/" + kFileName;
  openFile();
  if (gBytes >= gMaxBytes) rotate();
}

void close() {
  std::lock_guard lock(gMutex);
  if (gFile.is_open()) gFile.close();
}

void setEchoToStderr(bool echo) {
  std::lock_guard lock(gMutex);
  gEcho = echo;
}

void setMaxBytes(uintmax_t bytes) {
  std::lock_guard lock(gMutex);
  gMaxBytes = bytes > 0 ? bytes : kDefaultMaxBytes;
}

void info(std::string_view line) { write("info", line); }
void error(std::string_view line) { write("error", line); }

void setCapture(bool capture) {
  std::lock_guard lock(gMutex);
  gCapture = capture;
}

std::string captured() {
  std::lock_guard lock(gMutex);
  return gCaptured;
}

void clearCaptured() {
  std::lock_guard lock(gMutex);
  gCaptured.clear();
}

}  // namespace pl::log
