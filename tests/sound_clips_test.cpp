// The window's sounds are made on a worker once the audio device opens: the clips arrive on a
// later frame's refresh, and a caller that needs them at once can wait for them.
#include <gtest/gtest.h>
#include <SDL.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "app/SoundSynth.h"
#include "platform/media/Audio.h"

using namespace pl;

namespace {

class SoundClips : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioClips::clear();
  }
  void TearDown() override {
    AudioClips::clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

TEST_F(SoundClips, RefreshTakesTheClipsInOnceTheWorkerHasMadeThem) {
  app::MixerAudioOut audio;
  if (!audio.open()) GTEST_SKIP() << "no SDL_mixer or dummy audio driver here";
  // Until a refresh takes them in the clips have no length yet (unknown clips count as 1 s).
  EXPECT_FLOAT_EQ(AudioClips::length("jump"), 1.0f);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (AudioClips::length("jump") == 1.0f && std::chrono::steady_clock::now() < until) {
    audio.refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The jump effect is 0.22 s and the win jingle 1.1 s long.
  EXPECT_NEAR(AudioClips::length("jump"), 0.22f, 1e-3);
  EXPECT_NEAR(AudioClips::length("win"), 1.1f, 1e-3);
}

TEST_F(SoundClips, WaitForClipsHasThemAtOnceAndClosingBeforeThemIsSafe) {
  {
    app::MixerAudioOut audio;
    if (!audio.open()) GTEST_SKIP() << "no SDL_mixer or dummy audio driver here";
    audio.play("music1", 1.0f, true, 3);  // waits for the clips
    audio.waitForClips();
    EXPECT_NEAR(AudioClips::length("die"), 0.9f, 1e-3);
  }
  app::MixerAudioOut early;  // destroyed while the worker may still be making the clips
  if (early.open()) early.play("jump", 1.0f, false, 1);
}

TEST_F(SoundClips, MusicIsMadeWhenPlayedAndLetGoOnceNothingPlaysIt) {
  app::MixerAudioOut audio;
  if (!audio.open()) GTEST_SKIP() << "no SDL_mixer or dummy audio driver here";
  audio.waitForClips();
  const size_t effects = audio.pcmBytes();
  EXPECT_GT(effects, 0u);
  EXPECT_FLOAT_EQ(AudioClips::length("music1"), 1.0f) << "no music is made before it is played";
  audio.play("music1", 1.0f, true, 7);
  audio.waitForClips();
  // The first tune is 32 eighths at 260 a minute.
  EXPECT_NEAR(AudioClips::length("music1"), 32 * 60.0 / 260 / 2, 1e-3);
  const size_t withMusic = audio.pcmBytes();
  EXPECT_GT(withMusic, effects + 500000) << "3.7 s of 16-bit stereo";
  for (int i = 0; i < 120; ++i) audio.refresh();
  EXPECT_EQ(audio.pcmBytes(), withMusic) << "kept while it plays";
  audio.stop(7);
  for (int i = 0; i < 60; ++i) audio.refresh();
  EXPECT_EQ(audio.pcmBytes(), effects) << "let go a second after it stopped";
  audio.play("music1", 1.0f, true, 8);
  audio.waitForClips();
  EXPECT_EQ(audio.pcmBytes(), withMusic) << "made again when played again";
}

}  // namespace
