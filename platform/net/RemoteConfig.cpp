#include "platform/net/RemoteConfig.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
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

// ---- HttpClient ------------------------------------------------------------------------------

struct HttpClient::Impl {
  std::string fixedUrl;
  double timeout;

  // Worker: one thread, jobs in order. Jobs queued when the client goes away are dropped.
  std::mutex jobMutex;
  std::condition_variable jobCv;
  std::deque<std::function<void()>> jobs;
  std::thread worker;
  bool stopping = false;
  std::atomic<int> busy{0};
  // Set when the client goes away: a running fetch is aborted instead of waited for.
  std::atomic<bool> cancel{false};

  // Values.
  mutable std::mutex valueMutex;
  std::string resolvedUrl;  // the address the last readiness check found
  Json active = Json::object();
  std::optional<Json> fetched;  // fetched and not yet activated
  FetchStatus last = FetchStatus::None;
  std::optional<std::chrono::steady_clock::time_point> lastSuccess;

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
      job();
      --busy;
    }
  }

  void stop() {
    {
      std::lock_guard lock(jobMutex);
      stopping = true;
      cancel = true;
      busy -= static_cast<int>(jobs.size());
      jobs.clear();
      jobCv.notify_all();
    }
    if (worker.joinable()) worker.join();
  }

  FetchStatus doFetch(double cacheExpiration) {
    std::string url;
    {
      std::lock_guard lock(valueMutex);
      url = resolvedUrl.empty() ? fixedUrl : resolvedUrl;
      if (cacheExpiration > 0 && lastSuccess &&
          std::chrono::steady_clock::now() - *lastSuccess < std::chrono::duration<double>(cacheExpiration))
        return last = FetchStatus::Success;  // the values fetched last time are still fresh
    }
    FetchStatus status = FetchStatus::Failure;
    std::optional<Json> doc;
    if (url.empty()) {
      log::info("remote config: no address to fetch from");
    } else {
      const web::Response r = web::getSync(url, timeout, &cancel);
      if (cancel.load()) {
        log::info("remote config: fetch of " + url + " abandoned at shutdown");
      } else if (!r.ok) {
        log::error("remote config: fetch of " + url + " failed: " + r.error);
      } else {
        std::string why;
        Json j = json::parseLimited(r.body, why);
        if (j.is_discarded()) {
          log::error("remote config: " + url + " answered unreadable JSON (" + why + "); keeping the values in use");
        } else if (!j.is_object()) {
          log::error("remote config: " + url + " did not answer with a JSON object");
        } else {
          doc = std::move(j);
          status = FetchStatus::Success;
        }
      }
    }
    std::lock_guard lock(valueMutex);
    last = status;
    if (doc) {
      fetched = std::move(doc);
      lastSuccess = std::chrono::steady_clock::now();
    }
    return status;
  }

  std::optional<Json> value(const std::string& key) const {
    std::lock_guard lock(valueMutex);
    auto it = active.find(key);
    if (it == active.end()) return std::nullopt;
    return *it;
  }
};

HttpClient::HttpClient(std::string url, double timeoutSeconds) : impl_(std::make_unique<Impl>()) {
  impl_->fixedUrl = std::move(url);
  impl_->timeout = timeoutSeconds;
}

HttpClient::~HttpClient() { impl_->stop(); }

void HttpClient::checkReady(std::function<void(ReadyStatus)> done) {
  // The address is looked up here, on the caller's thread (the settings file lives in the data
  // folder); the answer arrives from the worker like every other completion.
  const std::string address = impl_->fixedUrl.empty() ? url() : impl_->fixedUrl;
  {
    std::lock_guard lock(impl_->valueMutex);
    impl_->resolvedUrl = address;
  }
  const bool network = web::networkEnabled();
  impl_->post([address, network, done = std::move(done)] {
    const ReadyStatus s = address.empty() ? ReadyStatus::NotConfigured
                          : network       ? ReadyStatus::Available
                                          : ReadyStatus::Unavailable;
    if (done) done(s);
  });
}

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

bool HttpClient::activate() {
  std::lock_guard lock(impl_->valueMutex);
  if (!impl_->fetched) return false;
  impl_->active = std::move(*impl_->fetched);
  impl_->fetched.reset();
  return true;
}

std::optional<std::string> HttpClient::getString(const std::string& key) const {
  auto v = impl_->value(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

std::optional<int64_t> HttpClient::getInt64(const std::string& key) const {
  auto v = impl_->value(key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // Whole numbers inside [-2^63, 2^63).
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    int64_t out = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::optional<bool> HttpClient::getBool(const std::string& key) const {
  auto v = impl_->value(key);
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer() || v->is_number_unsigned()) {
    const auto n = v->get<int64_t>();
    if (n == 0 || n == 1) return n == 1;
    return std::nullopt;
  }
  if (v->is_string()) {
    std::string s = v->get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
  }
  return std::nullopt;
}

std::vector<std::string> HttpClient::keys() const {
  std::lock_guard lock(impl_->valueMutex);
  std::vector<std::string> out;
  for (auto it = impl_->active.begin(); it != impl_->active.end(); ++it) out.push_back(it.key());
  return out;
}

int HttpClient::busy() const { return impl_->busy.load(); }

// ---- process-wide client and address ------------------------------------------------------------

namespace {

std::mutex gMutex;
std::unique_ptr<Client> gClient;
std::string gUrl;

}  // namespace

Client& client() {
  std::lock_guard lock(gMutex);
  if (!gClient) gClient = std::make_unique<HttpClient>();
  return *gClient;
}

void setClient(std::unique_ptr<Client> c) {
  std::unique_ptr<Client> old;
  {
    std::lock_guard lock(gMutex);
    old = std::move(gClient);
    gClient = std::move(c);
  }
  // `old` waits for its worker outside the lock.
}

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
