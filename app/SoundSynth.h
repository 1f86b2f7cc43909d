#pragma once
// The game's sounds, synthesised at start-up (no sound files): short effects and two music
// loops, as 16-bit stereo PCM at the mixer's rate, and the SDL_mixer output that plays them.
//
// Clip names: "jump", "hit", "die", "win", "fruit", "shoot", "brick", "click", "music1",
// "music2". A clip whose name starts with "music" is music: the saved "muteMusic" key silences
// it; every other clip is an effect, silenced by "mute".
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/media/Audio.h"

struct Mix_Chunk;

namespace pl::app {

// Samples (interleaved stereo, 16-bit) of a named clip at `rate`; empty for an unknown name.
std::vector<int16_t> synthesize(const std::string& clip, int rate);
const std::vector<std::string>& synthClipNames();
bool isMusicClip(const std::string& clip);

class MixerAudioOut : public AudioOut {
 public:
  // Opens the audio device and starts making the effects on a worker (the synthesis takes
  // longer than a frame); false (logged) when there is no audio device. The clips are taken in
  // by refresh() once made. Looping sounds (music) asked for before then start at that point;
  // effects are dropped. A music clip is made on a worker when it is first played and starts
  // when made; once nothing plays it for a second it is let go (made again when played again).
  bool open();
  ~MixerAudioOut() override;

  void play(const std::string& clip, float volume, bool loop, int channelId) override;
  void stop(int channelId) override;
  void setVolume(int channelId, float volume) override;
  // Takes in the clips once the worker has made them, and re-applies the saved mute keys to what
  // is playing (call once a frame).
  void refresh();
  // Waits for the clips and takes them in (for a caller that needs them at once).
  void waitForClips();
  // The bytes of sound kept (the clips' samples).
  size_t pcmBytes() const;

 private:
  struct Voice {
    int mixChannel;
    std::string clip;
    float volume;
  };
  float gain(const std::string& clip) const;
  void apply(const Voice& v);
  void takeClips();
  void take(const std::string& name, std::vector<int16_t> pcm);
  void takeMusic(const std::string& name, std::vector<int16_t> pcm);
  void startMaking(const std::string& music);
  void dropIdleMusic();

  using Clips = std::map<std::string, std::vector<int16_t>>;
  bool device_ = false;  // the mixer is open
  bool open_ = false;    // and the clips are in
  int rate_ = 44100;
  std::future<Clips> made_;
  std::map<std::string, std::future<std::vector<int16_t>>> making_;  // music being made
  int refreshes_ = 0;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, std::vector<int16_t>> pcm_;
  std::map<int, Voice> voices_;  // logical channel -> voice
  std::map<int, Voice> waiting_; // loops asked for before the device opened
  std::map<std::string, bool> unknownReported_;
};

}  // namespace pl::app
