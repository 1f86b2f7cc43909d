/*
 * Runs HTTP GET transfers through libcurl and turns every outcome, including refusals before any
 * traffic, into a Response. The asynchronous calls pack their arguments into a Job, which a pool
 * worker takes from a queue, passes to transfer() and answers by posting the callback to the main
 * thread. The blocking calls go straight to transfer() on the caller's thread. Two atomics span
 * both paths: one refuses transfers that have not started, the other makes running ones abort from
 * curl's progress callback.
 */
#include "platform/net/Web.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/net/Curl.h"

namespace pl::web {
namespace fs = std::filesystem;
namespace {

constexpr int kWorkers = 4;
constexpr double kDefaultTimeout = 60;
constexpr size_t kMaxTextBody = 32u << 20;  // get() answers larger than this are refused

// Checked on submission and again when transfer() starts, so a job queued before the switch-off
// still fails once a worker reaches it. A transfer already running is not interrupted.
std::atomic<bool> gNetworkEnabled{true};
// Set while shutdown() runs: every transfer's progress callback aborts.
std::atomic<bool> gAbort{false};

bool isWebUrl(const std::string& url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}


// State shared between transfer() and curl's callbacks, living on transfer()'s stack. A set `file`
// takes precedence over `text`. The two flags record why onData stopped, because curl itself
// reports only a general write error.
struct Sink {
  const std::atomic<bool>* cancel = nullptr;
  std::string* text = nullptr;
  FILE* file = nullptr;
  bool tooLarge = false;
  bool writeFailed = false;
  int64_t maxFileBytes = 0;  // download(): 0 = no cap
  int64_t written = 0;
};

// Returning anything other than `n` makes curl end the transfer, so each refusal sets its flag
// first and then returns 0.
size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->file) {
    // Tested before writing, so the file never exceeds the cap: with a cap of 100 and 90 written,
    // a chunk of 10 is accepted and one of 11 is refused whole.
    if (sink->maxFileBytes > 0 && sink->written + int64_t(n) > sink->maxFileBytes) {
      sink->tooLarge = true;
      return 0;
    }
    sink->written += int64_t(n);
    if (std::fwrite(data, 1, n, sink->file) != n) {
      sink->writeFailed = true;
      return 0;
    }
    return n;
  }
  if (sink->text->size() + n > kMaxTextBody) {
    sink->tooLarge = true;
    return 0;
  }
  sink->text->append(data, n);
  return n;
}

// One header line of the answer. A redirect starts a new answer: its status line clears the
// fields gathered so far.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* fields = static_cast<std::map<std::string, std::string>*>(user);
  const size_t n = size * count;
  // curl does not null-terminate header data, so the length must come from `n`.
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    fields->clear();
    return n;
  }
  const auto colon = line.find(':');
  // Skipped lines, such as the blank one that ends the header block, still return `n`; another
  // count would abort the transfer.
  if (colon == std::string_view::npos || colon == 0) return n;
  std::string name(line.substr(0, colon));
  // Response::header() looks names up exactly as given, so they are stored in lower case here:
  // "ETag:  abc " becomes "etag" -> "abc".
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  (*fields)[name] = std::string(value);
  return n;
}

// curl calls this regularly even while no data moves, and a non-zero result ends the transfer with
// CURLE_ABORTED_BY_CALLBACK. Pool jobs carry no cancel flag, so only gAbort stops them; gAbort
// also reaches blocking transfers on other threads.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* sink = static_cast<const Sink*>(user);
  return gAbort.load() || (sink->cancel && sink->cancel->load()) ? 1 : 0;
}

// Whether one of `lines` asks a conditional question (a 304 then means "keep what you have").
bool conditional(const std::vector<std::string>* lines) {
  if (!lines) return false;
  for (const std::string& line : *lines) {
    std::string name = line.substr(0, line.find(':'));
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "if-none-match" || name == "if-modified-since") return true;
  }
  return false;
}

Response noConnection() {
  Response r;
  r.error = "no connection";
  return r;
}

// One transfer on the calling thread. `filePath` null: the body is kept as text.
Response transfer(const std::string& url, double timeoutSeconds, const std::string* filePath,
                  const std::atomic<bool>* cancel = nullptr, int64_t maxFileBytes = 0,
                  const std::vector<std::string>* requestHeaders = nullptr) {
  Response r;
  if (!gNetworkEnabled.load()) return noConnection();
  // Every line must be a single "Name: value"; one bad line refuses the request before curl is
  // touched.
  if (requestHeaders)
    for (const std::string& line : *requestHeaders)
      if (line.find_first_of("\r\n") != std::string::npos || line.find(':') == std::string::npos) {
        r.error = "bad header";
        return r;
      }
  if (!isWebUrl(url)) {
    r.error = "unsupported url";
    return r;
  }
  if (!net::curlReady()) {
    r.error = "no network library: " + net::curlLib().missing;
    return r;
  }
  CURL* h = curl_easy_init();
  if (!h) {
    r.error = "cannot start a transfer";
    return r;
  }
  Sink sink;
  sink.cancel = cancel;
  sink.text = &r.body;
  sink.maxFileBytes = maxFileBytes;
  // The body goes to a sibling file so the one at `filePath` stays intact until the rename;
  // sharing the folder keeps both on one file system.
  std::string partPath;
  if (filePath) {
    partPath = *filePath + ".part";
    sink.file = std::fopen(partPath.c_str(), "wb");
    if (!sink.file) {
      // From here on, each early return has to release the curl handle itself.
      curl_easy_cleanup(h);
      r.error = "cannot write " + *filePath;
      return r;
    }
  }
  const double timeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeout;
  // curl reads a timeout of 0 as no limit, so tiny values are raised to 1 ms: 0.0004 s gives 0.4,
  // then 1.
  const long timeoutMs = static_cast<long>(std::max(1.0, timeout * 1000));
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals for its timeouts, which would be unsound with several threads
  // transferring at once.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  // Connecting gets at most 15 s of the total: a 60 s timeout allows 15000 ms, a 10 s one 10000
  // ms.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 15000L));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "PocketLeap/1.0");
  // The buffer must outlive the handle. It starts zeroed so that an empty first byte later means
  // curl gave no detail.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // curl calls the progress function only with this option at 0; without it neither cancelling nor
  // shutdown() could stop a transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.headers);
  // curl keeps a pointer to this list rather than a copy, so it is freed only after the transfer
  // has finished.
  curl_slist* extra = nullptr;
  if (requestHeaders)
    for (const std::string& line : *requestHeaders) extra = curl_slist_append(extra, line.c_str());
  if (extra) curl_easy_setopt(h, CURLOPT_HTTPHEADER, extra);

  const CURLcode code = curl_easy_perform(h);
  if (extra) curl_slist_free_all(extra);
  long status = 0;
  // Must be read before the handle is cleaned up. It stays 0 when no answer arrived.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(h);
  r.status = status;

  // CURLE_OK means only that the exchange completed; a 404 also arrives here and is judged by its
  // status.
  if (code == CURLE_OK && filePath) {
    // Only a 2xx body becomes the file; a 304 keeps the one there when the request asked so.
    std::error_code ec;
    if (status >= 200 && status < 300) {
      r.ok = true;
    } else if (status == 304 && conditional(requestHeaders) && fs::is_regular_file(*filePath, ec)) {
      r.ok = true;
      r.notModified = true;
    } else {
      r.error = "HTTP " + std::to_string(status);
    }
  } else if (code == CURLE_OK && status >= 200 && status < 400) {
    // A text request answered 304 is also ok, but `notModified` stays false, so the caller must
    // look at `status`.
    r.ok = true;
  } else if (code == CURLE_OK) {
    r.error = "HTTP " + std::to_string(status);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    r.error = "cancelled";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    r.error = "timed out";
  } else if (sink.tooLarge) {
    // The sink's flags separate a size refusal from a disk failure, since both reach this chain as
    // the same curl error.
    r.error = "response too large";
  } else if (sink.writeFailed) {
    r.error = "cannot write " + *filePath;
  } else {
    r.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  }

  if (sink.file) {
    // Closing flushes buffered bytes, so a full disk may show up only here. It has to come before
    // the rename, or a truncated file could replace a good one.
    const bool closed = std::fclose(sink.file) == 0;
    std::error_code ec;
    if (r.ok && !closed) {
      r.ok = false;
      r.error = "cannot write " + *filePath;
    }
    if (r.ok && !r.notModified) {
      // Replaces an existing file in one step, so readers see either the old content or the
      // complete new one.
      fs::rename(partPath, *filePath, ec);
      if (ec) {
        r.ok = false;
        r.error = "cannot write " + *filePath + ": " + ec.message();
      }
    }
    // Placed after the rename so that a failed rename also has its partial file removed. The error
    // text is already built, so `ec` can be reused.
    if (!r.ok || r.notModified) fs::remove(partPath, ec);
    r.body.clear();
  }
  // Deliberate aborts are not logged.
  if (!r.ok && !gAbort.load() && !(cancel && cancel->load())) log::info("web: GET " + url + " failed: " + r.error);
  return r;
}

// Owns copies of everything the caller passed, because a worker may run it long after the
// submitting call returned.
struct Job {
  std::string url;
  double timeout = 0;
  bool toFile = false;
  std::string filePath;
  int64_t maxBytes = 0;
  std::vector<std::string> requestHeaders;
  Callback callback;
};

// The worker pool. A function-local static, so it is built after the log and torn down before
// it; its destructor joins the workers if the game never called shutdown().
class Pool {
 public:
  ~Pool() { stop(); }

  void enqueue(Job job) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // submitted while shutting down: dropped like the queued ones
    queue_.push_back(std::move(job));
    // Counts queued and running jobs together. A worker takes its job off when finished; stop()
    // takes off the queued ones it drops.
    ++active_;
    // Threads start with the first job, and again with the first one after stop(), which leaves
    // this vector empty.
    if (workers_.empty()) {
      for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { run(); });
    }
    cv_.notify_one();
  }

  // Flags are set and the queue emptied under the lock, but joining happens outside it, because a
  // finishing worker needs the mutex to update `active_`.
  void stop() {
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      // Makes repeated calls harmless. A second caller returns at once, even while the first is
      // still joining.
      if (workers_.empty()) return;
      stopping_ = true;
      gAbort = true;
      // With 4 jobs running and 2 queued, 6 becomes 4 here, and the workers bring it down to 0 as
      // their transfers abort.
      active_ -= static_cast<int>(queue_.size());
      queue_.clear();
      workers.swap(workers_);
    }
    cv_.notify_all();
    for (auto& t : workers) t.join();
    std::lock_guard lock(mutex_);
    // Reset only after every join; earlier, a worker could miss the stop request and keep waiting,
    // or deliver a callback that should be dropped.
    stopping_ = false;
    gAbort = false;
  }

  int active() {
    std::lock_guard lock(mutex_);
    return active_;
  }

 private:
  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so a job queued while all workers were busy is
        // picked up without a new notification.
        cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs without the lock, so other workers and enqueue() are not held up. The pointer to
      // `job.filePath` is valid because `job` outlives the call.
      Response r = transfer(job.url, job.timeout, job.toFile ? &job.filePath : nullptr, nullptr, job.maxBytes,
                            &job.requestHeaders);
      // stop() sets gAbort under this same mutex, so a completion is either posted before the stop
      // or dropped. One already posted can still run afterwards.
      std::lock_guard lock(mutex_);
      // Requests cut short by shutdown() are dropped: their owners are going away.
      if (!gAbort.load() && job.callback) {
        mainThread::post([cb = std::move(job.callback), r = std::move(r)] { cb(r); });
      }
      --active_;
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  std::vector<std::thread> workers_;
  int active_ = 0;
  bool stopping_ = false;
};

Pool& pool() {
  static Pool p;
  return p;
}

// Failures go through the main-thread queue too, so a callback is never run from inside the call
// that submitted it.
void failNow(Callback callback, Response r) {
  if (!callback) return;
  mainThread::post([cb = std::move(callback), r = std::move(r)] { cb(r); });
}

void submit(Job job) {
  // Refused here, a request neither starts the pool nor counts in activeRequests().
  if (!gNetworkEnabled.load()) return failNow(std::move(job.callback), noConnection());
  pool().enqueue(std::move(job));
}

}  // namespace

void get(const std::string& url, double timeoutSeconds, Callback callback) {
  Job job;
  job.url = url;
  job.timeout = timeoutSeconds;
  job.callback = std::move(callback);
  submit(std::move(job));
}

void download(const std::string& url, const std::string& filePath, double timeoutSeconds, Callback callback,
              int64_t maxBytes) {
  // Passes no header lines, so the request is unconditional and a 304 counts as a failure.
  download(url, filePath, timeoutSeconds, {}, std::move(callback), maxBytes);
}

void download(const std::string& url, const std::string& filePath, double timeoutSeconds,
              const std::vector<std::string>& requestHeaders, Callback callback, int64_t maxBytes) {
  if (filePath.empty()) {
    Response r;
    r.error = "bad file name";
    return failNow(std::move(callback), std::move(r));
  }
  Job job;
  job.url = url;
  job.timeout = timeoutSeconds;
  job.toFile = true;
  job.filePath = filePath;
  job.maxBytes = maxBytes;
  job.requestHeaders = requestHeaders;
  job.callback = std::move(callback);
  submit(std::move(job));
}

void downloadInto(const std::string& url, const std::string& folder, const std::string& fileName, double timeoutSeconds,
                  Callback callback, int64_t maxBytes) {
  const std::string path = paths::safeJoin(folder, fileName);
  // Only logs; the empty path goes on to download(), which reports "bad file name" through the
  // callback.
  if (path.empty()) log::error("web: refused download into \"" + fileName + "\": not a plain file name");
  download(url, path, timeoutSeconds, std::move(callback), maxBytes);
}

Response getSync(const std::string& url, double timeoutSeconds, const std::atomic<bool>* cancel) {
  // Bypasses the pool, so activeRequests() does not count it and shutdown() does not wait for it.
  return transfer(url, timeoutSeconds, nullptr, cancel);
}

Response getSync(const std::string& url, double timeoutSeconds, const std::vector<std::string>& requestHeaders,
                 const std::atomic<bool>* cancel) {
  return transfer(url, timeoutSeconds, nullptr, cancel, 0, &requestHeaders);
}

Response downloadSync(const std::string& url, const std::string& filePath, double timeoutSeconds) {
  return downloadSync(url, filePath, timeoutSeconds, {});
}

Response downloadSync(const std::string& url, const std::string& filePath, double timeoutSeconds,
                      const std::vector<std::string>& requestHeaders) {
  if (filePath.empty()) {
    Response r;
    r.error = "bad file name";
    return r;
  }
  return transfer(url, timeoutSeconds, &filePath, nullptr, 0, &requestHeaders);
}

std::string Response::header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? std::string() : it->second;
}

Validators Validators::of(const Response& r) { return Validators{r.header("etag"), r.header("last-modified")}; }

// The stored values are sent back unchanged, including any quotes in the ETag. With both empty the
// list is empty and the request becomes an ordinary one.
std::vector<std::string> Validators::requestHeaders() const {
  std::vector<std::string> lines;
  if (!etag.empty()) lines.push_back("If-None-Match: " + etag);
  if (!lastModified.empty()) lines.push_back("If-Modified-Since: " + lastModified);
  return lines;
}

void setNetworkEnabled(bool enabled) { gNetworkEnabled = enabled; }
bool networkEnabled() { return gNetworkEnabled.load(); }

bool hasNetworkInterface() {
  ifaddrs* list = nullptr;
  // A failed query counts as having no network.
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // An interface can be listed without an address, and the family test below would then
    // dereference null.
    if (!a->ifa_addr) continue;
    const unsigned flags = a->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      const uint32_t ip = ntohl(in->sin_addr.s_addr);
      if ((ip >> 16) == 0xA9FE) continue;  // 169.254/16: no DHCP answer
      if ((ip >> 24) == 127) continue;
      found = true;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) continue;
      found = true;
    }
  }
  // The loop ends through its condition rather than a return, so the list is released whether or
  // not an address was found.
  freeifaddrs(list);
  return found;
}

namespace {
std::mutex gProbeMutex;
std::function<bool()> gProbe;
}  // namespace

void setInterfaceProbe(std::function<bool()> probe) {
  std::lock_guard lock(gProbeMutex);
  gProbe = std::move(probe);
}

bool internetReachable() {
  if (!gNetworkEnabled.load()) return false;
  {
    std::lock_guard lock(gProbeMutex);
    // The probe runs with the mutex held, so it must not call setInterfaceProbe() or
    // internetReachable() itself: the mutex is not recursive.
    if (gProbe) return gProbe();
  }
  return hasNetworkInterface();
}

int activeRequests() { return pool().active(); }

void shutdown() { pool().stop(); }

}  // namespace pl::web
