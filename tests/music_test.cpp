// Music and the button click on the persistent music object: the mute switches read at start,
// the two tracks taking turns every 60 s of scaled time, and no second copy after a reload.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/sdk/Analytics.h"
#include "platform/media/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/RemoteConfig.h"
#include "services/musicBackGround.h"
#include "state/SessionCounter.h"

using namespace pl;

namespace {

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pl-music-XXXXXX";
    dir_ = mkdtemp(pattern);
    paths::setDataDir(dir_);
    Prefs::open(dir_);
    analytics::setClient(nullptr);
    analytics::setAttribution(nullptr);
    remoteconfig::setUrl("");
    sessionCounter::setDateSource([] { return std::string("14-06-2024"); });
    Prefs::SetInt("session", 3);  // not a first launch: nothing loads a scene by itself
    log::setCapture(true);
  }
  void TearDown() override {
    sessionCounter::setDateSource({});
    log::setCapture(false);
    Prefs::close();
    std::filesystem::remove_all(dir_);
  }
  // The music object as the start scene builds it: a music source and a click source.
  musicBackGround* create(Engine& engine) {
    GameObject* go = engine.createObject("musicBackGround");
    GameObject* music = engine.createObject("music");
    music->setParent(go, false);
    auto* mb = music->addComponent<AudioSource>();
    mb->clip = "music1";
    mb->loop = true;
    GameObject* click = engine.createObject("click");
    click->setParent(go, false);
    auto* cs = click->addComponent<AudioSource>();
    cs->clip = "click";
    auto* m = go->addComponent<musicBackGround>();
    m->mB.reset(mb);
    m->buttonClickSound.reset(cs);
    engine.step();
    return m;
  }
  std::string dir_;
};

TEST_F(MusicTest, TracksTakeTurnsEveryMinuteEvenWhileMutedAndPausesDelayThem) {
  Prefs::SetInt("muteMusic", 1);
  Engine engine;
  musicBackGround* m = create(engine);
  EXPECT_TRUE(m->mB->mute);
  EXPECT_FALSE(m->buttonClickSound->mute);
  engine.runFrames(60 * 59);
  EXPECT_EQ(m->mB->clip, "music1");
  engine.runFrames(60 * 2);
  EXPECT_EQ(m->mB->clip, "music2");
  // A 30 s pause holds the next switch back by 30 s.
  Time::setTimeScale(0);
  engine.runFrames(60 * 30);
  Time::setTimeScale(1);
  engine.runFrames(60 * 55);
  EXPECT_EQ(m->mB->clip, "music2");
  engine.runFrames(60 * 10);
  EXPECT_EQ(m->mB->clip, "music1");
  EXPECT_TRUE(m->mB->mute);  // still silent: only the toggle unmutes
}

TEST_F(MusicTest, MuteSilencesTheClickButNotTheMusic) {
  for (int mute : {0, 1}) {
    SCOPED_TRACE(mute);
    Prefs::SetInt("mute", mute);
    Prefs::SetInt("muteMusic", 0);
    Engine engine;
    musicBackGround* m = create(engine);
    EXPECT_EQ(m->isMuteSound, mute == 1);
    EXPECT_EQ(m->buttonClickSound->mute, mute == 1);
    EXPECT_FALSE(m->mB->mute);
    m->playbtClickSound();
    EXPECT_TRUE(m->buttonClickSound->isPlaying());
  }
}

TEST_F(MusicTest, ASecondCopyNeitherRestartsNorDoublesTheMusic) {
  Engine engine;
  musicBackGround* first = create(engine);
  engine.runFrames(60 * 61);
  ASSERT_EQ(first->mB->clip, "music2");
  GameObject* copy = engine.createObject("musicBackGround copy");
  copy->addComponent<musicBackGround>();
  engine.step();
  EXPECT_EQ(musicBackGround::instance, first);
  EXPECT_EQ(engine.findComponents("musicBackGround").size(), 1u);
  EXPECT_EQ(first->mB->clip, "music2");
  engine.runFrames(60 * 60);
  EXPECT_EQ(first->mB->clip, "music1");  // one rotation, still on its minute
}

}  // namespace
