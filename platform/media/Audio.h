#pragma once
// Sound: audio sources on scene objects, and the process-wide output they play through. The
// front-end installs an output that mixes real clips; without one, a headless output records
// what was played (tests read it). Sources keep their own idea of what is playing: a clip that
// does not loop ends after its length (AudioClips, 1 s unless told) in real time, so a paused
// game does not stretch sounds.
//
// Channels are logical ids, unique for the process and never reused: each play() or
// playOneShot() starts a new one. The output maps them onto its mixer channels.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace pl {

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Starts `clip` on a new logical channel.
  virtual void play(const std::string& clip, float volume, bool loop, int channelId) = 0;
  virtual void stop(int channelId) = 0;
  // Volume 0..1 of a playing channel (a muted source sets 0 and keeps playing).
  virtual void setVolume(int channelId, float volume) = 0;

  // The installed output (a headless recorder until the front-end installs its own).
  static AudioOut& get();
  // Installs `out` (not owned; nullptr goes back to the headless recorder).
  static void install(AudioOut* out);
};

// Records every request in order (the most recent few thousand); logs them when asked.
class HeadlessAudioOut : public AudioOut {
 public:
  struct Event {
    enum Kind { Play, Stop, Volume } kind = Play;
    std::string clip;  // for Play
    float volume = 1;
    bool loop = false;
    int channel = 0;
  };
  void play(const std::string& clip, float volume, bool loop, int channelId) override;
  void stop(int channelId) override;
  void setVolume(int channelId, float volume) override;

  const std::vector<Event>& events() const { return events_; }
  // Clips started so far, in order.
  std::vector<std::string> played() const;
  void clear() { events_.clear(); }
  void setLogging(bool on) { logging_ = on; }

  // The process's recorder (what AudioOut::get() returns when nothing else is installed).
  static HeadlessAudioOut& shared();

 private:
  std::vector<Event> events_;
  bool logging_ = false;
};

// Nominal clip lengths in seconds, for deciding when a clip has ended.
class AudioClips {
 public:
  static void setLength(const std::string& clip, float seconds);
  static float length(const std::string& clip);  // 1 s when unknown
  static void clear();

 private:
  static std::map<std::string, float>& table();
};

class AudioSource : public Behaviour {
  PL_CLASS(AudioSource)
 public:
  std::string clip;
  bool loop = false;
  bool mute = false;
  float volume = 1;
  bool playOnAwake = false;  // plays `clip` each time the object becomes active

  // Plays `clip` from its beginning (restarting it when already playing). Empty clip: nothing.
  void play();
  void stop();  // stops the clip and every one-shot of this source
  bool isPlaying() const;
  // Plays `clipName` once on top of whatever plays, at volume * scale; does not touch `clip`.
  void playOneShot(const std::string& clipName, float volumeScale = 1);
  int oneShotsPlaying() const;
  int channel() const { return isPlaying() ? channel_ : 0; }  // 0 when not playing

  void onEnable() override;
  void onDisable() override;
  void update() override;

  void opPlayOneShot(const std::string& clipName) { playOneShot(clipName); }

 private:
  struct Voice {
    int channel;
    double endsAt;  // real time; < 0 for a loop
    float scale;
  };
  float effectiveVolume(float scale) const { return mute ? 0.0f : volume * scale; }
  void syncVolume();
  void expire();

  int channel_ = 0;
  double endsAt_ = -1;
  std::vector<Voice> oneShots_;
  float sentVolume_ = -1;  // the main channel's volume as last told to the output
  float sentOneShotBase_ = -1;
};

}  // namespace pl
