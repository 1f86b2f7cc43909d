// The window's --stats frame report: frames over 20 ms are counted, and the slowest frame is
// reported with the stage of the loop that took most of it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Window.h"

using namespace pl;

namespace {

struct Stage {
  const char* name;
  double seconds;
};

// One frame made of the given stages, starting at `t`; returns the frame's end.
double runFrame(app::FrameStats& s, double t, std::initializer_list<Stage> stages) {
  for (const Stage& st : stages) {
    t += st.seconds;
    s.stage(st.name, t);
  }
  s.frame(t);
  return t;
}

TEST(FrameStatsLongFrames, CountsFramesOverTwentyMsAndNamesTheSlowestStage) {
  app::FrameStats s;
  s.begin(0.0, 0.0);
  double t = 0;
  t = runFrame(s, t, {{"game", 0.002}, {"draw", 0.003}, {"pacing", 0.0117}});  // 16.7 ms
  t = runFrame(s, t, {{"game", 0.004}, {"draw", 0.0175}, {"pacing", 0.0}});    // 21.5 ms, draw
  t = runFrame(s, t, {{"game", 0.0195}, {"draw", 0.0004}, {"pacing", 0.0}});   // 19.9 ms: not over
  t = runFrame(s, t, {{"events", 0.001}, {"game", 0.030}, {"draw", 0.004}});   // 35 ms, game
  t = runFrame(s, t, {{"game", 0.001}, {"pacing", 0.0157}});
  t = runFrame(s, t, {{"game", 0.001}, {"draw", 0.002}, {"pacing", 0.0207}});  // 23.7 ms, the pacer's sleep
  t = runFrame(s, t, {{"game", 0.002}, {"draw", 0.019}, {"pacing", 0.0}});     // 21 ms, draw again
  s.end(t, 0.01);
  EXPECT_EQ(s.frames(), 7);
  EXPECT_EQ(s.longFrames(), 4);
  const std::vector<std::pair<std::string, int>> byStage(s.longFramesByStage().begin(), s.longFramesByStage().end());
  EXPECT_EQ(byStage, (std::vector<std::pair<std::string, int>>{{"draw", 2}, {"game", 1}, {"pacing", 1}}));
  EXPECT_NEAR(s.slowestFrame(), 0.035, 1e-9);
  EXPECT_STREQ(s.slowestStage(), "game");
  EXPECT_NEAR(s.slowestStageSeconds(), 0.030, 1e-9);
  const std::string r = s.report();
  EXPECT_NE(r.find("over 20 ms 4 (draw 2, game 1, pacing 1);"), std::string::npos) << r;
  EXPECT_NE(r.find("slowest 35.00 ms, most in game 30.00 ms"), std::string::npos) << r;
}

// Time the loop spends outside any named stage still counts towards the frame, and a new run
// starts its counts afresh.
TEST(FrameStatsLongFrames, UnmarkedTimeCountsAndBeginResets) {
  app::FrameStats s;
  s.begin(1.0, 0.0);
  s.stage("draw", 1.004);
  s.frame(1.050);  // 46 ms unmarked after the draw
  EXPECT_EQ(s.longFrames(), 1);
  EXPECT_NEAR(s.slowestFrame(), 0.050, 1e-9);
  EXPECT_STREQ(s.slowestStage(), "draw");
  s.begin(2.0, 0.0);
  s.frame(2.010);
  EXPECT_EQ(s.longFrames(), 0);
  EXPECT_TRUE(s.longFramesByStage().empty());
  EXPECT_NEAR(s.slowestFrame(), 0.010, 1e-9);
  EXPECT_STREQ(s.slowestStage(), "-");
}

}  // namespace
