#pragma once
// The game in a window: SDL2 video, input, audio; the engine stepped at a fixed 1/60 s per
// simulated frame whatever the display's refresh rate.
#include "app/Options.h"

namespace pl::app {

// Opens the window and plays until it is closed. Without a display it says so on stderr and
// returns non-zero.
int runWindow(const Options& opt);

}  // namespace pl::app
