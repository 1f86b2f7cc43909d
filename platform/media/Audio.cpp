/*
 * Turns play, stop and volume changes on a source into requests to the current output, each
 * addressed by a channel number. Sources get no word back when a clip ends, so they work out an
 * end time from the clip length table and drop the channel once that time has passed. update()
 * does this every frame and then passes on volume or mute changes. Without an installed output,
 * the requests land in a bounded event list.
 */
#include "platform/media/Audio.h"

#include <algorithm>
#include <atomic>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace pl {

namespace {

AudioOut* installed = nullptr;
// Starts at 1 because a source uses channel 0 to mean that nothing is playing.
std::atomic<int> nextChannel{1};

int newChannel() { return nextChannel.fetch_add(1); }

// Long headless runs keep only the recent history.
constexpr size_t kMaxEvents = 8192;

void trim(std::vector<HeadlessAudioOut::Event>& events) {
  // Drops the older half in one go, so the costly front erase is rare: the 8193rd event removes
  // 4096 and leaves 4097.
  if (events.size() > kMaxEvents) events.erase(events.begin(), events.begin() + static_cast<long>(kMaxEvents / 2));
}

}  // namespace

// ---- output

AudioOut& AudioOut::get() { return installed ? *installed : HeadlessAudioOut::shared(); }

// Only the pointer is kept, so `out` must outlive its use here. Channels already playing are not
// moved to the new output.
void AudioOut::install(AudioOut* out) { installed = out; }

HeadlessAudioOut& HeadlessAudioOut::shared() {
  static HeadlessAudioOut out;
  return out;
}

void HeadlessAudioOut::play(const std::string& clip, float volume, bool loop, int channelId) {
  events_.push_back({Event::Play, clip, volume, loop, channelId});
  trim(events_);
  if (logging_)
    log::info("audio: play " + clip + " on " + std::to_string(channelId) + (loop ? " (loop)" : "") + " volume " +
              std::to_string(volume));
}

void HeadlessAudioOut::stop(int channelId) {
  events_.push_back({Event::Stop, {}, 0, false, channelId});
  trim(events_);
  if (logging_) log::info("audio: stop " + std::to_string(channelId));
}

void HeadlessAudioOut::setVolume(int channelId, float volume) {
  events_.push_back({Event::Volume, {}, volume, false, channelId});
  trim(events_);
  if (logging_) log::info("audio: volume " + std::to_string(volume) + " on " + std::to_string(channelId));
}

// Reads the trimmed history, so plays that were dropped from it or cleared are absent.
std::vector<std::string> HeadlessAudioOut::played() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == Event::Play) out.push_back(e.clip);
  return out;
}

// ---- clip lengths

std::map<std::string, float>& AudioClips::table() {
  static std::map<std::string, float> t;
  return t;
}

void AudioClips::setLength(const std::string& clip, float seconds) { table()[clip] = seconds; }

float AudioClips::length(const std::string& clip) {
  auto it = table().find(clip);
  // Looks up with find rather than [], so asking about an unknown clip adds no entry.
  return it == table().end() ? 1.0f : it->second;
}

void AudioClips::clear() { table().clear(); }

// ---- source

PL_REGISTER(AudioSource) {
  c.field("clip", &AudioSource::clip);
  c.field("loop", &AudioSource::loop);
  c.field("mute", &AudioSource::mute);
  c.field("volume", &AudioSource::volume);
  c.field("playOnAwake", &AudioSource::playOnAwake);
  c.op("play", &AudioSource::play);
  c.op("stop", &AudioSource::stop);
  c.op("playOneShot", &AudioSource::opPlayOneShot);
}

void AudioSource::play() {
  // A clip that has run out gets no stop request; only one still playing is cut off.
  if (isPlaying()) AudioOut::get().stop(channel_);
  channel_ = 0;
  if (clip.empty()) return;
  channel_ = newChannel();
  sentVolume_ = effectiveVolume(1);
  // -1 marks a loop, which has no end time. A 2 s clip started at 10.0 ends at 12.0.
  endsAt_ = loop ? -1.0 : Time::unscaledTime() + AudioClips::length(clip);
  AudioOut::get().play(clip, sentVolume_, loop, channel_);
}

void AudioSource::stop() {
  // Forgets finished voices first, so stop requests go only to channels still thought to be
  // playing.
  expire();
  if (channel_) AudioOut::get().stop(channel_);
  channel_ = 0;
  for (const auto& v : oneShots_) AudioOut::get().stop(v.channel);
  oneShots_.clear();
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
  if (clipName.empty()) return;
  expire();
  Voice v{newChannel(), Time::unscaledTime() + AudioClips::length(clipName), volumeScale};
  oneShots_.push_back(v);
  sentOneShotBase_ = effectiveVolume(1);
  AudioOut::get().play(clipName, effectiveVolume(volumeScale), false, v.channel);
}

bool AudioSource::isPlaying() const {
  return channel_ != 0 && (endsAt_ < 0 || Time::unscaledTime() < endsAt_);
}

int AudioSource::oneShotsPlaying() const {
  const double now = Time::unscaledTime();
  // Compares times instead of returning the list's size, since ended voices stay listed until the
  // next expire().
  return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(), [now](const Voice& v) { return now < v.endsAt; }));
}

void AudioSource::expire() {
  const double now = Time::unscaledTime();
  if (channel_ && endsAt_ >= 0 && now >= endsAt_) channel_ = 0;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [now](const Voice& v) { return now >= v.endsAt; }),
                  oneShots_.end());
}

void AudioSource::syncVolume() {
  // Game code writes `mute` and `volume` directly; playing channels follow here.
  const float base = effectiveVolume(1);
  if (channel_ && base != sentVolume_) {
    sentVolume_ = base;
    AudioOut::get().setVolume(channel_, base);
  }
  if (!oneShots_.empty() && base != sentOneShotBase_) {
    sentOneShotBase_ = base;
    for (const auto& v : oneShots_) AudioOut::get().setVolume(v.channel, effectiveVolume(v.scale));
  }
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::update() {
  // Expiry comes first so that ended channels are sent no volume change.
  expire();
  syncVolume();
}

}  // namespace pl
