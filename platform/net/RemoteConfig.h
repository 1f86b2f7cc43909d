#pragma once
// The remote configuration client: a readiness check, a fetch of the served values, their
// activation, and per-key reads.
//
//   auto& rc = pl::remoteconfig::client();
//   rc.checkReady([](pl::remoteconfig::ReadyStatus s) { ... });     // worker thread
//   rc.fetch(0, [](pl::remoteconfig::FetchStatus s) { ... });       // worker thread
//   rc.activate();                                                  // fetched -> active values
//   std::optional<int64_t> timer = rc.getInt64("timer");
//
// The HTTP client serves ONE JSON document: an object from key to value. The document's address
// comes from setUrl() (the --remote-config option) or, when that was never called, from
// {"remote_config_url": "..."} in "settings.json" of the data folder. With no address the
// readiness check fails and the game runs on its stored or shipped values.
//
// The last document an address answered is kept in a file of the data folder with its ETag and
// Last-Modified; the next fetch asks with If-None-Match / If-Modified-Since, and an answer of 304
// (Not Modified) fetches the kept document again without its body crossing the network.
//
// Completions of checkReady and fetch run on the client's worker thread: they may log, start
// the next request and set flags, nothing else (no preferences, no scene objects). Reads and
// activate() are safe from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pl::remoteconfig {

// One configuration document: a JSON object from key to value, read by kind.
//   getString: strings as they are, numbers and booleans as their JSON text, objects and arrays
//     as compact JSON; getInt64: integers, integral numbers and decimal strings;
//   getBool: true/false, the numbers 1/0 and the strings "true"/"false"/"1"/"0" (any case).
// Each is empty when the key is absent or its value does not convert.
class Document {
 public:
  Document() = default;
  explicit Document(nlohmann::json object);  // anything but an object reads as empty
  // The document in `text`, or empty with `why` set when it is not a readable JSON object.
  static std::optional<Document> parse(std::string_view text, std::string& why);
  // The document in a file, or empty with one log line naming `what` and the file when it is
  // missing or unreadable (`missingIsError` false: a missing file logs as info).
  static std::optional<Document> readFile(const std::string& path, std::string_view what, bool missingIsError = true);

  bool has(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<int64_t> getInt64(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::vector<std::string> keys() const;
  const nlohmann::json& json() const { return j_; }

 private:
  const nlohmann::json* find(const std::string& key) const;
  nlohmann::json j_ = nlohmann::json::object();
};

enum class ReadyStatus { Available, NotConfigured, Unavailable };
enum class FetchStatus { None, Success, Failure };

const char* toString(ReadyStatus s);
const char* toString(FetchStatus s);

class Client {
 public:
  virtual ~Client() = default;
  // Reports whether the service can be used.
  virtual void checkReady(std::function<void(ReadyStatus)> done) = 0;
  // Fetches the served values unless the last successful fetch is younger than
  // `cacheExpirationSeconds` (0: always ask the service). The fetched values take effect with
  // activate().
  virtual void fetch(double cacheExpirationSeconds, std::function<void(FetchStatus)> done) = 0;
  virtual FetchStatus lastFetchStatus() const = 0;
  // Makes the last fetched values the active ones; false when nothing new was fetched.
  virtual bool activate() = 0;

  // Active values. Empty when the key is absent or its value does not convert:
  // getString: strings as they are, numbers and booleans as their JSON text, objects and arrays
  //   as compact JSON; getInt64: integers, integral numbers and decimal strings;
  // getBool: true/false, the numbers 1/0 and the strings "true"/"false"/"1"/"0" (any case).
  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual std::optional<int64_t> getInt64(const std::string& key) const = 0;
  virtual std::optional<bool> getBool(const std::string& key) const = 0;
  virtual std::vector<std::string> keys() const = 0;
  // Whether the active values hold `key` at all (a value that does not convert counts).
  virtual bool has(const std::string& key) const;
  // The address the values come from ("" when none is known).
  virtual std::string address() const { return ""; }
};

// Fetches the document over HTTP (GET) on its own worker thread.
class HttpClient : public Client {
 public:
  // `url` empty: the address is looked up at each readiness check (setUrl / settings file).
  // `storePath` empty: the kept document lives in "remote-config-stored.json" of the data folder.
  explicit HttpClient(std::string url = "", double timeoutSeconds = 10, std::string storePath = "");
  ~HttpClient() override;  // aborts a running request (within about a second) and joins

  void checkReady(std::function<void(ReadyStatus)> done) override;
  void fetch(double cacheExpirationSeconds, std::function<void(FetchStatus)> done) override;
  FetchStatus lastFetchStatus() const override;
  bool activate() override;
  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<int64_t> getInt64(const std::string& key) const override;
  std::optional<bool> getBool(const std::string& key) const override;
  std::vector<std::string> keys() const override;
  bool has(const std::string& key) const override;
  std::string address() const override;

  // Requests queued or running (tests wait on it).
  int busy() const;
  // Whether the last successful fetch was a 304 answered from the kept document.
  bool lastFetchNotModified() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide client (an HttpClient until replaced; nullptr puts a fresh one back).
// Replacing it aborts the old client's running request and drops its queued ones; do it at
// start-up, shutdown or in tests, not while a caller holds the old reference.
Client& client();
void setClient(std::unique_ptr<Client> c);

// Where the document is served. setUrl("") forgets an address set before, so the settings
// file counts again.
void setUrl(const std::string& url);
// The address in use: the one set, else the settings file's, else "".
std::string url();
// "remote_config_url" of a settings file ("" when missing or unreadable, with a log line for
// an unreadable file).
std::string urlFromSettingsFile(const std::string& path);
// Picks "--remote-config URL" out of command-line arguments and calls setUrl; returns
// false when the option has no value.
bool applyArgs(const std::vector<std::string>& args);

}  // namespace pl::remoteconfig
