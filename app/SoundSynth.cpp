/*
 * Makes the game's sound effects and music by arithmetic and plays them through SDL_mixer.
 * synthesize() adds tones into a float buffer and turns it into 16-bit stereo samples;
 * MixerAudioOut runs it on worker threads, keeps the results and hands them to mixer channels.
 * open() comes first and starts the effects; refresh() must then be called regularly, since it
 * collects finished clips, forgets ended voices and renews volumes. Music is made when play()
 * first asks for it, and a loop asked for too early sits in waiting_ until its clip is there. The
 * workers get copies of what they need and touch none of the maps.
 */
#include "app/SoundSynth.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SharedLibrary.h"
#include "platform/data/PrefsStore.h"

namespace pl::app {
namespace {

constexpr double kTau = 6.283185307179586;

// A mono buffer builder: tones with pitch slides and envelopes, mixed additively.
struct Buf {
  int rate;
  std::vector<float> s;
  explicit Buf(int r, double seconds) : rate(r), s(size_t(seconds * r), 0.0f) {}
  // wave: 0 square, 1 triangle, 2 sine, 3 noise
  void tone(double start, double dur, double f0, double f1, double amp, int wave, double attack = 0.005, double release = 0.05,
            double duty = 0.5) {
    const size_t a = size_t(start * rate), n = size_t(dur * rate);
    double phase = 0;
    // The seed depends only on f0, so the same noise tone gives the same samples on every run.
    uint32_t noise = 0x12345u + uint32_t(f0);
    float held = 0;
    // A tone that runs past the end of the buffer is cut off there, not an error.
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
      const double t = double(i) / rate, k = double(i) / n;
      // The slide is exponential, even in pitch rather than in hertz: from 300 to 720 the halfway
      // point is about 465, not 510. Both frequencies must be above zero.
      const double f = f0 * std::pow(f1 / f0, k);
      phase += f / rate;
      phase -= std::floor(phase);
      double v = 0;
      if (wave == 0) v = phase < duty ? 1 : -1;
      else if (wave == 1) v = 4 * std::abs(phase - 0.5) - 1;
      else if (wave == 2) v = std::sin(phase * kTau);
      else {
        // The phase is below one step only just after it wraps, so noise draws a new value once a
        // cycle and holds it between; a higher frequency gives a finer hiss.
        if (phase < f / rate) {
          noise = noise * 1664525u + 1013904223u;
          // The shifted value has 24 bits and is never negative, so the remainder is 0 to 2000 and
          // the result -1 to 1.
          held = float(int32_t(noise >> 8) % 2001 - 1000) / 1000.0f;
        }
        v = held;
      }
      double env = 1;
      if (t < attack) env = t / attack;
      const double left = dur - t;
      if (left < release) env *= std::max(0.0, left / release);
      // Added, not assigned, so overlapping tones sound together. The sum may pass 1; stereo()
      // bends it back.
      s[a + i] += float(v * amp * env);
    }
  }
  std::vector<int16_t> stereo(float gain = 1) const {
    std::vector<int16_t> out(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
      // tanh stays within -1 and 1 however many tones pile up, so the product with 30000 fits 16
      // bits.
      const float v = std::tanh(s[i] * gain);  // soft clip
      out[2 * i] = out[2 * i + 1] = int16_t(v * 30000);
    }
    return out;
  }
};

// Twelve semitones double the frequency: note(3) is about 523 Hz, note(-9) about 262.
double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A looping tune: a melody (semitones from A4, -99 rests) over a bass line, `bpm` eighths.
std::vector<int16_t> tune(int rate, const std::vector<int>& melody, const std::vector<int>& bass, double bpm, int leadWave) {
  // At 200 bpm an eighth lasts 0.15 s, so 32 of them make a loop of 4.8 s.
  const double step = 60.0 / bpm / 2;  // an eighth note
  const size_t steps = melody.size();
  Buf b(rate, steps * step);
  for (size_t i = 0; i < steps; ++i) {
    if (melody[i] > -99) b.tone(i * step, step * 0.9, note(melody[i]), note(melody[i]), 0.16, leadWave, 0.004, 0.04, 0.25);
    // Each bass entry covers two eighths and the line repeats under the melody: 8 entries last 16
    // eighths and play twice in 32. The bass must not be empty.
    const int bn = bass[(i / 2) % bass.size()];
    if (i % 2 == 0) b.tone(i * step, step * 1.8, note(bn - 24), note(bn - 24), 0.2, 1, 0.004, 0.05);
    if (i % 4 == 2) b.tone(i * step, 0.04, 8000, 6000, 0.06, 3, 0.001, 0.03);  // hat
    if (i % 8 == 0) b.tone(i * step, 0.12, 150, 50, 0.35, 2, 0.001, 0.08);     // kick
  }
  return b.stereo(1.2f);
}

}  // namespace

// open() makes the effects in this list, and play() accepts music only if it is listed. A new name
// also needs its branch in synthesize().
const std::vector<std::string>& synthClipNames() {
  static const std::vector<std::string> names{"jump", "hit", "die", "win", "fruit", "shoot", "brick", "click", "music1", "music2"};
  return names;
}

// The prefix decides more than the name: music is made on demand, dropped when idle, and has its
// own mute setting and gain.
bool isMusicClip(const std::string& clip) { return clip.rfind("music", 0) == 0; }

// Uses no shared state, so several workers may run it at once. An unknown name gives an empty
// vector.
std::vector<int16_t> synthesize(const std::string& c, int rate) {
  if (c == "jump") {
    Buf b(rate, 0.22);
    b.tone(0, 0.22, 300, 720, 0.35, 0, 0.003, 0.08, 0.3);
    return b.stereo();
  }
  if (c == "hit") {
    Buf b(rate, 0.2);
    b.tone(0, 0.2, 400, 90, 0.4, 0, 0.001, 0.1);
    b.tone(0, 0.08, 3000, 1000, 0.25, 3, 0.001, 0.05);
    return b.stereo();
  }
  if (c == "die") {
    Buf b(rate, 0.9);
    for (int i = 0; i < 6; ++i) b.tone(i * 0.13, 0.14, note(3 - i * 2), note(2 - i * 2), 0.3, 0, 0.003, 0.04);
    return b.stereo();
  }
  if (c == "win") {
    Buf b(rate, 1.1);
    const int ns[] = {3, 7, 10, 15, 10, 15};
    for (int i = 0; i < 6; ++i) b.tone(i * 0.12, i == 5 ? 0.45 : 0.13, note(ns[i]), note(ns[i]), 0.3, 0, 0.003, 0.1, 0.25);
    // An octave below note(3), under the last two notes; it ends at 1.1 s, exactly where the
    // buffer does.
    b.tone(0.6, 0.5, note(3) / 2, note(3) / 2, 0.25, 1, 0.01, 0.2);
    return b.stereo();
  }
  if (c == "fruit") {
    Buf b(rate, 0.18);
    b.tone(0, 0.07, note(15), note(15), 0.28, 0, 0.002, 0.02, 0.25);
    b.tone(0.06, 0.12, note(22), note(22), 0.28, 0, 0.002, 0.06, 0.25);
    return b.stereo();
  }
  if (c == "shoot") {
    Buf b(rate, 0.16);
    b.tone(0, 0.16, 1400, 200, 0.3, 0, 0.001, 0.06, 0.5);
    b.tone(0, 0.05, 5000, 2000, 0.15, 3, 0.001, 0.03);
    return b.stereo();
  }
  if (c == "brick") {
    Buf b(rate, 0.3);
    b.tone(0, 0.3, 1200, 300, 0.45, 3, 0.001, 0.2);
    b.tone(0, 0.1, 180, 60, 0.4, 2, 0.001, 0.06);
    return b.stereo();
  }
  if (c == "click") {
    Buf b(rate, 0.05);
    b.tone(0, 0.05, 1800, 1200, 0.3, 0, 0.001, 0.03);
    return b.stereo();
  }
  if (c == "music1") {
    // C major, bouncy: 32 eighths.
    const std::vector<int> m{3, -99, 7, 10, 12, 10, 7, -99, 5, -99, 8, 12, 15, 12, 8, 5,
                             3, 3, 7, 10, 15, 14, 12, 10, 8, 7, 5, 7, 3, -99, -99, -99};
    return tune(rate, m, {3, 3, 8, 8, 10, 10, 3, 3}, 260, 0);
  }
  if (c == "music2") {
    // A minor, calmer.
    const std::vector<int> m{0, 3, 7, 3, 12, -99, 10, 7, 5, 8, 12, 8, 10, -99, 7, 3,
                             0, 3, 7, 12, 15, 12, 10, 7, 5, 3, 2, 3, 0, -99, -99, -99};
    return tune(rate, m, {0, 0, 5, 5, 7, 7, 3, 3}, 200, 1);
  }
  return {};
}

// ---- mixer output

namespace {

// Silences the process's standard error while it lives. Sound libraries (ALSA above all) print
// their own lines there when a device is missing; the game reports one log line instead.
class QuietStderr {
 public:
  // Flushed first, so text already buffered still reaches the real standard error. If dup fails
  // the stream is left alone, as it could not be restored.
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    // Flushed before the switch back, so what was buffered meanwhile goes to /dev/null too.
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor twice.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// SDL_mixer is opened with the audio device, not linked into the executable: it brings some
// seventy libraries (synthesisers, sound servers) that cost about 12 ms of every start-up, and
// headless runs never open sound. The names used below call through this table.
#define PL_MIXER_FUNCTIONS(X)                                                                      \
  X(Mix_OpenAudio) X(Mix_QuerySpec) X(Mix_CloseAudio) X(Mix_AllocateChannels) X(Mix_QuickLoad_RAW) \
  X(Mix_FreeChunk) X(Mix_HaltChannel) X(Mix_Playing) X(Mix_Volume) X(Mix_PlayChannel)

struct Mixer {
// decltype needs only the header's declaration, so the executable gets no link reference to the
// function.
#define PL_MIXER_POINTER(name) decltype(&::name) name = nullptr;
  PL_MIXER_FUNCTIONS(PL_MIXER_POINTER)
#undef PL_MIXER_POINTER
  std::string missing;  // why the library cannot be used; empty once it can
};

// Loaded on the first call and kept for the whole run; a failed load is remembered as well and not
// tried again.
const Mixer& mixer() {
  static const Mixer lib = [] {
    Mixer m;
    void* h = openSharedLibrary(libs::kSdlMixer, m.missing);
    if (!h) return m;
#define PL_MIXER_FIND(name)                                                      \
  m.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));                 \
  if (!m.name && m.missing.empty()) m.missing = "SDL_mixer has no " #name;
    PL_MIXER_FUNCTIONS(PL_MIXER_FIND)
#undef PL_MIXER_FIND
    return m;
  }();
  return lib;
}

}  // namespace

// These come after the table, which needs the plain names. A macro is not expanded again inside
// itself, so Mix_Volume(...) becomes mixer().Mix_Volume(...). The pointers may be null: call them
// only after open() has found `missing` empty.
#define PL_MIXER_CALL(name) (mixer().name)
#define Mix_OpenAudio PL_MIXER_CALL(Mix_OpenAudio)
#define Mix_QuerySpec PL_MIXER_CALL(Mix_QuerySpec)
#define Mix_CloseAudio PL_MIXER_CALL(Mix_CloseAudio)
#define Mix_AllocateChannels PL_MIXER_CALL(Mix_AllocateChannels)
#define Mix_QuickLoad_RAW PL_MIXER_CALL(Mix_QuickLoad_RAW)
#define Mix_FreeChunk PL_MIXER_CALL(Mix_FreeChunk)
#define Mix_HaltChannel PL_MIXER_CALL(Mix_HaltChannel)
#define Mix_Playing PL_MIXER_CALL(Mix_Playing)
#define Mix_Volume PL_MIXER_CALL(Mix_Volume)
#define Mix_PlayChannel PL_MIXER_CALL(Mix_PlayChannel)

bool MixerAudioOut::open() {
  std::string failure;
  {
    // Lives only in this block, so the log line below is written after standard error is back.
    QuietStderr quiet;
    if (!mixer().missing.empty()) {
      failure = mixer().missing;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = std::string("no audio device: ") + SDL_GetError();
    } else if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      failure = std::string("cannot open the mixer: ") + Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!failure.empty()) {
    // No sound device is an ordinary condition (a server, a muted session); a missing library is not.
    (mixer().missing.empty() ? log::info : log::error)("audio: " + failure + "; running without sound");
    return false;
  }
  int rate = 44100, channels = 2;
  Uint16 format = AUDIO_S16SYS;
  // The device may run at another rate than the one asked for; clips are made at the rate it
  // reports, or their pitch and length would be off.
  Mix_QuerySpec(&rate, &format, &channels);
  // The samples go to the mixer raw, with no conversion, so any other layout would play as
  // garbage.
  if (format != AUDIO_S16SYS || channels != 2) {
    log::error("audio: the mixer opened in an unexpected format; sound is off");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(32);
  // device_ says there is a mixer to close; open_ follows only in takeClips(), once the effects
  // can be played.
  device_ = true;
  rate_ = rate;
  made_ = std::async(std::launch::async, [rate] {
    Clips clips;
    for (const auto& name : synthClipNames())
      if (!isMusicClip(name)) clips[name] = synthesize(name, rate);
    return clips;
  });
  return true;
}

// The samples are played from where they lie (16-bit stereo, the device's format), not copied.
void MixerAudioOut::take(const std::string& name, std::vector<int16_t> pcm) {
  // The chunk points into this vector's storage, so the vector must not be resized or removed
  // before the chunk is freed.
  std::vector<int16_t>& kept = pcm_[name] = std::move(pcm);
  chunks_[name] = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(kept.data()), Uint32(kept.size() * sizeof(int16_t)));
  // Two values make one frame: 88200 values at 44100 Hz last 1 second.
  AudioClips::setLength(name, float(kept.size() / 2) / float(rate_));
}

void MixerAudioOut::takeClips() {
  // get() leaves made_ invalid, so the valid() checks elsewhere let this run only once.
  for (auto& [name, pcm] : made_.get()) take(name, std::move(pcm));
  // Set before the replay below, or play() would park every loop again.
  open_ = true;
  std::map<int, Voice> waiting;
  // Emptied into a local map first, because play() puts a loop back into waiting_ when its music
  // is still to be made.
  waiting.swap(waiting_);
  for (const auto& [id, v] : waiting) play(v.clip, v.volume, true, id);
}

void MixerAudioOut::startMaking(const std::string& music) {
  // One worker per clip, however many loops ask for it.
  if (making_.count(music)) return;
  const int rate = rate_;
  making_[music] = std::async(std::launch::async, [music, rate] { return synthesize(music, rate); });
}

// A made music clip is taken in and the loops waiting for it start.
void MixerAudioOut::takeMusic(const std::string& name, std::vector<int16_t> pcm) {
  take(name, std::move(pcm));
  std::map<int, Voice> waiting;
  for (auto w = waiting_.begin(); w != waiting_.end();)
    if (w->second.clip == name) waiting.insert(*w), w = waiting_.erase(w);
    else ++w;
  for (const auto& [id, v] : waiting) play(v.clip, v.volume, true, id);
}

size_t MixerAudioOut::pcmBytes() const {
  size_t n = 0;
  for (const auto& [name, pcm] : pcm_) n += pcm.size() * sizeof(int16_t);
  return n;
}

void MixerAudioOut::waitForClips() {
  // Effects first: replaying the parked loops may start music, which the loop below then waits for
  // too.
  if (made_.valid()) takeClips();
  while (!making_.empty()) {
    const std::string name = making_.begin()->first;
    std::vector<int16_t> pcm = making_.begin()->second.get();
    // Name and samples are taken out before the entry goes, since both live in it.
    making_.erase(making_.begin());
    takeMusic(name, std::move(pcm));
  }
}

// Music no voice plays and none waits for is let go.
void MixerAudioOut::dropIdleMusic() {
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    const std::string name = it->first;
    bool used = !isMusicClip(name);
    for (const auto& [id, v] : voices_) used = used || v.clip == name;
    for (const auto& [id, v] : waiting_) used = used || v.clip == name;
    if (used) {
      ++it;
      continue;
    }
    // The chunk goes before the samples it points to. The next play() finds no chunk and makes the
    // music again.
    if (it->second) Mix_FreeChunk(it->second);
    pcm_.erase(name);
    it = chunks_.erase(it);
  }
}

MixerAudioOut::~MixerAudioOut() {
  if (made_.valid()) made_.wait();
  for (auto& [name, f] : making_) f.wait();
  if (!device_) return;
  // Playback stops first, then chunks are freed, then the mixer closes; the samples in pcm_
  // outlive all three steps.
  Mix_HaltChannel(-1);
  for (auto& [n, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
}

float MixerAudioOut::gain(const std::string& clip) const {
  // Read on every call, so a changed setting is heard at the next refresh().
  const bool muted = Prefs::GetInt(isMusicClip(clip) ? "muteMusic" : "mute", 0) == 1;
  return muted ? 0.0f : (isMusicClip(clip) ? 0.55f : 0.9f);
}

void MixerAudioOut::apply(const Voice& v) {
  // Mixer volume runs from 0 to 128: an effect at full volume gets 0.9 * 128, cut to 115, and
  // music 70.
  if (Mix_Playing(v.mixChannel)) Mix_Volume(v.mixChannel, int(std::clamp(v.volume * gain(v.clip), 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void MixerAudioOut::play(const std::string& clip, float volume, bool loop, int channelId) {
  if (!open_) {
    // Only loops are kept; a single sound would come too late to fit its moment. A later loop on
    // the same channel id replaces this one.
    if (loop) waiting_[channelId] = Voice{-1, clip, volume};
    return;
  }
  auto it = chunks_.find(clip);
  if (it == chunks_.end() && isMusicClip(clip) &&
      std::find(synthClipNames().begin(), synthClipNames().end(), clip) != synthClipNames().end()) {
    // Music is made when first asked for; a loop starts once it is made (a single play is dropped).
    if (loop) waiting_[channelId] = Voice{-1, clip, volume};
    startMaking(clip);
    return;
  }
  if (it == chunks_.end() || !it->second) {
    // Each bad name is logged once, not at every play.
    if (!unknownReported_[clip]) log::error("audio: no sound named '" + clip + "'");
    unknownReported_[clip] = true;
    return;
  }
  // -1 takes any free mixer channel; the last argument is the number of repeats, -1 for endless.
  const int ch = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
  if (ch < 0) return;  // every mixer channel busy: the effect is dropped
  // A mixer channel reused by a new voice is no longer the old logical channel's.
  for (auto v = voices_.begin(); v != voices_.end();)
    v = v->second.mixChannel == ch ? voices_.erase(v) : std::next(v);
  Voice v{ch, clip, volume};
  voices_[channelId] = v;
  // A mixer channel keeps the volume of its previous sound, so it is set right away.
  apply(v);
}

void MixerAudioOut::stop(int channelId) {
  // Without this, a loop stopped while its music is being made would start later.
  waiting_.erase(channelId);
  auto it = voices_.find(channelId);
  if (it == voices_.end()) return;
  if (open_) Mix_HaltChannel(it->second.mixChannel);
  voices_.erase(it);
}

void MixerAudioOut::setVolume(int channelId, float volume) {
  // A parked loop then starts at the latest volume, not the one it was asked for with.
  if (auto w = waiting_.find(channelId); w != waiting_.end()) w->second.volume = volume;
  auto it = voices_.find(channelId);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  apply(it->second);
}

void MixerAudioOut::refresh() {
  // A zero wait only asks whether the worker is done, so the caller is not held up.
  if (made_.valid() && made_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) takeClips();
  for (auto it = making_.begin(); it != making_.end();) {
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    const std::string name = it->first;
    std::vector<int16_t> pcm = it->second.get();
    it = making_.erase(it);
    takeMusic(name, std::move(pcm));
  }
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (!Mix_Playing(it->second.mixChannel)) {
      it = voices_.erase(it);
      continue;
    }
    apply(it->second);
    ++it;
  }
  // Idle music is looked for at every 60th refresh, after the loop above has removed ended voices
  // that would still count as users.
  if (open_ && ++refreshes_ % 60 == 0) dropIdleMusic();
}

}  // namespace pl::app
