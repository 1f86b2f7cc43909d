#pragma once
// Runs the pocketleap executable headless on a console script in a data folder of its own and
// returns its exit status and standard output (standard error is dropped).
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace consolescript {

struct Result {
  int status = -1;  // the exit status, -1 when the run did not end normally
  std::string out;
};

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `extraArgs` go before --script (e.g. "--content DIR", already quoted).
inline Result run(const std::string& script, const std::string& extraArgs = "") {
  Result r;
  char pattern[] = "/tmp/pl-script-XXXXXX";
  if (!mkdtemp(pattern)) return r;
  const std::string dir = pattern;
  const std::string path = dir + "/script.txt";
  std::ofstream(path) << script;
  const std::string cmd = quoted(PL_BINARY) + " --headless --data-dir " + quoted(dir + "/data") + " " + extraArgs +
                          " --script " + quoted(path) + " 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int ws = pclose(p);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

}  // namespace consolescript
