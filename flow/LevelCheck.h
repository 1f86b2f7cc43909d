#pragma once
// Level map checks for `pocketleap --check-levels`.
//
// checkLevels loads every level map under content/levels/ through the engine and reports each
// problem (with the file, the layer and the object id) on `out`: a map that does not load, one
// without its level object, player start or door, and what the map loader warns of (a missing
// tileset file or image, a tile object whose class cannot be found, an object more than a screen
// outside the map, an enemy on a layer the enemy counter does not count - such as the "enemies"
// layer after a save lost its role - and a trap or other object on the counter's layer). Returns
// the number of maps that failed: 0 = all good. Uses the current engine, or a private one when
// none exists.
//
// checkCampaign holds the levels a player meets to the campaign's rules: every name of the map
// order and each daily level day_1 .. day_N has a map that loads as itself (not the L00
// fallback); every object class a map places has a template; each level has a player start, a
// door (visible, or hidden and guarded by a boss that names it in "dorr") and a checkpoint.
// Returns the number of failed levels (a name without a map is one).
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace levelCheck {
int checkLevels(std::ostream& out);

// What checkLevels found, for the campaign check after it: the failures, and the maps that do
// not load (their error is said once).
struct LoadReport {
  int failed = 0;
  std::set<std::string> unloadable;  // map names
};
LoadReport checkLevelsReport(std::ostream& out);

// The built-in map order's names (C00 ... B09), as the services object ships it.
std::vector<std::string> builtInMapOrder();
int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels = 7);
// The same after checkLevelsReport: a map it found unloadable is named without its error again.
int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels, const LoadReport* loads);

// Both checks, as the command runs them. Returns the number of failures.
int checkAll(std::ostream& out);
}  // namespace levelCheck
