/*
 * Every line goes through write(), which under one mutex sends it to the log file, stderr and an
 * in-memory buffer as the current settings ask. The setters take the same mutex, so a change of
 * settings falls between two whole lines.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace pl::log {
namespace {
std::mutex gMutex;
std::ofstream gFile;
bool gEcho = false;
bool gCapture = false;
std::string gCaptured;

void write(std::string_view prefix, std::string_view line) {
  std::lock_guard lock(gMutex);
  const bool toFile = gFile.is_open();
  if (toFile) {
    gFile << prefix << line << '\n';
    gFile.flush();
  }
  // With no file open, stderr is used even when echo is off, so lines logged before open() or
  // after a failed one still show.
  if (gEcho || !toFile) std::cerr << prefix << line << '\n';
  if (gCapture) {
    gCaptured.append(prefix).append(line).push_back('\n');
  }
}
}  // namespace

void open(const std::string& dataDir) {
  std::lock_guard lock(gMutex);
  // An ofstream that is already open refuses a second open, so the old file is closed first.
  if (gFile.is_open()) gFile.close();
  gFile.open(dataDir + "/pocketleap.log", std::ios::app);
}

void close() {
  std::lock_guard lock(gMutex);
  if (gFile.is_open()) gFile.close();
}

void setEchoToStderr(bool echo) {
  std::lock_guard lock(gMutex);
  gEcho = echo;
}

void info(std::string_view line) { write("", line); }
void error(std::string_view line) { write("error: ", line); }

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
