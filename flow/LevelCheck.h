#pragma once
// Level map checks for `pocketleap --check-levels`.
//
// checkLevels loads every level map under content/levels/ through the engine and reports each
// problem (with the file and the object) on `out`. Returns the number of maps that failed: 0 = all
// good. Uses the current engine, or a private one when none exists.
//
// checkCampaign holds the levels a player meets to the campaign's rules: every name of the map
// order and each daily level day_1 .. day_N has a map that loads as itself (not the L00
// fallback); every object class a map places has a template; each level has a player start, a
// door (visible, or hidden and guarded by a boss that names it in "dorr") and a checkpoint.
// Returns the number of failed levels (a name without a map is one).
#include <ostream>
#include <string>
#include <vector>

namespace levelCheck {
int checkLevels(std::ostream& out);

// The built-in map order's names (C00 ... B09), as the services object ships it.
std::vector<std::string> builtInMapOrder();
int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels = 7);

// Both checks, as the command runs them. Returns the number of failures.
int checkAll(std::ostream& out);
}  // namespace levelCheck
