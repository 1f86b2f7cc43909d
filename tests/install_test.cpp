// The game as a packager and a person at a terminal meet it: the command line's answers, the
// log's lines and cap, the settings file named on the command line, the libraries opened at run
// time, the icon, and an installed prefix that runs after it is moved away from the build.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ArtFiles.h"
#include "app/ArtIcon.h"
#include "flow/LevelChoice.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedLibrary.h"
#include "platform/core/Version.h"
#include "platform/net/RemoteConfig.h"
#include "platform/sdk/AnalyticsOutbox.h"
#include "services/MoreGames.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Scratch {
  fs::path path;
  Scratch() {
    char tmpl[] = "/tmp/pl_install_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `command` through the shell in `cwd`, its standard output and error kept apart.
Outcome shell(const std::string& command, const fs::path& cwd, const fs::path& scratch) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  const std::string cmd = "cd " + quoted(cwd.string()) + " && env PL_GEOLOCATION_URL= SDL_AUDIODRIVER=dummy " + command + " >" +
                          quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
  Outcome r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

Outcome game(const std::string& args, const Scratch& s) { return shell(quoted(PL_BINARY) + " " + args, s.path, s.path); }

int lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// ---- the command line ---------------------------------------------------------------------------

TEST(CommandLine, VersionPrintsTheProjectVersionAndTheCommit) {
  Scratch s;
  const Outcome r = game("--version", s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, pl::version::describe() + "\n");
  EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(pocketleap \d+\.\d+\.\d+( \(commit [0-9a-f]{7,40}\))?\n)"))) << r.out;
  // Analytics events carry the same version.
  EXPECT_STREQ(pl::gameVersion(), pl::version::number());
  // Built from this checkout, the commit is known.
  if (fs::exists(fs::path(PL_SOURCE_DIR) / ".git")) {
    EXPECT_NE(r.out.find("(commit "), std::string::npos) << r.out;
  }
}

struct RefusedCase {
  const char* name;
  std::string args;
  int status;
  std::string says;  // on stderr
};

class CommandLineRefuses : public ::testing::TestWithParam<RefusedCase> {};

// A run that cannot do what was asked stops with one line on stderr, naming why, and a non-zero status.
TEST_P(CommandLineRefuses, WithOneLineOnStderrAndAFailingStatus) {
  const RefusedCase& c = GetParam();
  Scratch s;
  std::string args = c.args;
  for (size_t at; (at = args.find("@")) != std::string::npos;) args.replace(at, 1, s.path.string());
  const Outcome r = game(args + " --data-dir " + quoted((s.path / "data").string()), s);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(lines(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("pocketleap: ", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Install, CommandLineRefuses,
    ::testing::Values(
        RefusedCase{"LevelInAHeadlessRun", "--headless --level 3", 2, "--level is not used by the headless run (--headless)"},
        RefusedCase{"FramesWithAScreenshot", "--screenshot @/a.png --frames 5", 2, "--frames is not used by the screenshot (--screenshot)"},
        RefusedCase{"HeadlessScreenshot", "--headless --screenshot @/a.png", 2, "--headless is not used by the screenshot (--screenshot)"},
        RefusedCase{"SizeInTheWindow", "--size 320x200", 2, "--size is not used by the window"},
        RefusedCase{"TraceWithoutAReplay", "--headless --replay-trace @/t.txt", 2, "--replay-trace is not used by the headless run"},
        RefusedCase{"SeedForTheLevelCheck", "--check-levels --seed 3", 2, "--seed is not used by the level check (--check-levels)"},
        RefusedCase{"ServerForTheArtExport", "--export-art @/art --remote-config=http://127.0.0.1:9/", 2,
                    "--remote-config is not used by the art export (--export-art)"},
        RefusedCase{"TwoModes", "--check-levels --screenshot @/a.png", 2, "--check-levels and --screenshot are two run modes"},
        RefusedCase{"FlagWithAValue", "--headless=yes", 2, "--headless takes no value"},
        RefusedCase{"EmptyInlineValue", "--headless --frames=", 2, "--frames needs a whole number"},
        RefusedCase{"UnknownOption", "--bogus=1", 2, "unknown option --bogus=1"},
        RefusedCase{"MissingContentFolder", "--headless --frames 1 --content @/nothing", 2, "--content " },
        RefusedCase{"MissingSettingsFile", "--headless --frames 1 --settings @/none.json", 2, "--settings "},
        RefusedCase{"LevelPastTheLast", "--screenshot @/a.png --level 81", 2, "give a number from 1 to 80"},
        RefusedCase{"LevelZero", "--screenshot=@/a.png --level=0", 2, "give a number from 1 to 80"},
        RefusedCase{"LevelNoMapHas", "--screenshot @/a.png --level Z99", 2, "no level Z99"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A script with a failing command and a replay that ends otherwise than it expects say so on
// stderr too (their answers on stdout are for the tools that read them).
TEST(CommandLine, AFailedScriptOrReplaySaysSoOnStderr) {
  Scratch s;
  std::ofstream(s.path / "bad.txt") << "bogus\n";
  std::ofstream(s.path / "short.replay") << "level C00\nexpect won\n";
  const std::string data = " --data-dir " + quoted((s.path / "data").string());
  Outcome r = game("--headless --script " + quoted((s.path / "bad.txt").string()) + data, s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pocketleap: a command of the script answered error (see its output)\n");
  r = game("--headless --replay " + quoted((s.path / "short.replay").string()) + data, s);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(R"("result":"timeout")"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "pocketleap: the replay did not end as it expects (see its result line)\n");
}

TEST(CommandLine, EveryValueOptionTakesTheEqualsForm) {
  Scratch s;
  const fs::path data = s.path / "data";
  const Outcome r = game("--headless --frames=400 --seed=4 --data-dir=" + quoted(data.string()) + " --content=" +
                         quoted(std::string(PL_SOURCE_DIR) + "/content") + " --remote-config=http://127.0.0.1:9/eq",
                     s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ran 400 frames"), std::string::npos) << r.err;
  // The address given in the equals form is the one the launch fetches from.
  EXPECT_NE(readFile(data / "pocketleap.log").find("http://127.0.0.1:9/eq"), std::string::npos);
}

TEST(CommandLine, AScreenshotIntoAMissingFolderMakesTheFolder) {
  Scratch s;
  const fs::path shot = s.path / "new" / "deeper" / "shot.png";
  const Outcome r = game("--screenshot " + quoted(shot.string()) + " --level C01 --seconds 0.1 --size 320x180 --data-dir " +
                         quoted((s.path / "data").string()),
                     s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(shot));
}

TEST(CommandLine, PromoClipsMakeTheirFolder) {
  Scratch s;
  const fs::path tool = fs::path(PL_BINARY).parent_path() / "make_promo_clips";
  const fs::path out = s.path / "promo" / "clips";
  const Outcome r = shell(quoted(tool.string()) + " " + quoted(out.string()) + " http://127.0.0.1:8765/ 2", s.path, s.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(out / "more_games.json"));
  EXPECT_TRUE(fs::is_regular_file(out / "game0.mp4"));
  EXPECT_TRUE(fs::is_regular_file(out / "game1.mp4"));
}

// ---- --level ----------------------------------------------------------------------------------

struct LevelCase {
  const char* name;
  std::string level;
  int number;        // 0: not a campaign level
  std::string map;   // "" with an error
};

class LevelArgument : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelArgument, NamesALevelOrSaysTheRange) {
  const LevelCase& c = GetParam();
  const auto daily = [](const std::string& n) { return n == "day_1" || n == "L00"; };
  const levelChoice::Choice got = levelChoice::resolve(c.level, "C00_C01_C02_R00", daily);
  EXPECT_EQ(got.number, c.number);
  EXPECT_EQ(got.name, c.map);
  if (c.map.empty()) {
    EXPECT_NE(got.error.find("no level " + c.level), std::string::npos) << got.error;
    EXPECT_NE(got.error.find("from 1 to 4"), std::string::npos) << got.error;
    EXPECT_NE(got.error.find("C00 ... R00"), std::string::npos) << got.error;
  } else {
    EXPECT_EQ(got.error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Install, LevelArgument,
                         ::testing::Values(LevelCase{"First", "1", 1, "C00"}, LevelCase{"Last", "4", 4, "R00"},
                                           LevelCase{"ByName", "C02", 3, "C02"}, LevelCase{"Daily", "day_1", 0, "day_1"},
                                           LevelCase{"Fallback", "L00", 0, "L00"}, LevelCase{"Zero", "0", 0, ""},
                                           LevelCase{"PastTheEnd", "5", 0, ""}, LevelCase{"Huge", "99999999999999", 0, ""},
                                           LevelCase{"Negative", "-1", 0, ""}, LevelCase{"UnknownName", "Q05", 0, ""},
                                           LevelCase{"Empty", "", 0, ""}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(LevelArgumentOutsideTheOrder, IsRefusedWhereOnlyCampaignLevelsPlay) {
  const levelChoice::Choice got = levelChoice::resolve("day_1", "C00_C01", nullptr);
  EXPECT_NE(got.error, "");
  EXPECT_EQ(got.error.find("daily"), std::string::npos) << "no daily level is offered where none plays: " << got.error;
}

// ---- --settings FILE --------------------------------------------------------------------------

// Every reader of the settings takes the file named on the command line instead of the data
// folder's settings.json.
TEST(SettingsFile, EveryReaderTakesTheFileNamed) {
  Scratch s;
  const fs::path data = s.path / "data";
  pl::paths::setDataDir(data.string());
  std::ofstream(data / "settings.json") << R"({"remote_config_url": "http://data.example/rc", "geolocation_url": "http://data.example/geo"})";
  const fs::path other = s.path / "other.json";
  std::ofstream(other) << R"({"remote_config_url": "http://other.example/rc", "geolocation_url": "http://other.example/geo"})";
  pl::remoteconfig::setUrl("");
  EXPECT_EQ(pl::remoteconfig::url(), "http://data.example/rc");
  EXPECT_EQ(serviceSettings::geolocationUrl(), "http://data.example/geo");
  pl::paths::setSettingsFile(other.string());
  EXPECT_EQ(pl::paths::settingsFile(), other.string());
  EXPECT_EQ(pl::remoteconfig::url(), "http://other.example/rc");
  EXPECT_EQ(serviceSettings::geolocationUrl(), "http://other.example/geo");
  pl::paths::setSettingsFile("");
  EXPECT_EQ(pl::paths::settingsFile(), (data / "settings.json").string());
}

TEST(SettingsFile, TheGameFetchesFromTheAddressInTheFileNamed) {
  Scratch s;
  const fs::path data = s.path / "data";
  const fs::path settings = s.path / "elsewhere.json";
  std::ofstream(settings) << R"({"remote_config_url": "http://127.0.0.1:9/from-settings"})";
  const Outcome r = game("--headless --frames 400 --settings " + quoted(settings.string()) + " --data-dir " + quoted(data.string()), s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(data / "pocketleap.log").find("http://127.0.0.1:9/from-settings"), std::string::npos)
      << readFile(data / "pocketleap.log");
}

// ---- the log ----------------------------------------------------------------------------------

class LogFile : public ::testing::Test {
 protected:
  Scratch s_;
  void TearDown() override {
    pl::log::close();
    pl::log::setMaxBytes(0);
  }
  fs::path file() const { return s_.path / "pocketleap.log"; }
  fs::path old() const { return s_.path / "pocketleap.log.1"; }
};

TEST_F(LogFile, EachLineHasATimeAndALevel) {
  pl::log::open(s_.path.string());
  pl::log::info("an ordinary thing");
  pl::log::error("a broken thing");
  pl::log::close();
  std::istringstream in(readFile(file()));
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|error): .+)");
  std::vector<std::string> got;
  for (std::string l; std::getline(in, l);) {
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    got.push_back(l);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find(" info: an ordinary thing"), std::string::npos);
  EXPECT_NE(got[1].find(" error: a broken thing"), std::string::npos);
}

// Past the cap the file becomes pocketleap.log.1 and a new one starts: the two together never
// hold much more than twice the cap, and the newest lines are in the current file.
TEST_F(LogFile, IsCappedKeepingOneOldFile) {
  constexpr uintmax_t kCap = 4096;
  pl::log::setMaxBytes(kCap);
  pl::log::open(s_.path.string());
  for (int i = 0; i < 1000; ++i) pl::log::info("line " + std::to_string(i) + " of a long run that keeps logging");
  pl::log::close();
  ASSERT_TRUE(fs::exists(file()));
  ASSERT_TRUE(fs::exists(old()));
  EXPECT_LE(fs::file_size(file()), kCap);
  EXPECT_LE(fs::file_size(old()), kCap);
  EXPECT_GT(fs::file_size(old()), kCap / 2);
  int files = 0;
  for (const auto& e : fs::directory_iterator(s_.path)) files += e.path().filename().string().rfind("pocketleap.log", 0) == 0;
  EXPECT_EQ(files, 2);
  const std::string current = readFile(file());
  EXPECT_NE(current.find("line 999 of"), std::string::npos);
  EXPECT_EQ(current.find("line 0 of"), std::string::npos);
  // The old file ends where the current one begins.
  const std::string previous = readFile(old());
  const size_t lastOld = previous.rfind("line ");
  const size_t firstNew = current.find("line ");
  ASSERT_NE(lastOld, std::string::npos);
  ASSERT_NE(firstNew, std::string::npos);
  EXPECT_EQ(std::stoi(previous.substr(lastOld + 5)) + 1, std::stoi(current.substr(firstNew + 5)));
}

TEST_F(LogFile, AFileAlreadyPastTheCapIsRotatedWhenOpened) {
  pl::log::setMaxBytes(1000);
  std::ofstream(file()) << std::string(1500, 'x') << "\n";
  std::ofstream(old()) << "older\n";
  pl::log::open(s_.path.string());
  pl::log::info("first of this run");
  pl::log::close();
  EXPECT_EQ(readFile(old()).size(), 1501u);  // the full file moved aside, the older one gone
  EXPECT_NE(readFile(file()).find("first of this run"), std::string::npos);
  EXPECT_LT(fs::file_size(file()), 100u);
}

// A launch with no server, no sound device and no country service writes no error line.
TEST(LogOfAnOrdinaryLaunch, HasNoErrorLines) {
  Scratch s;
  const fs::path data = s.path / "data";
  const Outcome r = game("--headless --frames 400 --data-dir " + quoted(data.string()), s);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = readFile(data / "pocketleap.log");
  EXPECT_EQ(log.find(" error: "), std::string::npos) << log;
  EXPECT_NE(log.find(" info: remote config: not ready (not configured)"), std::string::npos) << log;
  EXPECT_NE(log.find(" info: " + pl::version::describe()), std::string::npos) << log;
}

// ---- the libraries opened at run time ---------------------------------------------------------

// Each library the game opens by name is one this machine has, and the package's Depends names
// the package holding it (a dependency scan of the executable cannot see them).
TEST(RuntimeLibraries, EachOpensAndIsInThePackageDepends) {
  const std::string listing = readFile(PL_RUNTIME_DEPENDS_FILE);
  std::string depends;
  std::map<std::string, std::string> packageOf;
  std::istringstream in(listing);
  for (std::string key, rest; in >> key && std::getline(in, rest);) {
    rest.erase(0, rest.find_first_not_of(' '));
    if (key == "depends") depends = rest;
    else packageOf[key] = rest;
  }
  ASSERT_EQ(pl::libs::all().size(), 6u);
  for (const std::string& soname : pl::libs::all()) {
    SCOPED_TRACE(soname);
    EXPECT_NE(soname.find(".so."), std::string::npos);
    // Kept mapped after the close, as the game keeps them: what a library allocates for itself
    // stays reachable (LeakSanitizer would otherwise report it from an unloaded module).
    void* h = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    EXPECT_NE(h, nullptr) << dlerror();
    if (h) dlclose(h);
    ASSERT_TRUE(packageOf.count(soname)) << listing;
    const std::string& package = packageOf[soname];
    EXPECT_NE(package, "-");
    EXPECT_NE((", " + depends + ",").find(", " + package + ","), std::string::npos) << depends;
  }
  EXPECT_NE(depends.find("fonts-dejavu-core"), std::string::npos) << depends;
}

// ---- the icon ---------------------------------------------------------------------------------

TEST(GameIcon, TheExportedFilesAreTheDrawnIcon) {
  pl::app::ArtLibrary lib;
  lib.build(std::string(PL_SOURCE_DIR) + "/content/art", false);
  for (int size : pl::app::gameIconSizes()) {
    SCOPED_TRACE(size);
    const pl::app::Image drawn = pl::app::gameIcon(lib, size);
    ASSERT_EQ(drawn.w, size);
    ASSERT_EQ(drawn.h, size);
    // Corners see-through (at 16 px the rounding blends into the corner pixel), an opaque middle.
    EXPECT_LT(drawn.at(0, 0) & 0xff, 0x80u);
    EXPECT_EQ(drawn.at(size / 2, size / 2) & 0xff, 0xffu);
    pl::app::Image file;
    std::string why;
    const std::string path = std::string(PL_SOURCE_DIR) + "/content/art/" + pl::app::gameIconFile(size);
    ASSERT_TRUE(pl::app::readPng(path, file, why)) << why << ": run pocketleap --export-art content/art";
    EXPECT_TRUE(file.px == drawn.px) << path << " differs from the drawn icon: run pocketleap --export-art content/art";
  }
}

// ---- an installed prefix ----------------------------------------------------------------------

// `cmake --install` into a prefix, the prefix moved elsewhere, then run from a folder that is
// neither: the game finds its content and its front-end beside itself, not in the build.
TEST(InstalledGame, RunsFromAMovedPrefix) {
  Scratch s;
  const fs::path first = s.path / "first", moved = s.path / "moved" / "here";
  Outcome r = shell("cmake --install " + quoted(PL_INSTALL_TEST_BUILD_DIR) + " --prefix " + quoted(first.string()), s.path, s.path);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  fs::create_directories(moved.parent_path());
  fs::rename(first, moved);
  const std::vector<std::string> files = {
      "bin/pocketleap",
      "lib/pocketleap/pocketleap-frontend.so",
      "share/pocketleap/scenes",
      "share/pocketleap/levels/C00.tmj",
      "share/applications/io.pocketleap.PocketLeap.desktop",
      "share/metainfo/io.pocketleap.PocketLeap.metainfo.xml",
      "share/icons/hicolor/16x16/apps/pocketleap.png",
      "share/icons/hicolor/256x256/apps/pocketleap.png",
      "share/doc/pocketleap/LICENSE",
  };
  for (const std::string& f : files) EXPECT_TRUE(fs::exists(moved / f)) << f;
  EXPECT_FALSE(fs::exists(moved / "share/pocketleap/replays"));
  const std::string desktop = readFile(moved / "share/applications/io.pocketleap.PocketLeap.desktop");
  EXPECT_NE(desktop.find("\nExec=pocketleap\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=pocketleap\n"), std::string::npos);
  EXPECT_NE(readFile(moved / "share/metainfo/io.pocketleap.PocketLeap.metainfo.xml").find(std::string("version=\"") + pl::version::number()),
            std::string::npos);

  // Software centres read the metainfo: it must be valid AppStream (when the validator is here).
  if (std::system("command -v appstreamcli >/dev/null 2>&1") == 0) {
    r = shell("appstreamcli validate --no-net " + quoted((moved / "share/metainfo/io.pocketleap.PocketLeap.metainfo.xml").string()), s.path,
              s.path);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  const fs::path cwd = s.path / "somewhere";
  fs::create_directories(cwd);
  const std::string bin = quoted((moved / "bin/pocketleap").string());
  const fs::path data = s.path / "data";
  r = shell(bin + " --headless --frames 60 --data-dir " + quoted(data.string()), cwd, s.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("scene 0 start"), std::string::npos) << r.err;
  const std::string log = readFile(data / "pocketleap.log");
  EXPECT_NE(log.find("content " + (moved / "share/pocketleap").string()), std::string::npos) << log;
  // The front-end comes from the prefix's lib/pocketleap: a picture of a level.
  r = shell(bin + " --screenshot shot.png --level 2 --seconds 0.2 --size 320x180 --data-dir " + quoted(data.string()), cwd, s.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(cwd / "shot.png"));
  // --content still overrides the installed content.
  r = shell(bin + " --headless --frames 1 --content " + quoted(std::string(PL_SOURCE_DIR) + "/content") + " --data-dir " +
                quoted((s.path / "data2").string()),
            cwd, s.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(s.path / "data2/pocketleap.log").find(std::string("content ") + PL_SOURCE_DIR + "/content"), std::string::npos);
}

TEST(InstalledGame, ContentIsFoundOnlyInAPrefixThatHasIt) {
  Scratch s;
  fs::create_directories(s.path / "bin");
  EXPECT_EQ(pl::paths::installedContentDir((s.path / "bin").string()), "");
  fs::create_directories(s.path / "share/pocketleap/scenes");
  EXPECT_EQ(pl::paths::installedContentDir((s.path / "bin").string()), (s.path / "share/pocketleap").string());
  EXPECT_EQ(pl::paths::installedContentDir(""), "");
}

// ---- the analytics store ----------------------------------------------------------------------

// Another server already on the asked port would answer in place of ours: the start fails with
// the reason and sends that server nothing (no table made on it).
TEST(AnalyticsStore, APortInUseFailsAndTouchesNoOtherServer) {
  if (std::system("command -v clickhouse-server >/dev/null 2>&1 || test -x /usr/sbin/clickhouse-server") != 0)
    GTEST_SKIP() << "clickhouse-server is not installed";
  httplib::Server other;
  std::mutex m;
  std::vector<std::string> posts;
  other.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.set_content("Ok.\n", "text/plain"); });
  other.Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(m);
    posts.push_back(req.body);
    res.set_content("", "text/plain");
  });
  const int port = other.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { other.listen_after_bind(); });
  Scratch s;
  const Outcome r = shell("bash " + quoted(std::string(PL_SOURCE_DIR) + "/tools/analytics-up.sh") + " " + quoted((s.path / "ch").string()) +
                              " " + std::to_string(port) + " " + std::to_string(port + 1),
                          s.path, s.path);
  other.stop();
  serving.join();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "") << "no address printed for a server that is not ours";
  EXPECT_NE(r.err.find("port " + std::to_string(port) + " on 127.0.0.1 is already in use"), std::string::npos) << r.err;
  std::lock_guard lock(m);
  EXPECT_TRUE(posts.empty()) << posts.front();
}
