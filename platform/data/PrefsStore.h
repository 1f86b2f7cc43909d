#pragma once
// The preferences store: everything the game remembers between launches, as a flat map from
// text keys to a 32-bit int, a 32-bit float or a string.
//
// Backed by one SQLite file (WAL journal, synchronous=NORMAL). Every set is written through at
// once in its own autocommit statement, so a set that has returned survives the process being
// killed. Reads are served from an in-memory copy loaded at open and updated by every set.
// The file stays locked while the store is open: one store per file at a time (a second opener,
// in this process or another, works in memory only and logs why).
//
// The store never throws and never crashes on a bad file: a file that is not a readable store
// is moved aside to "<file>.corrupt-<time>" and a fresh store is started; a file that cannot be
// opened at all leaves the store working in memory only. A write that fails at runtime is logged,
// the new value stays readable, and the write is retried after the next successful one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace pl {

class PrefsStore {
 public:
  enum class Kind { None, Int, Float, String };

  // Opens or creates the store file. Never throws; see persistent().
  explicit PrefsStore(const std::string& filePath);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Reads. A key stored with another kind: getInt of a float truncates toward zero (clamped to
  // the int range, NaN reads the default); getFloat of an int converts it; a string read as a
  // number, or a number read as a string, reads the default.
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0.0f) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  bool hasKey(const std::string& key) const;
  Kind kindOf(const std::string& key) const;

  // Writes. Each replaces the key's value and kind and is on disk (in the OS cache) on return.
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);

  const std::string& path() const { return path_; }
  // False when the file could not be opened: values then live for this session only.
  bool persistent() const { return db_ != nullptr; }
  // Keys whose last write failed and has not been retried successfully yet.
  std::size_t pendingWrites() const { return pending_.size(); }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  enum class OpenResult { Ok, Unreadable, CannotOpen };

  OpenResult openAndLoad(std::string& why);
  void closeDb();
  bool moveAside(const std::string& why);
  void set(const std::string& key, Value value);
  bool writeThrough(const std::string& key, const Value& value, std::string& why);
  void retryPending();

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unordered_map<std::string, Value> values_;
  std::unordered_set<std::string> pending_;
};

// The process-wide store used by game code. Main thread only; guarded by a mutex anyway.
// When nothing has been opened, the first access opens "prefs.sqlite3" in pl::paths::dataDir().
class Prefs {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Opens (replacing any open store) "prefs.sqlite3" in `dataDir`, creating the folder if needed.
  static void open(const std::string& dataDir);
  static void close();
  static PrefsStore* store();

  static int GetInt(const std::string& key, int def = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float def = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static PrefsStore::Kind KindOf(const std::string& key);

 private:
  static PrefsStore& current();  // caller holds the mutex
  static std::mutex mutex_;
  static std::unique_ptr<PrefsStore> store_;
};

}  // namespace pl
