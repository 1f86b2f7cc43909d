#pragma once
// Work handed to the main thread from worker threads (web completions, SDK callbacks). The
// engine drains the queue at the start of every frame, so callbacks run between frames, never
// during a physics step or a behaviour's update.
#include <functional>

namespace pl::mainThread {

void post(std::function<void()> fn);
// Runs everything posted so far, in posting order. Called by the engine once per frame.
void drain();
// Number of posted calls not yet run (for tests and for waiting on completions headless).
int pending();

}  // namespace pl::mainThread
