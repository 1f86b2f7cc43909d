/*
 * Holds posted functions in a mutex-guarded queue, which drain() swaps into gRunning and then runs
 * in order.
 */
#include "platform/core/MainThread.h"

#include <mutex>
#include <vector>

namespace pl::mainThread {
namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gQueue;
std::vector<std::function<void()>> gRunning;
}  // namespace

void post(std::function<void()> fn) {
  std::lock_guard lock(gMutex);
  gQueue.push_back(std::move(fn));
}

void drain() {
  {
    std::lock_guard lock(gMutex);
    if (gQueue.empty()) return;
    gRunning.swap(gQueue);
  }
  // Runs without the lock, so a function may itself call post(); what it adds waits for the next
  // drain().
  for (auto& fn : gRunning) fn();
  gRunning.clear();
}

int pending() {
  std::lock_guard lock(gMutex);
  return static_cast<int>(gQueue.size());
}

}  // namespace pl::mainThread
