#pragma once
// A loopback HTTP server for the country and more-games tests: routes by path, each answering a
// status and body, cutting the body short, or holding the answer until released; counts the
// requests per path and keeps the conditional fields (If-None-Match, If-Modified-Since) of the
// last one. Plus the helpers that pump the engine until web completions have arrived.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "state/SessionCounter.h"

namespace promotest {

struct Answer {
  int status = 200;
  std::string body;
  bool cutShort = false;  // sends half the body, then drops the connection
  bool hold = false;      // waits until release() before answering
  std::map<std::string, std::string> headers = {};  // extra answer fields ("ETag", "Last-Modified")
};

class Server {
 public:
  Server() {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      Answer a;
      {
        std::lock_guard lock(mutex_);
        ++counts_[req.path];
        for (const char* field : {"If-None-Match", "If-Modified-Since"})
          asked_[req.path][field] = req.get_header_value(field);
        auto it = routes_.find(req.path);
        if (it == routes_.end()) {
          res.status = 404;
          return;
        }
        a = it->second;
      }
      if (a.hold)
        while (!released_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      res.status = a.status;
      for (const auto& [name, value] : a.headers) res.set_header(name, value);
      if (a.status == 304) return;  // no body
      if (a.cutShort) {
        const std::string body = a.body;
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset >= body.size() / 2) return false;  // drop the connection
                                   sink.write(body.data(), body.size() / 2);
                                   return true;
                                 });
        return;
      }
      res.set_content(a.body, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  Server(const Server&) = delete;

  void route(const std::string& path, Answer a) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(a);
  }
  void release() { released_ = true; }
  int count(const std::string& path) {
    std::lock_guard lock(mutex_);
    return counts_[path];
  }
  // The `field` ("If-None-Match") of the last request for `path`; "" when it had none.
  std::string asked(const std::string& path, const std::string& field) {
    std::lock_guard lock(mutex_);
    return asked_[path][field];
  }
  int total() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& [p, c] : counts_) n += c;
    return n;
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::map<std::string, std::string>> asked_;
  std::atomic<bool> released_{false}, stopping_{false};
};

// Steps the engine until `pred` holds (at most ~20 s of wall time: the transfers run on worker
// threads); what the test asserts is the result, the wait only gives them time.
inline bool stepUntil(pl::Engine& engine, const std::function<bool()>& pred) {
  for (int i = 0; i < 4000; ++i) {
    engine.step();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

// Steps until every request has finished and its completion has run.
inline void settle(pl::Engine& engine) {
  stepUntil(engine, [] { return pl::web::activeRequests() == 0; });
  for (int i = 0; i < 3; ++i) engine.step();
}

// The session the promotion tests play in: no remote configuration, a fixed date, the network up,
// and the third session of a player past the first day (when the more-games cache refreshes).
inline void onlineSession() {
  pl::remoteconfig::setUrl("");
  sessionCounter::setDateSource([] { return std::string("14-06-2024"); });
  pl::web::setNetworkEnabled(true);
  pl::web::setInterfaceProbe([] { return true; });
  pl::Prefs::SetInt("session", 3);
  pl::Prefs::SetInt("firstTimeDay", 1);
}

}  // namespace promotest
