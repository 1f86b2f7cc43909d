// The play view: the character reads clearly (about 40 to 60 pixels tall in a 1280x720 window),
// the view reaches far enough ahead at running speed, it follows the window's aspect and size,
// keeps inside the level, eases after the player and snaps on a jump across the level; and it
// is drawing only: the camera object the game moves is left as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/CameraRules.h"

namespace {

using pl::camera::FramingTarget;
using pl::camera::PlayFraming;
using pl::camera::playOrthographicSize;

constexpr float kCharacterHeight = 0.32f;  // world units, the drawn character standing
constexpr float kRunSpeed = 2.4f;          // world units a second

float pixelsTall(int viewportH, float ortho) { return kCharacterHeight * viewportH / (2 * ortho); }

TEST(PlayFraming, TheCharacterStandsFortyToSixtyPixelsTallAt1280x720) {
  const float ortho = playOrthographicSize(1280.0f / 720.0f, 720);
  EXPECT_GE(pixelsTall(720, ortho), 40);
  EXPECT_LE(pixelsTall(720, ortho), 60);
}

TEST(PlayFraming, TheViewReachesAtLeastTwoSecondsOfRunningAhead) {
  struct Case {
    int w, h;
  } cases[] = {{1280, 720}, {1024, 768}, {1440, 900}, {2560, 1080}, {480, 270}, {1920, 1080}};
  for (const auto& c : cases) {
    const float aspect = float(c.w) / float(c.h);
    const float ortho = playOrthographicSize(aspect, c.h);
    PlayFraming f;
    FramingTarget t;
    t.player = {0, 0};
    const pl::Vec2 centre = f.update(t, ortho, aspect, 1.0f / 60);
    const float ahead = centre.x + ortho * aspect - t.player.x;
    EXPECT_GE(ahead / kRunSpeed, 2.0f) << c.w << "x" << c.h;
    // Behind the player there is less, but still room to see what follows.
    EXPECT_GE(t.player.x - (centre.x - ortho * aspect), 2.0f) << c.w << "x" << c.h;
  }
}

TEST(PlayFraming, ANarrowWindowSeesMoreHeightSoTheWidthSeenStays) {
  const float wide = playOrthographicSize(16.0f / 9.0f, 720), narrow = playOrthographicSize(4.0f / 3.0f, 720);
  EXPECT_GT(narrow, wide);
  EXPECT_NEAR(narrow * 4.0f / 3.0f, wide * 16.0f / 9.0f, 0.05f);
  // Wider than 16:9 keeps the character's size and sees further.
  EXPECT_FLOAT_EQ(playOrthographicSize(21.0f / 9.0f, 720), wide);
}

TEST(PlayFraming, ASmallWindowComesALittleCloser) {
  const float aspect = 16.0f / 9.0f;
  const float big = playOrthographicSize(aspect, 720), small = playOrthographicSize(aspect, 270);
  EXPECT_LT(small, big);
  EXPECT_GE(small, big * 0.8f);
  EXPECT_FLOAT_EQ(playOrthographicSize(aspect, 1080), big) << "larger windows see the same, larger";
}

TEST(PlayFraming, TheViewKeepsInsideTheLevelAndAboveItsFloor) {
  const float aspect = 16.0f / 9.0f, ortho = playOrthographicSize(aspect, 720), halfW = ortho * aspect;
  FramingTarget t;
  t.haveBounds = true;
  t.minX = -8, t.maxX = 80, t.minY = -5;
  for (float x : {-7.5f, 0.0f, 40.0f, 79.5f}) {
    PlayFraming f;
    t.player = {x, -4.8f};  // at the bottom of a pit
    const pl::Vec2 c = f.update(t, ortho, aspect, 1.0f / 60);
    EXPECT_GE(c.x - halfW, t.minX - 1e-4f) << x;
    EXPECT_LE(c.x + halfW, t.maxX + 1e-4f) << x;
    EXPECT_GE(c.y - ortho, t.minY - 1e-4f) << x;
  }
  // A level narrower than the view is centred.
  t.minX = 0, t.maxX = 4;
  PlayFraming f;
  t.player = {1, 0};
  EXPECT_FLOAT_EQ(f.update(t, ortho, aspect, 1.0f / 60).x, 2);
}

TEST(PlayFraming, AJumpInsideTheBandLeavesTheHeightAndAClimbMovesIt) {
  const float aspect = 16.0f / 9.0f, ortho = playOrthographicSize(aspect, 720);
  PlayFraming f;
  FramingTarget t;
  t.player = {0, 0};
  const float y0 = f.update(t, ortho, aspect, 1.0f / 60).y;
  EXPECT_NEAR(y0 - t.player.y, PlayFraming::kStartAbove * ortho, 1e-4f) << "the player stands low in the view";
  // A hop of 0.5 units keeps the height.
  t.player.y = 0.5f;
  for (int i = 0; i < 30; ++i) f.update(t, ortho, aspect, 1.0f / 60);
  EXPECT_NEAR(f.center().y, y0, 1e-4f);
  // Standing 2 units higher for a second: the view has come up after the player, which stands
  // at the top of the band.
  t.player.y = 2.0f;
  for (int i = 0; i < 60; ++i) f.update(t, ortho, aspect, 1.0f / 60);
  EXPECT_NEAR(f.center().y, t.player.y - PlayFraming::kBandAbove * ortho, 1e-3f);
  // Down into a pit 3 units below: the view follows to keep the player at the band's foot.
  t.player.y = -1.0f;
  for (int i = 0; i < 60; ++i) f.update(t, ortho, aspect, 1.0f / 60);
  EXPECT_NEAR(f.center().y, t.player.y + PlayFraming::kBandBelow * ortho, 1e-3f);
}

TEST(PlayFraming, EasesAfterARunAndSnapsOnAJumpAcrossTheLevel) {
  const float aspect = 16.0f / 9.0f, ortho = playOrthographicSize(aspect, 720);
  PlayFraming f;
  FramingTarget t;
  t.player = {0, 0};
  const float x0 = f.update(t, ortho, aspect, 1.0f / 60).x;
  // One frame of running moves the view less than the player but in the same direction.
  t.player.x = kRunSpeed / 60;
  const float x1 = f.update(t, ortho, aspect, 1.0f / 60).x;
  EXPECT_GT(x1, x0);
  EXPECT_LT(x1 - x0, kRunSpeed / 60);
  // A revival at a checkpoint 30 units back: the view is there at once.
  t.player.x = -30;
  const float x2 = f.update(t, ortho, aspect, 1.0f / 60).x;
  EXPECT_NEAR(x2 - t.player.x, PlayFraming::kLead * ortho * aspect, 1e-3f);
}

TEST(PlayFraming, TurningLeftMovesTheLeadBehindThePlayerGradually) {
  const float aspect = 16.0f / 9.0f, ortho = playOrthographicSize(aspect, 720);
  PlayFraming f;
  FramingTarget t;
  f.update(t, ortho, aspect, 1.0f / 60);
  t.facingLeft = true;
  const float after1 = f.update(t, ortho, aspect, 1.0f / 60).x;
  EXPECT_GT(after1, 0) << "one frame later the lead has not flipped";
  for (int i = 0; i < 120; ++i) f.update(t, ortho, aspect, 1.0f / 60);
  EXPECT_NEAR(f.center().x, -PlayFraming::kLead * ortho * aspect, 1e-3f);
}

}  // namespace
