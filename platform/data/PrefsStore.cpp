#include "platform/data/PrefsStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <fstream>
#include <mutex>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsRows.h"

namespace pl {
namespace fs = std::filesystem;
namespace {

using prefsrows::kKindFloat;
using prefsrows::kKindInt;
using prefsrows::kKindString;

// "sum" is each row's checksum (prefsrows::checksum); stores made before it have the column
// added at open, and their rows without one are taken as they are.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, sum INTEGER) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value, sum) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value, sum = excluded.sum";

enum class RowRead { Ok, UnknownKind, BadSum };

// The value of a row selected as (key, kind, value[, sum]); a sum that does not match means a
// byte of the row changed since it was written.
RowRead readRow(sqlite3_stmt* stmt, bool withSum, std::string& key, prefsrows::Value& value) {
  const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  key.assign(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  switch (sqlite3_column_int(stmt, 1)) {
    case kKindInt: value = static_cast<std::int32_t>(sqlite3_column_int(stmt, 2)); break;
    case kKindFloat: value = static_cast<float>(sqlite3_column_double(stmt, 2)); break;
    case kKindString: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      value = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
      break;
    }
    default: return RowRead::UnknownKind;
  }
  if (withSum && sqlite3_column_type(stmt, 3) != SQLITE_NULL &&
      sqlite3_column_int64(stmt, 3) != prefsrows::checksum(key, value))
    return RowRead::BadSum;
  return RowRead::Ok;
}

bool hasSumColumn(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const bool has = sqlite3_prepare_v2(db, "SELECT sum FROM prefs LIMIT 0", -1, &stmt, nullptr) == SQLITE_OK;
  sqlite3_finalize(stmt);
  return has;
}

std::string errorText(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db) {
    const char* msg = sqlite3_errmsg(db);
    if (msg && text != msg) text.append(": ").append(msg);
  }
  return text;
}

// Result codes that mean the file's content is not a store we can read, as opposed to the file
// being unreachable right now (locked, missing folder, no permission).
bool isUnreadableContent(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How often a locked store is tried again for writing.
constexpr std::int64_t kRetryWritableMs = 3000;

constexpr const char* kNotSavedNotice = "Progress cannot be saved right now";

// The kill-at-write test hook: -1 when off.
std::atomic<long> gKillAtWrite{-1};
std::atomic<long> gWritesSeen{0};
std::once_flag gKillFromEnv;

void countWrite() {
  const long at = gKillAtWrite.load();
  if (at < 0) return;
  if (gWritesSeen.fetch_add(1) + 1 == at) raise(SIGKILL);
}

std::string fnvHex(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Reads every row of `db`'s prefs table that can be read into `out`. A damaged table stops a scan
// at the first bad page, so the keys are scanned from both ends. Returns the rows of unknown
// kind; `complete` tells whether a scan reached its end without an error.
int readRows(sqlite3* db, std::unordered_map<std::string, std::variant<std::int32_t, float, std::string>>& out,
             bool& complete) {
  int skipped = 0;
  complete = false;
  const bool withSum = hasSumColumn(db);
  for (const char* sql : {"SELECT key, kind, value, sum FROM prefs ORDER BY key ASC",
                          "SELECT key, kind, value, sum FROM prefs ORDER BY key DESC",
                          "SELECT key, kind, value FROM prefs ORDER BY key ASC",
                          "SELECT key, kind, value FROM prefs ORDER BY key DESC"}) {
    if (withSum != (std::strstr(sql, "sum") != nullptr)) continue;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return skipped;
    }
    int rc = SQLITE_OK;
    std::string key;
    prefsrows::Value value;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (readRow(stmt, withSum, key, value) != RowRead::Ok) {
        ++skipped;
        continue;
      }
      out.emplace(key, std::move(value));
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE) {
      complete = true;
      return skipped;  // one whole scan: the other direction has nothing more
    }
  }
  return skipped;
}

// A file cut short (a crash or a disk fault) ends inside a page and its header still counts the
// lost pages, which makes SQLite refuse the whole file. Trims the copy at `path` to whole pages
// and writes the page count that is really there, so the pages that survived can be read.
void trimToWholePages(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size < 100) return;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return;
  unsigned char header[100];
  if (std::fread(header, 1, sizeof header, f) == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0) {
    std::uint32_t pageSize = (static_cast<std::uint32_t>(header[16]) << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const std::uint32_t counted = (static_cast<std::uint32_t>(header[28]) << 24) | (header[29] << 16) |
                                  (header[30] << 8) | header[31];
    const auto whole = static_cast<std::uint32_t>(size / std::max<std::uint32_t>(pageSize, 512));
    if (pageSize >= 512 && (size % pageSize != 0 || counted > whole) && whole > 0) {
      const unsigned char count[4] = {static_cast<unsigned char>(whole >> 24), static_cast<unsigned char>(whole >> 16),
                                      static_cast<unsigned char>(whole >> 8), static_cast<unsigned char>(whole)};
      std::fseek(f, 28, SEEK_SET);
      std::fwrite(count, 1, 4, f);
      std::fclose(f);
      fs::resize_file(path, static_cast<std::uintmax_t>(whole) * pageSize, ec);
      return;
    }
  }
  std::fclose(f);
}

// Stores of this process whose file is open for writing, by canonical path. Reading such a file
// through another descriptor and closing it would drop the owner's POSIX locks, so a second
// store on it reads the owner's values instead of copying the file.
std::mutex gOpenMutex;
std::unordered_map<std::string, const std::unordered_map<std::string, std::variant<std::int32_t, float, std::string>>*>
    gOpenStores;

std::string canonicalKey(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// Opens the file at `path` (with its journal) from a scratch copy, so a file locked, read-only or
// damaged is read without being touched. Returns the rows read; `why` says when none could be.
std::unordered_map<std::string, std::variant<std::int32_t, float, std::string>> readCopy(const std::string& path,
                                                                                       std::string& why) {
  std::unordered_map<std::string, std::variant<std::int32_t, float, std::string>> rows;
  {
    std::lock_guard lock(gOpenMutex);
    if (auto it = gOpenStores.find(canonicalKey(path)); it != gOpenStores.end()) return *it->second;
  }
  std::error_code ec;
  std::string scratchTemplate = (fs::temp_directory_path(ec) / "pl-prefs-copy-XXXXXX").string();
  if (ec || !mkdtemp(scratchTemplate.data())) {
    why = "no scratch folder for a copy";
    return rows;
  }
  const fs::path scratch = scratchTemplate;
  const fs::path copy = scratch / "copy.sqlite3";
  fs::copy_file(path, copy, ec);
  if (!ec && fs::exists(path + "-wal")) fs::copy_file(path + "-wal", copy.string() + "-wal", ec);
  if (!ec) trimToWholePages(copy);
  if (ec) {
    why = "cannot copy the file: " + ec.message();
  } else {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      bool complete = false;
      readRows(db, rows, complete);
      if (rows.empty() && !complete) why = "no readable rows: " + std::string(sqlite3_errmsg(db));
    } else {
      why = "cannot open a copy";
    }
    sqlite3_close_v2(db);
  }
  fs::remove_all(scratch, ec);
  return rows;
}

}  // namespace

PrefsStore::PrefsStore(const std::string& filePath) : path_(filePath) {
  std::call_once(gKillFromEnv, [] {
    if (const char* at = std::getenv("PL_TEST_KILL_AT_WRITE"); at && *at) setKillAtWrite(std::atol(at));
  });
  std::string why;
  OpenResult result = openAndLoad(why, values_);
  if (result == OpenResult::Unreadable) {
    closeDb();
    values_.clear();
    if (std::string aside = path_; moveAside(why, aside)) {
      result = openAndLoad(why, values_);
      if (result == OpenResult::Ok) salvage(aside);
    } else {
      result = OpenResult::CannotOpen;
      why = "could not move the unreadable file aside";
    }
  }
  if (result == OpenResult::Ok) {
    {
      std::lock_guard lock(gOpenMutex);
      gOpenStores[canonicalKey(path_)] = &values_;
    }
    mergeFallback();
    return;
  }
  closeDb();
  values_.clear();
  std::error_code ec;
  if (fs::is_regular_file(path_, ec)) {
    // The saved values exist: show them, and say once that progress is not saved.
    openReadOnly(why, result == OpenResult::CannotOpen);
    if (!sameProcessCopy_) mergeFallback();
    return;
  }
  notice_ = kNotSavedNotice;
  log::error("prefs: cannot open store '" + path_ + "' (" + why +
             "); values are kept in memory and written to '" + fallbackPath() + "' at quit");
  mergeFallback();
}

void PrefsStore::setKillAtWrite(long n) {
  gWritesSeen = 0;
  gKillAtWrite = n > 0 ? n : -1;
}

std::string PrefsStore::tempFallbackPath() const {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return ((ec ? fs::path("/tmp") : tmp) / ("pocketleap-unsaved-" + fnvHex(canonicalKey(path_)) + ".json")).string();
}

// Values a session could not store, kept at its quit: taken in now, and the file removed once
// they are in the store.
void PrefsStore::mergeFallback() {
  for (const std::string& file : {fallbackPath(), tempFallbackPath()}) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
      log::error("prefs: unsaved values file '" + file + "' is unreadable; left as it is");
      continue;
    }
    std::size_t taken = 0;
    begin();
    for (const auto& [key, entry] : doc["values"].items()) {
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) continue;
      const std::string kind = entry[0].get<std::string>();
      const auto& v = entry[1];
      if (kind == "int" && v.is_number_integer() && v.get<long long>() >= std::numeric_limits<std::int32_t>::min() &&
          v.get<long long>() <= std::numeric_limits<std::int32_t>::max()) {
        set(key, static_cast<std::int32_t>(v.get<long long>()));
      } else if (kind == "float" && v.is_number()) {
        set(key, v.get<float>());
      } else if (kind == "string" && v.is_string()) {
        set(key, v.get<std::string>());
      } else {
        continue;
      }
      ++taken;
    }
    commit();
    if (db_ && !readOnly_ && pending_.empty()) {
      fs::remove(file, ec);
      log::info("prefs: stored " + std::to_string(taken) + " value(s) an earlier session could not save, from '" +
                file + "'");
    } else {
      log::info("prefs: took " + std::to_string(taken) + " unsaved value(s) from '" + file +
                "'; they are kept until the store can be written");
    }
  }
}

// Writes every value not on disk to the fallback file (atomically: a temporary file renamed).
void PrefsStore::writeFallback() {
  nlohmann::json values = nlohmann::json::object();
  for (const auto& key : pending_) {
    auto it = values_.find(key);
    if (it == values_.end()) continue;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) values[key] = {"int", *i};
    else if (const auto* f = std::get_if<float>(&it->second)) values[key] = {"float", std::isfinite(*f) ? *f : 0.0f};
    else values[key] = {"string", std::get<std::string>(it->second)};
  }
  if (values.empty()) return;
  const std::string text = nlohmann::json{{"store", path_}, {"values", values}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (const std::string& file : {fallbackPath(), tempFallbackPath()}) {
    const std::string part = file + ".part";
    bool ok = false;
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << text;
      out.flush();
      ok = static_cast<bool>(out);
    }
    std::error_code ec;
    if (ok) fs::rename(part, file, ec);
    if (ok && !ec) {
      log::info("prefs: " + std::to_string(values.size()) + " value(s) could not be stored in '" + path_ +
                "'; kept in '" + file + "' for the next launch");
      return;
    }
    fs::remove(part, ec);
  }
  log::error("prefs: " + std::to_string(values.size()) + " value(s) could not be stored in '" + path_ +
             "' nor kept in a fallback file: they are lost");
}

PrefsStore::~PrefsStore() {
  {
    std::lock_guard lock(gOpenMutex);
    if (auto it = gOpenStores.find(canonicalKey(path_)); it != gOpenStores.end() && it->second == &values_)
      gOpenStores.erase(it);
  }
  while (depth_ > 0) commit();
  if (db_ && !readOnly_ && !pending_.empty()) retryPending();
  if (!pending_.empty() && !sameProcessCopy_) writeFallback();
  closeDb();
}

void PrefsStore::openReadOnly(const std::string& why, bool retry) {
  std::string copyWhy;
  {
    std::lock_guard lock(gOpenMutex);
    sameProcessCopy_ = gOpenStores.count(canonicalKey(path_)) != 0;
  }
  values_ = readCopy(path_, copyWhy);
  readOnly_ = true;
  retryWrites_ = retry;
  lastRetryMs_ = nowMs();
  notice_ = kNotSavedNotice;
  log::error("prefs: cannot open store '" + path_ + "' for writing (" + why + "); showing its " +
             std::to_string(values_.size()) + " saved value(s) read-only" +
             (copyWhy.empty() ? std::string() : " (" + copyWhy + ")") + ": progress made now will not be saved" +
             (retry ? " unless the store can be written again (tried again every few seconds)" : ""));
}

void PrefsStore::retryWritable() {
  if (!retryWrites_ || nowMs() - lastRetryMs_ < kRetryWritableMs) return;
  lastRetryMs_ = nowMs();
  std::string why;
  Values onDisk;
  if (openAndLoad(why, onDisk) != OpenResult::Ok) {
    closeDb();
    return;
  }
  // Values set meanwhile win over the file; the rest of the file is taken as it is now.
  for (auto& [key, value] : onDisk)
    if (!pending_.count(key)) values_[key] = std::move(value);
  readOnly_ = false;
  retryWrites_ = false;
  sameProcessCopy_ = false;
  {
    std::lock_guard lock(gOpenMutex);
    gOpenStores[canonicalKey(path_)] = &values_;
  }
  retryPending();
  updateNotice();
  log::info("prefs: store '" + path_ + "' can be written again; values set meanwhile are saved");
  if (pending_.empty()) {
    std::error_code ec;
    fs::remove(fallbackPath(), ec);
    fs::remove(tempFallbackPath(), ec);
  }
}

// Takes what survives of a damaged file: the rows its tree still reaches, then the rows on leaf
// pages the tree no longer reaches (a file cut short loses the pages that lead to them).
void PrefsStore::salvage(const std::string& asidePath) {
  std::string why;
  Values rows = readCopy(asidePath, why);
  const std::size_t fromTree = rows.size();
  const prefsrows::LeafScan leaves = prefsrows::scanLeafPages(asidePath);
  for (const auto& [key, value] : leaves.rows) rows.emplace(key, value);
  if (rows.empty()) {
    log::error("prefs: nothing could be recovered from the damaged file '" + asidePath + "'");
    return;
  }
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& [key, value] : rows) {
    std::string writeWhy;
    if (writeThrough(key, value, writeWhy)) {
      values_[key] = value;
      ++salvaged_;
    }
  }
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  log::error("prefs: recovered " + std::to_string(salvaged_) + " value(s) from the damaged file '" + asidePath +
             "' into the fresh store (" + std::to_string(fromTree) + " read through its tree, " +
             std::to_string(rows.size() - fromTree) + " more from " + std::to_string(leaves.pages) +
             " leaf page(s); " + std::to_string(leaves.rejected) + " unreadable row(s) left out)");
}

PrefsStore::OpenResult PrefsStore::openAndLoad(std::string& why, Values& into) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    why = errorText(db_, rc);
    return OpenResult::CannotOpen;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 100);

  auto fail = [&](int code) {
    why = errorText(db_, code);
    return isUnreadableContent(code) ? OpenResult::Unreadable : OpenResult::CannotOpen;
  };

  // Each set appends one page to the journal, so small pages (for a new file; an existing file
  // keeps its own) and a lock held for the whole session (no per-statement locking, no shared-
  // memory index) bring a set to about half its default cost. The price: another process, or a
  // second store on the same file, cannot open it while this one is open.
  rc = sqlite3_exec(db_, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  // journal_mode answers with the mode in effect; it stays "delete" where WAL is unsupported.
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!mode || std::string(mode) != "wal") {
      log::info(std::string("prefs: WAL journal not available, using '") + (mode ? mode : "?") + "'");
    }
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) return fail(rc);

  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  // A damaged file can open fine and fail later; check the pages now, while a fresh start is
  // still harmless.
  stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string text = verdict ? verdict : "";
    sqlite3_finalize(stmt);
    if (text != "ok") {
      // The report can run to many lines; one log line is enough to say what was wrong.
      for (auto& c : text) {
        if (c == '\n') c = ' ';
      }
      if (text.size() > 160) text = text.substr(0, 160) + "...";
      why = "integrity check failed: " + text;
      return OpenResult::Unreadable;
    }
  } else {
    sqlite3_finalize(stmt);
    return fail(rc);
  }

  rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  // A "prefs" table of another shape makes this fail: the file is not ours to interpret.
  stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    why = "unexpected table layout: " + errorText(db_, rc);
    return OpenResult::Foreign;  // perhaps a later version's store: left as it is
  }
  sqlite3_finalize(stmt);
  if (!hasSumColumn(db_)) {
    rc = sqlite3_exec(db_, "ALTER TABLE prefs ADD COLUMN sum INTEGER", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value, sum FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  int skipped = 0, badSums = 0;
  std::string key;
  prefsrows::Value value;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    switch (readRow(stmt, true, key, value)) {
      case RowRead::Ok: into[key] = std::move(value); break;
      case RowRead::UnknownKind: ++skipped; break;
      case RowRead::BadSum:
        ++badSums;
        log::error("prefs: the saved value of '" + key + "' in '" + path_ +
                   "' fails its checksum (the file was changed or damaged); its default is used");
        break;
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(rc);
  if (skipped > 0) {
    log::error("prefs: ignored " + std::to_string(skipped) + " row(s) of unknown kind in '" + path_ + "'");
  }
  damagedRows_ = static_cast<std::size_t>(badSums);

  rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  return OpenResult::Ok;
}

void PrefsStore::closeDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) {
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) {
      log::error("prefs: closing '" + path_ + "' failed: " + errorText(db_, rc));
      sqlite3_close_v2(db_);
    }
  }
  db_ = nullptr;
}

bool PrefsStore::moveAside(const std::string& why, std::string& asidePath) {
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) return false;

  const std::string base = path_ + ".corrupt-" + timestamp();
  std::string aside = base;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  fs::rename(path_, aside, ec);
  if (ec) {
    log::error("prefs: store file '" + path_ + "' is unreadable (" + why + ") and could not be moved to '" +
               aside + "': " + ec.message());
    return false;
  }
  // A leftover journal belongs to the old file; replaying it into the fresh one would be wrong.
  if (fs::exists(path_ + "-wal", ec)) fs::rename(path_ + "-wal", aside + "-wal", ec);
  fs::remove(path_ + "-shm", ec);
  fs::remove(path_ + "-journal", ec);
  log::error("prefs: store file '" + path_ + "' is unreadable (" + why + "); moved it aside to '" + aside +
             "' and started a fresh store");
  asidePath = aside;
  return true;
}

int PrefsStore::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
  if (const auto* f = std::get_if<float>(&it->second)) {
    if (std::isnan(*f)) return def;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    const double d = std::trunc(static_cast<double>(*f));
    if (d <= lo) return std::numeric_limits<int>::min();
    if (d >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
  }
  return def;
}

float PrefsStore::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const auto* f = std::get_if<float>(&it->second)) return *f;
  if (const auto* i = std::get_if<std::int32_t>(&it->second)) return static_cast<float>(*i);
  return def;
}

std::string PrefsStore::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}

bool PrefsStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

PrefsStore::Kind PrefsStore::kindOf(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return Kind::None;
  switch (it->second.index()) {
    case 0: return Kind::Int;
    case 1: return Kind::Float;
    default: return Kind::String;
  }
}

void PrefsStore::setInt(const std::string& key, int value) { set(key, static_cast<std::int32_t>(value)); }
void PrefsStore::setFloat(const std::string& key, float value) { set(key, value); }
void PrefsStore::setString(const std::string& key, const std::string& value) { set(key, value); }

void PrefsStore::set(const std::string& key, Value value) {
  auto& slot = values_[key];
  slot = std::move(value);
  if (readOnly_) {
    pending_.insert(key);
    retryWritable();
    return;
  }
  if (!db_) {
    pending_.insert(key);  // memory only: kept for the fallback file at quit
    return;
  }
  std::string why;
  if (depth_ > 0) {
    group_.insert(key);
    if (groupFailed_) return;  // rolled back at commit; the whole group is retried later
    if (!inSqlTxn_) {
      if (!exec("BEGIN", why)) {
        groupFailed_ = true;
        writesFailed("'" + key + "'", why);
        return;
      }
      inSqlTxn_ = true;
    }
    if (!writeThrough(key, slot, why)) {
      groupFailed_ = true;
      writesFailed("'" + key + "'", why);
    }
    return;
  }
  if (writeThrough(key, slot, why)) {
    if (!pending_.empty()) {
      pending_.erase(key);
      retryPending();
    }
  } else {
    pending_.insert(key);
    writesFailed("'" + key + "'", why);
  }
}

void PrefsStore::begin() { ++depth_; }

void PrefsStore::commit() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  std::string why;
  const bool ok = !groupFailed_ && (!inSqlTxn_ || commitGroup(why));
  if (!ok && inSqlTxn_ && db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (!ok) {
    pending_.insert(group_.begin(), group_.end());
    if (!why.empty()) writesFailed(std::to_string(group_.size()) + " value(s)", why);
  } else {
    for (const auto& key : group_) pending_.erase(key);
  }
  inSqlTxn_ = false;
  groupFailed_ = false;
  group_.clear();
  if (ok && !pending_.empty()) retryPending();
}

bool PrefsStore::commitGroup(std::string& why) { return exec("COMMIT", why); }

bool PrefsStore::exec(const char* sql, std::string& why) {
  countWrite();
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  why = errorText(db_, rc);
  return false;
}

void PrefsStore::writesFailed(const std::string& what, const std::string& why) {
  lastPendingRetryMs_ = nowMs();
  updateNotice();
  if (failing_) return;
  failing_ = true;
  log::error("prefs: writing " + what + " to '" + path_ + "' failed (" + why +
             "); progress is kept in memory, retried every few seconds, and kept in a fallback file at quit");
}

void PrefsStore::writesWork() {
  if (failing_) {
    failing_ = false;
    log::info("prefs: earlier failed writes to '" + path_ + "' are now stored");
  }
  updateNotice();
}

void PrefsStore::updateNotice() {
  const bool saved = db_ && !readOnly_ && pending_.empty();
  notice_ = saved ? std::string() : std::string(kNotSavedNotice);
}

void PrefsStore::poll() {
  if (readOnly_) {
    retryWritable();
    return;
  }
  if (!db_ || pending_.empty() || depth_ > 0) return;
  if (nowMs() - lastPendingRetryMs_ < kRetryWritableMs) return;
  lastPendingRetryMs_ = nowMs();
  retryPending();
}

bool PrefsStore::writeThrough(const std::string& key, const Value& value, std::string& why) {
  sqlite3_stmt* st = upsert_;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(st, 2, kKindInt);
    sqlite3_bind_int(st, 3, *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(st, 2, kKindFloat);
    sqlite3_bind_double(st, 3, static_cast<double>(*f));
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_int(st, 2, kKindString);
    sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  countWrite();
  sqlite3_bind_int64(st, 4, prefsrows::checksum(key, value));
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) return true;
  why = errorText(db_, rc);
  return false;
}

// Writes every failed value again in one transaction: a group that failed is stored whole or not.
void PrefsStore::retryPending() {
  if (!db_ || readOnly_ || pending_.empty() || depth_ > 0) return;
  std::string why;
  bool ok = exec("BEGIN", why);
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    if (auto value = values_.find(*it); value != values_.end()) ok = writeThrough(value->first, value->second, why);
  }
  if (ok) ok = exec("COMMIT", why);
  if (!ok) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    writesFailed(std::to_string(pending_.size()) + " value(s)", why);
    return;
  }
  pending_.clear();
  writesWork();
}

// ---- Prefs ------------------------------------------------------------------------------------

std::mutex Prefs::mutex_;
std::unique_ptr<PrefsStore> Prefs::store_;

void Prefs::open(const std::string& dataDir) {
  std::lock_guard lock(mutex_);
  store_.reset();
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  store_ = std::make_unique<PrefsStore>((fs::path(dataDir) / kFileName).string());
}

void Prefs::close() {
  std::lock_guard lock(mutex_);
  store_.reset();
}

PrefsStore& Prefs::current() {
  if (!store_) store_ = std::make_unique<PrefsStore>((fs::path(paths::dataDir()) / kFileName).string());
  return *store_;
}

PrefsStore* Prefs::store() {
  std::lock_guard lock(mutex_);
  return &current();
}

int Prefs::GetInt(const std::string& key, int def) {
  std::lock_guard lock(mutex_);
  return current().getInt(key, def);
}
void Prefs::SetInt(const std::string& key, int value) {
  std::lock_guard lock(mutex_);
  current().setInt(key, value);
}
float Prefs::GetFloat(const std::string& key, float def) {
  std::lock_guard lock(mutex_);
  return current().getFloat(key, def);
}
void Prefs::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(mutex_);
  current().setFloat(key, value);
}
std::string Prefs::GetString(const std::string& key, const std::string& def) {
  std::lock_guard lock(mutex_);
  return current().getString(key, def);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  current().setString(key, value);
}
int Prefs::AddInt(const std::string& key, int delta, int def) {
  std::lock_guard lock(mutex_);
  PrefsStore& s = current();
  const int value = addSaturated(s.getInt(key, def), delta);
  s.setInt(key, value);
  return value;
}
std::string Prefs::Notice() {
  std::lock_guard lock(mutex_);
  return current().notice();
}
std::string Prefs::Poll() {
  std::lock_guard lock(mutex_);
  current().poll();
  return current().notice();
}
// A transaction groups the sets of the store open now; it opens none (an engine stepped with no
// store open, as in tools and benchmarks, writes nothing).
Prefs::Transaction::Transaction() {
  std::lock_guard lock(mutex_);
  if ((store_ptr_ = store_.get())) store_ptr_->begin();
}
Prefs::Transaction::~Transaction() {
  std::lock_guard lock(mutex_);
  // The store may have been closed or replaced meanwhile (a test reopening it): its own close
  // committed the group, and the new one has none open.
  if (store_ptr_ && store_.get() == store_ptr_) store_ptr_->commit();
}
bool Prefs::HasKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  return current().hasKey(key);
}
PrefsStore::Kind Prefs::KindOf(const std::string& key) {
  std::lock_guard lock(mutex_);
  return current().kindOf(key);
}

}  // namespace pl
