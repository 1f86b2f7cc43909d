#pragma once
// Loads every level map under content/levels/ through the engine and reports each problem
// (with the file and the object) on `out`. Returns the number of maps that failed: 0 = all good.
// Uses the current engine, or a private one when none exists.
#include <ostream>

namespace levelCheck {
int checkLevels(std::ostream& out);
}
