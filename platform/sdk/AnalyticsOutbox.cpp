/*
 * Keeps analytics events in a SQLite table and sends them to a ClickHouse server over HTTP.
 * record() appends a row on the caller's thread; the worker in run() calls pump(), which peeks at
 * the oldest rows, posts them as JSON lines and removes them only once the server has accepted
 * them. The outbox guards its database and counters with one mutex, and the network is used
 * without holding it. stop() sets the stop flag, grants a short grace, then cancels the request in
 * flight and joins the worker.
 */
#include "platform/sdk/AnalyticsOutbox.h"

#include "platform/net/Curl.h"
#include <sqlite3.h>

#include <sys/socket.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Version.h"
#include "platform/data/JsonLimits.h"
#include "platform/sdk/Analytics.h"


namespace pl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const char* gameVersion() { return version::number(); }

// Android is tested by name because it would otherwise end in the last branch and be reported as
// "linux".
const char* platformName() {
#if defined(__ANDROID__)
  return "android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
  return "ios";
#else
  return "macos";
#endif
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

// The first variable that is set and not empty wins, and null pointers are skipped. "pt_BR.UTF-8"
// gives "pt_BR" and "de_DE@euro" gives "de_DE", while "C.UTF-8" is cut to "C" and so gives an
// empty string.
std::string localeFrom(const char* lcAll, const char* lcMessages, const char* lang) {
  std::string v;
  for (const char* c : {lcAll, lcMessages, lang})
    if (c && *c) {
      v = c;
      break;
    }
  v = v.substr(0, v.find_first_of(".@"));
  if (v == "C" || v == "POSIX" || v.size() > 16) return "";
  // Only the shape of a locale name ("en", "pt_BR"); anything else is not one.
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return "";
  return v;
}

std::string localeName() {
  return localeFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

namespace {
// The country is set by one caller and read by body() on the worker thread, hence the lock and the
// returned copy.
std::mutex gCountryMutex;
std::string gCountry;
}  // namespace

// An unusable code leaves the last good one in place rather than clearing it.
void setAnalyticsCountry(const std::string& code) {
  const bool letters = code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
                       std::isupper(static_cast<unsigned char>(code[1]));
  // "XX" (an unreadable answer) and "XY" (a failed first lookup) say the country is not known.
  if (!letters || code == "XX" || code == "XY") return;
  std::lock_guard lock(gCountryMutex);
  gCountry = code;
}

std::string analyticsCountry() {
  std::lock_guard lock(gCountryMutex);
  return gCountry;
}

// ---- settings

AnalyticsSettings AnalyticsSettings::fromFile(const std::string& path) {
  // Starts from the defaults and overwrites them key by key, so one bad entry does not spoil the
  // others. A missing file gives the defaults without a log line.
  AnalyticsSettings s;
  std::ifstream in(path, std::ios::binary);
  if (!in) return s;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  const Json j = json::parseLimited(text, why);
  if (j.is_discarded() || !j.is_object()) {
    log::error("analytics: settings file " + path + " is not a JSON object" + (why.empty() ? "" : " (" + why + ")"));
    return s;
  }
  auto text_ = [&](const char* key, std::string& into) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_string()) into = it->get<std::string>();
    else log::error(std::string("analytics: \"") + key + "\" in settings.json is not a string; ignored");
  };
  // A value out of range is refused, not clamped: a batch of 20000 leaves the default. For an
  // integer field the cast drops the fraction, so 50.9 becomes 50.
  auto number = [&](const char* key, double lo, double hi, auto& into) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi) {
      log::error(std::string("analytics: \"") + key + "\" in settings.json must be a number from " +
                 std::to_string(static_cast<long long>(lo)) + " to " + std::to_string(static_cast<long long>(hi)) +
                 "; using " + paramText(static_cast<double>(into)));
      return;
    }
    into = static_cast<std::remove_reference_t<decltype(into)>>(it->get<double>());
  };
  text_("analytics_url", s.url);
  text_("analytics_user", s.user);
  text_("analytics_password", s.password);
  if (j.contains("analytics_table")) {
    text_("analytics_table", s.table);
    s.fallbackTable.clear();  // the table named is the one meant
  }
  number("analytics_batch", 1, 10000, s.batch);
  number("analytics_max_age_s", 0, 86400, s.maxAgeSeconds);
  number("analytics_outbox_cap", 1, 10000000, s.capacity);
  if (!s.url.empty() && s.url.rfind("http://", 0) != 0 && s.url.rfind("https://", 0) != 0) {
    log::error("analytics: \"analytics_url\" must start with http:// or https://; using the JSON-lines files");
    s.url.clear();
  }
  // insertUrl() puts the table name into the SQL text without quotes, so it is held to identifier
  // characters, with the dot for "database.table".
  const bool tableOk = !s.table.empty() && std::all_of(s.table.begin(), s.table.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
  if (!tableOk) {
    const AnalyticsSettings defaults;
    log::error("analytics: \"analytics_table\" may hold only letters, digits, '_' and '.'; using " + defaults.table);
    s.table = defaults.table;
    s.fallbackTable = defaults.fallbackTable;
  }
  return s;
}

// ---- outbox

namespace {
// Wall-clock time, because ages must make sense across launches. It can jump backwards, which
// pump() allows for.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Four 32-bit draws give 32 hex digits. Each snprintf writes 8 digits and a terminator, which the
// next one overwrites; the last terminator takes the 33rd byte.
std::string newPlayerId() {
  std::random_device rd;
  char buf[33];
  for (int i = 0; i < 4; ++i) std::snprintf(buf + i * 8, 9, "%08x", static_cast<unsigned>(rd()));
  return std::string(buf, 32);
}

// The text is fetched before its length, as SQLite may convert the value on the first call. NULL
// becomes an empty string.
std::string column(sqlite3_stmt* st, int i) {
  const auto* t = sqlite3_column_text(st, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, i))) : "";
}
}  // namespace

// Tries the file, then a new file after moving a damaged one aside, then a database in memory.
// persistent_ is set only when a file could be opened. A capacity of 0 is raised to 1.
AnalyticsOutbox::AnalyticsOutbox(const std::string& path, size_t capacity)
    : path_(path), capacity_(std::max<size_t>(capacity, 1)) {
  std::string why;
  if (open(path, why)) {
    persistent_ = true;
    return;
  }
  // Only a file that is not a database is moved aside; one locked by another copy of the game
  // is left alone (this run keeps its events in memory).
  const int code = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_CANTOPEN;
  // The error code had to be read before this, since close() clears db_. The mask reduces an
  // extended code to its primary one: 267 & 0xff is 11, SQLITE_CORRUPT.
  close();
  std::error_code ec;
  if ((code == SQLITE_NOTADB || code == SQLITE_CORRUPT) && fs::exists(path, ec)) {
    const std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
    fs::rename(path, aside, ec);
    // These side files belong to the database just moved; left in place, SQLite could try to apply
    // the old log to the new file.
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    log::error("analytics: outbox " + path + " is unreadable (" + why + "); moved aside to " + aside);
    if (open(path, why)) {
      persistent_ = true;
      return;
    }
    close();
  }
  log::error("analytics: cannot open outbox " + path + " (" + why + "); events are kept in memory for this run");
  open(":memory:", why);
}

AnalyticsOutbox::~AnalyticsOutbox() { close(); }

bool AnalyticsOutbox::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// On failure the handle may stay open on purpose, so that the constructor can still ask it for the
// error code; the caller then has to call close().
bool AnalyticsOutbox::open(const std::string& file, std::string& why) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(db_, 200);
  // The chain ends at the first failure, so the message read below belongs to it. Exclusive
  // locking keeps a second copy of the game out of the file. With the write-ahead log, NORMAL may
  // lose the last events in a power cut but does not damage the database. AUTOINCREMENT never
  // hands out a seq again after its row is deleted, so player id and seq together go on
  // identifying one event.
  const bool ok =
      exec("PRAGMA locking_mode=EXCLUSIVE") && exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
      exec("CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, client_ms INTEGER NOT NULL,"
           " session INTEGER NOT NULL, version TEXT NOT NULL, client TEXT NOT NULL, name TEXT NOT NULL,"
           " params TEXT NOT NULL)") &&
      exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  if (!ok) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  auto prepare = [&](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v2(db_, sql, -1, st, nullptr) == SQLITE_OK;
  };
  sqlite3_stmt* st = nullptr;
  if (!prepare("SELECT value FROM meta WHERE key = 'player_id'", &st)) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (sqlite3_step(st) == SQLITE_ROW) playerId_ = column(st, 0);
  sqlite3_finalize(st);
  // Made once and stored beside the events, so rows sent by later launches carry the same id.
  if (playerId_.empty()) {
    playerId_ = newPlayerId();
    if (!prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('player_id', ?1)", &st)) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    sqlite3_bind_text(st, 1, playerId_.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  // Counted once here and then kept up to date in count_, so size() needs no query.
  if (!prepare("SELECT count(*) FROM outbox", &st)) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (sqlite3_step(st) == SQLITE_ROW) count_ = static_cast<size_t>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  // Losses an earlier run recorded but did not report are carried on from here.
  if (!prepare("SELECT key, value FROM meta WHERE key IN ('dropped_cap', 'dropped_disk')", &st)) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    const uint64_t n = std::strtoull(column(st, 1).c_str(), nullptr, 10);
    (column(st, 0) == "dropped_cap" ? unreported_.cap : unreported_.disk) = n;
  }
  sqlite3_finalize(st);
  if (!prepare("INSERT INTO outbox (client_ms, session, version, client, name, params) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               &insert_) ||
      !prepare("SELECT seq, client_ms, session, version, client, name, params FROM outbox ORDER BY seq LIMIT ?1",
               &peek_) ||
      !prepare("DELETE FROM outbox WHERE seq <= ?1", &remove_)) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  // The cap may have been lowered since the last launch, so the surplus goes now.
  if (count_ > capacity_) dropOldest(count_ - capacity_);
  return true;
}

// Statements are finalized first because sqlite3_close refuses to close a connection that still
// has some. Finalizing a null pointer does nothing, so this also works after an open() that got
// only halfway.
void AnalyticsOutbox::close() {
  for (auto** st : {&insert_, &peek_, &remove_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// The caller must hold mutex_. The statement is reset before binding, since SQLite rejects new
// values on one that has been stepped and not reset.
bool AnalyticsOutbox::insertLocked(int64_t clientMs, int session, const std::string& version, const std::string& client,
                                   const std::string& name, const std::string& params) {
  sqlite3_reset(insert_);
  sqlite3_bind_int64(insert_, 1, clientMs);
  sqlite3_bind_int(insert_, 2, session);
  sqlite3_bind_text(insert_, 3, version.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 4, client.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 5, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 6, params.c_str(), -1, SQLITE_TRANSIENT);
  const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
  sqlite3_reset(insert_);
  return ok;
}

// Returns the new row's seq, or 0 when nothing was stored; real numbers start at 1.
int64_t AnalyticsOutbox::append(int64_t clientMs, int session, const std::string& version, const std::string& client,
                                const std::string& name, const std::string& params) {
  std::lock_guard lock(mutex_);
  if (!insert_) return 0;
  if (!insertLocked(clientMs, session, version, client, name, params)) {
    log::error("analytics: cannot append event " + name + " to the outbox (" + sqlite3_errmsg(db_) + ")");
    // Counted, so the server learns of the loss once the disk takes writes again.
    ++unreported_.disk;
    saveDropsLocked();
    return 0;
  }
  // Must be read before dropOldest(), which saves its counters into another table and so changes
  // the connection's last row id.
  const int64_t seq = sqlite3_last_insert_rowid(db_);
  ++count_;
  if (count_ > capacity_) dropOldest(count_ - capacity_);
  return seq;
}

// Writes absolute totals rather than increments, so saving the same state twice changes nothing.
// The caller holds mutex_.
void AnalyticsOutbox::saveDropsLocked() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('dropped_cap', ?1), ('dropped_disk', ?2)",
                         -1, &st, nullptr) != SQLITE_OK)
    return;
  sqlite3_bind_text(st, 1, std::to_string(unreported_.cap).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, std::to_string(unreported_.disk).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(st);  // a full disk keeps the counts in memory for this run
  sqlite3_finalize(st);
}

AnalyticsOutbox::Drops AnalyticsOutbox::unreportedDrops() {
  std::lock_guard lock(mutex_);
  return unreported_;
}

// The report row and the zeroed counters go into one transaction. Apart, a crash between them
// could report the same loss twice or forget it.
bool AnalyticsOutbox::appendDropReport(int64_t clientMs, int session, const std::string& version) {
  std::lock_guard lock(mutex_);
  if (!insert_ || (unreported_.cap == 0 && unreported_.disk == 0)) return false;
  const Drops was = unreported_;
  const std::string params = R"({"dropped_cap":)" + std::to_string(was.cap) + R"(,"dropped_disk":)" +
                             std::to_string(was.disk) + "}";
  if (!exec("BEGIN IMMEDIATE")) return false;
  // Cleared before saving, because saveDropsLocked() writes whatever unreported_ holds. The copy
  // in `was` is put back if the insert or the commit fails.
  unreported_ = Drops{};
  if (!insertLocked(clientMs, session, version, "analytics", kDropEvent, params)) {
    exec("ROLLBACK");
    unreported_ = was;
    return false;
  }
  saveDropsLocked();
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    unreported_ = was;
    return false;
  }
  // Raised only after the commit. The cap is not applied here, so a full outbox of 100 goes to
  // 101, and the next append reaches 102 and drops the 2 oldest.
  ++count_;
  log::info("analytics: reporting " + std::to_string(was.cap) + " events dropped at the outbox cap and " +
            std::to_string(was.disk) + " the disk refused");
  return true;
}

// Finds the n-th oldest seq and deletes up to it, so gaps in the numbers do not matter: with rows
// 5, 6 and 9 and n = 2, the offset is 1, the limit is 6, and rows 5 and 6 go. The callers hold
// mutex_, or are still in the constructor, and pass at least 1.
void AnalyticsOutbox::dropOldest(size_t n) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM outbox WHERE seq <= (SELECT seq FROM outbox ORDER BY seq LIMIT 1 OFFSET ?1 - 1)", -1, &st,
                         nullptr) != SQLITE_OK)
    return;
  sqlite3_bind_int64(st, 1, static_cast<int64_t>(n));
  if (sqlite3_step(st) == SQLITE_DONE) {
    // Read before saveDropsLocked(), whose own write would replace the number of changed rows.
    const auto gone = static_cast<size_t>(sqlite3_changes(db_));
    count_ -= std::min(count_, gone);
    // The log test below compares whole hundreds: going from 199 to 200 dropped writes a line,
    // going from 198 to 199 does not.
    const uint64_t before = dropped_;
    dropped_ += gone;
    unreported_.cap += gone;
    saveDropsLocked();
    // One line when dropping starts, then one per hundred, so days offline do not flood the log.
    if (before == 0 || before / 100 != dropped_ / 100)
      log::error("analytics: outbox full (" + std::to_string(capacity_) + " events); dropped the oldest " +
                 std::to_string(gone) + " (" + std::to_string(dropped_) + " dropped so far)");
  }
  sqlite3_finalize(st);
}

// Copies the oldest rows without removing them, so a crash or a failed request leaves them for
// another try.
std::vector<OutboxEvent> AnalyticsOutbox::peek(size_t max) {
  std::lock_guard lock(mutex_);
  std::vector<OutboxEvent> out;
  if (!peek_) return out;
  sqlite3_reset(peek_);
  sqlite3_bind_int64(peek_, 1, static_cast<int64_t>(max));
  while (sqlite3_step(peek_) == SQLITE_ROW) {
    OutboxEvent e;
    e.seq = sqlite3_column_int64(peek_, 0);
    e.clientMs = sqlite3_column_int64(peek_, 1);
    e.session = sqlite3_column_int(peek_, 2);
    e.version = column(peek_, 3);
    e.client = column(peek_, 4);
    e.name = column(peek_, 5);
    e.params = column(peek_, 6);
    out.push_back(std::move(e));
  }
  // Ends the read that the SELECT would otherwise keep open on the database.
  sqlite3_reset(peek_);
  return out;
}

// Deleting by the highest seq matches exactly what was sent, because peek() returns the lowest
// numbers first and events appended meanwhile get higher ones. Rows the cap has already dropped
// are simply not counted again.
void AnalyticsOutbox::remove(int64_t lastSeq) {
  std::lock_guard lock(mutex_);
  if (!remove_) return;
  sqlite3_reset(remove_);
  sqlite3_bind_int64(remove_, 1, lastSeq);
  if (sqlite3_step(remove_) == SQLITE_DONE) count_ -= std::min(count_, static_cast<size_t>(sqlite3_changes(db_)));
  else log::error(std::string("analytics: cannot remove sent events from the outbox (") + sqlite3_errmsg(db_) + ")");
  sqlite3_reset(remove_);
}

size_t AnalyticsOutbox::size() {
  std::lock_guard lock(mutex_);
  return count_;
}

// Reuses the peek statement with a limit of 1. "Oldest" means the lowest seq, even if the clock
// was changed between events.
std::optional<int64_t> AnalyticsOutbox::oldestClientMs() {
  std::lock_guard lock(mutex_);
  if (!peek_ || count_ == 0) return std::nullopt;
  sqlite3_reset(peek_);
  sqlite3_bind_int64(peek_, 1, 1);
  std::optional<int64_t> ms;
  if (sqlite3_step(peek_) == SQLITE_ROW) ms = sqlite3_column_int64(peek_, 1);
  sqlite3_reset(peek_);
  return ms;
}

// ---- delivery

ClickHouseDelivery::ClickHouseDelivery(std::shared_ptr<AnalyticsOutbox> outbox, AnalyticsSettings settings, Clock clock,
                                       Post post)
    : outbox_(std::move(outbox)),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : Clock(nowMs)),
      post_(post ? std::move(post)
                 : Post([this](const std::string& url, const std::string& body, const AnalyticsSettings& s,
                               const std::atomic<bool>& cancel) { return curlPostOn(&curl_, url, body, s, cancel); })),
      jitter_(static_cast<uint32_t>(std::hash<std::string>{}(outbox_->playerId()))) {}

// The worker is joined before the connection is released, as it may still be using both the handle
// and the other members.
ClickHouseDelivery::~ClickHouseDelivery() {
  stop();
  closeConnection();
}

void ClickHouseDelivery::closeConnection() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = nullptr;
}

// The wait doubles with each failure, so the third is four times the first, up to the maximum. The
// loop stops on reaching that maximum, so a long run of failures cannot overflow. For a delay of
// 1000 ms the jitter adds 0 to 100 ms.
int64_t ClickHouseDelivery::retryDelayMs(int failures) {
  if (failures <= 0) return 0;
  int64_t delay = kFirstRetryMs;
  for (int i = 1; i < failures && delay < kMaxRetryMs; ++i) delay *= 2;
  delay = std::min(delay, kMaxRetryMs);
  // Up to a tenth more, so many players coming back online do not all retry in step.
  return delay + static_cast<int64_t>(jitter_() % static_cast<uint32_t>(delay / 10 + 1));
}

// True once a full batch waits or the oldest event has reached the maximum age: 2.5 s is compared
// as 2500 ms. With a maximum age of 0 a waiting event is due at once, unless the clock was set
// back.
bool ClickHouseDelivery::due() {
  const size_t waiting = outbox_->size();
  if (waiting == 0) return false;
  if (waiting >= static_cast<size_t>(settings_.batch)) return true;
  const auto oldest = outbox_->oldestClientMs();
  return oldest && clock_() - *oldest >= static_cast<int64_t>(settings_.maxAgeSeconds * 1000.0);
}

// Writes one JSON object per line. Version and session are those stored with the event, while
// locale and country are read once per batch at the time of sending.
std::string ClickHouseDelivery::body(const std::vector<OutboxEvent>& events) const {
  std::string out;
  const std::string locale = localeName(), country = analyticsCountry();
  for (const auto& e : events) {
    std::string why;
    Json params = json::parseLimited(e.params, why);
    // Parameters that cannot be read only cost the level columns; the original text still goes out
    // in "params".
    if (!params.is_object()) params = Json::object();
    // The level number and name get columns of their own (text or number in the parameters).
    int64_t level = 0;
    // The attribution client stores numbers as text, so both 3 and "3" must give level 3. Text
    // that does not start with a number gives 0.
    if (auto it = params.find("level"); it != params.end()) {
      if (it->is_number()) level = it->get<int64_t>();
      else if (it->is_string()) level = std::strtoll(it->get<std::string>().c_str(), nullptr, 10);
    }
    std::string levelName;
    for (const char* key : {"level_name", "name_level"})
      if (auto it = params.find(key); levelName.empty() && it != params.end() && it->is_string())
        levelName = it->get<std::string>();
    const std::time_t secs = static_cast<std::time_t>(e.clientMs / 1000);
    // The date is taken in UTC, so it does not depend on the device's time zone.
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    nlohmann::ordered_json row;
    row["event_date"] = date;
    row["client_time"] = static_cast<int64_t>(secs);
    row["client_ms"] = e.clientMs;
    row["player_id"] = outbox_->playerId();
    row["seq"] = e.seq;
    row["session"] = e.session;
    row["game_version"] = e.version;
    row["client"] = e.client;
    row["event"] = e.name;
    // Clamped before narrowing, so a level of 3000000000 is sent as 2147483647 instead of wrapping
    // to a negative number.
    row["level"] = static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
    row["level_name"] = levelName;
    row["params"] = e.params;
    row["platform"] = platformName();
    row["locale"] = locale;
    row["country"] = country;
    out += row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += '\n';
  }
  return out;
}

std::string ClickHouseDelivery::insertUrl() const {
  // The columns are named: the server then fills the others (the arrival time) from their
  // defaults, which it does not do for fields a JSONEachRow row leaves out.
  std::string query = "INSERT INTO " + settings_.table +
                      " (event_date, client_time, client_ms, player_id, seq, session, game_version, client, event,"
                      " level, level_name, params, platform, locale, country) FORMAT JSONEachRow";
  std::string escaped;
  // Escapes whatever is not a letter, digit, '_', '.' or ',': a space becomes %20 and '(' becomes
  // %28. The bytes are unsigned so that isalnum gets a valid argument and %02X prints two digits.
  for (unsigned char c : query) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == ',') escaped += static_cast<char>(c);
    else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      escaped += buf;
    }
  }
  // A configured address may already carry a query, in which case the statement is added to it
  // with '&'.
  const char sep = settings_.url.find('?') == std::string::npos ? '?' : '&';
  return settings_.url + sep + "query=" + escaped;
}

bool ClickHouseDelivery::unknownTable(const PostResult& r, const std::string& table) {
  // "Code: 60, e.displayText() = DB::Exception: Table default.events_buffer doesn't exist."
  if (r.ok() || r.body.rfind("Code: 60,", 0) != 0) return false;
  // Only the name after the last dot is compared, since the server may add a database of its own.
  // The leading dot or space in the searches keeps "old_events" from passing for "events".
  const std::string bare = table.substr(table.rfind('.') == std::string::npos ? 0 : table.rfind('.') + 1);
  return r.body.find("." + bare + " doesn't exist") != std::string::npos ||
         r.body.find(" " + bare + " doesn't exist") != std::string::npos;
}

std::string ClickHouseDelivery::redacted(const std::string& url) {
  std::string out = url;
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto hostStart = scheme + 3;
    const auto hostEnd = out.find_first_of("/?#", hostStart);
    // Takes the last '@' before the path or query, so a password that contains '@' is removed
    // whole and an '@' further on is left alone.
    const auto at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
    if (at != std::string::npos && at >= hostStart) out = out.substr(0, hostStart) + out.substr(at + 1);
  }
  // ClickHouse also takes the password as a query parameter.
  const auto query = out.find('?');
  if (query == std::string::npos) return out;
  // Blanks each value in turn: ?password=abc&x=1 becomes ?password=***&x=1. The character before
  // the match must be '?' or '&', so a parameter whose name merely ends in "password" is skipped.
  for (size_t p = query; (p = out.find("password=", p)) != std::string::npos;) {
    const char before = out[p - 1];
    p += 9;
    if (before != '?' && before != '&') continue;
    const auto end = out.find_first_of("&#", p);
    out.replace(p, (end == std::string::npos ? out.size() : end) - p, "***");
  }
  return out;
}

// Makes at most one delivery step and tells the caller how it went. `flush` sends even when no
// batch is due, but it does not override a running backoff.
ClickHouseDelivery::Step ClickHouseDelivery::pump(bool flush) {
  const int64_t now = clock_();
  // A wait longer than any backoff means the clock was set back: try now rather than stall.
  if (failures_ > 0 && now < nextTryMs_ && nextTryMs_ - now <= kMaxRetryMs + kMaxRetryMs / 10) return Step::Backoff;
  // Loss the outbox had to take (cap, full disk) travels as an event of its own.
  outbox_->appendDropReport(now, lastSession_, gameVersion());
  if (flush ? outbox_->size() == 0 : !due()) return Step::Idle;
  const auto batch = outbox_->peek(static_cast<size_t>(settings_.batch));
  if (batch.empty()) return Step::Idle;
  // Built once, so a second post to the fallback table carries the same rows.
  const std::string rows = body(batch);
  PostResult r = post_(insertUrl(), rows, settings_, cancel_);
  if (!cancel_ && !settings_.fallbackTable.empty() && unknownTable(r, settings_.table)) {
    // A server made without the buffer table: its events table takes the rows, from now on.
    log::info("analytics: " + redacted(settings_.url) + " has no table " + settings_.table + "; sending to " +
              settings_.fallbackTable + " instead");
    // The switch lasts as long as this object; the settings file is not changed. Clearing the
    // fallback means it can happen only once.
    settings_.table = settings_.fallbackTable;
    settings_.fallbackTable.clear();
    r = post_(insertUrl(), rows, settings_, cancel_);
  }
  if (cancel_) return Step::Idle;  // quitting: the batch waits for the next launch, no failure
  if (r.ok()) {
    // Reached only after the server has accepted the rows; removing them earlier would lose the
    // batch if the post failed.
    outbox_->remove(batch.back().seq);
    if (failures_ > 0)
      log::info("analytics: delivery to " + redacted(settings_.url) + " works again after " +
                std::to_string(failures_.load()) + " failed tries");
    failures_ = 0;
    // A failed request without an HTTP answer has status 0, so -1 matches no failure and the next
    // one is logged whatever its kind.
    lastLoggedStatus_ = -1;
    return Step::Sent;
  }
  ++failures_;
  const int64_t wait = retryDelayMs(failures_);
  nextTryMs_ = now + wait;
  // One line per kind of failure, not one per try.
  if (r.status != lastLoggedStatus_) {
    std::string why = r.error;
    if (!settings_.password.empty())
      for (size_t p; (p = why.find(settings_.password)) != std::string::npos;) why.replace(p, settings_.password.size(), "***");
    why = peerText(why);
    log::error("analytics: sending " + std::to_string(batch.size()) + " events to " + redacted(settings_.url) +
               " failed (" + (r.status ? "HTTP " + std::to_string(r.status) + ": " : std::string()) + why +
               "); they wait in the outbox, next try in " + std::to_string(wait / 1000) + " s");
    lastLoggedStatus_ = r.status;
  }
  return Step::Failed;
}

// Stores the event before looking at the worker, so nothing here waits for the network. A smaller
// number of events needs no wake-up, as the worker checks their age by itself. The session is
// remembered for drop reports.
void ClickHouseDelivery::record(const std::string& client, const std::string& name, const std::string& params,
                                int session) {
  lastSession_ = session;
  outbox_->append(clock_(), session, gameVersion(), client, name, params);
  if (running() && outbox_->size() >= static_cast<size_t>(settings_.batch)) {
    {
      std::lock_guard lock(wakeMutex_);
      // Set under the mutex, so it cannot fall between the worker's test of the flag and its going
      // to sleep, where the notification would be missed.
      wakeRequested_ = true;
    }
    wake_.notify_one();
  }
}

// Does nothing while a worker exists. The flags are cleared so that delivery can be started again
// after stop().
void ClickHouseDelivery::start() {
  if (worker_.joinable()) return;
  stop_ = false;
  cancel_ = false;
  finished_ = false;
  // Logged before the thread exists, because the worker may change the table name in settings_
  // once it runs.
  log::info("analytics: events go to " + redacted(settings_.url) + " (table " + settings_.table + ", batches of " +
            std::to_string(settings_.batch) + ", at most " + paramText(settings_.maxAgeSeconds) +
            " s old); outbox " + outbox_->path());
  worker_ = std::thread([this] { run(); });
}

// Returns at once when no worker was started or it has already been joined, so the destructor may
// call it after an explicit stop.
void ClickHouseDelivery::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(wakeMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // A collector that failed last time gets no grace: the rows wait for the next launch.
  const int grace = failures_ == 0 ? kStopGraceMs : 0;
  for (int waited = 0; !finished_ && waited < grace; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Set before the sockets are shut down. openSocket() tests this flag under the socket mutex, so
  // a connection is either refused there or already listed for abortConnections(); in the other
  // order a new one could slip through and hold up the join.
  cancel_ = true;
  abortConnections(&cancel_);
  worker_.join();
}

void ClickHouseDelivery::run() {
  while (!stop_) {
    // Send batches back to back while they are due; then wait for a wake-up or the next check.
    Step step;
    do step = pump();
    while (step == Step::Sent && !stop_);
    // Taken only after pump() has returned, so record() never waits on this lock during a request.
    std::unique_lock lock(wakeMutex_);
    // The timeout is needed because nothing notifies the worker when an event merely grows old
    // enough or a backoff ends.
    wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_.load() || wakeRequested_; });
    wakeRequested_ = false;
  }
  // Quitting: one last try with whatever waits, within the grace stop() gives.
  while (!cancel_ && pump(true) == Step::Sent) {
  }
  // The connection closes on the thread that used it, before the game's exit cleanup.
  closeConnection();
  // Set last, so the grace loop in stop() ends early only when the final sends are done and the
  // connection is closed.
  finished_ = true;
}

// ---- curl transport

bool PostResult::ok() const {
  // Status 200 alone is not enough: a proxy or login page can answer 200 too. The answer must also
  // carry the summary header or have a blank body, otherwise the rows would be removed without
  // having been stored.
  if (status != 200) return false;
  if (summary) return true;
  return std::all_of(body.begin(), body.end(), [](unsigned char c) { return std::isspace(c); });
}

// A server's words for a log line: control characters and non-ASCII bytes escaped (no forged
// lines), at most 200 characters.
std::string peerText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= 200) {
      out += "...";
      break;
    }
    // A backslash is doubled as well, so a literal \n in the server's text can be told from an
    // escaped line break.
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7f) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {
// The sockets of requests in flight, by the cancel flag of their delivery: stop() shuts them
// down so a request waiting on a silent collector ends at once instead of at its next progress
// check.
std::mutex gSocketsMutex;
// A multimap, because one delivery may have several sockets open at once.
std::unordered_multimap<const std::atomic<bool>*, curl_socket_t> gSockets;

// The flag is tested and the socket listed under one lock, which is what lets stop() rely on
// finding it. Returning CURL_SOCKET_BAD makes curl give up on the connection.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* cancel = static_cast<const std::atomic<bool>*>(user);
  std::lock_guard lock(gSocketsMutex);
  if (cancel->load()) return CURL_SOCKET_BAD;
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd != CURL_SOCKET_BAD) gSockets.emplace(cancel, fd);
  return fd;
}

// The entry goes before the descriptor is closed, and under the same lock. Otherwise the system
// could give the number to something else and abortConnections() would shut that down.
int closeSocket(void*, curl_socket_t fd) {
  std::lock_guard lock(gSocketsMutex);
  for (auto it = gSockets.begin(); it != gSockets.end(); ++it)
    if (it->second == fd) {
      gSockets.erase(it);
      break;
    }
  return ::close(fd);
}

// curl passes one header line at a time, without a terminating zero, so the length is checked
// before comparing. Header names ignore case, hence tolower. The array's size counts its own
// terminator, which the bounds leave out.
size_t headerLine(char* data, size_t size, size_t n, void* user) {
  static constexpr char kSummary[] = "x-clickhouse-summary:";
  const size_t len = size * n;
  if (len >= sizeof kSummary - 1) {
    bool match = true;
    for (size_t i = 0; i + 1 < sizeof kSummary && match; ++i)
      match = std::tolower(static_cast<unsigned char>(data[i])) == kSummary[i];
    if (match) *static_cast<bool*>(user) = true;
  }
  return len;
}

// Keeps the first 4096 bytes but reports the whole block as taken, since curl treats a smaller
// number as a write error. With 4000 bytes held, a block of 500 adds 96.
size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() < 4096) out->append(data, std::min(size * n, 4096 - out->size()));
  return size * n;
}
// A result other than 0 makes curl abort the transfer, which curlPostOn() reports as "cancelled".
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}
}  // namespace

// For a single request: the handle and its connection live only for this call.
PostResult ClickHouseDelivery::curlPost(const std::string& url, const std::string& body,
                                        const AnalyticsSettings& settings, const std::atomic<bool>& cancel) {
  void* handle = nullptr;
  PostResult r = curlPostOn(&handle, url, body, settings, cancel);
  if (handle) curl_easy_cleanup(static_cast<CURL*>(handle));
  return r;
}

// Creates the handle on first use and leaves it with the caller, who must clean it up. If creation
// fails the pointer stays null and the next call tries again.
PostResult ClickHouseDelivery::curlPostOn(void** handle, const std::string& url, const std::string& body,
                                          const AnalyticsSettings& settings, const std::atomic<bool>& cancel) {
  PostResult r;
  if (!*handle && net::curlReady()) *handle = curl_easy_init();
  auto* curl = static_cast<CURL*>(*handle);
  if (!curl) {
    r.error = "curl unavailable";
    return r;
  }
  // A reset handle keeps its open connection: the next request to the same server reuses it.
  curl_easy_reset(curl);
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // curl does not copy the body, so the string must outlive the transfer; the caller's reference
  // does.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts, which do not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // Progress calls are off by default; without this line the cancel callback would never run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.summary);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!settings.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  }
  CURLcode rc = curl_easy_perform(curl);
  // Starts at 1, so if curl cannot tell how many connections it made, the request counts as made
  // on a new one and is not repeated.
  long fresh = 1;
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &fresh);
  // A kept connection the server had just closed fails before any answer: once more on a new one.
  if (fresh == 0 && !cancel && (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING)) {
    // collect() appends, so leftovers of the first try must go before the second.
    answer.clear();
    r.summary = false;
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    rc = curl_easy_perform(curl);
  }
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    r.body = answer;
    if (!r.ok()) {
      r.error = answer.empty() ? "no message" : answer;
      if (r.status == 200) r.error = "not an insert's answer: " + r.error;
    }
  } else {
    // The status stays 0 here, which pump() takes to mean that no HTTP answer came.
    r.error = rc == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : curl_easy_strerror(rc);
  }
  while (!r.error.empty() && (r.error.back() == '\n' || r.error.back() == '\r')) r.error.pop_back();
  // Freed only now, because curl keeps just a pointer to the list and the second try needs it too.
  curl_slist_free_all(headers);
  return r;
}

// Shuts the sockets down instead of closing them: a waiting request returns at once, while curl
// still owns the descriptors and closes them through closeSocket().
void ClickHouseDelivery::abortConnections(const std::atomic<bool>* cancel) {
  std::lock_guard lock(gSocketsMutex);
  auto [from, to] = gSockets.equal_range(cancel);
  for (auto it = from; it != to; ++it) ::shutdown(it->second, SHUT_RDWR);
}

}  // namespace pl
