// The level check's fair-jump rules on small maps drawn here: pits a single jump clears with room
// to spare, pits that need the double jump, ledges that cut a jump, launch pads that throw short,
// steps, and moss patches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/JumpCheck.h"
#include "platform/core/Paths.h"

namespace {

using nlohmann::json;
using levelCheck::Movement;

// A map from rows of text, one character per 32 px tile: '#' ground, 'm' moss (in the air cell over
// the ground it covers), '^' a pit-bottom spike, '@' the player start (standing on the ground
// below), 'D' the door, 'P' a launch pad with `padSpeed`, 'A' a launch arrow.
json mapOf(const std::vector<std::string>& rows, float padSpeed = 12) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  json ground = json::array(), moss = json::array(), objects = json::array();
  int id = 1;
  auto object = [&](const char* cls, int x, int y, json props = json::array()) {
    json o = {{"id", id++}, {"type", cls}, {"x", x * 32 + 16}, {"y", y}, {"point", true}};
    if (!props.empty()) o["properties"] = props;
    objects.push_back(o);
  };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const char ch = rows[r][c];
      ground.push_back(ch == '#' ? 1 : 0);
      moss.push_back(ch == 'm' ? 14 : 0);
      if (ch == '^') object("spikes", c, (r + 1) * 32 - 8);
      if (ch == '@') object("playerStart", c, (r + 1) * 32);
      if (ch == 'D') object("door", c, r * 32);
      if (ch == 'P') object("trampomline", c, (r + 1) * 32, json::array({{{"name", "forces"}, {"type", "float"}, {"value", padSpeed}}}));
      if (ch == 'A') object("arrow", c, r * 32 + 16);
    }
  auto props = [](const char* tag, int layer, bool trigger) {
    return json::array({{{"name", "tag"}, {"type", "string"}, {"value", tag}},
                        {{"name", "layer"}, {"type", "int"}, {"value", layer}},
                        {{"name", "trigger"}, {"type", "bool"}, {"value", trigger}}});
  };
  return {{"width", w},
          {"height", h},
          {"tilewidth", 32},
          {"tileheight", 32},
          {"properties", json::array({{{"name", "originX"}, {"type", "int"}, {"value", 0}}})},
          {"layers",
           json::array({{{"type", "tilelayer"}, {"name", "ground"}, {"width", w}, {"height", h}, {"data", ground},
                         {"properties", props("boderDown", 16, false)}},
                        {{"type", "tilelayer"}, {"name", "moss"}, {"width", w}, {"height", h}, {"data", moss},
                         {"properties", props("moss", 0, true)}},
                        {{"type", "objectgroup"}, {"name", "objects"}, {"objects", objects}}})}};
}

// A level of open ground with one pit `width` tiles wide after a long run, and a ledge `ledgeUp`
// tiles over the floor across the pit (0: none).
std::vector<std::string> pitLevel(int width, int ledgeUp = 0) {
  const int w = 40, pit = 15;
  std::vector<std::string> rows(12, std::string(w, '.'));
  for (int r : {9, 10, 11})
    for (int c = 0; c < w; ++c) rows[r][c] = (c >= pit && c < pit + width) ? (r == 11 ? '#' : '.') : '#';
  for (int c = pit; c < pit + width; ++c) rows[10][c] = '^';
  rows[8][2] = '@';
  rows[0][w - 3] = 'D';
  if (ledgeUp > 0)  // its underside ledgeUp tiles over the floor's top
    for (int c = pit - 2; c < pit + width + 2; ++c) rows[8 - ledgeUp][c] = '#';
  return rows;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

bool mentions(const std::vector<std::string>& problems, const std::string& what) {
  for (const auto& p : problems)
    if (p.find(what) != std::string::npos) return true;
  return false;
}

TEST(JumpCheck, MovementComesFromThePlayerAndPadTemplates) {
  std::vector<std::string> notes;
  const Movement m = levelCheck::movementFrom(pl::paths::contentDir(), 9.81f, notes);
  EXPECT_TRUE(notes.empty()) << joined(notes);
  EXPECT_FLOAT_EQ(m.runSpeed, 2.2f);
  EXPECT_FLOAT_EQ(m.jumpSpeed, 6.0f);
  EXPECT_NEAR(m.gravity, 9.81f * 3, 1e-4);
  EXPECT_NEAR(m.halfWidth, 0.1658541f / 2, 1e-6);
  EXPECT_NEAR(m.height, 0.2982123f, 1e-6);
  EXPECT_NEAR(m.padHalfWidth, 0.14f, 1e-6);
}

TEST(JumpCheck, MissingTemplatesKeepTheDefaultsWithANote) {
  std::vector<std::string> notes;
  const Movement m = levelCheck::movementFrom("/nonexistent-content", 9.81f, notes);
  EXPECT_FALSE(notes.empty());
  EXPECT_FLOAT_EQ(m.runSpeed, Movement{}.runSpeed);
  EXPECT_FLOAT_EQ(m.jumpSpeed, Movement{}.jumpSpeed);
}

// A single jump flown with the shipped numbers: up 6, gravity 29.43, 50 steps a second, 2.2 across.
TEST(JumpCheck, FlightsFollowTheMovementNumbers) {
  const Movement m;
  auto open = [](float, float) { return true; };
  const levelCheck::Flight one = levelCheck::fly(m, 0, false, 0, open);
  // Airtime 2 * 6 / 29.43 = 0.41 s: about 0.9 units across, the feet about 0.6 units up.
  EXPECT_NEAR(one.landX, 0.88f, 0.05f);
  EXPECT_NEAR(one.apex, 0.55f, 0.07f);
  const levelCheck::Flight two = levelCheck::fly(m, 0, true, 0, open);
  EXPECT_GT(two.landX, 1.5f * one.landX);
  EXPECT_GT(two.apex, 1.9f * one.apex);
  // A ceiling one tile over the head stops the rise there and shortens the flight.
  const levelCheck::Flight low = levelCheck::fly(m, 0, false, 0, [&](float, float head) { return head < m.height + 0.32f; });
  EXPECT_TRUE(low.cut);
  EXPECT_LT(low.apex, 0.33f);
  EXPECT_LT(low.landX, one.landX);
}

struct PitCase {
  int width, ledgeUp;
  const char* expect;  // a phrase of the problem, or "" for none
};

class PitWidths : public ::testing::TestWithParam<PitCase> {};

TEST_P(PitWidths, AreJudgedFromTheFlight) {
  const PitCase k = GetParam();
  const auto problems = levelCheck::jumpProblems(mapOf(pitLevel(k.width, k.ledgeUp)), Movement{});
  if (std::string(k.expect).empty())
    EXPECT_TRUE(problems.empty()) << joined(problems);
  else
    EXPECT_TRUE(mentions(problems, k.expect)) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(
    JumpCheck, PitWidths,
    ::testing::Values(PitCase{1, 0, ""}, PitCase{2, 0, ""},        // single jumps with room to spare
                      PitCase{3, 0, ""}, PitCase{4, 0, ""},        // double jumps
                      PitCase{6, 0, "too wide even for a double jump"},
                      PitCase{2, 4, ""},                           // a ledge four tiles up leaves a single jump free
                      PitCase{3, 4, "cuts the double jump"},       // but cuts the double jump a 3-tile pit needs
                      PitCase{3, 6, ""},                           // six tiles up it does not
                      PitCase{2, 2, "cuts the jump"}));            // two tiles up stops even a single jump short

// A quarter of a tile to spare decides a single jump: two 2-tile pits, the second landing one
// tile lower (a longer flight). A runner whose single jump clears the level pit with a fifth of a
// tile to spare needs the double jump there but not at the lower one: the same width for two
// jumps. With a third of a tile to spare both are single jumps.
TEST(JumpCheck, ADoubleJumpPitMustNotHaveASingleJumpPitsWidth) {
  auto rows = pitLevel(2);
  for (int c = 24; c < 40; ++c) rows[9][c] = '.';
  rows[10][24] = rows[10][25] = '^';
  const float airtime = levelCheck::fly(Movement{}, 0, false, 0, [](float, float) { return true; }).landX / Movement{}.runSpeed;
  auto runnerWithSpare = [&](float tiles) {
    Movement m;
    m.runSpeed = (2 * 0.32f + tiles * 0.32f - m.halfWidth) / airtime;
    return m;
  };
  const auto fifth = levelCheck::jumpProblems(mapOf(rows), runnerWithSpare(0.2f));
  EXPECT_TRUE(mentions(fifth, "the same width for both")) << joined(fifth);
  const auto third = levelCheck::jumpProblems(mapOf(rows), runnerWithSpare(0.33f));
  EXPECT_TRUE(third.empty()) << joined(third);
}

TEST(JumpCheck, LaunchPadsMustThrowClearOfThePit) {
  // A pad one column before a 3-tile pit.
  auto rows = pitLevel(3);
  rows[8][13] = 'P';
  const auto weak = levelCheck::jumpProblems(mapOf(rows, 9), Movement{});
  EXPECT_TRUE(mentions(weak, "launch pad")) << joined(weak);
  EXPECT_TRUE(mentions(weak, "short of")) << joined(weak);
  EXPECT_TRUE(levelCheck::jumpProblems(mapOf(rows, 13), Movement{}).empty());
  // A pad of 12 a column further back throws from too far away.
  rows[8][13] = '.';
  rows[8][12] = 'P';
  EXPECT_TRUE(mentions(levelCheck::jumpProblems(mapOf(rows, 12), Movement{}), "short of"));
}

TEST(JumpCheck, AnArrowCarriesItsPit) {
  auto rows = pitLevel(6);
  rows[7][16] = 'A';
  EXPECT_TRUE(levelCheck::jumpProblems(mapOf(rows), Movement{}).empty());
}

TEST(JumpCheck, StepsOfOneToThreeTilesAreClimbedAndHigherOnesAreNot) {
  for (int up : {1, 2, 3, 5}) {
    auto rows = pitLevel(0);
    for (int r = 9 - up; r < 9; ++r)
      for (int c = 20; c < 40; ++c) rows[r][c] = '#';
    const auto problems = levelCheck::jumpProblems(mapOf(rows), Movement{});
    if (up <= 3)
      EXPECT_TRUE(problems.empty()) << up << ": " << joined(problems);
    else
      EXPECT_TRUE(mentions(problems, "out of reach")) << joined(problems);
  }
}

TEST(JumpCheck, MossPatchesAreShortAndNoJumpTakesOffFromOne) {
  auto rows = pitLevel(2);
  for (int c = 4; c < 7; ++c) rows[8][c] = 'm';  // three tiles: fine
  EXPECT_TRUE(levelCheck::jumpProblems(mapOf(rows), Movement{}).empty());
  rows[8][7] = 'm';  // four tiles: too long
  EXPECT_TRUE(mentions(levelCheck::jumpProblems(mapOf(rows), Movement{}), "moss patch 4 tiles long"));
  auto edge = pitLevel(2);
  edge[8][14] = 'm';  // right where the jump over the pit takes off
  EXPECT_TRUE(mentions(levelCheck::jumpProblems(mapOf(edge), Movement{}), "takes off from moss"));
}

TEST(JumpCheck, BrokenMapsGiveNoJumpsAndDoNotCrash) {
  EXPECT_TRUE(levelCheck::jumpProblems(json(), Movement{}).empty());
  EXPECT_TRUE(levelCheck::jumpProblems(json::parse(R"({"width": -4, "height": 3, "layers": 7})"), Movement{}).empty());
  json noStart = mapOf(pitLevel(2));
  noStart["layers"][2]["objects"] = json::array();
  EXPECT_TRUE(levelCheck::jumpProblems(noStart, Movement{}).empty());
  json shortData = mapOf(pitLevel(2));
  shortData["layers"][0]["data"] = json::array({1, "x", -3});
  EXPECT_NO_THROW(levelCheck::jumpProblems(shortData, Movement{}));
}

}  // namespace
