// The automation console and replays, driven through the pocketleap executable: one output line
// per command, the exit status, time stepping, preferences across launches, and replays written
// by the recorder played back by the executable.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Replay.h"
#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"

namespace {
namespace fs = std::filesystem;

// Result of one launch, filled by launch() and checked by the tests. The status stays -1 when the
// process could not be started or did not exit normally, so it cannot pass for the 0, 1 or 2 that
// tests expect. Lines are stored without their newline.
struct Outcome {
  int status = -1;
  std::vector<std::string> lines;  // standard output
};

// Makes one shell word of a string. Inside single quotes the shell takes characters literally
// except the quote itself, so a quote closes the word, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Four characters come out for one quote: close, backslash, quote, reopen.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Gives a test its own temporary folder, which holds its scripts, replays, data folders and
// stderr.txt, so tests do not see each other's preferences. Helpers build on one another:
// expectLines() calls script(), which calls write() and launch().
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/pl-console-XXXXXX";
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload reports a failed removal through ec instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Puts a file in the test's folder and returns its path. A second write under the same name
  // replaces the first.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a child process opens it. Binary mode keeps the bytes as given, such as the \r\n
    // that one script tests.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs the executable on the console fixture content with a data folder of its own (`data`
  // names it, so two runs can share one). `tail` is appended to the command line.
  Outcome launch(const std::string& args, const std::string& data = "data", const std::string& tail = "") {
    // The suffix is plain path text, so it may climb: "/../playthrough" ends in
    // tests/fixtures/playthrough, "/../../../content" in the source tree's own content folder.
    const std::string content = std::string(PL_SOURCE_DIR) + "/tests/fixtures/console" + contentSub_;
    // The line goes through a shell, so paths are quoted here, while args is inserted as it is:
    // callers quote their own paths and may add a redirection. Standard error is appended, not
    // overwritten, so a test with several launches can read the messages of them together; it also
    // stays out of the compared lines.
    const std::string cmd = quoted(PL_BINARY) + " --headless --data-dir " + quoted(dir_ + "/" + data) + " --content " +
                            quoted(content) + " " + args + " 2>>" + quoted(dir_ + "/stderr.txt") + tail;
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    // Reads to end of file before pclose, so the child can finish writing; closing the pipe early
    // could end it with a broken pipe and change its status.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int ws = pclose(p);
    // pclose returns a wait status, not an exit code; it must be decoded, since an exit code of 1
    // does not arrive as the number 1.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    std::istringstream in(out);
    // getline drops the newline and still yields a last line that lacks one.
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
  }

  // Runs the text as one script in a new process. State carries between two calls just through the
  // data folder, so calls with the same data name test what was saved, and different names give
  // independent runs.
  Outcome script(const std::string& text, const std::string& data = "data") {
    return launch("--script " + quoted(write("script.txt", text)), data);
  }

  // Runs (command, expected line) pairs as one script and compares line by line.
  Outcome expectLines(const std::vector<std::pair<std::string, std::string>>& table) {
    // The commands run in table order in one process, so a row may depend on what earlier rows
    // did. A row must print exactly one line: a comment or blank line in the table would shift the
    // later comparisons. The exit status is left to the caller.
    std::string text;
    for (const auto& [cmd, _] : table) text += cmd + "\n";
    Outcome r = script(text);
    EXPECT_EQ(r.lines.size(), table.size());
    // Bounded by both lengths, because the size check above does not stop the test; the lines that
    // did arrive are still compared, which shows where the output went wrong.
    for (size_t i = 0; i < table.size() && i < r.lines.size(); ++i)
      EXPECT_EQ(r.lines[i], table[i].second) << "command: " << table[i].first;
    return r;
  }

  // Set by SetUp and deleted with its contents by TearDown; files a test wants to inspect must be
  // read before the body ends.
  std::string dir_;
  // Read at launch time, so a test sets it before its first launch and later launches in that test
  // keep it.
  std::string contentSub_;  // a content folder inside the fixture ("/flow")
};

// The game's own scenes and templates with one small level: flat ground, two fruit, the door
// 5 units right of the start, and a pit with a lethal chain floor to the left.
class PlaythroughTest : public ConsoleTest {
 protected:
  // The base SetUp must run too, since it creates dir_, which the launches and files of these
  // tests need.
  void SetUp() override {
    ConsoleTest::SetUp();
    contentSub_ = "/../playthrough";
  }
};

// The rows build on each other: the fill amount reads 1, is set, then reads 0.1; the Animator's
// state goes from 0 to 2 through the click between its two reads; hud is read after load 1 has
// changed the scene.
TEST_F(ConsoleTest, QueriesAndActionsPrintOkLinesAndExitZero) {
  const Outcome r = expectLines({
      {"scene", "ok 0 start"},
      {"text title", "ok Hello there"},
      {"text btGo", "ok Go"},  // the button's label is a child
      {"find hero", R"(ok {"x":1.5,"y":-2,"active":true,"tag":"Player","layer":11})"},
      {"find twin", R"(ok {"x":1,"y":0,"active":true,"tag":"Untagged","layer":0})"},  // the first one
      {"active hiddenPanel", "ok false"},
      {"active title", "ok true"},
      {"get UIImage.fillAmount", "ok 1"},
      {"set UIImage.fillAmount 0.1", "ok"},
      {"get UIImage.fillAmount", "ok 0.1"},
      {"set UIImage.fillMethod vertical radial", "ok"},  // not JSON: taken as the text itself
      {"get UIImage.fillMethod", R"(ok "vertical radial")"},
      {"call Animator.getInteger state", "ok 0"},
      {"click btGo", "ok"},
      {"call Animator.getInteger state", "ok 2"},
      {"events", "ok []"},
      {"ads showing", "ok none"},
      {"ads fill off", "ok"},
      {"ads latency 0.25", "ok"},
      {"net off", "ok"},
      {"background", "ok"},
      {"foreground", "ok"},
      {"load 1", "ok"},
      {"scene", "ok 1 gamePlay"},
      {"text hud", "ok level"},
  });
  EXPECT_EQ(r.status, 0);
}

// Each refused command gives one error line and the next one still runs. The state still reading 0
// after the clicks, and the closing scene row succeeding, show that refusals leave the script and
// the scene usable. In the nesting row, 65 opening and 65 closing brackets make the 130 bytes; the
// 65th bracket, at zero-based byte 64, is the first one too deep, and the message quotes the first
// 40 characters.
TEST_F(ConsoleTest, ErrorsArePrintedTheScriptGoesOnAndTheExitStatusIsOne) {
  const Outcome r = expectLines({
      {"bogus", "error unknown command bogus"},
      {"text nope", "error no object nope"},
      {"active nope", "error no object nope"},
      {"click nope", "error no object nope"},
      {"click btHidden", "error btHidden is inactive"},
      {"click btLocked", "error btLocked is not interactable"},
      {"click title", "error title has no button"},
      {"call Animator.getInteger state", "ok 0"},  // neither refused click ran its handler
      {"get UIText.text", "error 2 live UIText objects"},
      {"get UIImage.nosuch", "error class UIImage has no field nosuch"},
      {"call Nope.run", "error unknown class Nope"},
      {"call Animator.fly", "error class Animator has no operation fly"},
      {"set UIImage.fillAmount abc", R"(error set UIImage.fillAmount: expected number, got "abc")"},
      {"player", "error no live player"},
      {"hold left", "error no live gameControll"},
      {"press fire", "error no live gameControll"},
      {"press left", "error press needs fire or ice"},
      {"hold fire", "error hold needs left, right or jump"},
      {"ads close", "error no full-screen ad showing"},
      {"load 9", "error no scene 9"},
      {"screenshot /nonexistent-folder/shot.png", "error cannot write screenshot /nonexistent-folder/shot.png"},
      {"frames x", "error frames needs a whole number"},
      {"set UIImage.fillAmount 1e39", "error set UIImage.fillAmount: expected number in range, got 1e+39"},
      {"time now", "error time takes no arguments"},
      {"events all", "error events takes no arguments"},
      {"player 1", "error player takes no arguments"},
      {"setpref speed float 1e39", "error '1e39' is out of the float range"},
      {"set UIImage.fillAmount " + std::string(65, '[') + std::string(65, ']'),
       "error set UIImage.fillAmount: value '" + std::string(40, '[') +
           "...' (130 bytes) refused: nesting deeper than 64 at byte 64"},
      {"scene", "ok 0 start"},
  });
  // The last command succeeded, so the 1 shows that an earlier failure is remembered until the
  // script ends.
  EXPECT_EQ(r.status, 1);
}

TEST_F(ConsoleTest, ScreenshotWritesAPictureWithoutADisplay) {
  const std::string shot = dir_ + "/shot.png";
  const Outcome r = expectLines({{"frames 2", "ok"}, {"screenshot " + shot, "ok"}});
  EXPECT_EQ(r.status, 0);
  std::ifstream in(shot, std::ios::binary);
  // Zero-filled, so a file that is absent or too short cannot match by leftover memory.
  char magic[8] = {};
  in.read(magic, 8);
  // A PNG file starts with one non-letter byte and then the letters PNG, hence the offset of 1.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // A size floor, so that a bare signature with hardly any picture data does not pass.
  EXPECT_GT(fs::file_size(shot), 1000u);
}

// On success the value compared is what follows "ok "; on failure it is the whole error line,
// which lets a script expect a refusal. A mismatch prints both values, and an expect without "="
// is itself an error.
TEST_F(ConsoleTest, ExpectComparesTheCommandsValue) {
  const Outcome r = expectLines({
      {"expect text title = Hello there", "ok"},
      {"expect text title = Bye", "error expected Bye got Hello there"},
      {"expect active hiddenPanel = false", "ok"},
      {"expect click nope = error no object nope", "ok"},  // an expected failure
      {"expect frames 1 =", "ok"},                         // a bare ok has the empty value
      {"expect scene", "error expect needs COMMAND = VALUE"},
  });
  // The mismatch and the malformed expect count as failures; the expected failure of click does
  // not by itself.
  EXPECT_EQ(r.status, 1);
}

// Headless time advances 1/60 s a frame, so the clock can be compared exactly: 60 frames give 1 s,
// run 0.5 adds 30 frames to reach 1.5, and the timed-out wait of 0.25 s adds 15 to reach 1.75. The
// last row still reads 1.75, which shows that neither the conditions already met nor the wait with
// timeout 0 consumed time.
TEST_F(ConsoleTest, FramesRunAndUntilAdvanceTimeExactly) {
  const Outcome r = expectLines({
      {"time", R"(ok {"time":0,"realtime":0,"timeScale":1})"},
      {"frames 60", "ok"},
      {"time", R"(ok {"time":1,"realtime":1,"timeScale":1})"},
      {"run 0.5", "ok"},
      {"time", R"(ok {"time":1.5,"realtime":1.5,"timeScale":1})"},
      {"until active hiddenPanel 0.25", "error timeout"},
      {"time", R"(ok {"time":1.75,"realtime":1.75,"timeScale":1})"},
      // Conditions that already hold return without running a frame.
      {"until inactive hiddenPanel 5", "ok"},
      {"until text title Hello there 5", "ok"},
      {"until scene 0 5", "ok"},
      {"until text title Bye 0", "error timeout"},
      {"time", R"(ok {"time":1.75,"realtime":1.75,"timeScale":1})"},
  });
  EXPECT_EQ(r.status, 1);
}

// Both scripts use the default data folder, so the second process can know the values just from
// what the first one saved. The two spaces inside the string must survive parsing and storing.
TEST_F(ConsoleTest, PreferencesRoundTripAndPersistAcrossLaunches) {
  const Outcome first = expectLines({
      {"pref lives", "ok absent"},
      {"setpref lives int 5", "ok"},
      {"setpref speed float 0.25", "ok"},
      {"setpref name string hi there  you", "ok"},
      {"setpref bad int 5x", "error '5x' is not an int"},
      {"setpref odd long 1", "error setpref kind must be int, float or string"},
      {"pref lives", "ok int 5"},
  });
  // The two refused setpref commands cause the 1; the accepted values must be kept in spite of it.
  EXPECT_EQ(first.status, 1);

  const Outcome second = script("pref lives\npref speed\npref name\npref bad\n");
  EXPECT_EQ(second.status, 0);
  // The refused "5x" must leave its key absent, not stored as 5 or 0.
  EXPECT_EQ(second.lines, (std::vector<std::string>{"ok int 5", "ok float 0.25", "ok string hi there  you", "ok absent"}));
}

TEST_F(ConsoleTest, CommentsAndBlankLinesPrintNothingAndQuitStopsTheScript) {
  // Covers a comment, an empty line, a line of spaces and a Windows line ending; the carriage
  // return must not become part of the command scene.
  const std::string path = write("stdin.txt", "# a comment\n\nscene\r\n   \nquit\nbogus\n");
  // The script name "-" reads standard input, which the shell redirects from the file.
  const Outcome r = launch("--script - <" + quoted(path));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"ok 0 start", "ok"}));
  EXPECT_EQ(r.status, 0);  // the command after quit never ran

  const Outcome missing = launch("--script " + quoted(dir_ + "/none.txt"));
  EXPECT_TRUE(missing.lines.empty());
  // 2 means that the run could not begin, as distinct from 1 for a script with a failed command.
  EXPECT_EQ(missing.status, 2);
}

// ---- replays -----------------------------------------------------------------------------------

using pl::app::ReplayAction;
using pl::app::ReplayControl;
using pl::app::ReplayResult;

// Three calls are refused between the accepted ones, and the recorder must leave them out of its
// text: what parses back is hold right at 0, hold and release jump at 12, press ice at 30 and
// release right at 90.
TEST(ReplayFormat, RecorderOutputParsesBackToTheSameInputs) {
  pl::app::ReplayRecorder rec("C00", 42u);
  EXPECT_TRUE(rec.hold(0, ReplayControl::Right));
  EXPECT_TRUE(rec.hold(12, ReplayControl::Jump));
  EXPECT_TRUE(rec.release(12, ReplayControl::Jump));
  EXPECT_TRUE(rec.press(30, ReplayControl::Ice));
  EXPECT_FALSE(rec.hold(31, ReplayControl::Fire));     // fire is pressed, not held
  EXPECT_FALSE(rec.press(31, ReplayControl::Left));    // run buttons are held
  EXPECT_FALSE(rec.release(29, ReplayControl::Right)); // before the last input
  EXPECT_TRUE(rec.release(90, ReplayControl::Right));
  rec.finish(ReplayResult::Lost);

  pl::app::Replay back;
  std::string err;
  // The added first line also checks that a comment may stand before the level line.
  ASSERT_TRUE(pl::app::parseReplay("# header\n" + rec.text(), back, err)) << err;
  EXPECT_EQ(back.level, "C00");
  EXPECT_EQ(back.seed, 42u);
  EXPECT_EQ(back.expect, ReplayResult::Lost);
  EXPECT_EQ(back.inputs, rec.replay().inputs);
  // The comparison above would hold for two empty lists as well, so the count is pinned.
  ASSERT_EQ(back.inputs.size(), 5u);
  // Two inputs share frame 12 and their order carries meaning: with the release first, jump would
  // stay held.
  EXPECT_EQ(back.inputs[1], (pl::app::ReplayInput{12, ReplayAction::Hold, ReplayControl::Jump}));
  EXPECT_EQ(back.inputs[2], (pl::app::ReplayInput{12, ReplayAction::Release, ReplayControl::Jump}));
}

// Frames 20, 5, 5 become 5, 5, 20. The sort must be stable, or the hold and release of frame 5
// could change places. A file without seed or expect lines leaves both unset, not at a default
// value.
TEST(ReplayFormat, InputsOutOfOrderAreSortedByFrameKeepingOneFramesOrder) {
  pl::app::Replay r;
  std::string err;
  ASSERT_TRUE(pl::app::parseReplay("level 3\nframe 20 press fire\nframe 5 hold left\nframe 5 release left\n", r, err));
  ASSERT_EQ(r.inputs.size(), 3u);
  EXPECT_EQ(r.inputs[0], (pl::app::ReplayInput{5, ReplayAction::Hold, ReplayControl::Left}));
  EXPECT_EQ(r.inputs[1], (pl::app::ReplayInput{5, ReplayAction::Release, ReplayControl::Left}));
  EXPECT_EQ(r.inputs[2].frame, 20);
  EXPECT_FALSE(r.seed.has_value());
  EXPECT_FALSE(r.expect.has_value());
}

TEST(ReplayFormat, MalformedFilesAreRefusedNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"frame 1 hold left\n", "no level line"},
      {"level C00\nlevel C01\n", "line 2: a second level line"},
      {"level C00\nseed -4\n", "line 2: seed needs a whole number"},
      {"level C00\nexpect draw\n", "line 2: expect needs won, lost or timeout"},
      {"level C00\nframe x hold left\n", "line 2: expected: frame F hold|release|press BUTTON"},
      {"level C00\nframe -1 hold left\n", "line 2: expected: frame F hold|release|press BUTTON"},
      {"level C00\n\nframe 3 press jump\n", "line 3: unknown input 'press jump'"},
      {"level C00\njump 3\n", "line 2: unknown item 'jump'"},
  };
  for (const auto& [text, message] : cases) {
    pl::app::Replay r;
    std::string err;
    EXPECT_FALSE(pl::app::parseReplay(text, r, err)) << text;
    EXPECT_EQ(err, message) << text;
  }
}

// The last input at frame 45 is 45/60 = 0.75 s in, and 10 s more give the 10.75 in the outcome.
// Level, coins and hearts are null because nothing in the scene can report them.
TEST_F(ConsoleTest, RecordedReplayPlaysBackToTheSameOutcomeTwice) {
  // No flow controller lives in the fixture's gameplay scene, so the attempt runs to its timeout:
  // 10 s after the last input (frame 45).
  pl::app::ReplayRecorder rec("C00", 7u);
  rec.hold(0, ReplayControl::Right);
  rec.press(20, ReplayControl::Fire);
  rec.release(45, ReplayControl::Right);
  // Stored as the replay's expected result, so the exit status 0 below also confirms that playback
  // ended in a timeout.
  rec.finish(ReplayResult::Timeout);
  std::string err;
  const std::string file = dir_ + "/run.replay";
  ASSERT_TRUE(rec.save(file, err)) << err;

  const std::string outcome = R"({"level":null,"asked":"C00","result":"timeout","seconds":10.75,"coins":null,"hearts":null})";
  // Separate data folders, so the second run cannot be influenced by preferences saved in the
  // first.
  const Outcome a = launch("--replay " + quoted(file), "dataA");
  const Outcome b = launch("--replay " + quoted(file), "dataB");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.lines, std::vector<std::string>{outcome});
  EXPECT_EQ(b.lines, a.lines);
}

// Three cases: a result other than the expected one exits 1 but still prints the outcome, a replay
// without an expect line exits 0, and a file that does not parse exits 2 and prints nothing. With
// no inputs the attempt ends at 10 s; an input at frame 6 moves that by 6/60 s to 10.1. A numeric
// level is printed as a number, while C00 is printed as a string.
TEST_F(ConsoleTest, ReplayExitStatusFollowsTheExpectedResult) {
  const Outcome wrong = launch("--replay " + quoted(write("won.replay", "level 4\nexpect won\n")));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.lines, std::vector<std::string>{R"({"level":null,"asked":4,"result":"timeout","seconds":10,"coins":null,"hearts":null})"});

  const Outcome unchecked = launch("--replay " + quoted(write("free.replay", "level 4\nframe 6 hold jump\n")));
  EXPECT_EQ(unchecked.status, 0);
  EXPECT_EQ(unchecked.lines, std::vector<std::string>{R"({"level":null,"asked":4,"result":"timeout","seconds":10.1,"coins":null,"hearts":null})"});

  const Outcome malformed = launch("--replay " + quoted(write("bad.replay", "level 4\nframe 6 hold\n")));
  EXPECT_EQ(malformed.status, 2);
  EXPECT_TRUE(malformed.lines.empty());
}

TEST_F(ConsoleTest, ReplayLoadsItsLevelThroughALiveFlowController) {
  // The fixture's flow controller starts with one heart and loads nothing by itself; loading the
  // replay's level sets the attempt's hearts to 3, which the outcome reports.
  contentSub_ = "/flow";
  // Hearts of 3 tell this apart from a controller that was not asked to load, which would leave 1,
  // and from the null of a scene without one.
  const Outcome r = launch("--replay " + quoted(write("flow.replay", "level 1\nexpect timeout\n")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{R"({"level":null,"asked":1,"result":"timeout","seconds":10,"coins":null,"hearts":3})"});
}

// ---- whole attempts on the game's own scenes ----------------------------------------------------

TEST_F(PlaythroughTest, ScriptRunsToTheDoorAndTheLevelIsWon) {
  // Each command prints one line, and the checks below use the line's index. Adding or removing a
  // command shifts them: 3 and 12 are the two events reads, 11 is player.
  const Outcome r = script(
      "until scene 1 10\n"  // the first launch loads the gameplay scene by itself
      "frames 2\n"
      "expect get gameControll.levelLuu = 1\n"
      "events\n"
      "hold right\n"
      "until active panelBonus 20\n"
      "release right\n"
      "expect pref lU = int 2\n"
      "expect get player.isFinished = true\n"
      "expect get levelControll.countCoinInLevel = 2\n"
      "expect active panelEndGame = false\n"
      "player\n"
      "events\n"
      // Taking the roulette's coins opens the level-complete panel.
      "until active btNoBonus 10\n"
      "click btNoBonus\n"
      "until active panelLevelComplete 10\n"
      "expect active panelBonus = false\n");
  ASSERT_EQ(r.lines.size(), 17u);
  for (size_t i : {13, 14, 15, 16}) EXPECT_EQ(r.lines[i], "ok") << i;
  EXPECT_EQ(r.status, 0) << r.lines[5];
  for (size_t i : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(r.lines[i], "ok") << i;
  EXPECT_NE(r.lines[3].find(R"({"name":"level_start","params":[["level","1"],["day","0"],["session","1"],["level_name","L00"]]})"),
            std::string::npos)
      << r.lines[3];
  EXPECT_NE(r.lines[11].find(R"("layer":13)"), std::string::npos) << r.lines[11];
  // The win reports once, after the start was already read.
  const std::string& won = r.lines[12];
  // Reading events empties the queue: level_start was returned by the first read and must not come
  // back in the second.
  EXPECT_EQ(won.find("level_start"), std::string::npos) << won;
  EXPECT_NE(won.find(R"({"name":"level_win","params":[["level","1"],["day","0"],["session","1"],["level_name","L00"]]})"),
            std::string::npos)
      << won;
  EXPECT_NE(won.find(R"("name":"first_level_win")"), std::string::npos) << won;
}

// The outcome is compared as a whole, so a change in movement, physics or level shifts the seconds
// and fails here. The win at 2.216667 s is 133 frames, long before the release at frame 400; the
// loss at 21.1 s is 1266 frames, before the release at 2400. An attempt thus ends with its result
// and not with its last input.
TEST_F(PlaythroughTest, ReplaysWinAndLoseTheSameWayOnEveryRun) {
  struct Case {
    const char* name;
    const char* text;
    const char* outcome;
  } cases[] = {
      {"win", "level 1\nexpect won\nframe 0 hold right\nframe 400 release right\n",
       R"({"level":"L00","asked":1,"result":"won","seconds":2.216667,"coins":2,"hearts":3})"},
      // Holding left runs into the pit three times; the save-me countdown then ends the attempt.
      {"lose", "level 1\nexpect lost\nframe 0 hold left\nframe 2400 release left\n",
       R"({"level":"L00","asked":1,"result":"lost","seconds":21.1,"coins":0,"hearts":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(std::string(c.name) + ".replay", c.text);
    // Folders named winA, winB, loseA and loseB give the four launches fresh preferences; a saved
    // win would otherwise change the next start.
    const Outcome a = launch("--replay " + quoted(file), std::string(c.name) + "A");
    const Outcome b = launch("--replay " + quoted(file), std::string(c.name) + "B");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(a.lines, std::vector<std::string>{c.outcome});
    EXPECT_EQ(b.lines, a.lines);
  }
}

// Maps an input to its handler name, the name back to an input, and compares the handler names.
// Comparing the inputs themselves would fail for one of the two run releases, because their shared
// name cannot tell left from right.
TEST(ReplayFormat, HandlersMapBackToTheInputsThatPlayThem) {
  using pl::app::ReplayAction;
  const std::pair<ReplayAction, ReplayControl> inputs[] = {
      {ReplayAction::Hold, ReplayControl::Left},   {ReplayAction::Hold, ReplayControl::Right},
      {ReplayAction::Release, ReplayControl::Left}, {ReplayAction::Release, ReplayControl::Right},
      {ReplayAction::Hold, ReplayControl::Jump},   {ReplayAction::Release, ReplayControl::Jump},
      {ReplayAction::Press, ReplayControl::Fire},  {ReplayAction::Press, ReplayControl::Ice},
  };
  for (const auto& [action, control] : inputs) {
    const char* op = pl::app::replayHandlerOp(action, control);
    ASSERT_NE(op, nullptr);
    const auto back = pl::app::replayInputForHandler(op, 9);
    ASSERT_TRUE(back.has_value()) << op;
    EXPECT_EQ(back->frame, 9);
    // Both run releases are btRunUp; what matters is that the input plays the same handler.
    EXPECT_STREQ(pl::app::replayHandlerOp(back->action, back->control), op);
  }
  // A handler that no replay input stands for gives no value, so the recorder has something to
  // tell it apart by.
  EXPECT_FALSE(pl::app::replayInputForHandler("btPause", 0).has_value());
}

// The window's recorder, fed as the window feeds it (a step, then the handlers the inputs
// called), writes a replay that the executable plays back to the same result.
TEST_F(PlaythroughTest, RecordedWindowAttemptPlaysBackToTheSameResult) {
  const std::string file = dir_ + "/window.replay";
  {
    // The engine runs inside the test process here, so the folders that launch() passes on the
    // command line are set directly. The recording has a data folder of its own, so its saved win
    // is not there for the playback.
    pl::paths::setDataDir(dir_ + "/recording");
    pl::paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/playthrough");
    pl::Prefs::open(dir_ + "/recording");
    pl::Engine engine;
    pl::app::AttemptRecorder recorder(file, std::nullopt);
    engine.loadSceneNow(engine.sceneIndexOf("gamePlay"));
    auto input = [&](const char* op) {
      // Acts on the live controller first and then tells the recorder, the order described for the
      // window.
      gameControll::instance->callOp(op);
      recorder.handler(op);
    };
    // The file's appearance is the sign that the attempt has ended, so the loop stops there. The
    // limit of 600 frames, 10 s, keeps a run that does not finish from looping on; the parse below
    // then fails.
    for (int frame = 0; frame < 600 && !std::filesystem::exists(file); ++frame) {
      engine.step();
      // Must follow the step and come before the inputs, so that the recorder counts a handler in
      // the frame after which it was called.
      recorder.afterStep(engine);
      if (frame == 5) input("btRunRightDown");
      if (frame == 40) input("btJumpDown");
      if (frame == 41) input("btJumpUp");
    }
    // Closes the store before the executable is launched.
    pl::Prefs::close();
  }
  pl::app::Replay recorded;
  std::string err;
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(pl::app::parseReplay(text, recorded, err)) << err << "\n" << text;
  EXPECT_EQ(recorded.level, "1");
  EXPECT_EQ(recorded.expect, ReplayResult::Won);
  // Hold right, hold jump and release jump; right is never released, and the recorder must not
  // invent a release at the end.
  ASSERT_EQ(recorded.inputs.size(), 3u) << text;

  const Outcome played = launch("--replay " + quoted(file), "playback");
  EXPECT_EQ(played.status, 0) << text;
  ASSERT_EQ(played.lines.size(), 1u);
  EXPECT_NE(played.lines[0].find(R"("result":"won")"), std::string::npos) << played.lines[0];
}

// The guide's example that plays the shipped C00 to its door keeps working as the level changes.
TEST_F(ConsoleTest, GuideExamplePlaysTheFirstLevelToItsDoor) {
  std::ifstream guide(std::string(PL_SOURCE_DIR) + "/docs/automation.md");
  const std::string doc((std::istreambuf_iterator<char>(guide)), std::istreambuf_iterator<char>());
  const size_t intro = doc.find("Playing C00 to its door");
  ASSERT_NE(intro, std::string::npos);
  // Skips the opening fence, which is 10 characters long including its newline, so the text starts
  // at the first command.
  const size_t begin = doc.find("```script\n", intro) + 10;
  const size_t end = doc.find("```", begin);
  ASSERT_LT(begin, end);
  const std::string text = doc.substr(begin, end - begin);
  // Plays on the shipped content, not on a fixture, so a change to that level can require a change
  // to the guide.
  contentSub_ = "/../../../content";
  const Outcome r = script(text);
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 is a prefix test: it looks for "ok" at the start of the line and nowhere
  // else.
  for (const std::string& line : r.lines) EXPECT_EQ(line.rfind("ok", 0), 0u) << line;
  // One output line is expected for each newline, so the guide's example must hold no comments or
  // blank lines, which print nothing.
  EXPECT_EQ(r.lines.size(), size_t(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(ConsoleTest, UnknownOptionsAndMissingValuesAreRefusedBeforeAnythingRuns) {
  // launch() puts these arguments last on the command line, so --replay and --level really have no
  // value after them. The --frames 5 in front shows that the whole line is checked before a valid
  // option is acted on.
  for (const std::string args : {"--bogus", "--frames 5 --replay", "--frames 5 --level"}) {
    SCOPED_TRACE(args);
    const Outcome r = launch(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty());
  }
  // Holds the messages of the three launches, since launch() appends to it.
  std::ifstream err(dir_ + "/stderr.txt");
  const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("unknown option --bogus"), std::string::npos) << text;
  EXPECT_NE(text.find("--replay needs a value"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/pocketleap.log"));  // nothing started
}

}  // namespace

// Copies of templates made from the console, and NAME:CLASS.MEMBER reaching one of several live
// objects of a class. Each copy's field set before the next frame is what its first step uses.
TEST_F(PlaythroughTest, SpawnMakesNamedCopiesThatNameClassMembersReachOneByOne) {
  // p1 is named by the script, while unnamed copies take the template's name and a counter: dan-1,
  // dan-2. With three alive, the bare class name is ambiguous and refused. Calling danV on p1
  // changes brock there and not on dan-1, which proves that the prefix picks one object. The
  // restart at the end removes the copies made in the level, so p1 is gone two frames later.
  const Outcome r = expectLines({
      {"until scene 1 10", "ok"},
      {"frames 2", "ok"},
      {"spawn dan 1 20 p1", "ok p1"},
      {"spawn dan 2 20", "ok dan-1"},
      {"spawn dan 3 20", "ok dan-2"},
      {"set p1:dan.speed 0", "ok"},
      {"set dan-1:dan.speed 0", "ok"},
      {"set dan-2:dan.speed 0.5", "ok"},
      {"get dan.speed", "error 3 live dan objects"},
      {"get p1:dan.speed", "ok 0"},
      {"get dan-2:dan.speed", "ok 0.5"},
      {"call p1:dan.danV", "ok"},
      {"get p1:dan.brock", "ok true"},
      {"get dan-1:dan.brock", "ok false"},
      {"frames 30", "ok"},
      // The pellet set to 0 before its first frame never moved; the others flew.
      {"find p1", R"(ok {"x":1,"y":20,"active":true,"tag":"dan","layer":15})"},
      {"find dan-1", R"(ok {"x":2,"y":20,"active":true,"tag":"dan","layer":15})"},
      {"find dan-2", R"(ok {"x":3.2399998,"y":20,"active":true,"tag":"dan","layer":15})"},
      {"spawn dan 1 20 p1", "error object p1 exists"},
      {"spawn nothing 1 2", "error unknown template nothing"},
      {"spawn dan 1", "error spawn needs TEMPLATE X Y [NAME]"},
      {"spawn dan 1 x", "error spawn needs TEMPLATE X Y [NAME]"},
      {"spawn dan 1e300 2", "error spawn X and Y must lie within 1000000"},
      {"spawn ../content/dan 1 2", "error unknown template ../content/dan"},
      {"spawn dan 1 2 a/b", "error spawn NAME may not be empty or hold '/' or ':'"},
      {"spawn dan 1 2 a:b", "error spawn NAME may not be empty or hold '/' or ':'"},
      {"get p9:dan.speed", "error no object p9"},
      {"get p1:bulletsPlayer.speed", "error p1 has no bulletsPlayer"},
      {"get :dan.speed", "error get needs [NAME:]CLASS.FIELD"},
      {"get p1:nope.speed", "error unknown class nope"},
      {"call p1:dan.nothing", "error class dan has no operation nothing"},
      {"set p1:dan.nothing 1", "error class dan has no field nothing"},
      // A copy inside the level goes with it.
      {"spawn bulletStraight 0 20 b1", "ok b1"},
      {"set b1:bulletsPlayer.speed 0", "ok"},
      {"frames 1", "ok"},
      {"find b1", R"(ok {"x":0,"y":20,"active":true,"tag":"die","layer":14})"},
      {"call gameControll.btRestart", "ok"},
      {"frames 2", "ok"},
      {"find p1", "error no object p1"},
  });
  EXPECT_EQ(r.status, 1);  // the refused commands
}

namespace {
// A store whose prefs table has another layout: the game can read nothing into it and opens it
// read-only.
void writeForeignStore(const std::string& dataDir) {
  // The folder must be made here, because the store is written before the executable has run with
  // it. The helper returns void, as ASSERT_EQ requires of the function it is used in.
  fs::create_directories(dataDir);
  const std::string path = dataDir + "/" + pl::Prefs::kFileName;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(k TEXT, v)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the executable opens the same file, so what it meets is the table layout and not
  // a handle of this process.
  sqlite3_close(db);
}
}  // namespace

// A store that cannot be written is said on screen for as long as that lasts: the notice
// outlives the switch from the start screen to the level and its timers, and is there again in
// the next scene; a healthy store shows nothing.
TEST_F(PlaythroughTest, StoreThatCannotBeWrittenIsSaidOnScreenWhileItLasts) {
  // Must come before the launch and name the same folder, "locked", so that the executable finds
  // the foreign table when it opens its store.
  writeForeignStore(dir_ + "/locked");
  const Outcome r = launch("--script " + quoted(write("script.txt",
                                                      "frames 2\n"
                                                      "expect active panelNotSaved = true\n"
                                                      "text textNotSaved\n"
                                                      "until scene 1 10\n"
                                                      "frames 2\n"
                                                      "expect active panelNotSaved = true\n"
                                                      "run 7\n"
                                                      "expect active panelNotSaved = true\n"
                                                      "load 1\n"
                                                      "frames 2\n"
                                                      "expect active panelNotSaved = true\n")),
                           "locked");
  // One entry for each of the eleven commands; the third is the notice's text.
  const std::vector<std::string> want = {"ok", "ok", "ok Progress cannot be saved right now", "ok", "ok", "ok",
                                         "ok", "ok", "ok", "ok", "ok"};
  EXPECT_EQ(r.lines, want);
  // A store that cannot be written is not a command failure, so the script still exits 0.
  EXPECT_EQ(r.status, 0);

  // Uses the default data folder, still untouched in this test, as the counterpart: the same panel
  // must be inactive there.
  const Outcome healthy = script("frames 2\nexpect active panelNotSaved = false\n");
  EXPECT_EQ(healthy.lines, (std::vector<std::string>{"ok", "ok"}));
}

// Numbers a script may not mean: an error, never a silent "ok" that did nothing.
TEST_F(PlaythroughTest, NumbersOutOfRangeAreErrors) {
  // The two limits agree: 604800 s at 60 frames a second is 36288000 frames. /dev/full can be
  // opened but refuses the data, so it checks that a failed write is noticed and not just a failed
  // open. The wait for scene 1 must precede the calls, which need a live gameControll, and level 1
  // shows that the lower bound itself is accepted.
  const Outcome r = expectLines({
      {"run 1e308", "error run takes 0 to 604800 seconds"},
      {"frames 99999999999", "error frames takes 0 to 36288000"},
      {"until scene 1 1e308", "error until takes a TIMEOUT of 0 to 604800 seconds"},
      {"screenshot /dev/full", "error cannot write screenshot /dev/full"},
      {"until scene 1 10", "ok"},
      {"call gameControll.selectLevel1 -2147483648", "error argument 1 must lie in 1..100, got -2147483648"},
      {"call gameControll.selectLevel1 101", "error argument 1 must lie in 1..100, got 101"},
      {"call gameControll.selectLevel1 1", "ok"},
  });
  EXPECT_EQ(r.status, 1) << "a script with a failed line exits 1";
}
