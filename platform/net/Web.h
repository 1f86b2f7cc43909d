#pragma once
// Web GET requests: a response as text, or a body streamed into a file.
//
//   pl::web::get(url, 10, [](const pl::web::Response& r) { if (r.ok) parse(r.body); });
//   pl::web::download(url, path, 60, [](const pl::web::Response& r) { ... });
//
// Rules:
// - Transfers run on a small pool of worker threads; every completion runs on the main thread
//   (through pl::mainThread::post), so game code never sees a callback mid-frame.
// - Only http:// and https:// addresses are fetched (redirects too, at most 5 hops).
// - `ok` is true for a finished transfer with a status of 200..399. A status of 400 or more is a
//   failure (`ok` false, `status` set, `error` "HTTP <status>", body kept for get()).
// - download() writes into "<path>.part" and renames it to `path` once the whole body of a 2xx
//   answer arrived. When the transfer fails, times out, is cancelled or the server answers
//   anything else, the partial file is removed and an existing file at `path` is left as it was.
//   The folder must exist. Build `path` from outside input only with pl::paths::safeJoin (or use
//   downloadInto).
// - A conditional download (request headers with If-None-Match or If-Modified-Since, see
//   Validators) answered 304 Not Modified is `ok` with `notModified` set: the file at `path` is
//   kept exactly as it was. A 304 to a request that asked nothing conditional, or with no file at
//   `path` to keep, is a failure ("HTTP 304").
// - With the network switched off (setNetworkEnabled(false): a setting, and what tests and the
//   automation console use) every request fails at once with error "no connection"; the
//   completion still arrives on the main thread.
// - shutdown() aborts running transfers, drops queued ones and joins the workers; completions of
//   requests cut short that way are not delivered. The pool starts again on the next request.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pl::web {

struct Response {
  bool ok = false;
  long status = 0;     // HTTP status of the final answer; 0 when none arrived
  std::string body;    // get(): the response text; download(): empty
  std::string error;   // empty when ok: "no connection", "timed out", "HTTP 404", ...
  // The final answer's header fields, names in lower case ("etag", "last-modified"); a repeated
  // field keeps its last value.
  std::map<std::string, std::string> headers;
  // download(): the server answered 304 to a conditional request; the file was left untouched.
  bool notModified = false;

  // A field of the final answer ("etag"); "" when absent.
  std::string header(const std::string& lowerCaseName) const;
};

// What a cached copy came with, to ask the server whether it changed since: the answer's ETag
// and Last-Modified values.
struct Validators {
  std::string etag;
  std::string lastModified;

  bool empty() const { return etag.empty() && lastModified.empty(); }
  // The answer's own ("etag", "last-modified").
  static Validators of(const Response& r);
  // "If-None-Match: <etag>" and "If-Modified-Since: <lastModified>", each when known.
  std::vector<std::string> requestHeaders() const;
  bool operator==(const Validators&) const = default;
};

using Callback = std::function<void(const Response&)>;

// Fetches `url` as text. `timeoutSeconds` bounds the whole transfer (<= 0: 60 s).
void get(const std::string& url, double timeoutSeconds, Callback callback);
// Streams the body of `url` into `filePath` (see the rules above). With `maxBytes` > 0 a body
// longer than that is aborted (error "response too large") and its partial file removed.
void download(const std::string& url, const std::string& filePath, double timeoutSeconds, Callback callback,
              int64_t maxBytes = 0);
// download() with extra request header lines (as getSync below), e.g. Validators::requestHeaders()
// for a conditional download.
void download(const std::string& url, const std::string& filePath, double timeoutSeconds,
              const std::vector<std::string>& requestHeaders, Callback callback, int64_t maxBytes = 0);
// download() into `folder`/`fileName`; a file name that would leave the folder fails at once with
// error "bad file name".
void downloadInto(const std::string& url, const std::string& folder, const std::string& fileName, double timeoutSeconds,
                  Callback callback, int64_t maxBytes = 0);

// Blocking forms for tools, tests and clients with their own worker: run the transfer on the
// calling thread. Setting `*cancel` (when given) from another thread aborts the transfer within
// about a second (error "cancelled"); their owner aborts them this way when it goes away.
Response getSync(const std::string& url, double timeoutSeconds, const std::atomic<bool>* cancel = nullptr);
// getSync with extra request header lines ("If-None-Match: \"v1\""). A line holding a line
// break is refused (error "bad header"), so outside text cannot add fields of its own.
Response getSync(const std::string& url, double timeoutSeconds, const std::vector<std::string>& requestHeaders,
                 const std::atomic<bool>* cancel = nullptr);
Response downloadSync(const std::string& url, const std::string& filePath, double timeoutSeconds);
Response downloadSync(const std::string& url, const std::string& filePath, double timeoutSeconds,
                      const std::vector<std::string>& requestHeaders);

// The network setting (on by default).
void setNetworkEnabled(bool enabled);
bool networkEnabled();
// The setting AND a cheap probe: some interface other than loopback is up and running with an
// IPv4 or IPv6 address that is not link-local. It does not contact any server.
bool internetReachable();
// The probe alone.
bool hasNetworkInterface();
// Replaces the interface probe (tests that need a device with or without a network); an empty
// function goes back to the real probe.
void setInterfaceProbe(std::function<bool()> probe);

// Requests queued or running (their completion may still be waiting in the main-thread queue
// once this reads 0).
int activeRequests();
// Aborts and joins everything (see the rules above). Safe to call more than once.
void shutdown();

}  // namespace pl::web
