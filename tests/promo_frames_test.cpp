// Hostile promotion files never reach the frame. A loopback host serves the more-games cache a
// PNG that says it is 16000x16000, a real 4096x4096 clip (under the download cap), and a heavy
// 1920x1080 clip named by two entries; the shipped level-complete screen shows them as the window
// does (clips on workers). Not one picture is decoded on the frame's
// thread, the refused files never start a decoder and are logged, their tiles keep the loading
// picture, and the file named twice is fetched once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PixelBomb.h"
#include "PromoTestServer.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/media/UI.h"
#include "platform/media/Video.h"
#include "platform/net/Web.h"
#include "services/MoreGames.h"
#include "services/ViewMoreGame.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "tests/GameplaySceneTest.h"

namespace {
using promotest::Answer;

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A clip of `frames` pictures at `fps`; with `noise`, most of each picture is random, so the
// clip is dense (a high bitrate) and every picture costs the decoder its full work.
std::string makeClip(const std::string& path, int w, int h, int fps, int frames, bool noise) {
  pl::VideoWriter writer;
  if (!writer.open(path, w, h, fps)) return writer.error();
  std::mt19937 rng(7);
  std::vector<uint8_t> px(size_t(w) * h * 4, 255);
  for (int i = 0; i < frames; ++i) {
    for (size_t p = 0; p < px.size(); p += 4) {
      const size_t x = (p / 4) % size_t(w);
      const uint8_t base = uint8_t((x + size_t(i) * 8) % 256);
      const bool dense = noise && (p / 4 / size_t(w)) % 2 != 0;
      px[p] = dense ? uint8_t(rng()) : base;
      px[p + 1] = dense ? uint8_t(rng()) : uint8_t(255 - base);
      px[p + 2] = uint8_t(i * 10);
    }
    if (!writer.write(px.data())) return writer.error();
  }
  return writer.finish() ? "" : writer.error();
}

class PromoFramesTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    pl::web::setNetworkEnabled(true);
    pl::web::setInterfaceProbe([] { return true; });
    pl::VideoPlayer::setOpenInBackground(true);  // as the window runs
  }
  void TearDown() override {
    promotest::settle(*engine_);
    pl::VideoPlayer::setOpenInBackground(false);
    pl::web::setInterfaceProbe({});
    GameplaySceneTest::TearDown();
  }
  promotest::Server server_;
};

TEST_F(PromoFramesTest, ThePixelBombAndAnOversizedClipNeverReachTheFrame) {
  const std::string heavy = dir_ + "/heavy.mp4", huge = dir_ + "/huge.mp4";
  ASSERT_EQ(makeClip(heavy, 1920, 1080, 24, 12, true), "");
  ASSERT_EQ(makeClip(huge, 4096, 4096, 10, 2, false), "");
  const std::string heavyBytes = bytesOf(heavy), hugeBytes = bytesOf(huge);
  ASSERT_GT(heavyBytes.size(), 4u << 20) << "the legal clip should be heavy";
  ASSERT_LT(heavyBytes.size(), 32u << 20) << "and under the download cap";
  ASSERT_LT(hugeBytes.size(), 32u << 20);
  server_.route("/promo/bomb.mp4", Answer{200, testfiles::pixelBombPng()});
  server_.route("/promo/huge.mp4", Answer{200, hugeBytes});
  server_.route("/promo/heavy.mp4", Answer{200, heavyBytes});

  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  for (int i = 0; i < 3; ++i) engine_->step();
  nlohmann::json games = nlohmann::json::array();
  for (const char* name : {"bomb.mp4", "huge.mp4", "heavy.mp4", "heavy.mp4"})
    games.push_back({{"version", 1}, {"nameImage", name}, {"package_name", std::string("com.example.") + name[0]}});
  Data::Config_show_more_game.set(nlohmann::json{{"MoreGame", games},
                                                 {"linkSaveImage", server_.url("/promo/")},
                                                 {"levelStartShow_gameover", 3},
                                                 {"levelStartShow_gamecomplete", 3}}
                                      .dump());
  pl::Prefs::SetInt("lU", 4);
  auto* music = engine_->createObject("musicBackGround")->addComponent<musicBackGround>();
  engine_->step();
  music->OnLoadImageFromWeb();
  promotest::settle(*engine_);
  const auto built = moreGames::read(Data::Old_config_show_more_game.get(), "old record");
  ASSERT_TRUE(built);
  ASSERT_EQ(built->MoreGame.size(), 4u);
  for (const DataMoreGame& e : built->MoreGame) EXPECT_EQ(e.version, 1) << e.nameImage << " arrived";
  EXPECT_EQ(server_.count("/promo/heavy.mp4"), 1) << "a file named by two entries is fetched once";
  EXPECT_EQ(server_.count("/promo/bomb.mp4"), 1);

  // The level-complete screen shows the four tiles; the frames go on as the clips open.
  pl::log::clearCaptured();
  const auto before = pl::VideoDecoder::counts();
  pl::GameObject* screen = engine_->find("panelLevelComplete");
  ASSERT_NE(screen, nullptr);
  using Clock = std::chrono::steady_clock;
  double slowest = 0;
  auto timedStep = [&](const std::function<void()>& action = {}) {
    const auto t0 = Clock::now();
    if (action) action();
    engine_->step();
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the rest of a window's frame
  };
  timedStep([&] { screen->setActive(true); });
  std::vector<BtLinkGame*> tiles;
  for (pl::Behaviour* b : engine_->findComponents("BtLinkGame", false))
    if (b->gameObject()->activeInHierarchy()) tiles.push_back(static_cast<BtLinkGame*>(b));
  for (int i = 0; i < 180; ++i) timedStep();  // three seconds of the screen
  const auto shown = pl::VideoDecoder::counts();

  ASSERT_EQ(tiles.size(), 4u);
  int playing = 0;
  for (BtLinkGame* t : tiles) {
    SCOPED_TRACE(t->URLvideo);
    ASSERT_TRUE(t->VideoObj && t->rawImage);
    const bool legal = t->URLvideo.ends_with("heavy.mp4");
    EXPECT_EQ(t->VideoObj->isPrepared(), legal) << t->VideoObj->error();
    EXPECT_EQ(t->rawImage->shown(), legal ? t->textReader : "ui/moregame_loading");
    if (legal) {
      playing += t->VideoObj->isPlaying() ? 1 : 0;
      EXPECT_GE(t->VideoObj->loops(), 1) << "the heavy clip plays on through its end";
    }
  }
  EXPECT_EQ(playing, 2);
  const std::string log = pl::log::captured();
  EXPECT_NE(log.find("bomb.mp4\": " + dir_), std::string::npos) << log;
  EXPECT_NE(log.find("bomb.mp4 is not a video clip"), std::string::npos) << log;
  EXPECT_NE(log.find("huge.mp4: a picture of 4096x4096 is larger than a clip may be"), std::string::npos) << log;

  // The screen goes: its tiles go with it, their workers stopped and joined within the frame.
  timedStep([&] { screen->setActive(false); });
  for (int i = 0; i < 100 && pl::VideoPlayer::workers() > 0; ++i) timedStep();
  EXPECT_EQ(pl::VideoPlayer::workers(), 0);

  // What the frame did: no picture decoded on its thread, and only the two heavy tiles started a
  // decoder (the refused files never got one) and decoded frames.
  EXPECT_EQ(shown.framesOffWorker, before.framesOffWorker);
  EXPECT_EQ(shown.started - before.started, 2);
  EXPECT_GE(shown.frames - before.frames, 2 * 12);
  // The frame's own time is reported, not judged: a frame here takes about a millisecond, but a
  // shared or sanitized build can stall any frame, so the checks above are what hold the frame
  // short (no decode on its thread, refused files never opened).
  RecordProperty("slowest_frame_ms", std::to_string(slowest));
}

// A record of 2000 games: the panel fills over several frames, at most 100 buttons a frame, and at
// most four clips are opened at once.
TEST_F(PromoFramesTest, TwoThousandGamesFillThePanelOverSeveralShortFrames) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  for (int i = 0; i < 3; ++i) engine_->step();
  nlohmann::json games = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) games.push_back({{"version", 1}, {"nameImage", "g" + std::to_string(i)}});
  const std::string record =
      nlohmann::json{{"MoreGame", games}, {"levelStartShow_gameover", 3}, {"levelStartShow_gamecomplete", 3}}.dump();
  Data::Config_show_more_game.set(record);
  Data::Old_config_show_more_game.set(record);  // the cache is in step (its files are missing)
  pl::Prefs::SetInt("lU", 4);
  pl::GameObject* screen = engine_->find("panelLevelComplete");
  ASSERT_NE(screen, nullptr);
  auto buttons = [&] {
    int n = 0;
    for (pl::Behaviour* b : engine_->findComponents("BtLinkGame", false)) n += b->gameObject()->activeInHierarchy() ? 1 : 0;
    return n;
  };
  using Clock = std::chrono::steady_clock;
  double slowest = 0;
  std::vector<int> counts;
  for (int i = 0; i < 25; ++i) {
    const auto t0 = Clock::now();
    if (i == 0) screen->setActive(true);
    engine_->step();
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    counts.push_back(buttons());
    EXPECT_LE(pl::VideoPlayer::workers(), 4);
  }
  EXPECT_EQ(counts[0], 200) << "the showing and the first frame";
  EXPECT_EQ(counts[1], 300);
  EXPECT_EQ(counts.back(), 2000);
  // Reported, not judged (see above): the 100-a-frame cap is what keeps each frame short.
  RecordProperty("slowest_frame_ms", std::to_string(slowest));
}

}  // namespace
