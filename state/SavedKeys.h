#pragma once
// Every key that its owning class reads and writes directly in the preferences store (coins,
// unlocked level, purchases, counters, per-level records), with its type and read default.
// This table is the one definition of those keys; Data covers the rest.
#include <span>
#include <string>
#include <string_view>

namespace savedKeys {

enum class Type { Int, Float, String };

struct Key {
  const char* key;
  Type type;
  int intDefault = 0;
  float floatDefault = 0.0f;
  const char* stringDefault = "";
};

// A per-level key: prefix + level identifier, with no separator.
enum class LevelId { Number, TemplateName };  // decimal level number, or a name such as "C01"
struct LevelKey {
  const char* prefix;
  LevelId id;
  int intDefault;  // all per-level keys are int
};

std::span<const Key> directKeys();
std::span<const LevelKey> levelKeys();

// The table entry of `key`, or null when it is not a directly-owned key.
const Key* find(std::string_view key);
const LevelKey* findLevelKey(std::string_view prefix);

// "save_start" + "12" -> "save_start12".
std::string levelKey(std::string_view prefix, int levelNumber);
std::string levelKey(std::string_view prefix, std::string_view templateName);

// Reads of a listed key with its table default (an unlisted key logs an error and reads
// 0 / 0.0 / "").
int readInt(std::string_view key);
float readFloat(std::string_view key);
std::string readString(std::string_view key);

// "session" is read with 0 for counters, thresholds and rental terms, but with this default
// where it is only reported in analytics parameters.
inline constexpr int kSessionReportDefault = 1;

}  // namespace savedKeys
