#pragma once
// Analytics delivery to a ClickHouse server: a durable outbox on disk and a worker that sends
// what it holds in batches over ClickHouse's HTTP interface.
//
//   settings.json   {"analytics_url": "http://127.0.0.1:18123/", "analytics_batch": 50,
//                    "analytics_max_age_s": 30, "analytics_user": "...", "analytics_password": "..."}
//
// The outbox is one SQLite file next to the preferences store ("analytics_outbox.sqlite3", WAL
// journal, synchronous=NORMAL). An event is one row appended on the caller's thread (a few
// microseconds: no network, no waiting on the worker beyond a short row lock); every append that
// has returned survives a crash of the process. The outbox holds at most `capacity` events:
// beyond that the oldest are dropped, with a log line. It also keeps the player id (random,
// made when the outbox is first created) and numbers every event in order (`seq`, never reused).
// The file stays locked while the outbox is open: a second copy of the game keeps its events in
// memory for that run (with a log line) rather than sharing or disturbing the file.
//
// The worker sends a batch when `batch` events wait or the oldest has waited `maxAgeSeconds`,
// as "INSERT INTO <table> (columns...) FORMAT JSONEachRow", one JSON object per line, on one kept
// connection. Rows leave the outbox
// only once the server answered 2xx; a failure waits 1 s, then 2 s, 4 s ... up to 5 minutes
// (with a little per-player jitter) before the next try. A batch that reached the server but
// whose answer was lost is sent again: the events table folds such rows by (player_id, seq).
// The password never appears in a log line; the address is logged without user information.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pl {

// The analytics delivery settings of settings.json.
struct AnalyticsSettings {
  std::string url;          // "analytics_url": the server's HTTP interface; empty: JSON-lines files
  int batch = 50;           // "analytics_batch": events per request (1..10000)
  double maxAgeSeconds = 30;  // "analytics_max_age_s": the oldest event waits at most this long
  std::string user;         // "analytics_user"
  std::string password;     // "analytics_password"
  // "analytics_table". Unset, rows go to the server's buffer table, which writes them to the
  // events table in a few large parts; a server without it gets them in `fallbackTable`.
  std::string table = "events_buffer";
  std::string fallbackTable = "events";  // empty: the table was named, no other is tried
  size_t capacity = 100000;      // "analytics_outbox_cap": events kept while offline

  // Reads the settings file; a missing file or missing "analytics_url" gives an empty url.
  // Values of the wrong type or out of range are logged and keep their defaults.
  static AnalyticsSettings fromFile(const std::string& path);
};

// One event waiting in the outbox.
struct OutboxEvent {
  int64_t seq = 0;        // order of appending, from 1; never reused in this outbox
  int64_t clientMs = 0;   // client wall-clock time, milliseconds since 1970 (UTC)
  int session = 1;        // the "session" counter when the event was made
  std::string version;    // the game version that made it
  std::string client;     // "analytics" or "attribution"
  std::string name;
  std::string params;     // JSON object of the parameters, in their order
};

class AnalyticsOutbox {
 public:
  static constexpr const char* kFileName = "analytics_outbox.sqlite3";

  // Opens or creates the outbox file. A file that is not a database is moved aside to
  // "<file>.corrupt-<time>" and a fresh one started; a file locked by another outbox, or a path
  // that cannot be opened at all, keeps the events in memory for this run. Never throws.
  AnalyticsOutbox(const std::string& path, size_t capacity);
  ~AnalyticsOutbox();
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  // Appends one event (its seq is assigned here and returned). Drops the oldest beyond capacity.
  int64_t append(int64_t clientMs, int session, const std::string& version, const std::string& client,
                 const std::string& name, const std::string& params);
  // Up to `max` of the oldest events, oldest first.
  std::vector<OutboxEvent> peek(size_t max);
  // Removes every event with seq <= `lastSeq` (a delivered batch).
  void remove(int64_t lastSeq);
  size_t size();
  // Client time of the oldest waiting event.
  std::optional<int64_t> oldestClientMs();
  const std::string& playerId() const { return playerId_; }
  const std::string& path() const { return path_; }
  bool persistent() const { return persistent_; }
  size_t capacity() const { return capacity_; }
  // Events dropped because the outbox was full, since it was opened.
  uint64_t dropped() const { return dropped_; }

  // Events lost and not yet reported to the server: dropped at the cap, or not written because
  // the disk refused them. Kept in the outbox file, so a loss survives a restart.
  struct Drops {
    uint64_t cap = 0;
    uint64_t disk = 0;
  };
  Drops unreportedDrops();
  static constexpr const char* kDropEvent = "analytics_dropped";
  // Appends one kDropEvent ({"dropped_cap": N, "dropped_disk": M}) and clears the counts, in one
  // transaction; false when nothing was lost or the event could not be written (counts kept).
  bool appendDropReport(int64_t clientMs, int session, const std::string& version);

 private:
  bool open(const std::string& file, std::string& why);
  void close();
  bool exec(const char* sql);
  void dropOldest(size_t count);
  bool insertLocked(int64_t clientMs, int session, const std::string& version, const std::string& client,
                    const std::string& name, const std::string& params);
  void saveDropsLocked();

  std::string path_;
  size_t capacity_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* peek_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::string playerId_;
  size_t count_ = 0;
  uint64_t dropped_ = 0;
  Drops unreported_;
  bool persistent_ = false;
};

// The answer to one request.
struct PostResult {
  long status = 0;       // HTTP status; 0 when no answer arrived
  std::string error;     // transport error or the server's message; empty on success
  std::string body;      // what the server answered (at most 4 KB)
  bool summary = false;  // the answer carried ClickHouse's X-ClickHouse-Summary header
  // What ClickHouse answers a successful INSERT: 200 with its summary header, or (older servers)
  // 200 with an empty body. Any other answer, a 2xx included, leaves the rows in the outbox.
  bool ok() const;
};

// A server's text made safe for a log line: escaped, at most 200 characters.
std::string peerText(const std::string& text);

// Sends the outbox to the server; pump() does one step, start() runs pump() on a worker thread.
class ClickHouseDelivery {
 public:
  using Clock = std::function<int64_t()>;  // wall-clock milliseconds since 1970
  using Post = std::function<PostResult(const std::string& url, const std::string& body, const AnalyticsSettings&,
                                        const std::atomic<bool>& cancel)>;

  static constexpr int64_t kFirstRetryMs = 1000;
  static constexpr int64_t kMaxRetryMs = 300000;

  // `clock` and `post` default to the system clock and a curl POST.
  ClickHouseDelivery(std::shared_ptr<AnalyticsOutbox> outbox, AnalyticsSettings settings, Clock clock = {},
                     Post post = {});
  ~ClickHouseDelivery();  // stop()
  ClickHouseDelivery(const ClickHouseDelivery&) = delete;
  ClickHouseDelivery& operator=(const ClickHouseDelivery&) = delete;

  enum class Step { Idle, Sent, Failed, Backoff };
  // Sends one batch when one is due (with `flush`: whenever events wait) and no retry wait is
  // running.
  Step pump(bool flush = false);
  // True when a batch is due now (count or age), ignoring the retry wait.
  bool due();

  // Appends an event made now, and wakes the worker when a batch is full.
  void record(const std::string& client, const std::string& name, const std::string& params, int session);

  // The worker thread. stop() lets it make one last try with what waits (the game is quitting),
  // gives a request in flight up to kStopGraceMs while delivery works (none after a failure),
  // then aborts it at once; unsent events stay in the outbox for the next launch.
  static constexpr int kStopGraceMs = 500;
  void start();
  void stop();
  bool running() const { return worker_.joinable(); }

  // The wait before the next try after `failures` failed tries in a row (0: none).
  int64_t retryDelayMs(int failures);
  int failures() const { return failures_; }
  int64_t nextTryMs() const { return nextTryMs_; }
  const AnalyticsSettings& settings() const { return settings_; }
  AnalyticsOutbox& outbox() { return *outbox_; }

  // The request body for a batch: one JSON object per line.
  std::string body(const std::vector<OutboxEvent>& events) const;
  // The request address: the url with the INSERT query appended.
  std::string insertUrl() const;
  // True when `r` is the server saying that `table` does not exist (ClickHouse's code 60).
  static bool unknownTable(const PostResult& r, const std::string& table);
  // `url` without user information ("http://user:pw@host/" -> "http://host/").
  static std::string redacted(const std::string& url);
  // The default transport: a POST with curl (basic authentication when a user is set).
  static PostResult curlPost(const std::string& url, const std::string& body, const AnalyticsSettings& settings,
                             const std::atomic<bool>& cancel);
  // The same on a handle kept by the caller (`handle` points to a CURL*, made on first use), so
  // one connection carries every request while the server keeps it open.
  static PostResult curlPostOn(void** handle, const std::string& url, const std::string& body,
                               const AnalyticsSettings& settings, const std::atomic<bool>& cancel);

 private:
  void run();
  void closeConnection();
  // Shuts down the sockets of this delivery's requests in flight (see stop()).
  static void abortConnections(const std::atomic<bool>* cancel);

  std::shared_ptr<AnalyticsOutbox> outbox_;
  AnalyticsSettings settings_;
  Clock clock_;
  Post post_;
  std::mt19937 jitter_;
  std::atomic<int> failures_{0};
  std::atomic<int64_t> nextTryMs_{0};
  long lastLoggedStatus_ = -1;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool wakeRequested_ = false;
  std::atomic<bool> stop_{false};    // the worker loop ends
  std::atomic<bool> cancel_{false};  // a request in flight is aborted
  std::atomic<bool> finished_{false};
  std::atomic<int> lastSession_{1};
  void* curl_ = nullptr;  // the curl handle kept between requests (HTTP keep-alive)
  std::thread worker_;
};

// The game version every event carries.
const char* gameVersion();

// What every row says about the device: "platform" ("linux", "windows", "macos", "android",
// "ios"), "locale" (from LC_ALL / LC_MESSAGES / LANG: "de_DE.UTF-8" gives "de_DE"; "C", "POSIX"
// and none give "") and "country" (the country lookup's two-letter code once one was found, else "").
const char* platformName();
std::string localeName();
std::string localeFrom(const char* lcAll, const char* lcMessages, const char* lang);
void setAnalyticsCountry(const std::string& code);  // ignores anything but two letters A-Z (and "XX", "XY")
std::string analyticsCountry();

}  // namespace pl
