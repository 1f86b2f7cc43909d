// Shipped replays: every level of the game has a winning replay in content/replays, and each one
// wins when the executable plays it back on a fresh data folder, on the very level it names. Also
// what playback does for a replay to reproduce there: unlocking the level, the stored values the
// file carries, and refusing a fallback level in place of the named one.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own for one test, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/pl-replays-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct Played {
  int status = -1;
  std::string out;  // standard output
  Json line;        // its result line, null when there is none
};

// Plays a replay with the executable on a data folder that does not exist yet.
Played play(const std::string& replay, const std::string& dataDir, const std::string& args = "") {
  const std::string cmd = quoted(PL_BINARY) + " --headless --data-dir " + quoted(dataDir) + " " + args + " --replay " +
                          quoted(replay) + " 2>/dev/null";
  Played r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int ws = pclose(p);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  r.line = Json::parse(r.out, nullptr, false);
  if (r.line.is_discarded()) r.line = nullptr;
  return r;
}

std::vector<std::string> namesIn(const std::string& folder, const std::string& ext) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ext) out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The eighty names of the built-in map order.
std::vector<std::string> mapOrderNames() {
  std::vector<std::string> names;
  for (char theme : std::string("CRSNDTHB"))
    for (int i = 0; i < 10; ++i) names.push_back(std::string(1, theme) + "0" + std::to_string(i));
  return names;
}

// Whether some name of the map order has no map (that level then plays the fallback L00).
bool someNameWithoutMap() {
  const auto maps = namesIn(kContent + "/levels", ".tmj");
  for (const std::string& name : mapOrderNames())
    if (std::find(maps.begin(), maps.end(), name) == maps.end()) return true;
  return false;
}

std::vector<std::string> shippedReplays() { return namesIn(kContent + "/replays", ".replay"); }

// ---- every shipped replay, one case each ---------------------------------------------------------

class ShippedReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedReplay, WinsOnAFreshDataFolderOnTheLevelItNames) {
  const std::string file = kContent + "/replays/" + GetParam() + ".replay";
  pl::app::Replay replay;
  std::string err;
  ASSERT_TRUE(pl::app::parseReplay(readFile(file), replay, err)) << err;
  EXPECT_EQ(replay.level, GetParam()) << "a replay file is named after its level";
  ASSERT_EQ(replay.expect, pl::app::ReplayResult::Won) << "a shipped replay ends `expect won`";

  TempDir tmp;
  const Played r = play(file, tmp.path + "/data");
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(r.line.is_object()) << r.out;
  EXPECT_EQ(r.line["level"], GetParam()) << r.out;
  EXPECT_EQ(r.line["result"], "won") << r.out;
  EXPECT_EQ(r.line["hearts"], 3) << "won without losing a heart: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedReplay, ::testing::ValuesIn(shippedReplays()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedReplay);

// The levels a player can meet: every map named in the built-in map order, and the fallback L00
// as long as some name of the order has no map (then that level plays L00).
TEST(ShippedReplays, EveryLevelAPlayerCanMeetHasOne) {
  const auto maps = namesIn(kContent + "/levels", ".tmj");
  const auto replays = shippedReplays();
  const std::set<std::string> have(replays.begin(), replays.end());
  for (const std::string& name : mapOrderNames())
    if (std::find(maps.begin(), maps.end(), name) != maps.end()) {
      EXPECT_TRUE(have.count(name)) << name << " has a map but no replay in content/replays";
    }
  if (someNameWithoutMap()) {
    EXPECT_TRUE(have.count("L00")) << "L00 plays for levels without a map but has no replay";
  }
  EXPECT_GE(replays.size(), 51u) << "the fifty meadow, rocky hills, snow, night forest and desert levels and the fallback";
}

// The campaign grows: the winning runs of each theme's nine levels before its boss take longer
// theme after theme, from about 40 s in the meadow to 68-90 s in the candy land, and a daily level
// lasts 35-55 s.
TEST(ShippedReplays, LevelsGrowLongerThroughTheCampaign) {
  auto seconds = [](const std::string& name) {
    TempDir tmp;
    const Played r = play(kContent + "/replays/" + name + ".replay", tmp.path + "/data");
    EXPECT_TRUE(r.line.is_object() && r.line["result"] == "won") << name << ": " << r.out;
    return r.line.is_object() ? r.line.value("seconds", 0.0) : 0.0;
  };
  std::vector<double> means;
  for (const char theme : std::string("CRSNDTHB")) {
    double sum = 0;
    for (int k = 0; k < 9; ++k) sum += seconds(std::string(1, theme) + "0" + std::to_string(k));
    means.push_back(sum / 9);
  }
  for (size_t t = 1; t < means.size(); ++t) EXPECT_GT(means[t], means[t - 1]) << "theme " << "CRSNDTHB"[t];
  EXPECT_GE(means.front(), 30.0);
  EXPECT_LE(means.front(), 45.0);
  EXPECT_GE(means.back(), 68.0);
  EXPECT_LE(means.back(), 90.0);
  for (int d = 1; d <= 7; ++d) {
    const double s = seconds("day_" + std::to_string(d));
    EXPECT_GE(s, 35.0) << "day_" << d;
    EXPECT_LE(s, 55.0) << "day_" << d;
  }
}

// ---- what playback does so a replay reproduces ---------------------------------------------------

class ReplayPlayback : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = tmp_.path + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A content folder with the game's scenes and templates and only the given level maps.
  std::string contentWith(const std::vector<std::string>& maps) {
    const std::string dir = tmp_.path + "/content";
    fs::create_directories(dir + "/levels");
    for (const auto& e : fs::directory_iterator(kContent))
      if (e.path().filename() != "levels") fs::create_directory_symlink(e.path(), dir + "/" + e.path().filename().string());
    for (const auto& m : maps) fs::create_symlink(kContent + "/levels/" + m + ".tmj", dir + "/levels/" + m + ".tmj");
    return dir;
  }
  TempDir tmp_;
};

TEST_F(ReplayPlayback, LevelsBeyondTheFirstPlayOnAFreshStore) {
  // A fresh store has only level 1 unlocked; the replay's level is unlocked for it.
  struct Case {
    const char* level;
    Json loaded, asked;
  } cases[] = {{"C00", "C00", "C00"}, {"C05", "C05", "C05"}, {"C09", "C09", "C09"}, {"8", "C07", 8},
               {"T00", "T00", "T00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string data = tmp_.path + "/data" + c.level;
    const Played r = play(write("a.replay", std::string("level ") + c.level + "\nexpect timeout\n"), data);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.line["level"], c.loaded) << r.out;
    EXPECT_EQ(r.line["asked"], c.asked) << r.out;
  }
}

// A level number outside the map order cannot be played: the replay is refused at once (status
// 2, nothing played) instead of running to its timeout as if it passed.
TEST_F(ReplayPlayback, LevelNumbersOutsideTheMapOrderAreRefused) {
  for (const char* level : {"0", "81", "99999"}) {
    SCOPED_TRACE(level);
    const Played r = play(write("far.replay", std::string("level ") + level + "\n"), tmp_.path + "/data" + level);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(r.line.is_null()) << "no outcome line: " << r.out;
  }
  const Played last = play(write("last.replay", "level 80\nexpect timeout\n"), tmp_.path + "/data80");
  EXPECT_EQ(last.status, 0) << last.out;
  EXPECT_EQ(last.line["asked"], 80) << last.out;
}

TEST_F(ReplayPlayback, AFallbackLevelDoesNotPassForTheNamedOne) {
  // Without C07's map the flow controller loads L00 instead; L00 is won by running right, and a
  // replay for C07 that does just that must still fail, naming the level that really loaded.
  const std::string content = contentWith({"L00"});
  const std::string run = "frame 0 hold right\nexpect won\n";
  const Played named = play(write("c07.replay", "level C07\n" + run), tmp_.path + "/d1", "--content " + quoted(content));
  EXPECT_EQ(named.status, 1) << named.out;
  EXPECT_EQ(named.line["level"], "L00") << named.out;
  EXPECT_EQ(named.line["asked"], "C07") << named.out;
  EXPECT_EQ(named.line["result"], "won") << named.out;

  // The fallback itself is played through the first level of the order without a map.
  const Played fallback = play(write("l00.replay", "level L00\n" + run), tmp_.path + "/d2", "--content " + quoted(content));
  EXPECT_EQ(fallback.status, 0) << fallback.out;
  EXPECT_EQ(fallback.line["level"], "L00") << fallback.out;

  // With every level of the order on a map, L00 cannot be reached: the replay cannot be played.
  const Played unreachable = play(write("l00.replay", "level L00\n" + run), tmp_.path + "/d3");
  if (someNameWithoutMap()) EXPECT_EQ(unreachable.status, 0) << unreachable.out;
  else EXPECT_EQ(unreachable.status, 2) << unreachable.out;
}

TEST_F(ReplayPlayback, StoredValuesOfTheFileArePutInPlaceFirst) {
  const std::string data = tmp_.path + "/data";
  const Played r = play(write("p.replay",
                              "level C00\npref coin int 250\npref name string Player  One \npref mute int 1\n"
                              "pref volume float 0.25\nexpect timeout\n"),
                        data);
  EXPECT_EQ(r.status, 0) << r.out;
  pl::Prefs::open(data);
  EXPECT_EQ(pl::Prefs::GetInt("coin"), 250);
  EXPECT_EQ(pl::Prefs::GetString("name"), "Player  One ");
  EXPECT_EQ(pl::Prefs::GetInt("mute"), 1);
  EXPECT_FLOAT_EQ(pl::Prefs::GetFloat("volume"), 0.25f);
  EXPECT_FALSE(pl::Prefs::GetString("mapLoadOder").empty()) << "the built-in configuration is stored";
  pl::Prefs::close();
}

// ---- the pref item of the file format ------------------------------------------------------------

struct PrefLine {
  const char* name;
  const char* line;
  bool ok;
  pl::app::ReplayPref pref;  // when ok
  const char* error;         // when not
};

void PrintTo(const PrefLine& c, std::ostream* os) { *os << c.line; }

class ReplayPrefLine : public ::testing::TestWithParam<PrefLine> {};

TEST_P(ReplayPrefLine, ParsesOrNamesTheLine) {
  const PrefLine& c = GetParam();
  pl::app::Replay r;
  std::string err;
  const bool ok = pl::app::parseReplay(std::string("level C00\n") + c.line + "\n", r, err);
  ASSERT_EQ(ok, c.ok) << err;
  if (ok) {
    ASSERT_EQ(r.prefs.size(), 1u);
    EXPECT_EQ(r.prefs[0], c.pref);
    // Written back, it reads the same.
    pl::app::Replay back;
    ASSERT_TRUE(pl::app::parseReplay(pl::app::formatReplay(r), back, err)) << err;
    EXPECT_EQ(back.prefs, r.prefs);
  } else {
    EXPECT_EQ(err, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Format, ReplayPrefLine,
    ::testing::Values(
        PrefLine{"Int", "pref coin int 500", true, {"coin", "int", "500"}, ""},
        PrefLine{"NegativeInt", "pref lU int -3", true, {"lU", "int", "-3"}, ""},
        PrefLine{"Float", "pref vol float 0.5", true, {"vol", "float", "0.5"}, ""},
        PrefLine{"StringKeepsSpaces", "pref name string Player One", true, {"name", "string", "Player One"}, ""},
        PrefLine{"StringNamedString", "pref string string string x", true, {"string", "string", "string x"}, ""},
        PrefLine{"IntNotANumber", "pref coin int many", false, {}, "line 2: pref coin needs int, float or string and a value of that kind"},
        PrefLine{"IntTooLarge", "pref coin int 99999999999", false, {}, "line 2: pref coin needs int, float or string and a value of that kind"},
        PrefLine{"FloatNotFinite", "pref vol float inf", false, {}, "line 2: pref vol needs int, float or string and a value of that kind"},
        PrefLine{"UnknownKind", "pref coin bool true", false, {}, "line 2: pref coin needs int, float or string and a value of that kind"},
        PrefLine{"TwoInts", "pref coin int 1 2", false, {}, "line 2: a pref int takes one value"},
        PrefLine{"NoValue", "pref coin int", false, {}, "line 2: expected: pref KEY int|float|string VALUE"}),
    [](const ::testing::TestParamInfo<PrefLine>& info) { return std::string(info.param.name); });

}  // namespace
