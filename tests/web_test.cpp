// Web requests against a loopback HTTP server, and the device services (links, vibration,
// screen).
#include "platform/net/Web.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <chrono>
#include <vector>

#include "platform/sdk/AppServices.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

namespace {
namespace fs = std::filesystem;

// Polls `pred` for up to 20 s; the result is what the test asserts on, the wait only gives the
// worker threads time.
bool waitUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < 2000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last sleep, so a condition that came true during it still counts.
  return pred();
}

std::string readFile(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string, so the caller's comparison fails instead of the helper.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string makeTempDir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name into the string's own buffer, so pattern is the finished path
  // afterwards. An empty result means failure, which the callers assert on.
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

// A small HTTP/1.1 server on 127.0.0.1 with a port the system picks, one thread per connection.
// Routes answer in full, close the connection halfway through the body, or send half the body
// and then stall until the client goes away or the server stops.
class LoopbackServer {
 public:
  enum class Mode { Full, CloseMidBody, Stall };
  struct Route {
    int status = 200;
    std::string body;
    Mode mode = Mode::Full;
  };

  // Covers tests that end early. After an explicit stop() it finds no thread to join and no
  // descriptor to close.
  ~LoopbackServer() { stop(); }

  void route(const std::string& path, Route r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }

  bool start() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose. getsockname below writes the chosen number back into addr,
    // and it must be stored before url() is used.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return false;
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
  }

  void stop() {
    stopping_ = true;
    // The acceptor is joined first, so no new handler can be added while the existing ones are
    // collected.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> handlers;
    {
      std::lock_guard lock(mutex_);
      // The handlers are taken out under the lock but joined after it is released. A handler locks
      // the same mutex to look up its route, so joining while holding it could wait forever. The
      // listening socket is closed last, once nothing polls it.
      handlers.swap(handlers_);
    }
    for (auto& t : handlers) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_.load(); }

 private:
  void acceptLoop() {
    while (!stopping_) {
      pollfd p{listenFd_, POLLIN, 0};
      // The short timeout brings the loop back to the stopping_ check about every 20 ms. A
      // blocking accept would keep stop() waiting for another connection.
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      // Finished threads stay in the list until stop() joins them, which is fine for the handful
      // of connections a test makes.
      handlers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Waits for readable data or the peer closing; false when the server stops first.
  bool waitReadable(int fd) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // client that has hung up into an error; otherwise SIGPIPE would end the whole test process.
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  void serve(int fd) {
    std::string request;
    char buf[4096];
    // Headers may arrive in several pieces, so reading goes on until the blank line that ends
    // them.
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (!waitReadable(fd)) return (void)::close(fd);
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return (void)::close(fd);
      request.append(buf, static_cast<size_t>(n));
    }
    // Counted only once the full header has arrived, so a count of 0 means that no complete
    // request reached the server.
    ++requests_;
    const size_t sp1 = request.find(' ');
    const size_t sp2 = request.find(' ', sp1 + 1);
    // The path lies between the first two spaces. In "GET /hello HTTP/1.1" they are at 3 and 10,
    // which gives the 6 characters from position 4.
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    Route r{404, "not found", Mode::Full};
    {
      std::lock_guard lock(mutex_);
      // The route is copied, so the body can be sent after the lock is released and a stalled
      // connection does not block the others.
      if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
    }
    // Content-Length gives the full size even when only half will follow. For /cut the client is
    // promised 200000 bytes and gets 100000, which is how it can notice the loss.
    sendAll(fd, "HTTP/1.1 " + std::to_string(r.status) + " Status\r\nContent-Type: application/octet-stream\r\n" +
                    "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n");
    if (r.mode == Mode::Full) {
      sendAll(fd, r.body);
    } else {
      sendAll(fd, r.body.substr(0, r.body.size() / 2));
      if (r.mode == Mode::Stall) {
        // Until the client hangs up (recv reads 0) or the server stops.
        while (waitReadable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
      }
    }
    ::close(fd);
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Set by stop() and not cleared by start(), so a server object serves for one run.
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> handlers_;
  std::map<std::string, Route> routes_;
};

std::string binaryBody(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so any 256 consecutive bytes contain each byte value once, beginning 7, 138, 13.
  // Zero bytes and line breaks are among them, which would expose text handling in the download
  // path.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 256);
  return s;
}

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Discards completions left in the global queue, which would otherwise run during this test
    // and upset its pending count.
    pl::mainThread::drain();
    pl::web::setNetworkEnabled(true);
    dir_ = makeTempDir("pl-web");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(server_.start());
    server_.route("/hello", {200, "hello world", LoopbackServer::Mode::Full});
    server_.route("/file.bin", {200, binaryBody(300000), LoopbackServer::Mode::Full});
    server_.route("/gone", {410, "gone for good", LoopbackServer::Mode::Full});
    server_.route("/cut", {200, binaryBody(200000), LoopbackServer::Mode::CloseMidBody});
    server_.route("/stall", {200, binaryBody(200000), LoopbackServer::Mode::Stall});
  }
  void TearDown() override {
    // The client side is shut down before the server it talks to. The drain after that clears what
    // is still queued, and the network switch is turned back on because it is global.
    pl::web::shutdown();
    server_.stop();
    pl::mainThread::drain();
    pl::web::setNetworkEnabled(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Waits for every request to finish; completions are then queued for the main thread.
  static void waitForTransfers() { ASSERT_TRUE(waitUntil([] { return pl::web::activeRequests() == 0; })); }

  // Runs a request to completion and returns the response delivered on this thread.
  template <class Start>
  pl::web::Response complete(Start start) {
    // Filled by reference from the completion. That works because the queue is drained before this
    // function returns.
    std::optional<pl::web::Response> got;
    start([&got](const pl::web::Response& r) { got = r; });
    waitForTransfers();
    EXPECT_FALSE(got) << "completion ran before the main thread drained its queue";
    pl::mainThread::drain();
    EXPECT_TRUE(got) << "no completion delivered";
    // Falls back to an empty response, so the caller's checks fail normally instead of reading an
    // empty optional.
    return got.value_or(pl::web::Response{});
  }

  std::string dir_;
  LoopbackServer server_;
};

TEST_F(WebTest, GetDeliversTextOrTheErrorStatusOnTheMainThread) {
  struct Case {
    const char* path;
    bool ok;
    long status;
    const char* body;
    const char* error;
  } cases[] = {
      {"/hello", true, 200, "hello world", ""},
      {"/missing", false, 404, "not found", "HTTP 404"},
      {"/gone", false, 410, "gone for good", "HTTP 410"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::thread::id ranOn;
    const auto r = complete([&](auto done) {
      // get() returns before the transfer ends, so done is copied into the callback. A reference
      // would point at a parameter of the outer lambda that is already gone.
      pl::web::get(server_.url(c.path), 10, [&, done](const pl::web::Response& resp) {
        ranOn = std::this_thread::get_id();
        done(resp);
      });
    });
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  }
}

TEST_F(WebTest, DownloadStreamsTheWholeBodyIntoTheFile) {
  const std::string target = dir_ + "/video.mp4";
  // Older content in place shows that a successful download replaces the file and does not append
  // to it.
  writeFile(target, "older version");
  const auto r = complete([&](auto done) { pl::web::download(server_.url("/file.bin"), target, 10, done); });
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(readFile(target), binaryBody(300000));
  EXPECT_FALSE(fs::exists(target + ".part"));
}

TEST_F(WebTest, FailedDownloadsLeaveNoPartialFile) {
  struct Case {
    const char* path;
    double timeout;
    const char* error;  // "" = any transfer error
  } cases[] = {
      {"/missing", 10, "HTTP 404"},
      {"/cut", 10, ""},
      {"/stall", 0.5, "timed out"},
  };
  for (const auto& c : cases) {
    // Both starting states are tried, since a failed download must neither create the target nor
    // damage a copy that is already there.
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.path) + (existing ? " over an existing file" : " into a new file"));
      const std::string target = dir_ + "/promo.mp4";
      std::error_code ec;
      fs::remove(target, ec);
      if (existing) writeFile(target, "the cached copy");
      const auto r = complete([&](auto done) { pl::web::download(server_.url(c.path), target, c.timeout, done); });
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(r.error.empty());
      if (*c.error) {
        EXPECT_EQ(r.error, c.error);
      }
      EXPECT_FALSE(fs::exists(target + ".part"));
      if (existing) {
        EXPECT_EQ(readFile(target), "the cached copy");
      } else {
        EXPECT_FALSE(fs::exists(target));
      }
      // Counts whatever is in the folder, so a leftover under any name is caught, not just one
      // ending in .part.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), existing ? 1 : 0);
    }
  }
}

TEST_F(WebTest, NetworkOffFailsEveryRequestAtOnceWithoutContactingTheServer) {
  pl::web::setNetworkEnabled(false);
  EXPECT_FALSE(pl::web::internetReachable());
  std::vector<pl::web::Response> got;
  pl::web::get(server_.url("/hello"), 10, [&](const pl::web::Response& r) { got.push_back(r); });
  pl::web::download(server_.url("/file.bin"), dir_ + "/f.bin", 10, [&](const pl::web::Response& r) { got.push_back(r); });
  // Nothing was handed to a worker: both failures already wait in the main-thread queue.
  EXPECT_EQ(pl::web::activeRequests(), 0);
  EXPECT_EQ(pl::mainThread::pending(), 2);
  EXPECT_TRUE(got.empty());
  pl::mainThread::drain();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) {
    EXPECT_FALSE(r.ok);
    // Status 0 marks a request that got no HTTP reply at all, unlike the 404 and 410 cases, which
    // are errors with a status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "no connection");
  }
  EXPECT_EQ(pl::web::getSync(server_.url("/hello"), 10).error, "no connection");
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/f.bin"));

  pl::web::setNetworkEnabled(true);
  // Compared with the interface check instead of true, so the test also holds on a machine with no
  // network. The loopback request below works there too.
  EXPECT_EQ(pl::web::internetReachable(), pl::web::hasNetworkInterface());
  EXPECT_EQ(pl::web::getSync(server_.url("/hello"), 10).body, "hello world");
}

TEST_F(WebTest, ShutdownAbortsRunningTransfersAndDropsTheirCompletions) {
  bool called = false;
  const std::string target = dir_ + "/slow.bin";
  // The 120 s timeout is far longer than the test's waits, so the transfer can only end by being
  // aborted.
  pl::web::download(server_.url("/stall"), target, 120, [&](const pl::web::Response&) { called = true; });
  // Waits until the request has arrived and the partial file is on disk. Without this, shutdown()
  // might run before there is anything to interrupt or remove.
  ASSERT_TRUE(waitUntil([&] { return server_.requests() == 1 && fs::exists(target + ".part"); }));
  pl::web::shutdown();
  EXPECT_EQ(pl::web::activeRequests(), 0);
  // A completion that was queued in spite of the shutdown would run here and set the flag.
  pl::mainThread::drain();
  EXPECT_FALSE(called);
  EXPECT_FALSE(fs::exists(target + ".part"));
  EXPECT_FALSE(fs::exists(target));

  // The pool starts again for the next request.
  const auto r = complete([&](auto done) { pl::web::get(server_.url("/hello"), 10, done); });
  EXPECT_EQ(r.body, "hello world");
}

TEST_F(WebTest, RefusesAddressesAndFileNamesFromOutsideItsBounds) {
  pl::log::setCapture(true);
  pl::log::clearCaptured();
  const std::string outside = dir_ + "-escaped";
  fs::create_directories(dir_ + "/cache");
  // A name that climbs out of the folder, an absolute path and an empty name. The refusal still
  // arrives as a queued completion, so complete() can be used as for a real transfer.
  for (const char* name : {"../escaped", "/tmp/escaped", ""}) {
    SCOPED_TRACE(name);
    const auto r = complete(
        [&](auto done) { pl::web::downloadInto(server_.url("/file.bin"), dir_ + "/cache", name, 10, done); });
    EXPECT_EQ(r.error, "bad file name");
  }
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/escaped"));
  EXPECT_NE(pl::log::captured().find("error: web: refused download"), std::string::npos);

  // A space in the name is accepted, so the check does not turn away ordinary file names.
  const auto ok = complete(
      [&](auto done) { pl::web::downloadInto(server_.url("/hello"), dir_ + "/cache", "promo 1.mp4", 10, done); });
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(readFile(dir_ + "/cache/promo 1.mp4"), "hello world");

  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "http:/", ""}) {
    SCOPED_TRACE(url);
    const auto r = pl::web::getSync(url, 5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "unsupported url");
    EXPECT_TRUE(r.body.empty());
  }
  pl::log::setCapture(false);
}

// ---- device services

class AppServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::AppServices::reset();
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override {
    pl::AppServices::reset();
    pl::log::setCapture(false);
    pl::log::clearCaptured();
  }
};

// Accepted links full of characters a shell would act on, plus one with its scheme in upper case.
// They must be passed on unchanged, letter case included.
const char* const kHostileLinks[] = {
    "https://example.com/?a=1&b=2;rm -rf ~",
    "http://example.com/$(touch pwned)`touch pwned2`|cat>x",
    "market://details?id=com.example.game' \"quoted\"",
    "HTTPS://Example.com/UPPER",
};

TEST_F(AppServicesTest, HeadlessOpenUrlLogsAcceptedLinksAndRefusesOtherSchemes) {
  pl::AppServices::setHeadless(true);
  for (const char* url : kHostileLinks) {
    SCOPED_TRACE(url);
    pl::log::clearCaptured();
    EXPECT_TRUE(pl::AppServices::openUrl(url));
    // Compares the whole log, so exactly one line may be written per link.
    EXPECT_EQ(pl::log::captured(), std::string("openUrl: ") + url + "\n");
    // The command is a list of arguments and not one string, so the link stays a single element
    // whatever quotes or semicolons it holds.
    EXPECT_EQ(pl::AppServices::openUrlCommand(url), (std::vector<std::string>{"xdg-open", url}));
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-https://x", "ftp://example.com",
                          "https://example.com/\nrm -rf /", "intent://x", "", "https://"}) {
    SCOPED_TRACE(url);
    pl::log::clearCaptured();
    EXPECT_FALSE(pl::AppServices::openUrl(url));
    EXPECT_TRUE(pl::AppServices::openUrlCommand(url).empty());
    // rfind with position 0 tests whether the log starts with this text.
    EXPECT_EQ(pl::log::captured().rfind("error: openUrl: refused", 0), 0u) << pl::log::captured();
    // The first line break must also be the last character. The link with a line break inside
    // would otherwise be able to add a log line of its own.
    EXPECT_EQ(pl::log::captured().find('\n'), pl::log::captured().size() - 1) << "a refused link spans lines";
  }
}

TEST_F(AppServicesTest, DesktopOpenUrlStartsTheOpenerWithTheLinkAsItsOnlyArgument) {
  const std::string dir = makeTempDir("pl-open");
  ASSERT_FALSE(dir.empty());
  // A stand-in opener on PATH that records how many arguments it got and the first one.
  const std::string script = dir + "/xdg-open";
  // The script writes to args.tmp and then renames it, so once args exists it is complete and the
  // waiting test cannot read half of it.
  writeFile(script, "#!/bin/sh\ncd \"" + dir + "\"\nprintf '%s\\n%s' \"$#\" \"$1\" > args.tmp && mv args.tmp args\n");
  fs::permissions(script, fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);

  for (const char* url : kHostileLinks) {
    SCOPED_TRACE(url);
    std::error_code ec;
    // Removes the previous link's record, otherwise the wait below would end at once on the old
    // file.
    fs::remove(dir + "/args", ec);
    EXPECT_TRUE(pl::AppServices::openUrl(url));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir + "/args"); }));
    EXPECT_EQ(readFile(dir + "/args"), std::string("1\n") + url);
  }
  EXPECT_FALSE(fs::exists(dir + "/pwned"));
  EXPECT_FALSE(fs::exists(dir + "/pwned2"));
  EXPECT_FALSE(pl::AppServices::openUrl("file:///etc/passwd"));

  setenv("PATH", savedPath.c_str(), 1);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(AppServicesTest, VibrationScreenAndOtherApps) {
  int rumbles = 0;
  pl::AppServices::setVibrateHook([&] { ++rumbles; });
  pl::AppServices::vibrate();
  pl::AppServices::vibrate();
  EXPECT_EQ(rumbles, 2);
  EXPECT_EQ(pl::AppServices::launchApp("com.example.other"), "none");
  // The hook does not replace the log line: both vibrations are logged as well, in call order.
  EXPECT_EQ(pl::log::captured(), "vibrate\nvibrate\nlaunchApp: com.example.other\n");

  using Rect = pl::AppServices::Rect;
  EXPECT_EQ(pl::AppServices::screenWidth(), 1280);
  EXPECT_EQ(pl::AppServices::screenHeight(), 720);
  EXPECT_EQ(pl::AppServices::safeArea(), (Rect{0, 0, 1280, 720}));
  // Until a safe area is set, it covers the whole screen and follows its size. After the explicit
  // setting below it keeps its own values.
  pl::AppServices::setScreenSize(2400, 1080);
  EXPECT_EQ(pl::AppServices::safeArea(), (Rect{0, 0, 2400, 1080}));
  pl::AppServices::setSafeArea(Rect{88, 0, 2224, 1080});
  // A zero width rejects the entire call, so both the earlier size and the safe area remain.
  pl::AppServices::setScreenSize(0, 1080);  // refused
  EXPECT_EQ(pl::AppServices::screenWidth(), 2400);
  EXPECT_EQ(pl::AppServices::safeArea(), (Rect{88, 0, 2224, 1080}));
  EXPECT_EQ(&pl::AppServices::dataDir(), &pl::paths::dataDir());
}

}  // namespace

namespace {

// Extra request header lines go out as they are; a line that would add fields of its own (a line
// break inside) is refused before any request is made.
TEST(WebHeaders, RequestLinesAreSentAndBrokenOnesRefused) {
  httplib::Server server;
  std::string seen;
  server.Get("/h", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.get_header_value("If-None-Match");
    res.set_header("ETag", "\"abc\"");
    res.set_content("x", "text/plain");
  });
  // The port is bound before the thread starts, so its number is known here. listen_after_bind()
  // then blocks until stop(), which is why it needs a thread of its own.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/h";
  const auto ok = pl::web::getSync(url, 5, std::vector<std::string>{"If-None-Match: \"v1\""});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(seen, "\"v1\"");
  EXPECT_EQ(ok.headers.count("etag"), 1u);
  if (ok.headers.count("etag")) {
    EXPECT_EQ(ok.headers.at("etag"), "\"abc\"") << "names in lower case";
  }
  // Emptied after the good request, so its header value cannot be mistaken for one sent by the
  // refused requests.
  seen.clear();
  for (const char* bad : {"If-None-Match: x\r\nX-Evil: 1", "X-Evil: 1\n", "no colon"}) {
    const auto r = pl::web::getSync(url, 5, std::vector<std::string>{bad});
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_EQ(r.error, "bad header") << bad;
  }
  EXPECT_EQ(seen, "") << "no request was made";
  // Has to come before the join, because the thread is still inside listen_after_bind() until the
  // server is told to stop.
  server.stop();
  t.join();
}

}  // namespace
