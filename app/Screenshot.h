#pragma once
// Pictures of the game without a window: the current engine frame drawn with SDL's software
// renderer and written as a PNG. Used by `pocketleap --screenshot` and the automation console.
#include <string>

#include "app/Options.h"
#include "platform/core/Engine.h"

namespace pl::app {

class ArtLibrary;
// The process's art, built on first use from the content folder's art/.
const ArtLibrary& sharedArt();

// Draws the engine's current state at width x height and writes it to `file` (PNG). Returns
// false with a log line when SDL or the file write fails.
inline constexpr int kScreenshotWidth = 1280, kScreenshotHeight = 720;
bool saveScreenshot(Engine& engine, const std::string& file, int width = kScreenshotWidth, int height = kScreenshotHeight);

// `--level`: enters the gameplay scene and starts level `level` there as the game would: a
// number; a name of the map order (played as its number, so the HUD shows its number and theme);
// a map file path (NAME.tmj, as Tiled's "Play this level" passes it: the level NAME); or any
// other level template by name (a daily level, a new map not yet in the order). Any campaign
// level plays, locked or not (in memory only). Returns 0, or the exit status after a line on
// stderr and in the log (`who` names the mode): 2 when there is no such level, 1 when its map
// does not load.
int startLevel(Engine& engine, const std::string& level, const char* who);

// `pocketleap --screenshot FILE.png [--level NAME|N] [--seconds S] [--size WxH]`: starts the
// game offscreen, optionally enters a level, runs S seconds (default 1) and writes the picture.
// Returns the exit status.
int runScreenshot(const Options& opt);

}  // namespace pl::app
