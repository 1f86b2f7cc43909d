/*
 * Passes each read and write straight to the preferences store, so a value set through one
 * accessor is what the next get of that key returns. The accessors hold no value of their own.
 */
#include "state/Data.h"

#include "platform/data/PrefsStore.h"

int Data::IntValue::get() const { return pl::Prefs::GetInt(key, def); }
int Data::IntValue::getOr(int fallback) const { return pl::Prefs::HasKey(key) ? pl::Prefs::GetInt(key, fallback) : fallback; }
void Data::IntValue::set(int value) const { pl::Prefs::SetInt(key, value); }

// Only an int 1 is true: a float or string stored under the key reads false too.
bool Data::BoolValue::get() const {
  // The kind test runs first, so GetInt only reads a key that holds an int. A stored 2 reads
  // false, not true.
  return pl::Prefs::KindOf(key) == pl::PrefsStore::Kind::Int && pl::Prefs::GetInt(key, 0) == 1;
}
void Data::BoolValue::set(bool value) const { pl::Prefs::SetInt(key, value ? 1 : 0); }

std::string Data::StringValue::get() const { return pl::Prefs::GetString(key, def); }
void Data::StringValue::set(const std::string& value) const { pl::Prefs::SetString(key, value); }

int Data::GetStarOfLevelDaily(int level) {
  // The number follows the prefix with no padding or separator, and an unplayed level reads 0.
  return pl::Prefs::GetInt(DatakeyName::starOfLevelDaily + std::to_string(level), 0);
}

void Data::SetStarOfLevelDaily(int level, int star) {
  pl::Prefs::SetInt(DatakeyName::starOfLevelDaily + std::to_string(level), star);
}
