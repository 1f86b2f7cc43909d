#pragma once
// The preferences store: everything the game remembers between launches, as a flat map from
// text keys to a 32-bit int, a 32-bit float or a string.
//
// Backed by one SQLite file (WAL journal, synchronous=NORMAL). Every set is written through at
// once in its own autocommit statement, or, between begin() and commit() (Prefs::Transaction),
// with the other sets of the same player action in one transaction, so a crash leaves the action
// wholly done or not at all. What that promises:
// - process crash (kill -9, abort): every set that has returned is kept; the file stays sound.
// - power loss or OS crash: the file stays sound (WAL with checksummed frames), but the sets of
//   the last moments (those since the OS last flushed the journal, typically up to a few
//   seconds) may be lost; synchronous=NORMAL does not flush the journal on every commit.
// Reads are served from an in-memory copy loaded at open and updated by every set.
// The file stays locked while the store is open: one store per file at a time.
//
// The store never throws and never crashes on a bad file:
// - a file that is not a readable store is moved aside to "<file>.corrupt-<time>", a fresh
//   store is started, and every row that can still be read from the damaged file is copied
//   into it (a store truncated by a crash or a disk fault keeps what survived);
// - a file that exists but cannot be opened for writing (locked by a second copy of the game or
//   a second store in this process, read-only, or holding a "prefs" table of an unexpected
//   layout) is read from a scratch copy: its values are readable, sets change them in memory
//   only, one error line says progress is not being saved, and notice() holds a one-line text
//   for the screen. A locked store is tried again for writing at most every few seconds on a
//   set; once it opens, the values set meanwhile are written;
// - a path that cannot be opened at all leaves the store working in memory only.
// A write that fails at runtime (a full disk) is logged once, the new value stays readable,
// notice() says progress is not saved until writes work again, and the failed values are
// retried every few seconds (poll()) and with every later set, all in one transaction.
// Whatever could not be written by the time the store closes (failed writes, or every value set
// in a read-only or memory-only session) goes to a fallback file, "<file>.unsaved.json" beside
// the store or, where that cannot be written, "pocketleap-unsaved-<hash>.json" in the system's
// temporary folder; the next open merges it in and removes it once its values are stored.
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

  // Groups the sets until the matching commit() into one transaction (calls nest; the outermost
  // commit writes). A group whose commit fails is kept in memory and retried as a whole.
  void begin();
  void commit();
  // Retries failed writes (and a locked store) when the retry interval has passed; cheap to call
  // every frame.
  void poll();

  // Test hook: the process kills itself (SIGKILL) just before its N-th write statement (each
  // upsert and each COMMIT counts), N read from $PL_TEST_KILL_AT_WRITE when the first store opens.
  static void setKillAtWrite(long n);

  const std::string& path() const { return path_; }
  // False when the file could not be opened for writing: sets then live for this session only.
  bool persistent() const { return db_ != nullptr; }
  // True when the values were read from a file that cannot be written right now.
  bool readOnly() const { return readOnly_; }
  // Empty while sets are saved; else one line for the player saying progress is not saved.
  const std::string& notice() const { return notice_; }
  // Rows copied from a damaged file into the fresh store at open.
  std::size_t salvagedRows() const { return salvaged_; }
  // Rows whose checksum failed at open (read as absent: the caller's default).
  std::size_t damagedRows() const { return damagedRows_; }
  // Keys whose last write failed and has not been retried successfully yet.
  std::size_t pendingWrites() const { return pending_.size(); }
  // The fallback files this store writes unsaved values to and merges in at open.
  std::string fallbackPath() const { return path_ + ".unsaved.json"; }
  std::string tempFallbackPath() const;

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  using Values = std::unordered_map<std::string, Value>;
  enum class OpenResult { Ok, Unreadable, Foreign, CannotOpen };

  OpenResult openAndLoad(std::string& why, Values& into);
  void openReadOnly(const std::string& why, bool retry);
  void retryWritable();
  void salvage(const std::string& asidePath);
  void closeDb();
  bool moveAside(const std::string& why, std::string& asidePath);
  void set(const std::string& key, Value value);
  bool writeThrough(const std::string& key, const Value& value, std::string& why);
  bool exec(const char* sql, std::string& why);
  bool commitGroup(std::string& why);
  void writesFailed(const std::string& what, const std::string& why);
  void writesWork();
  void retryPending();
  void mergeFallback();
  void writeFallback();
  void updateNotice();

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  Values values_;
  std::unordered_set<std::string> pending_;
  bool readOnly_ = false;
  bool retryWrites_ = false;  // read-only because locked: opening for writing is tried again
  std::int64_t lastRetryMs_ = 0;
  std::string notice_;
  std::size_t salvaged_ = 0;
  std::size_t damagedRows_ = 0;
  int depth_ = 0;             // begin() calls not yet committed
  bool inSqlTxn_ = false;     // a BEGIN has been sent for the current group
  bool groupFailed_ = false;  // a write of the current group failed: it is rolled back at commit
  std::unordered_set<std::string> group_;  // keys set in the current group
  bool failing_ = false;      // writes are failing (logged once per change of state)
  bool sameProcessCopy_ = false;  // read-only view of a store this process holds open
  std::int64_t lastPendingRetryMs_ = 0;
};

// a + b clamped to the int range: counts that come from the store, the network or a map
// (coins, points, levels) never wrap around.
constexpr int addSaturated(int a, int b) {
  const long long sum = static_cast<long long>(a) + static_cast<long long>(b);
  if (sum > 2147483647LL) return 2147483647;
  if (sum < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(sum);
}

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
  // Adds `delta` to the int at `key` (`def` when absent), saturating at the int range; returns
  // the stored value.
  static int AddInt(const std::string& key, int delta, int def = 0);
  // The open store's notice() (empty while progress is saved).
  static std::string Notice();
  // The open store's poll() (retries failed writes now and then), then its notice().
  static std::string Poll();

  // Every set made while one is alive is part of one store transaction: a player action that
  // changes several values (pay and own, take a gift and mark it taken) is wholly on disk or not
  // at all. Nests; main thread only.
  class Transaction {
   public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    PrefsStore* store_ptr_ = nullptr;  // the store whose group this began
  };
  static PrefsStore::Kind KindOf(const std::string& key);

 private:
  static PrefsStore& current();  // caller holds the mutex
  static std::mutex mutex_;
  static std::unique_ptr<PrefsStore> store_;
};

}  // namespace pl
