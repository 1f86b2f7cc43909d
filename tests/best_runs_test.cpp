// Best runs and the ghost: a won attempt is kept (and a slower one does not replace it), the kept
// run plays back to its result, a run of an older build that no longer does is dropped, export
// and import round-trip, and the ghost never changes the real game (every shipped replay plays
// the same, frame by frame, with its own run raced as the ghost).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cmath>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "flow/bestRuns.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/pl-bestruns-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct Ran {
  int status = -1;
  std::string out;
  Json line;  // the last line of standard output as JSON, null when it is not
};

Ran runGame(const std::string& dataDir, const std::string& args) {
  const std::string cmd = quoted(PL_BINARY) + " --headless --data-dir " + quoted(dataDir) + " " + args + " 2>/dev/null";
  Ran r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int ws = pclose(p);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  std::string last = r.out;
  while (!last.empty() && last.back() == '\n') last.pop_back();
  if (const size_t nl = last.rfind('\n'); nl != std::string::npos) last = last.substr(nl + 1);
  r.line = Json::parse(last, nullptr, false);
  if (r.line.is_discarded()) r.line = nullptr;
  return r;
}

// A console script that plays a replay's inputs as a player would, from the gameplay scene:
// the level is chosen as playback chooses it, then each input after its frames.
std::string scriptFor(const std::string& replayText, int levelNumber, int shift = 0, const std::string& after = "",
                      bool keys = false) {
  pl::app::Replay r;
  std::string err;
  EXPECT_TRUE(pl::app::parseReplay(replayText, r, err)) << err;
  std::string s = "load 1\nframes 1\nsetpref lU int " + std::to_string(levelNumber) +
                  "\ncall gameControll.selectLevel1 " + std::to_string(levelNumber) + "\n";
  int64_t at = 0;
  for (const auto& in : r.inputs) {
    const int64_t f = in.frame + shift;
    if (f > at) s += "frames " + std::to_string(f - at) + "\n";
    at = std::max(at, f);
    if (keys) {
      // The keyboard's keys for the same controls, pressed and let go through the key router.
      const char* key[] = {"Left", "Right", "Space", "J", "K"};
      s += std::string("key ") + key[static_cast<int>(in.control)] +
           (in.action == pl::app::ReplayAction::Release ? " up\n" : " down\n");
      if (in.action == pl::app::ReplayAction::Press) s += std::string("key ") + key[static_cast<int>(in.control)] + " up\n";
      continue;
    }
    s += std::string(pl::app::replayActionName(in.action)) + " " + pl::app::replayControlName(in.control) + "\n";
  }
  return s + "until active panelBonus 20\n" + after;
}

Json meta(const std::string& dataDir, const std::string& level) {
  const Json j = Json::parse(readFile(dataDir + "/runs/" + level + ".json"), nullptr, false);
  return j.is_discarded() ? Json() : j;
}

class BestRuns : public ::testing::Test {
 protected:
  std::string data() const { return tmp_.path + "/data"; }
  Ran script(const std::string& text) {
    const std::string path = tmp_.path + "/script" + std::to_string(++scripts_) + ".txt";
    writeFile(path, text);
    return runGame(data(), "--script " + quoted(path));
  }
  TempDir tmp_;
  int scripts_ = 0;
};

TEST_F(BestRuns, AWonAttemptIsKeptAndASlowerOneDoesNotReplaceIt) {
  const std::string c00 = readFile(kContent + "/replays/C00.replay");
  // The shipped inputs 6 frames later still win, 0.1 s slower.
  ASSERT_EQ(script(scriptFor(c00, 1, 6)).status, 0);
  const Json slow = meta(data(), "C00");
  ASSERT_TRUE(slow.is_object()) << "the first win is kept";
  EXPECT_EQ(slow["frames"], 3021);
  EXPECT_EQ(slow["level"], "C00");
  EXPECT_EQ(slow["version"], bestRuns::buildVersion());
  EXPECT_EQ(slow["date"].get<std::string>().size(), 20u) << slow["date"];
  EXPECT_TRUE(fs::exists(data() + "/runs/C00.replay"));

  // At the door the HUD says by how much it beat the best; the level-complete panel shows both times.
  const std::string panel = "call gameControll.btNoBonus\nuntil active panelLevelComplete 5\n";
  const Ran faster = script(scriptFor(c00, 1, 0,
                                      "expect text textBestRunDelta = -0.10 s  BEST BEATEN\n" + panel +
                                          "expect text textRunTimeLC = TIME 0:50.25   BEST 0:50.25   NEW BEST\n"));
  EXPECT_EQ(faster.status, 0) << faster.out;
  EXPECT_EQ(meta(data(), "C00")["frames"], 3015) << "a faster win replaces it";

  const Ran slower = script(scriptFor(c00, 1, 6,
                                      "expect text textBestRunDelta = +0.10 s  BEST MISSED\n" + panel +
                                          "expect text textRunTimeLC = TIME 0:50.35   BEST 0:50.25\n"));
  EXPECT_EQ(slower.status, 0) << slower.out;
  EXPECT_EQ(meta(data(), "C00")["frames"], 3015) << "a slower win does not";
  // The level grid shows the best time under the level's stars.
  EXPECT_EQ(script("setpref select_level_in_start int 1\nload 1\nframes 3\nexpect text 1/textBestTime = 0:50.25\n"
                   "expect text 2/textBestTime = error no object 2/textBestTime\n").status,
            0);
  EXPECT_NE(readFile(data() + "/pocketleap.log").find("best run C00 not replaced"), std::string::npos);
  // No temp file is left beside the kept ones.
  for (const auto& e : fs::directory_iterator(data() + "/runs")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(BestRuns, TheKeptRunReproducesItsResultAndIsRacedNextTime) {
  const std::string c03 = readFile(kContent + "/replays/C03.replay");
  ASSERT_EQ(script(scriptFor(c03, 4)).status, 0);
  const Json kept = meta(data(), "C03");
  ASSERT_TRUE(kept.is_object());
  TempDir fresh;
  const Ran again = runGame(fresh.path + "/data", "--replay " + quoted(data() + "/runs/C03.replay"));
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.line["result"], "won") << again.out;
  EXPECT_NEAR(again.line["seconds"].get<double>(), kept["frames"].get<double>() / 60.0, 1e-6) << again.out;

  // The next attempt races it: the ghost follows the kept trajectory, frame by frame.
  const Ran race = script("load 1\nframes 1\nsetpref lU int 4\ncall gameControll.selectLevel1 4\nframes 120\n"
                          "get bestRunGhost.frame\nget bestRunGhost.shown\nget bestRunGhost.frames\nfind bestRunGhost\n");
  ASSERT_EQ(race.status, 0) << race.out;
  std::istringstream lines(race.out);
  std::vector<std::string> out;
  for (std::string l; std::getline(lines, l);) out.push_back(l);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[5], "ok 120");
  EXPECT_EQ(out[6], "ok true");
  EXPECT_EQ(out[7], "ok " + std::to_string(kept["frames"].get<int>()));
  const Json at = Json::parse(out[8].substr(3));
  const Json& poses = kept["track"]["poses"];
  EXPECT_NEAR(at["x"].get<double>(), poses[119 * 6].get<double>(), 1e-3);
  EXPECT_NEAR(at["y"].get<double>(), poses[119 * 6 + 1].get<double>(), 1e-3);
}

TEST_F(BestRuns, AnAttemptPlayedWithKeysIsKeptToo) {
  const std::string c03 = readFile(kContent + "/replays/C03.replay");
  const Ran r = script(scriptFor(c03, 4, 0, "", true));
  ASSERT_EQ(r.status, 0) << r.out;
  const Json kept = meta(data(), "C03");
  ASSERT_TRUE(kept.is_object()) << readFile(data() + "/pocketleap.log");
  // As long as the replay it played, whose header gives its seconds.
  const double seconds = std::stod(c03.substr(c03.find('(') + 1));
  EXPECT_EQ(kept["frames"].get<int>(), static_cast<int>(std::lround(seconds * 60)));
  EXPECT_NE(kept["replay"].get<std::string>().find("hold right"), std::string::npos) << "keys are written as the controls they ran";
}

TEST_F(BestRuns, GhostsOffShowsNone) {
  ASSERT_EQ(script(scriptFor(readFile(kContent + "/replays/C03.replay"), 4)).status, 0);
  // The settings panel's ghost button turns them off (the pref "ghosts"), and on again.
  const Ran off = script("load 1\nframes 2\ncall gameControll.btSetting\nframes 30\nexpect text btGhosts = ON\n"
                         "click btGhosts\nexpect pref ghosts = int 0\nexpect text btGhosts = OFF\n"
                         "setpref lU int 4\ncall gameControll.selectLevel1 4\nframes 30\n"
                         "expect find bestRunGhost = error no object bestRunGhost\n");
  EXPECT_EQ(off.status, 0) << off.out;
  const Ran on = script("setpref ghosts int 1\nload 1\nframes 1\nsetpref lU int 4\ncall gameControll.selectLevel1 4\nframes 30\n"
                        "expect get bestRunGhost.shown = true\n");
  EXPECT_EQ(on.status, 0) << on.out;
}

TEST_F(BestRuns, ExportAndImportRoundTrip) {
  ASSERT_EQ(script(scriptFor(readFile(kContent + "/replays/C03.replay"), 4)).status, 0);
  const std::string file = tmp_.path + "/shared.replay";
  const Ran ex = runGame(data(), "--export-run C03 " + quoted(file));
  ASSERT_EQ(ex.status, 0) << ex.out;
  EXPECT_EQ(readFile(file), readFile(data() + "/runs/C03.replay"));

  TempDir other;
  const Ran im = runGame(other.path + "/data", "--import-run " + quoted(file));
  ASSERT_EQ(im.status, 0) << im.out;
  EXPECT_EQ(im.line["level"], "C03");
  EXPECT_EQ(meta(other.path + "/data", "C03")["frames"], meta(data(), "C03")["frames"]);
  EXPECT_EQ(meta(other.path + "/data", "C03")["track"], meta(data(), "C03")["track"]) << "the same check, the same trajectory";
  const std::string back = other.path + "/back.replay";
  ASSERT_EQ(runGame(other.path + "/data", "--export-run C03 " + quoted(back)).status, 0);
  EXPECT_EQ(readFile(back), readFile(file));

  // A run that does not win is refused and nothing is kept.
  TempDir third;
  writeFile(third.path + "/lost.replay", "level C03\nframe 0 hold right\n");
  const Ran bad = runGame(third.path + "/data", "--import-run " + quoted(third.path + "/lost.replay"));
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_FALSE(fs::exists(third.path + "/data/runs/C03.json"));
  EXPECT_EQ(runGame(third.path + "/data", "--export-run C03 " + quoted(third.path + "/x.replay")).status, 1);
}

// A run another build kept is played again before it is raced: dropped with a log line when it
// no longer wins, kept (and marked with this build) when it does.
TEST_F(BestRuns, AnOlderBuildsRunIsCheckedAgain) {
  const std::string c03 = readFile(kContent + "/replays/C03.replay");
  ASSERT_EQ(script(scriptFor(c03, 4)).status, 0);
  Json j = meta(data(), "C03");
  ASSERT_TRUE(j.is_object());
  j["version"] = "an-older-build";
  writeFile(data() + "/runs/C03.json", j.dump());
  ASSERT_EQ(script("load 1\nframes 1\nsetpref lU int 4\ncall gameControll.selectLevel1 4\nframes 5\nfind bestRunGhost\n").status, 0);
  EXPECT_EQ(meta(data(), "C03")["version"], bestRuns::buildVersion()) << "it still wins: kept for this build";

  // The same run whose inputs no longer win (its replay edited, its hash made to match).
  const std::string dataBefore = pl::paths::dataDir();
  pl::paths::setDataDir(data());
  auto run = bestRuns::load("C03");
  ASSERT_TRUE(run);
  run->version = "an-older-build";
  run->replay = "level C03\nframe 0 hold right\nexpect won\n";
  std::string why;
  const bool saved = bestRuns::save(*run, why);
  if (!dataBefore.empty()) pl::paths::setDataDir(dataBefore);
  ASSERT_TRUE(saved) << why;
  const Ran raced = script("load 1\nframes 1\nsetpref lU int 4\ncall gameControll.selectLevel1 4\nframes 5\n"
                           "expect find bestRunGhost = error no object bestRunGhost\n");
  EXPECT_EQ(raced.status, 0) << raced.out;
  EXPECT_FALSE(fs::exists(data() + "/runs/C03.json"));
  EXPECT_FALSE(fs::exists(data() + "/runs/C03.replay"));
  EXPECT_NE(readFile(data() + "/pocketleap.log").find("best run C03 dropped: recorded by build an-older-build"), std::string::npos);
}

TEST_F(BestRuns, ABrokenRunFileIsDroppedNotShown) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{\"level\": \"C03\", \"fra"},
      {"hash mismatch", R"({"level":"C03","frames":10,"replay":"level C03\n","replayHash":"0","track":{"anims":[],"poses":[]}})"},
      {"bad pose", R"({"level":"C03","frames":10,"replay":"level C03\n","replayHash":"x","track":{"anims":["a|b"],"poses":[1,2,3]}})"},
      {"other level", R"({"level":"C04","frames":10,"replay":"","replayHash":"","track":{"anims":[],"poses":[]}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(data() + "/runs");
    writeFile(data() + "/runs/C03.json", c.text);
    const Ran r = script("load 1\nframes 1\nsetpref lU int 4\ncall gameControll.selectLevel1 4\nframes 5\n"
                         "expect find bestRunGhost = error no object bestRunGhost\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(data() + "/runs/C03.json"));
  }
  EXPECT_NE(readFile(data() + "/pocketleap.log").find("best run C03 dropped: its file"), std::string::npos);
}

TEST(BestRunTimes, Format) {
  EXPECT_EQ(bestRuns::formatTime(0), "0:00.00");
  EXPECT_EQ(bestRuns::formatTime(34.816667), "0:34.82");
  EXPECT_EQ(bestRuns::formatTime(61.5), "1:01.50");
  EXPECT_EQ(bestRuns::formatDelta(2433, 2508), "-1.25 s");
  EXPECT_EQ(bestRuns::formatDelta(2457, 2433), "+0.40 s");
  EXPECT_EQ(bestRuns::formatDelta(100, 100), "0.00 s");
  EXPECT_FALSE(bestRuns::validLevelName("../C03"));
  EXPECT_FALSE(bestRuns::validLevelName(""));
  EXPECT_TRUE(bestRuns::validLevelName("day_3"));
  EXPECT_EQ(bestRuns::metaPath("a/b"), "");
}

TEST(BestRunReplays, TheRandomLineRestoresTheSourceAndRefusesJunk) {
  pl::Random::seed(99);
  const std::string state = pl::Random::state();
  const int a = pl::Random::rangeInclusive(0, 1000000);
  pl::app::Replay r;
  std::string err;
  ASSERT_TRUE(pl::app::parseReplay("level C00\nrandom " + state + "\n", r, err)) << err;
  ASSERT_TRUE(r.random);
  EXPECT_NE(pl::app::formatReplay(r).find("random " + state + "\n"), std::string::npos);
  ASSERT_TRUE(pl::Random::setState(*r.random));
  EXPECT_EQ(pl::Random::rangeInclusive(0, 1000000), a);
  for (const char* bad : {"random\n", "random 1 2 3\n", "random abc\n"})
    EXPECT_FALSE(pl::app::parseReplay(std::string("level C00\n") + bad, r, err)) << bad;
  EXPECT_FALSE(pl::app::parseReplay("level C00\nrandom " + state + "\nrandom " + state + "\n", r, err));
}

// A level the gameplay scene opens as it starts (after a launch, or Play on the start screen) is
// recorded with `start scene`; playback then lets the scene's start open it, and the player moves
// there exactly as in the attempt.
TEST_F(BestRuns, ASceneStartLevelPlaysBackAsItWasPlayed) {
  struct Case {
    const char* name;
    std::string launch, reach;  // an earlier launch (none when empty); up to the level's frame
  } cases[] = {
      {"gameplay scene loaded", "", "setpref lU int 4\nload 1\n"},
      // The first launch opens the gameplay scene by itself; the second one shows the start screen.
      {"play on the start screen", "until scene 1 10\nframes 5\n", "setpref lU int 4\nframes 5\nclick btPlay\nuntil scene 1 5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.launch.empty()) {
      writeFile(dir.path + "/first.txt", c.launch);
      ASSERT_EQ(runGame(dir.path + "/data", "--script " + quoted(dir.path + "/first.txt")).status, 0);
    }
    writeFile(dir.path + "/s.txt", c.reach + "frames 2\nhold right\nframes 60\nhold jump\nframes 1\nrelease jump\nframes 99\nplayer\n");
    const Ran live = runGame(dir.path + "/data", "--script " + quoted(dir.path + "/s.txt"));
    ASSERT_EQ(live.status, 0) << live.out;
    writeFile(dir.path + "/r.replay", "level C03\nstart scene\nframe 2 hold right\nframe 62 hold jump\nframe 63 release jump\n");
    TempDir fresh;
    const Ran back = runGame(fresh.path + "/data", "--replay " + quoted(dir.path + "/r.replay") + " --replay-trace " + quoted(fresh.path + "/t"));
    EXPECT_EQ(back.line["level"], "C03") << back.out;
    std::istringstream trace(readFile(fresh.path + "/t"));
    std::string line;
    while (std::getline(trace, line) && line.rfind("162 ", 0) != 0) {
    }
    std::istringstream w(line);
    int64_t f = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(w >> f >> x >> y) << line;
    const size_t at = live.out.rfind("ok {");
    ASSERT_NE(at, std::string::npos) << live.out;
    const Json p = Json::parse(live.out.substr(at + 3), nullptr, false);
    ASSERT_TRUE(p.is_object()) << live.out;
    EXPECT_NEAR(p["x"].get<double>(), x, 1e-4);
    EXPECT_NEAR(p["y"].get<double>(), y, 1e-4);
    EXPECT_GT(x, 1.0) << "the player ran";
  }
  // The line itself: one `start scene`, written back as read.
  pl::app::Replay r;
  std::string err;
  ASSERT_TRUE(pl::app::parseReplay("level C03\nstart scene\nexpect won\n", r, err)) << err;
  EXPECT_TRUE(r.sceneStart);
  EXPECT_EQ(pl::app::formatReplay(r), "level C03\nstart scene\nexpect won\n");
  EXPECT_FALSE(pl::app::parseReplay("level C03\nstart scene\nstart scene\n", r, err));
  EXPECT_FALSE(pl::app::parseReplay("level C03\nstart level\n", r, err));
}

// ---- the ghost never changes the real game --------------------------------------------------------

std::vector<std::string> shippedReplays() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kContent + "/replays"))
    if (e.path().extension() == ".replay") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class GhostLeavesTheGameAlone : public ::testing::TestWithParam<std::string> {};

TEST_P(GhostLeavesTheGameAlone, SameFramesWithAndWithoutTheGhost) {
  const std::string file = kContent + "/replays/" + GetParam() + ".replay";
  TempDir without, with;
  const Ran imported = runGame(with.path + "/data", "--import-run " + quoted(file));
  if (GetParam() == "L00") {
    // The fallback plays in place of a missing map: it is no level of its own to race.
    EXPECT_NE(imported.status, 0);
    return;
  }
  ASSERT_EQ(imported.status, 0) << imported.out;
  const Ran a = runGame(without.path + "/data", "--replay " + quoted(file) + " --replay-trace " + quoted(without.path + "/trace"));
  const Ran b = runGame(with.path + "/data", "--replay " + quoted(file) + " --replay-trace " + quoted(with.path + "/trace"));
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  const std::string ta = readFile(without.path + "/trace"), tb = readFile(with.path + "/trace");
  EXPECT_GT(ta.size(), 1000u);
  EXPECT_TRUE(ta == tb) << "the player's frames differ with the ghost running";
  EXPECT_NE(readFile(with.path + "/data/pocketleap.log").find("bestRunGhost: racing " + GetParam()), std::string::npos)
      << "the ghost ran";
}

INSTANTIATE_TEST_SUITE_P(Levels, GhostLeavesTheGameAlone, ::testing::ValuesIn(shippedReplays()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
