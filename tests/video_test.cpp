// The video layer: a clip written frame by frame by our own writer is read back (frame count,
// colours, scaling, seeking), and the player shows it on the engine clock, loops it, publishes
// its frames as a run-time texture and fails cleanly on missing, cut-short and foreign files.
#include "platform/media/Video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "PixelBomb.h"
#include "platform/core/GameObject.h"

namespace {
namespace fs = std::filesystem;
using pl::VideoDecoder;
using pl::VideoFrame;
using pl::VideoPlayer;
using pl::VideoWriter;

// 20 frames at 10 a second make a 2 s clip, so the frame due at time t is 10 t rounded down; the
// indices expected below follow from that.
constexpr int kW = 64, kH = 48, kFps = 10, kFrames = 20;

// Frame i: the left half is (20 + 10 i, 200 - 8 i, 40), the right half pure blue, so a frame
// tells its number and the picture its orientation.
struct Rgb {
  int r, g, b;
};
// Stays inside a byte up to the last frame: at i = 19 it is (210, 48, 40).
Rgb leftColour(int i) { return {20 + 10 * i, 200 - 8 * i, 40}; }
const Rgb kRight{0, 0, 255};

std::vector<uint8_t> picture(int i, int w = kW, int h = kH) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = x < w / 2 ? leftColour(i) : kRight;
      uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
      p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
    }
  return px;
}

// The colour at (x, y) is `want` within the encoder's loss.
::testing::AssertionResult near(const VideoFrame& f, int x, int y, Rgb want) {
  // pixel() packs red in the top byte and alpha in the lowest. Neighbouring frames differ by 10 in
  // red and 8 in green, within the tolerance of 12, so the frame index has to be checked as well
  // to pin down one frame.
  const uint32_t p = f.pixel(x, y);
  const int r = int(p >> 24), g = int((p >> 16) & 255), b = int((p >> 8) & 255);
  if (std::abs(r - want.r) <= 12 && std::abs(g - want.g) <= 12 && std::abs(b - want.b) <= 12 && (p & 255) == 255)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frame " << f.index << " pixel (" << x << "," << y << ") is " << r << "," << g << ","
                                       << b << " not " << want.r << "," << want.g << "," << want.b;
}

// Writes the clip anew for each test with VideoWriter, so a failure to write stops a test in
// set-up, before its body reads anything.
class VideoTest : public EngineTest {
 protected:
  void SetUp() override {
    // Comes first because dir_ belongs to the base class and clip_ is built from it.
    EngineTest::SetUp();
    clip_ = dir_ + "/clip.mp4";
    VideoWriter w;
    ASSERT_TRUE(w.open(clip_, kW, kH, kFps)) << w.error();
    for (int i = 0; i < kFrames; ++i) {
      const auto px = picture(i);
      ASSERT_TRUE(w.write(px.data())) << w.error();
    }
    ASSERT_TRUE(w.finish()) << w.error();
  }

  // The address and texture name are in place before the caller runs prepare(). Tests that do not
  // look at the published texture pass an empty name.
  VideoPlayer* makePlayer(const std::string& url, const std::string& texture) {
    pl::GameObject* go = engine_->createObject("video");
    auto* p = go->addComponent<VideoPlayer>();
    p->url = url;
    p->targetTexture = texture;
    return p;
  }
  void stepSeconds(double s) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one.
    const int frames = int(s * 60 + 0.5);
    for (int i = 0; i < frames; ++i) engine_->step();
  }

  std::string clip_;
};

TEST_F(VideoTest, DecodesEveryFrameInOrderWithItsColours) {
  VideoDecoder d;
  ASSERT_TRUE(d.open(clip_)) << d.error();
  EXPECT_EQ(d.width(), kW);
  EXPECT_EQ(d.height(), kH);
  EXPECT_DOUBLE_EQ(d.frameRate(), kFps);
  VideoFrame f;
  int n = 0;
  // next() stops the loop both at the end and on a failure; the empty error and the count of 20
  // afterwards rule out the failure.
  while (d.next(f)) {
    EXPECT_EQ(f.index, n);
    EXPECT_TRUE(near(f, 5, 5, leftColour(n)));
    EXPECT_TRUE(near(f, kW - 5, kH - 5, kRight));
    ++n;
  }
  EXPECT_TRUE(d.error().empty()) << d.error();
  EXPECT_EQ(n, kFrames);
  EXPECT_EQ(f.pixel(kW, 0), 0u);  // outside the picture
}

TEST_F(VideoTest, ScalesToTheAskedSize) {
  VideoDecoder d;
  ASSERT_TRUE(d.open(clip_, 32, 24)) << d.error();
  VideoFrame f;
  ASSERT_TRUE(d.next(f));
  EXPECT_EQ(f.width, 32);
  EXPECT_EQ(f.height, 24);
  EXPECT_EQ(f.rgba.size(), size_t(32 * 24 * 4));
  // Both samples keep clear of x = 16, where the two colours meet and blend.
  EXPECT_TRUE(near(f, 3, 12, leftColour(0)));
  EXPECT_TRUE(near(f, 29, 12, kRight));
}

TEST_F(VideoTest, SeeksForwardBackwardAndRewinds) {
  VideoDecoder d;
  ASSERT_TRUE(d.open(clip_)) << d.error();
  VideoFrame f;
  // 1.25 s is frame 12 and 0.35 s frame 3. The order mixes jumps forward and back, since a decoder
  // that can only read on would pass a rising list.
  for (const auto& [seconds, frame] : std::vector<std::pair<double, int>>{{1.25, 12}, {0.35, 3}, {1.9, 19}, {0.0, 0}, {0.5, 5}}) {
    ASSERT_TRUE(d.seek(seconds, f)) << seconds << ": " << d.error();
    EXPECT_EQ(f.index, frame) << seconds;
    EXPECT_TRUE(near(f, 5, 5, leftColour(frame))) << seconds;
  }
  EXPECT_FALSE(d.seek(5.0, f));  // past the end
  // Has to work straight after the failed seek.
  ASSERT_TRUE(d.rewind());
  ASSERT_TRUE(d.next(f));
  EXPECT_EQ(f.index, 0);
  EXPECT_TRUE(near(f, 5, 5, leftColour(0)));
}

TEST_F(VideoTest, PlayerFollowsTheEngineClockAndLoops) {
  VideoPlayer* p = makePlayer(clip_, "test/clip");
  ASSERT_TRUE(p->prepare()) << p->error();
  EXPECT_TRUE(p->isPrepared());
  EXPECT_EQ(p->frameIndex(), 0);
  ASSERT_TRUE(pl::runtimeTextures::has("test/clip"));
  p->play();
  stepSeconds(1.0);  // 60 frames of 1/60 s
  EXPECT_EQ(p->frameIndex(), 10);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(10)));
  // Kept as a snapshot: its version is compared after the loop to prove that new frames were
  // published under the same name.
  const auto shown = pl::runtimeTextures::get("test/clip");
  ASSERT_TRUE(shown.frame);
  EXPECT_EQ(shown.frame->index, 10);
  EXPECT_TRUE(near(*shown.frame, 5, 5, leftColour(10)));
  EXPECT_EQ(p->frameCount(), 0);  // not played through yet

  stepSeconds(1.5);  // 2.5 s: the 2 s clip wrapped to 0.5 s
  EXPECT_EQ(p->loops(), 1);
  EXPECT_EQ(p->frameCount(), kFrames);
  EXPECT_EQ(p->frameIndex(), 5);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(5)));
  EXPECT_GT(pl::runtimeTextures::get("test/clip").version, shown.version);

  p->pause();
  stepSeconds(0.5);
  EXPECT_EQ(p->frameIndex(), 5);
  // Changes the picture at once, without a step and while paused: 1.7 s is frame 17.
  p->setTime(1.7);
  EXPECT_EQ(p->frameIndex(), 17);
  p->stop();
  EXPECT_EQ(p->frameIndex(), 0);
  EXPECT_FALSE(p->isPlaying());

  pl::destroy(p->gameObject());
  engine_->step();
  EXPECT_FALSE(pl::runtimeTextures::has("test/clip"));
}

// In the window a clip is opened on a worker: the frame goes on, the clip appears in a later
// update (playing if play() came meanwhile), and a bad file fails there, showing nothing.
TEST_F(VideoTest, OpeningInTheBackgroundLeavesTheFrameFree) {
  VideoPlayer::setOpenInBackground(true);
  struct Reset {
    ~Reset() { VideoPlayer::setOpenInBackground(false); }
  } reset;
  VideoPlayer* p = makePlayer(clip_, "test/bg");
  ASSERT_TRUE(p->prepare());
  p->play();
  for (int i = 0; i < 500 && !p->isPrepared(); ++i) {
    engine_->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(p->isPrepared()) << p->error();
  EXPECT_FALSE(p->isOpening());
  EXPECT_TRUE(p->isPlaying());
  EXPECT_TRUE(pl::runtimeTextures::has("test/bg"));
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(0)));

  const std::string bad = dir_ + "/words.mp4";
  std::ofstream(bad) << "not a clip";
  VideoPlayer* q = makePlayer(bad, "test/bad-bg");
  EXPECT_TRUE(q->prepare()) << "the answer comes later";
  for (int i = 0; i < 500 && q->isOpening(); ++i) {
    engine_->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(q->isOpening());
  EXPECT_FALSE(q->isPrepared());
  EXPECT_FALSE(q->error().empty());
  EXPECT_FALSE(pl::runtimeTextures::has("test/bad-bg"));
  // A player destroyed while its worker runs: the worker stops and is joined later.
  VideoPlayer* r = makePlayer(clip_, "test/gone");
  ASSERT_TRUE(r->prepare());
  pl::destroy(r->gameObject());
  engine_->step();
  EXPECT_FALSE(pl::runtimeTextures::has("test/gone"));
}

// On a worker (the window), the frame only takes ready pictures: the clip keeps the engine clock,
// loops, seeks and ends as in place, and not one frame is decoded on the frame's own thread.
class VideoWorkerTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    VideoPlayer::setOpenInBackground(true);
  }
  void TearDown() override {
    VideoTest::TearDown();
    VideoPlayer::setOpenInBackground(false);
  }
  // Steps 1/60 s frames, giving the workers a moment between them (they stay a few frames ahead).
  void stepGently(double s) {
    const int frames = int(s * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine_->step();
    }
  }
  bool waitPrepared(VideoPlayer* p) {
    for (int i = 0; i < 1000 && !p->isPrepared() && p->error().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine_->step(0.0);
    }
    return p->isPrepared();
  }
};

TEST_F(VideoWorkerTest, PlaysOnTheClockLoopsAndSeeksWithoutDecodingOnTheFrame) {
  const auto before = VideoDecoder::counts();
  VideoPlayer* p = makePlayer(clip_, "test/worker");
  ASSERT_TRUE(p->prepare());
  EXPECT_TRUE(p->isOpening());
  EXPECT_FALSE(pl::runtimeTextures::has("test/worker")) << "nothing shows before a frame is ready";
  p->play();
  ASSERT_TRUE(waitPrepared(p)) << p->error();
  EXPECT_EQ(p->frameIndex(), 0);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_EQ(VideoPlayer::workers(), 1);
  stepGently(1.0);
  EXPECT_NEAR(double(p->frameIndex()), 10, 1);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(int(p->frameIndex()))));
  const auto shown = pl::runtimeTextures::get("test/worker");
  ASSERT_TRUE(shown.frame);
  EXPECT_EQ(shown.frame->index, p->frameIndex());

  stepGently(1.5);  // 2.5 s: the 2 s clip wrapped to 0.5 s
  EXPECT_EQ(p->loops(), 1);
  EXPECT_EQ(p->frameCount(), kFrames);
  EXPECT_NEAR(double(p->frameIndex()), 5, 1);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(int(p->frameIndex()))));

  p->pause();
  p->setTime(1.7);
  stepGently(0.2);
  EXPECT_EQ(p->frameIndex(), 17);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(17)));

  const auto after = VideoDecoder::counts();
  EXPECT_EQ(after.started - before.started, 1);
  EXPECT_GE(after.frames - before.frames, kFrames);
  EXPECT_EQ(after.framesOffWorker, before.framesOffWorker) << "a frame was decoded on the frame's thread";

  pl::destroy(p->gameObject());
  engine_->step();
  for (int i = 0; i < 500 && VideoPlayer::workers() > 0; ++i) stepGently(0.02);
  EXPECT_EQ(VideoPlayer::workers(), 0) << "the worker is stopped and joined with its player";
  EXPECT_FALSE(pl::runtimeTextures::has("test/worker"));
}

TEST_F(VideoWorkerTest, WithoutLoopingStopsOnTheLastFrame) {
  VideoPlayer* p = makePlayer(clip_, "");
  p->isLooping = false;
  ASSERT_TRUE(p->prepare());
  p->play();
  ASSERT_TRUE(waitPrepared(p));
  stepGently(3.0);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->frameIndex(), kFrames - 1);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(kFrames - 1)));
  EXPECT_EQ(p->loops(), 0);
}

// A long frame: the worker decodes the frames the clock has passed without converting them, and
// the picture jumps to the one due.
TEST_F(VideoWorkerTest, ALongFrameSkipsTheFramesAlreadyPast) {
  VideoPlayer* p = makePlayer(clip_, "");
  ASSERT_TRUE(p->prepare());
  p->play();
  ASSERT_TRUE(waitPrepared(p));
  stepGently(0.05);  // the worker has its few frames ready
  engine_->step(1.5);  // the clip should now be at frame 15
  std::set<int64_t> seen;
  for (int i = 0; i < 500 && p->frameIndex() < 15; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    engine_->step(0.0);
    seen.insert(p->frameIndex());
  }
  EXPECT_EQ(p->frameIndex(), 15);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(15)));
  for (int64_t i : seen) EXPECT_TRUE(i <= 3 || i == 15) << "frame " << i << " was converted though long past";
}

// Four clips decode at once; the fifth and sixth wait, showing nothing, until two players go.
TEST_F(VideoWorkerTest, AtMostFourWorkersAndTheRestWaitTheirTurn) {
  std::vector<VideoPlayer*> players;
  for (int i = 0; i < 6; ++i) {
    players.push_back(makePlayer(clip_, "test/turn" + std::to_string(i)));
    ASSERT_TRUE(players.back()->prepare());
    players.back()->play();
  }
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(waitPrepared(players[i])) << i;
  stepGently(0.2);
  EXPECT_EQ(VideoPlayer::workers(), 4);
  for (int i = 4; i < 6; ++i) {
    EXPECT_TRUE(players[i]->isOpening()) << i;
    EXPECT_FALSE(players[i]->isPrepared()) << i;
    EXPECT_FALSE(pl::runtimeTextures::has("test/turn" + std::to_string(i)));
  }
  pl::destroy(players[0]->gameObject());
  pl::destroy(players[1]->gameObject());
  for (int i = 4; i < 6; ++i) ASSERT_TRUE(waitPrepared(players[i])) << i;
  EXPECT_EQ(VideoPlayer::workers(), 4);
  EXPECT_TRUE(players[5]->isPlaying());
}

TEST_F(VideoTest, ALongFrameDecodesOnlyABudgetAndCatchesUpAfter) {
  VideoPlayer* p = makePlayer(clip_, "");
  ASSERT_TRUE(p->prepare());
  p->play();
  engine_->step(1.5);  // one slow frame: the clip should be at frame 15
  EXPECT_GT(p->frameIndex(), 0);
  EXPECT_LT(p->frameIndex(), 15);
  // The picture matches the frame it claims to be.
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(int(p->frameIndex()))));
  // Steps of zero length add no clip time, so progress here comes only from decoding what is
  // overdue; six steps must be enough.
  for (int i = 0; i < 6 && p->frameIndex() < 15; ++i) engine_->step(0.0);
  EXPECT_EQ(p->frameIndex(), 15);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(15)));
}

TEST_F(VideoTest, PlayerKeepsPlayingWhileTheGameIsPaused) {
  VideoPlayer* p = makePlayer(clip_, "");
  ASSERT_TRUE(p->prepare());
  p->play();
  // The clip runs on unscaled time, so half a second still reaches frame 5.
  pl::Time::setTimeScale(0);
  stepSeconds(0.5);
  EXPECT_EQ(p->frameIndex(), 5);
}

TEST_F(VideoTest, PlayerWithoutLoopingStopsOnTheLastFrame) {
  VideoPlayer* p = makePlayer(clip_, "");
  p->isLooping = false;
  ASSERT_TRUE(p->prepare());
  p->play();
  stepSeconds(3.0);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->frameIndex(), kFrames - 1);
  EXPECT_TRUE(near(p->frame(), 5, 5, leftColour(kFrames - 1)));
  EXPECT_EQ(p->loops(), 0);
}

// make is a plain function pointer, so the lambdas below cannot capture and get what they need
// through the two paths.
struct BadClip {
  const char* name;
  // Makes the file at `path` from the good clip at `good` (or leaves it missing).
  void (*make)(const std::string& good, const std::string& path);
};

class VideoBadClipTest : public VideoTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(VideoBadClipTest, FailsCleanlyAndShowsNothing) {
  const std::string path = dir_ + "/bad.mp4";
  GetParam().make(clip_, path);
  VideoPlayer* p = makePlayer(path, "test/bad");
  EXPECT_FALSE(p->prepare());
  EXPECT_FALSE(p->isPrepared());
  EXPECT_FALSE(p->error().empty());
  EXPECT_FALSE(pl::runtimeTextures::has("test/bad"));
  // Playing after a failed prepare must not start; a frame index of -1 means that no frame was
  // ever shown.
  p->play();
  stepSeconds(0.2);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->frameIndex(), -1);
  EXPECT_NE(pl::log::captured().find("video: cannot play"), std::string::npos);
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG that says it is 16000x16000.
void pixelBomb(const std::string&, const std::string& path) {
  std::ofstream(path, std::ios::binary) << testfiles::pixelBombPng();
}

// A real clip whose pictures are larger than any the game shows.
void oversizedClip(const std::string&, const std::string& path) {
  VideoWriter w;
  const int width = 2048, height = 1152;
  if (!w.open(path, width, height, 10)) return;
  const std::vector<uint8_t> px = picture(0, width, height);
  w.write(px.data());
  w.finish();
}

INSTANTIATE_TEST_SUITE_P(
    Clips, VideoBadClipTest,
    ::testing::Values(BadClip{"missing", [](const std::string&, const std::string&) {}},
                      BadClip{"cut_in_half",
                              [](const std::string& good, const std::string& path) {
                                const std::string b = bytesOf(good);
                                std::ofstream(path, std::ios::binary) << b.substr(0, b.size() / 2);
                              }},
                      BadClip{"text_file",
                              [](const std::string&, const std::string& path) {
                                std::ofstream(path) << "this is not a video, only some words\n";
                              }},
                      BadClip{"empty_file", [](const std::string&, const std::string& path) { std::ofstream{path}; }},
                      BadClip{"picture_of_16000_pixels_a_side", pixelBomb},
                      BadClip{"clip_of_2048x1152", oversizedClip}),
    [](const ::testing::TestParamInfo<BadClip>& info) { return std::string(info.param.name); });

// A width of 15 and a frame rate of 0 are refused before a file is created, and write() after a
// failed open returns false for a null picture.
TEST(VideoWriterTest, RefusesBadSizes) {
  VideoWriter w;
  EXPECT_FALSE(w.open("/tmp/never-written.mp4", 15, 16, 10));
  EXPECT_FALSE(w.error().empty());
  EXPECT_FALSE(w.open("/tmp/never-written.mp4", 32, 32, 0));
  EXPECT_FALSE(fs::exists("/tmp/never-written.mp4"));
  EXPECT_FALSE(w.write(nullptr));
}

}  // namespace
