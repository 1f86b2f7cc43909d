// Load tool for the analytics delivery: simulates many players' event streams through the real
// outbox and delivery worker against a ClickHouse server on this machine, waits until the server
// holds them, and prints the events per second ingested and the client's CPU per event.
//
//   analytics_load [--url http://127.0.0.1:18123/] [--players 10000] [--events 20]
//                  [--seconds 120] [--concurrency 32] [--batch N] [--work DIR] [--keep]
//   analytics_load --interval S [--rate R] [--players N] [--seconds S] [--table events_buffer]
//                  [--drivers 8] [--processes N]
//
// With --interval every player plays at once for --seconds, each recording --rate events a
// second (default 0.8, as measured from play), each with its own outbox and delivery worker
// thread; --drivers threads record the events at each player's moments, in as many processes
// (--processes) as the open-file limit needs (each player holds five). The tool then reports
// loss, copies, delay (server arrival against client time), the events table's parts and bytes
// on disk, and its own CPU and memory.
//
// Every simulated player has its own outbox file (so its own random player id) and its own
// delivery worker; `--concurrency` players play at once. The run is bounded by the player count,
// the events per player and `--seconds` of wall time: when time is up no new player starts, and
// whatever did not arrive is reported. Only loopback addresses are accepted, so the tool cannot
// be pointed at a shared server. Rows carry client "load-<run id>" so they stay apart from the
// game's own rows ("analytics", "attribution").
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsOutbox.h"

namespace pl::load {

struct LoadOptions {
  std::string url = "http://127.0.0.1:18123/";
  int players = 10000;
  int events = 20;
  int seconds = 120;
  int concurrency = 32;
  int batch = 0;  // 0: one request per player (the player's event count, capped at 10000)
  std::string workDir;
  bool keep = false;
  // Steady play instead of the bursts above: every player at once, each recording `rate` events a
  // second for `seconds`, sent every `interval` seconds (analytics_max_age_s).
  double interval = 0;  // 0: burst mode
  double rate = 0.8;
  std::string table = AnalyticsSettings{}.table;  // analytics_table of every player: the game's default
  int drivers = 8;                // threads that record the steady players' events
  int processes = 0;              // 0: as many as the open-file limit needs
};

// True when `url` is http(s) to a loopback host: "localhost", 127.x.y.z or [::1]. User
// information before an '@' is no part of the host ("http://127.0.0.1@example.com/" is refused).
inline bool isLoopbackUrl(const std::string& url) {
  std::string_view u = url;
  std::string_view rest;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (u.size() >= scheme.size()) {
      std::string lower(u.substr(0, scheme.size()));
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (lower == scheme) rest = u.substr(scheme.size());
    }
  }
  if (rest.empty()) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view host;
  std::optional<std::string_view> port;  // present when a ':' follows the host
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (port) {
    if (port->empty() || port->size() > 5) return false;
    for (char c : *port)
      if (c < '0' || c > '9') return false;
  }
  std::string h(host);
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
  if (h == "localhost" || h == "[::1]") return true;
  // Dotted IPv4 with the first octet 127.
  int octets = 0;
  size_t p = 0;
  while (p <= h.size()) {
    const size_t end = std::min(h.find('.', p), h.size());
    const std::string_view part = std::string_view(h).substr(p, end - p);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (octets == 0 && value != 127)) return false;
    ++octets;
    p = end + 1;
  }
  return octets == 4;
}

// Parses the command line (without the program name). On failure returns nothing and says why.
inline std::optional<LoadOptions> parseLoadOptions(const std::vector<std::string>& args, std::string& why) {
  LoadOptions o;
  auto number = [&](size_t& i, const std::string& name, int lo, int hi, int& out) {
    if (i + 1 >= args.size()) {
      why = name + " needs a value";
      return false;
    }
    const std::string& text = args[++i];
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
      why = name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
            text + "\"";
      return false;
    }
    out = value;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--url") {
      if (i + 1 >= args.size()) {
        why = "--url needs a value";
        return std::nullopt;
      }
      o.url = args[++i];
    } else if (a == "--work") {
      if (i + 1 >= args.size()) {
        why = "--work needs a value";
        return std::nullopt;
      }
      o.workDir = args[++i];
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--table") {
      if (i + 1 >= args.size()) {
        why = "--table needs a value";
        return std::nullopt;
      }
      o.table = args[++i];
      const bool ok = !o.table.empty() && std::all_of(o.table.begin(), o.table.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
      });
      if (!ok) {
        why = "--table takes letters, digits and '_' only";
        return std::nullopt;
      }
    } else if (a == "--interval" || a == "--rate") {
      char* end = nullptr;
      const double v = i + 1 < args.size() ? std::strtod(args[i + 1].c_str(), &end) : 0;
      if (i + 1 >= args.size() || end == args[i + 1].c_str() || *end || !(v >= 0.1 && v <= 3600)) {
        why = a + " takes a number from 0.1 to 3600";
        return std::nullopt;
      }
      (a == "--interval" ? o.interval : o.rate) = v;
      ++i;
    } else if (a == "--players") {
      if (!number(i, a, 1, 1000000, o.players)) return std::nullopt;
    } else if (a == "--events") {
      if (!number(i, a, 1, 10000, o.events)) return std::nullopt;
    } else if (a == "--seconds") {
      if (!number(i, a, 1, 3600, o.seconds)) return std::nullopt;
    } else if (a == "--concurrency") {
      if (!number(i, a, 1, 1024, o.concurrency)) return std::nullopt;
    } else if (a == "--batch") {
      if (!number(i, a, 1, 10000, o.batch)) return std::nullopt;
    } else if (a == "--drivers") {
      if (!number(i, a, 1, 256, o.drivers)) return std::nullopt;
    } else if (a == "--processes") {
      if (!number(i, a, 1, 64, o.processes)) return std::nullopt;
    } else {
      why = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (!isLoopbackUrl(o.url)) {
    why = "--url must be a loopback address (localhost, 127.x.x.x or [::1]), not \"" + o.url + "\"";
    return std::nullopt;
  }
  if (o.batch == 0) o.batch = o.interval > 0 ? 50 : std::min(o.events, 10000);
  return o;
}

}  // namespace pl::load

#ifndef PL_ANALYTICS_LOAD_NO_MAIN
namespace {

using namespace pl;
using namespace pl::load;
using SteadyClock = std::chrono::steady_clock;

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

size_t collectAnswer(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Runs one query over the HTTP interface; the answer text, or nothing on failure.
std::optional<std::string> query(const std::string& url, const std::string& sql) {
  CURL* curl = curl_easy_init();
  if (!curl) return std::nullopt;
  std::string answer;
  long status = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sql.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK || status < 200 || status >= 300) return std::nullopt;
  return answer;
}

// One player's stream: levels started, won or lost, now and then a rewarded video.
std::vector<std::pair<std::string, std::string>> playerStream(int player, int count) {
  std::mt19937 rng(static_cast<uint32_t>(player) * 2654435761u + 1u);
  std::vector<std::pair<std::string, std::string>> out;
  int level = 1;
  while (static_cast<int>(out.size()) < count) {
    nlohmann::ordered_json p;
    p["level"] = level;
    p["level_name"] = "Level " + std::to_string(level);
    out.emplace_back("level_start", p.dump());
    const bool won = rng() % 100 < 70;
    out.emplace_back(won ? "level_win" : "level_lose", p.dump());
    if (rng() % 100 < 25) {
      nlohmann::ordered_json v;
      v["ad_video_position"] = won ? "double_coins" : "continue";
      out.emplace_back("ad_video_show", v.dump());
      if (rng() % 100 < 80) out.emplace_back("ad_video_reward", v.dump());
    }
    if (won) ++level;
  }
  out.resize(static_cast<size_t>(count));
  return out;
}

void removeOutboxFiles(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, ec);
}


// The open-file limit raised to at least `want` where allowed. Returns the limit in force.
rlim_t raiseOpenFiles(rlim_t want) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur >= want) return limit.rlim_cur;
  rlimit wanted{want, std::max(limit.rlim_max, want)};
  if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {  // raising the hard limit needs privilege
    wanted = {std::min(want, limit.rlim_max), limit.rlim_max};
    setrlimit(RLIMIT_NOFILE, &wanted);
  }
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// Open files a steady player holds: its outbox and journal, its kept connection, and the
// socket pair curl keeps with every handle.
constexpr rlim_t kFilesPerPlayer = 5;

// The processes steady play needs so that each stays within its open-file limit.
int steadyProcesses(const LoadOptions& o) {
  if (o.processes > 0) return o.processes;
  const rlim_t files = raiseOpenFiles(static_cast<rlim_t>(o.players) * kFilesPerPlayer + 512);
  const rlim_t perProcess = std::max<rlim_t>(1, (files - std::min<rlim_t>(files, 512)) / kFilesPerPlayer);
  return static_cast<int>(std::min<rlim_t>(64, (static_cast<rlim_t>(o.players) + perProcess - 1) / perProcess));
}

// One simulated player in steady play: its own outbox and delivery worker (the game's), and the
// moment of its next event.
struct SteadyPlayer {
  std::shared_ptr<AnalyticsOutbox> outbox;
  std::unique_ptr<ClickHouseDelivery> delivery;
  std::vector<std::pair<std::string, std::string>> stream;
  size_t next = 0;
  SteadyClock::time_point due;
};

struct SteadyTotals {
  long long recorded = 0, left = 0;
  double cpu = 0;      // CPU seconds of this process while playing
  double peakMb = 0;   // its peak resident memory
};

// Runs a single query; its answer on one line ("?" on failure).
std::string answerLine(const std::string& base, const std::string& sql) {
  auto a = query(base, sql);
  if (!a) return "?";
  while (!a->empty() && (a->back() == '\n' || a->back() == '\t')) a->pop_back();
  for (auto& c : *a)
    if (c == '\t' || c == '\n') c = ' ';
  return *a;
}

// Plays players `first`, `first + 1` ... `first + count - 1` in this process: each with its own
// outbox and delivery worker thread, as in the game; a few driver threads record the players'
// events at their moments (a thread per player would only sleep between events). `ready` is
// called once every player is set up and returns when play is to begin.
SteadyTotals playSteady(const LoadOptions& o, const std::string& work, const std::string& base, const std::string& client,
                        int first, int count, const std::string& label, const std::function<void()>& ready) {
  AnalyticsSettings settings;
  settings.url = o.url;
  settings.batch = o.batch;
  settings.maxAgeSeconds = o.interval;
  settings.table = o.table;
  settings.fallbackTable.clear();  // counted where sent
  raiseOpenFiles(static_cast<rlim_t>(count) * kFilesPerPlayer + 512);
  const int drivers = std::max(1, std::min(count, o.drivers));
  std::atomic<long long> recorded{0}, left{0};
  std::atomic<int> setUp{0};
  std::vector<std::vector<SteadyPlayer>> owned(static_cast<size_t>(drivers));
  SteadyClock::time_point started, stopAt;
  std::mutex startMutex;
  std::condition_variable startSignal;
  bool go = false;
  const auto gap = std::chrono::microseconds(static_cast<int64_t>(1e6 / o.rate));
  const int events = std::max(1, static_cast<int>(o.rate * o.seconds) + 2);

  auto driver = [&](int d) {
    auto& mine = owned[static_cast<size_t>(d)];
    // Every player's outbox and worker first, so the play itself is not slowed by start-up.
    for (int index = first + d; index < first + count; index += drivers) {
      const std::string file = work + "/p" + std::to_string(index) + ".sqlite3";
      removeOutboxFiles(file);
      SteadyPlayer p;
      p.outbox = std::make_shared<AnalyticsOutbox>(file, 100000);
      p.delivery = std::make_unique<ClickHouseDelivery>(p.outbox, settings);
      p.delivery->start();
      p.stream = playerStream(index, events);
      mine.push_back(std::move(p));
    }
    ++setUp;
    {
      std::unique_lock lock(startMutex);
      startSignal.wait(lock, [&] { return go; });
    }
    // Players begin spread over the first interval, as real ones never start in step.
    std::mt19937 rng(static_cast<uint32_t>(first + d) + 7u);
    const auto spread = static_cast<uint32_t>(o.interval * 1000 + 1);
    auto later = [&](size_t a, size_t b) { return mine[a].due > mine[b].due; };
    std::vector<size_t> heap;
    for (size_t i = 0; i < mine.size(); ++i) {
      mine[i].due = started + std::chrono::milliseconds(rng() % spread);
      heap.push_back(i);
    }
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      auto& p = mine[heap.back()];
      if (p.due >= stopAt || p.next >= p.stream.size()) {
        heap.pop_back();
        continue;
      }
      std::this_thread::sleep_until(p.due);
      p.delivery->record(client, p.stream[p.next].first, p.stream[p.next].second, 1);
      ++p.next;
      ++recorded;
      p.due += gap;
      std::push_heap(heap.begin(), heap.end(), later);
    }
    // What waits goes within one more interval, as players who keep playing would send it.
    const auto drain = SteadyClock::now() + std::chrono::milliseconds(static_cast<int64_t>(o.interval * 1000) + 20000);
    for (auto& p : mine)
      while (p.outbox->size() > 0 && SteadyClock::now() < drain) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& p : mine) {
      p.delivery->stop();
      left += static_cast<long long>(p.outbox->size());
      const std::string file = p.outbox->path();
      p.delivery.reset();
      p.outbox.reset();
      if (!o.keep) removeOutboxFiles(file);
    }
  };
  std::vector<std::thread> threads;
  for (int d = 0; d < drivers; ++d) threads.emplace_back(driver, d);
  while (setUp < drivers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ready();
  const double cpuStart = cpuSeconds(RUSAGE_SELF);
  {
    std::lock_guard lock(startMutex);
    started = SteadyClock::now();
    stopAt = started + std::chrono::seconds(o.seconds);
    go = true;
  }
  startSignal.notify_all();
  // A line every ten seconds while playing: what waits in the outboxes and what the server sees.
  for (auto next = started + std::chrono::seconds(10); next <= stopAt; next += std::chrono::seconds(10)) {
    std::this_thread::sleep_until(next);
    long long waiting = 0;
    int failing = 0;
    for (auto& mine : owned)
      for (auto& p : mine) {
        waiting += static_cast<long long>(p.outbox->size());
        failing += p.delivery->failures() > 0;
      }
    std::printf("  %s%3d s: recorded %lld, waiting %lld, players retrying %d; server inserts so far %s\n", label.c_str(),
                static_cast<int>(std::chrono::duration<double>(next - started).count()), recorded.load(), waiting,
                failing, answerLine(base, "SELECT value FROM system.events WHERE event = 'InsertQuery'").c_str());
    std::fflush(stdout);
  }
  SteadyTotals totals;
  totals.cpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
  for (auto& t : threads) t.join();
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  totals.recorded = recorded;
  totals.left = left;
  totals.peakMb = static_cast<double>(self.ru_maxrss) / 1024.0;
  return totals;
}

// Writes all of `text` to `fd`; false when the other end is gone.
bool writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Steady play: see --interval. Players beyond one process's open files are played by forked
// copies of this process (each its own share of players), started together; this one reports.
int runSustained(const LoadOptions& o, const std::string& work, const std::string& base, const std::string& client) {
  const int processes = std::min(o.players, steadyProcesses(o));
  std::cout << "analytics_load: " << o.players << " players at once, " << o.rate << " events/s each for "
            << o.seconds << " s, sent every " << o.interval << " s or " << o.batch << " events, into " << o.table
            << " (client " << client << "), " << processes << " process(es) of " << o.drivers << " driver threads"
            << std::endl;
  const auto setupStarted = SteadyClock::now();
  SteadyClock::time_point started;
  SteadyTotals sum;
  if (processes == 1) {
    sum = playSteady(o, work, base, client, 0, o.players, "", [&] { started = SteadyClock::now(); });
  } else {
    struct Child {
      pid_t pid = -1;
      int up = -1, down = -1;  // child to this process, this process to the child
    };
    std::vector<Child> children;
    std::fflush(stdout);
    for (int i = 0; i < processes; ++i) {
      int up[2], down[2];
      if (::pipe(up) != 0 || ::pipe(down) != 0) {
        std::perror("analytics_load: pipe");
        return 1;
      }
      const int first = static_cast<int>(static_cast<long long>(o.players) * i / processes);
      const int last = static_cast<int>(static_cast<long long>(o.players) * (i + 1) / processes);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        const std::string mine = work + "/process" + std::to_string(i);
        std::error_code ec;
        std::filesystem::create_directories(mine, ec);
        log::close();
        log::open(mine);
        const auto t = playSteady(o, mine, base, client, first, last - first, "[" + std::to_string(i) + "] ", [&] {
          char go = 0;
          writeAll(up[1], "R");
          if (::read(down[0], &go, 1) != 1) std::_Exit(1);  // the reporting process is gone
        });
        char line[160];
        std::snprintf(line, sizeof line, "%lld %lld %.3f %.1f\n", t.recorded, t.left, t.cpu, t.peakMb);
        writeAll(up[1], line);
        log::close();
        std::fflush(stdout);
        std::_Exit(0);
      }
      ::close(up[1]);
      ::close(down[0]);
      if (pid < 0) {
        std::perror("analytics_load: fork");
        return 1;
      }
      children.push_back({pid, up[0], down[1]});
    }
    // Every copy has set its players up: play begins in all at once.
    bool allReady = true;
    for (auto& c : children) {
      char r = 0;
      allReady = ::read(c.up, &r, 1) == 1 && allReady;
    }
    started = SteadyClock::now();
    for (auto& c : children) writeAll(c.down, "G");
    for (auto& c : children) {
      std::string text;
      char buf[256];
      for (ssize_t n; (n = ::read(c.up, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
      SteadyTotals t;
      const bool read = std::sscanf(text.c_str(), "%lld %lld %lf %lf", &t.recorded, &t.left, &t.cpu, &t.peakMb) == 4;
      int status = 0;
      ::waitpid(c.pid, &status, 0);
      ::close(c.up);
      ::close(c.down);
      if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("a player process (pid %d) ended without its totals\n", static_cast<int>(c.pid));
        allReady = false;
      }
      sum.recorded += t.recorded;
      sum.left += t.left;
      sum.cpu += t.cpu;
      sum.peakMb += t.peakMb;
    }
    if (!allReady) sum.left = std::max(sum.left, 1LL);  // a missing share counts as not delivered
  }
  std::printf("set up %d players in %.1f s\n", o.players, std::chrono::duration<double>(started - setupStarted).count());
  const double wall = std::chrono::duration<double>(SteadyClock::now() - started).count();
  // A buffer table writes on its own schedule: flush it before counting.
  if (o.table != "events") query(base, "OPTIMIZE TABLE " + o.table);
  const std::string where = " WHERE client = '" + client + "'";
  const std::string stored = answerLine(base, "SELECT count() FROM events FINAL" + where);
  const std::string raw = answerLine(base, "SELECT count() FROM events" + where);
  const std::string delay = answerLine(base, "SELECT quantiles(0.5, 0.99)(arrival_time - client_time) FROM events" + where);
  const std::string parts = answerLine(
      base, "SELECT countIf(active), countIf(NOT active), sum(bytes_on_disk), sumIf(bytes_on_disk, active) FROM system.parts"
            " WHERE database = currentDatabase() AND table = 'events' FORMAT TSV");
  std::printf("events recorded %lld, left in outboxes %lld, on the server %s (rows before folding copies %s)\n",
              sum.recorded, sum.left, stored.c_str(), raw.c_str());
  std::printf("wall %.1f s; delay p50/p99 (s): %s\n", wall, delay.c_str());
  std::printf("events table parts active, inactive, bytes on disk (all), bytes (active): %s\n", parts.c_str());
  std::printf("server inserts since its start: %s\n",
              answerLine(base, "SELECT value FROM system.events WHERE event = 'InsertQuery'").c_str());
  std::printf("this tool while playing: %.2f cores (%.1f CPU s in %d s), peak memory %.0f MB\n", sum.cpu / o.seconds,
              sum.cpu, o.seconds, sum.peakMb);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("machine: %ld cores, load average %.2f %.2f %.2f\n", sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1],
              load[2]);
  const bool complete = sum.left == 0 && stored == std::to_string(sum.recorded);
  if (!complete) std::printf("incomplete: not every event reached the server exactly once\n");
  return complete ? 0 : 1;
}

int run(const LoadOptions& o) {
  namespace fs = std::filesystem;
  std::string work = o.workDir;
  bool madeWork = false;
  if (work.empty()) {
    std::string pattern = (fs::temp_directory_path() / "pl-load-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::cerr << "analytics_load: cannot make a work folder under " << fs::temp_directory_path() << "\n";
      return 1;
    }
    work = pattern;
    madeWork = true;
  } else {
    std::error_code ec;
    fs::create_directories(work, ec);
  }
  log::open(work);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::string base = o.url;
  if (base.find('?') == std::string::npos && base.back() != '/') base += '/';
  if (!query(base, "SELECT 1")) {
    std::cerr << "analytics_load: no ClickHouse answers at " << ClickHouseDelivery::redacted(o.url)
              << " (start one with tools/analytics-up.sh DIR)\n";
    log::close();
    std::error_code ec;
    if (madeWork) fs::remove_all(work, ec);
    return 1;
  }

  std::random_device device;
  char runId[17];
  std::snprintf(runId, sizeof runId, "%08x%08x", device(), device());
  const std::string client = std::string("load-") + runId;
  if (o.interval > 0) {
    const int rc = runSustained(o, work, base, client);
    log::close();
    std::error_code ec;
    if (madeWork && !o.keep && rc == 0) fs::remove_all(work, ec);
    else std::printf("log: %s/pocketleap.log\n", work.c_str());
    return rc;
  }

  AnalyticsSettings settings;
  settings.url = o.url;
  settings.batch = o.batch;
  settings.maxAgeSeconds = 0;  // what is left after the last full batch goes at the next check
  settings.table = o.table;
  settings.fallbackTable.clear();
  settings.capacity = static_cast<size_t>(o.events) + 1;

  std::cout << "analytics_load: " << o.players << " players x " << o.events << " events, " << o.concurrency
            << " at once, batches of " << o.batch << ", at most " << o.seconds << " s, to "
            << ClickHouseDelivery::redacted(o.url) << " (client " << client << ")" << std::endl;

  const auto started = SteadyClock::now();
  const auto deadline = started + std::chrono::seconds(o.seconds);
  const double cpuStart = cpuSeconds(RUSAGE_SELF);
  std::atomic<int> nextPlayer{0};
  std::atomic<int64_t> recorded{0}, delivered{0}, playersDone{0};
  std::atomic<int64_t> appendMicros{0};  // CPU of the appends alone, on the players' threads

  auto player = [&] {
    for (;;) {
      const int index = nextPlayer.fetch_add(1);
      if (index >= o.players || SteadyClock::now() >= deadline) return;
      const std::string file = work + "/p" + std::to_string(index) + ".sqlite3";
      removeOutboxFiles(file);
      {
        auto outbox = std::make_shared<AnalyticsOutbox>(file, settings.capacity);
        ClickHouseDelivery delivery(outbox, settings);
        delivery.start();
        const auto stream = playerStream(index, o.events);
        const double before = cpuSeconds(RUSAGE_THREAD);
        for (const auto& [name, params] : stream) delivery.record(client, name, params, 1);
        appendMicros += static_cast<int64_t>((cpuSeconds(RUSAGE_THREAD) - before) * 1e6);
        recorded += static_cast<int64_t>(stream.size());
        while (outbox->size() > 0 && SteadyClock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        delivery.stop();
        delivered += static_cast<int64_t>(stream.size() - outbox->size());
      }
      if (!o.keep) removeOutboxFiles(file);
      ++playersDone;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < o.concurrency; ++i) threads.emplace_back(player);
  // A progress line every five seconds.
  std::thread progress([&] {
    auto next = started + std::chrono::seconds(5);
    while (playersDone < o.players && SteadyClock::now() < deadline + std::chrono::seconds(2)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (SteadyClock::now() >= next && nextPlayer < o.players) {
        std::cout << "  " << playersDone.load() << " players done, " << delivered.load() << " events delivered"
                  << std::endl;
        next += std::chrono::seconds(5);
      }
    }
  });
  for (auto& t : threads) t.join();
  progress.join();
  const double clientCpu = cpuSeconds(RUSAGE_SELF) - cpuStart;

  // Until the server holds every delivered event (each once), or time is up.
  const std::string countSql = "SELECT count() FROM events FINAL WHERE client = '" + client + "'";
  const auto waitUntil = std::max(deadline, SteadyClock::now() + std::chrono::seconds(10));
  int64_t stored = -1;
  for (;;) {
    if (o.table != "events") query(base, "OPTIMIZE TABLE " + o.table);  // a buffer writes out at once
    if (auto answer = query(base, countSql)) stored = std::strtoll(answer->c_str(), nullptr, 10);
    if (stored >= delivered || SteadyClock::now() >= waitUntil) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const double wall = std::chrono::duration<double>(SteadyClock::now() - started).count();
  const auto total = std::max<int64_t>(recorded, 1);

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("players: %lld of %d; events recorded %lld, delivered %lld, on the server %lld\n",
              static_cast<long long>(playersDone.load()), o.players, static_cast<long long>(recorded.load()),
              static_cast<long long>(delivered.load()), static_cast<long long>(stored));
  std::printf("ingested: %.0f events/s (%.1f s wall)\n", static_cast<double>(std::max<int64_t>(stored, 0)) / wall,
              wall);
  std::printf("client CPU: %.1f us per event in all (%.2f s), %.1f us per event appending\n",
              clientCpu * 1e6 / static_cast<double>(total), clientCpu,
              static_cast<double>(appendMicros.load()) / static_cast<double>(total));
  std::printf("machine: %ld cores, load average %.2f %.2f %.2f\n", sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1],
              load[2]);
  log::close();
  const bool complete = playersDone == o.players && stored == recorded;
  // The work folder (the delivery log, kept outboxes) stays when asked or when something went wrong.
  if (madeWork && !o.keep && complete) {
    std::error_code ec;
    fs::remove(work + "/pocketleap.log", ec);
    fs::remove(work, ec);
  } else {
    std::printf("log: %s/pocketleap.log\n", work.c_str());
  }
  if (!complete) std::printf("incomplete: not every event reached the server in time\n");
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  const auto options = pl::load::parseLoadOptions(std::vector<std::string>(argv + 1, argv + argc), why);
  if (!options) {
    std::cerr << "analytics_load: " << why << "\n";
    return 2;
  }
  return run(*options);
}
#endif
