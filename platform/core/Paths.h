#pragma once
// Where the game keeps its files: the persistent data folder (preferences store, log, caches)
// and the content folder (scenes, templates, levels, art, sound).
#include <string>

namespace pl::paths {

// The user's XDG data folder for the game: $XDG_DATA_HOME/pocketleap, else ~/.local/share/pocketleap.
std::string defaultDataDir();

void setDataDir(const std::string& dir);   // creates it when missing
const std::string& dataDir();
void setContentDir(const std::string& dir);
// The content folder: the one set, else ../share/pocketleap beside the executable (an installed
// or moved prefix), else the source tree's content/ the build was made from.
const std::string& contentDir();
// The installed content folder for an executable in `exeDir` ("" when there is none there).
std::string installedContentDir(const std::string& exeDir);

// The folder of the running executable ("" when /proc does not say).
std::string executableDir();

// The settings file: the one set (--settings FILE), else "settings.json" in the data folder.
void setSettingsFile(const std::string& file);
std::string settingsFile();

// Joins `name` under `folder` and returns the path, or "" when `name` would resolve outside
// `folder` (absolute, "..", empty). Use for every file name that comes from outside input.
std::string safeJoin(const std::string& folder, const std::string& name);

}  // namespace pl::paths
