/*
 * Fetches a JSON object over HTTP and answers typed lookups on it by key. HttpClient queues
 * readiness checks and fetches as jobs for one worker thread; a fetch leaves its result in
 * `fetched`, and the getters see it once activate() has moved it to `active`. The last good answer
 * is also kept on disk with its HTTP validators, so a later fetch can ask conditionally and reuse
 * it on a 304. One mutex guards the job queue and another the values, so lookups do not wait for
 * the network. The end of the code holds the process-wide client and the order in which its
 * address is found: an explicit URL first, then the settings file.
 */
#include "platform/net/RemoteConfig.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"
#include "platform/net/Web.h"

namespace pl::remoteconfig {

using Json = nlohmann::json;

const char* toString(ReadyStatus s) {
  switch (s) {
    case ReadyStatus::Available: return "available";
    case ReadyStatus::NotConfigured: return "not configured";
    case ReadyStatus::Unavailable: return "unavailable";
  }
  return "?";
}

const char* toString(FetchStatus s) {
  switch (s) {
    case FetchStatus::None: return "none";
    case FetchStatus::Success: return "success";
    case FetchStatus::Failure: return "failure";
  }
  return "?";
}

// ---- Document ----------------------------------------------------------------------------------

Document::Document(Json object) {
  // Any other JSON value is dropped and j_ keeps its initial value, so find() and keys() can treat
  // j_ as an object.
  if (object.is_object()) j_ = std::move(object);
}

std::optional<Document> Document::parse(std::string_view text, std::string& why) {
  Json j = json::parseLimited(text, why);
  if (j.is_discarded()) return std::nullopt;
  if (!j.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  return Document(std::move(j));
}

// A missing file is logged as an error or as information, as missingIsError says; a file that
// exists but does not parse is logged as an error either way.
std::optional<Document> Document::readFile(const std::string& path, std::string_view what, bool missingIsError) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::string line = std::string(what) + ": no file " + path;
    if (missingIsError) log::error(line);
    else log::info(line);
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  auto doc = parse(text, why);
  if (!doc) log::error(std::string(what) + ": " + path + " is unreadable (" + why + ")");
  return doc;
}

const Json* Document::find(const std::string& key) const {
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

// A key whose value is null counts as present here, although getString() returns nothing for it.
bool Document::has(const std::string& key) const { return find(key) != nullptr; }

std::optional<std::string> Document::getString(const std::string& key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // Other types come back as their JSON text: 5 gives "5", true gives "true", and an array its
  // compact form.
  return v->dump();
}

std::optional<int64_t> Document::getInt64(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  // This test has to come first: is_number_integer() is also true for unsigned values, and
  // 9223372036854775808 read as int64_t would turn negative. Here it gives nothing.
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    // The upper bound is exclusive because 2^63 is exact as a double while the largest int64_t is
    // not, and casting a value out of range is undefined. 3.0 gives 3; 3.5 gives nothing.
    const double d = v->get<double>();
    // Whole numbers inside [-2^63, 2^63).
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (v->is_string()) {
    const std::string& str = v->get_ref<const std::string&>();
    int64_t out = 0;
    // from_chars takes no leading space or plus sign, and ptr must reach the end, so "12" gives 12
    // while " 12", "+12" and "12x" give nothing.
    auto [ptr, ec] = std::from_chars(str.data(), str.data() + str.size(), out);
    if (str.empty() || ec != std::errc() || ptr != str.data() + str.size()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// Accepts true and false, the integers 0 and 1, and the strings "true", "false", "1" and "0" in
// any letter case. Anything else, such as 2, 1.0 or "yes", gives nothing rather than a guess.
std::optional<bool> Document::getBool(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer() || v->is_number_unsigned()) {
    const auto n = v->get<int64_t>();
    if (n == 0 || n == 1) return n == 1;
    return std::nullopt;
  }
  if (v->is_string()) {
    std::string str = v->get<std::string>();
    std::transform(str.begin(), str.end(), str.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (str == "true" || str == "1") return true;
    if (str == "false" || str == "0") return false;
  }
  return std::nullopt;
}

std::vector<std::string> Document::keys() const {
  std::vector<std::string> out;
  for (auto it = j_.begin(); it != j_.end(); ++it) out.push_back(it.key());
  return out;
}

// Works for any client through keys(), at the cost of copying and scanning the whole list;
// HttpClient looks the key up directly instead.
bool Client::has(const std::string& key) const {
  const auto all = keys();
  return std::find(all.begin(), all.end(), key) != all.end();
}

// ---- the kept document -------------------------------------------------------------------------

namespace {

// The last document an address answered, with the validators it came with.
struct Kept {
  // doFetch() compares this with the address it is about to ask, since validators from one address
  // mean nothing to another.
  std::string url;
  std::string etag;
  std::string lastModified;
  Json document;
};

std::optional<Kept> readKept(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  Json j = json::parseLimited(text, why);
  // A missing or non-string member reads as empty, so a document kept without validators still
  // loads.
  auto str = [&j](const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (j.is_discarded() || !j.is_object() || !j.contains("document") || !j["document"].is_object()) {
    log::error("remote config: kept document " + path + " is unreadable; it is fetched again in full");
    return std::nullopt;
  }
  return Kept{str("url"), str("etag"), str("last_modified"), std::move(j["document"])};
}

// Written beside the old file and renamed over it, so a crash leaves one whole file.
void writeKept(const std::string& path, const Kept& k) {
  const Json j = {{"url", k.url}, {"etag", k.etag}, {"last_modified", k.lastModified}, {"document", k.document}};
  const std::string part = path + ".part";
  {
    // The inner block closes the stream before the rename. A failed flush returns early and leaves
    // the previous file in place.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << j.dump();
    if (!out.flush()) {
      log::error("remote config: cannot write " + part);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) log::error("remote config: cannot keep the document in " + path + ": " + ec.message());
}

}  // namespace

// ---- HttpClient ------------------------------------------------------------------------------

struct HttpClient::Impl {
  std::string fixedUrl;
  double timeout;
  std::string storePath;  // "" = the data folder's file, looked up at each fetch

  // Worker: one thread, jobs in order. Jobs queued when the client goes away are dropped.
  std::mutex jobMutex;
  // jobMutex guards the queue, `stopping` and the start of the worker; valueMutex guards the
  // values further down.
  std::condition_variable jobCv;
  std::deque<std::function<void()>> jobs;
  std::thread worker;
  bool stopping = false;
  // Jobs queued plus the one running.
  std::atomic<int> busy{0};
  // Set when the client goes away: a running fetch is aborted instead of waited for.
  std::atomic<bool> cancel{false};

  // Values.
  mutable std::mutex valueMutex;
  std::string resolvedUrl;  // the address the last readiness check found
  Document active;
  std::optional<Document> fetched;  // fetched and not yet activated
  FetchStatus last = FetchStatus::None;
  bool lastNotModified = false;
  std::optional<std::chrono::steady_clock::time_point> lastSuccess;

  // The thread starts with the first job, so a client that is never asked anything has none. Once
  // stopping is set the job is dropped and its callback is not called.
  void post(std::function<void()> job) {
    std::lock_guard lock(jobMutex);
    if (stopping) return;
    ++busy;
    jobs.push_back(std::move(job));
    if (!worker.joinable()) worker = std::thread([this] { run(); });
    jobCv.notify_one();
  }

  void run() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(jobMutex);
        jobCv.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // Runs without the lock, so post() can queue more during a long fetch. busy drops after the
      // job's own callback has returned.
      job();
      --busy;
    }
  }

  void stop() {
    {
      std::lock_guard lock(jobMutex);
      stopping = true;
      cancel = true;
      // Dropped jobs never reach the decrement in run(), so they are taken off here. With one job
      // running and two queued, busy goes from 3 to 1, and the running job brings it to 0.
      busy -= static_cast<int>(jobs.size());
      jobs.clear();
      jobCv.notify_all();
    }
    // Joined outside the lock, because run() needs jobMutex to see `stopping`.
    if (worker.joinable()) worker.join();
  }

  // Runs on the worker. It copies the address under the lock, does the file and network work
  // without it, then locks again to store the outcome.
  FetchStatus doFetch(double cacheExpiration) {
    std::string url;
    {
      std::lock_guard lock(valueMutex);
      url = resolvedUrl.empty() ? fixedUrl : resolvedUrl;
      // With an expiration of 3600, a fetch 600 seconds after the last success returns here
      // without a request and leaves `fetched` alone. Zero or less asks the server every time.
      if (cacheExpiration > 0 && lastSuccess &&
          std::chrono::steady_clock::now() - *lastSuccess < std::chrono::duration<double>(cacheExpiration))
        return last = FetchStatus::Success;  // the values fetched last time are still fresh
    }
    FetchStatus status = FetchStatus::Failure;
    std::optional<Document> doc;
    bool notModified = false;
    if (url.empty()) {
      log::info("remote config: no address to fetch from");
    } else {
      const std::string keptPath = storePath.empty() ? paths::safeJoin(paths::dataDir(), "remote-config-stored.json") : storePath;
      // An empty path means nothing is read or kept, and the request is then unconditional.
      std::optional<Kept> kept = keptPath.empty() ? std::nullopt : readKept(keptPath);
      if (kept && kept->url != url) kept.reset();  // kept from another address: ask in full
      const std::vector<std::string> headers =
          kept ? web::Validators{kept->etag, kept->lastModified}.requestHeaders() : std::vector<std::string>{};
      log::info("remote config: asking " + url + (headers.empty() ? "" : " (conditionally)"));
      const web::Response r = web::getSync(url, timeout, headers, &cancel);
      // Checked before r.ok, so a fetch aborted by stop() is logged as information and not as a
      // failed request. The status stays Failure.
      if (cancel.load()) {
        log::info("remote config: fetch of " + url + " abandoned at shutdown");
      } else if (!r.ok) {
        log::error("remote config: fetch of " + url + " failed: " + r.error);
      } else if (r.status == 304) {
        // A 304 has no document of its own, so without a kept one there is nothing to use and the
        // fetch fails.
        if (kept) {
          log::info("remote config: " + url + " is not modified; using the kept document");
          doc = Document(std::move(kept->document));
          notModified = true;
          status = FetchStatus::Success;
        } else {
          log::error("remote config: " + url + " answered 304 with no kept document");
        }
      } else {
        std::string why;
        auto parsed = Document::parse(r.body, why);
        if (!parsed) {
          log::error("remote config: " + url + " answered " + (why == "not a JSON object" ? why : "unreadable JSON (" + why + ")") +
                     "; keeping the values in use");
        } else {
          if (!keptPath.empty()) {
            const web::Validators v = web::Validators::of(r);
            // The document is copied to disk here, before `parsed` is moved from below.
            writeKept(keptPath, Kept{url, v.etag, v.lastModified, parsed->json()});
          }
          doc = std::move(parsed);
          status = FetchStatus::Success;
        }
      }
    }
    std::lock_guard lock(valueMutex);
    last = status;
    // After a failure an earlier document still waiting for activate() stays, as do the time of
    // the last success and the not-modified flag; only `last` changes.
    if (doc) {
      fetched = std::move(doc);
      lastNotModified = notModified;
      lastSuccess = std::chrono::steady_clock::now();
    }
    return status;
  }
};

HttpClient::HttpClient(std::string url, double timeoutSeconds, std::string storePath) : impl_(std::make_unique<Impl>()) {
  impl_->fixedUrl = std::move(url);
  impl_->timeout = timeoutSeconds;
  impl_->storePath = std::move(storePath);
}

// Queued jobs hold a plain `this`, so the worker must have ended before impl_ is freed.
HttpClient::~HttpClient() { impl_->stop(); }

void HttpClient::checkReady(std::function<void(ReadyStatus)> done) {
  // The address is looked up here, on the caller's thread (the settings file lives in the data
  // folder); the answer arrives from the worker like every other completion.
  const std::string address = impl_->fixedUrl.empty() ? url() : impl_->fixedUrl;
  {
    std::lock_guard lock(impl_->valueMutex);
    // Stored at once rather than in the job, so a fetch queued after this call already uses the
    // new address. An empty one makes doFetch() fall back to fixedUrl.
    impl_->resolvedUrl = address;
  }
  const bool network = web::networkEnabled();
  // A missing address is reported ahead of a disabled network.
  impl_->post([address, network, done = std::move(done)] {
    const ReadyStatus s = address.empty() ? ReadyStatus::NotConfigured
                          : network       ? ReadyStatus::Available
                                          : ReadyStatus::Unavailable;
    if (done) done(s);
  });
}

// `done` runs on the worker thread, so it must not destroy the client, which would make the worker
// join itself.
void HttpClient::fetch(double cacheExpirationSeconds, std::function<void(FetchStatus)> done) {
  impl_->post([this, cacheExpirationSeconds, done = std::move(done)] {
    const FetchStatus s = impl_->doFetch(cacheExpirationSeconds);
    if (done) done(s);
  });
}

FetchStatus HttpClient::lastFetchStatus() const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->last;
}

// Lookups switch to the whole new document at once under the lock. A second call without a new
// fetch in between returns false and keeps the values.
bool HttpClient::activate() {
  std::lock_guard lock(impl_->valueMutex);
  if (!impl_->fetched) return false;
  impl_->active = std::move(*impl_->fetched);
  impl_->fetched.reset();
  return true;
}

// This and the other getters read `active` alone and return copies, so a result stays valid when a
// later activate() replaces the document.
std::optional<std::string> HttpClient::getString(const std::string& key) const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->active.getString(key);
}

std::optional<int64_t> HttpClient::getInt64(const std::string& key) const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->active.getInt64(key);
}

std::optional<bool> HttpClient::getBool(const std::string& key) const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->active.getBool(key);
}

std::vector<std::string> HttpClient::keys() const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->active.keys();
}

bool HttpClient::has(const std::string& key) const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->active.has(key);
}

// The block frees valueMutex before url(), which may read the settings file.
std::string HttpClient::address() const {
  {
    std::lock_guard lock(impl_->valueMutex);
    if (!impl_->resolvedUrl.empty()) return impl_->resolvedUrl;
  }
  return impl_->fixedUrl.empty() ? url() : impl_->fixedUrl;
}

// Describes the last fetch that delivered a document; failures and fetches answered by the cache
// expiration leave it as it was.
bool HttpClient::lastFetchNotModified() const {
  std::lock_guard lock(impl_->valueMutex);
  return impl_->lastNotModified;
}

int HttpClient::busy() const { return impl_->busy.load(); }

// ---- process-wide client and address ------------------------------------------------------------

namespace {

std::mutex gMutex;
std::unique_ptr<Client> gClient;
std::string gUrl;

}  // namespace

// Created on first use. The reference holds until setClient() replaces the client, so callers
// should not keep it across that call.
Client& client() {
  std::lock_guard lock(gMutex);
  if (!gClient) gClient = std::make_unique<HttpClient>();
  return *gClient;
}

void setClient(std::unique_ptr<Client> c) {
  // Declared outside the block so that it is destroyed after gMutex is released. A callback still
  // running on the old worker may call client() or url(), which need that mutex, and waiting for
  // it under the lock would deadlock.
  std::unique_ptr<Client> old;
  {
    std::lock_guard lock(gMutex);
    old = std::move(gClient);
    gClient = std::move(c);
  }
  // `old` waits for its worker outside the lock.
}

// An empty string clears the override, and url() goes back to the settings file.
void setUrl(const std::string& url) {
  std::lock_guard lock(gMutex);
  gUrl = url;
}

std::string url() {
  {
    std::lock_guard lock(gMutex);
    if (!gUrl.empty()) return gUrl;
  }
  const std::string file = paths::settingsFile();
  return file.empty() ? std::string() : urlFromSettingsFile(file);
}

// A missing file or key quietly gives an empty address; a file that is not a JSON object, or a
// value that is not a string, is logged as well.
std::string urlFromSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  const Json j = json::parseLimited(text, why);
  if (j.is_discarded() || !j.is_object()) {
    log::error("remote config: settings file " + path + " is not a JSON object" + (why.empty() ? "" : " (" + why + ")"));
    return "";
  }
  auto it = j.find("remote_config_url");
  if (it == j.end()) return "";
  if (!it->is_string()) {
    log::error("remote config: \"remote_config_url\" in " + path + " is not a string");
    return "";
  }
  return it->get<std::string>();
}

// Takes the address as the next argument or after an equals sign, and ignores arguments it does
// not know. When the option is repeated the last one wins. False means the option came last with
// no value after it.
bool applyArgs(const std::vector<std::string>& args) {
  static constexpr std::string_view kOption = "--remote-config";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == kOption) {
      if (i + 1 >= args.size()) {
        log::error("remote config: --remote-config needs a URL");
        return false;
      }
      setUrl(args[i + 1]);
    } else if (a.size() > kOption.size() && a.compare(0, kOption.size(), kOption) == 0 && a[kOption.size()] == '=') {
      setUrl(a.substr(kOption.size() + 1));
    }
  }
  return true;
}

}  // namespace pl::remoteconfig
