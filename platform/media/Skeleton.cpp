/*
 * Plays frame-list animations on numbered tracks and reports which frame of track 0 to show.
 * Animations are read from data, setAnimation() starts one on a track, and update() moves every
 * track forward by the scaled frame time, firing completion callbacks as it goes. The frame is not
 * stored: it is worked out on request from the track's time, its length and the current skin.
 */
#include "platform/media/Skeleton.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace pl {

namespace {

void readFrames(std::vector<std::string>& out, const Json& j, ReadContext& ctx) {
  if (!j.is_array()) detail::typeError(ctx, "frame list", j);
  out.clear();
  for (const auto& f : j) {
    // Numbers become their decimal text, so 7 and "7" give the same frame name.
    if (f.is_string()) out.push_back(f.get<std::string>());
    else if (f.is_number_integer()) out.push_back(std::to_string(f.get<long long>()));
    else detail::typeError(ctx, "frame name or number", f);
  }
}

}  // namespace

float SkeletonAnimation::length() const {
  // A positive duration wins over the frame rate. Without one, 4 frames at 8 fps last 0.5 s; a
  // rate of zero or less gives length 0.
  if (duration > 0) return duration;
  if (fps <= 0) return 0;
  return static_cast<float>(frames.size()) / fps;
}

Json Codec<SkeletonAnimation>::write(const SkeletonAnimation& a, WriteContext&) {
  Json j{{"name", a.name}, {"fps", a.fps}, {"frames", a.frames}};
  // Left out when not positive, since length() ignores such a value anyway.
  if (a.duration > 0) j["duration"] = a.duration;
  if (!a.skinFrames.empty()) j["skins"] = a.skinFrames;
  return j;
}

void Codec<SkeletonAnimation>::read(SkeletonAnimation& a, const Json& j, ReadContext& ctx) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    detail::typeError(ctx, "animation {\"name\", \"fps\", \"frames\"}", j);
  // Filled separately and moved into place at the end, so a read that throws leaves `a` as it was.
  SkeletonAnimation out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "name") out.name = it->get<std::string>();
    else if (k == "fps") Codec<float>::read(out.fps, *it, ctx);
    else if (k == "duration") Codec<float>::read(out.duration, *it, ctx);
    else if (k == "frames") readFrames(out.frames, *it, ctx);
    else if (k == "skins") {
      if (!it->is_object()) detail::typeError(ctx, "skin frame table", *it);
      for (auto s = it->begin(); s != it->end(); ++s) readFrames(out.skinFrames[s.key()], *s, ctx);
    } else {
      throw ReflectError(ctx.where() + ": unknown key '" + k + "' in animation '" + out.name + "'");
    }
  }
  a = std::move(out);
}

PL_REGISTER(Skeleton) {
  c.field("animations", &Skeleton::animations);
  c.field("skins", &Skeleton::skins);
  c.field("atlas", &Skeleton::atlas);
  c.field("animation", &Skeleton::animation);
  c.field("loop", &Skeleton::loop);
  c.field("timeScale", &Skeleton::timeScale);
  c.field("scaleX", &Skeleton::scaleX);
  c.field("scaleY", &Skeleton::scaleY);
  c.field("sortingOrder", &Skeleton::sortingOrder);
  c.field("visible", &Skeleton::visible);
  c.field("color", &Skeleton::color);
  // Goes through setSkin() so that a name set by reflection gets the same check against `skins`.
  c.property<std::string>(
      "skin", [](Skeleton& s) { return s.skin(); }, [](Skeleton& s, const std::string& v) { s.setSkin(v); });
  c.op("setAnimation", &Skeleton::opSetAnimation);
  c.op("setSkin", &Skeleton::setSkin);
}

const SkeletonAnimation* Skeleton::find(const std::string& name) const {
  for (const auto& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

// Returns the track's entry, never null, even when the name is unknown; the old animation then
// carries on with its time and callback untouched. A negative track counts as 0.
TrackEntry* Skeleton::setAnimation(int track, const std::string& name, bool loopFlag) {
  if (track < 0) track = 0;
  if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
  auto& slot = tracks_[static_cast<size_t>(track)];
  if (!slot) {
    // Entries live on the heap, so pointers handed out earlier stay valid when the track list
    // grows.
    slot = std::make_unique<TrackEntry>();
    slot->track = track;
  }
  const SkeletonAnimation* a = find(name);
  if (!a) {
    log::error("skeleton " + (gameObject() ? gameObject()->name() : std::string("?")) + ": no animation '" + name +
               "'; keeping '" + slot->animation + "'");
    return slot.get();
  }
  TrackEntry& e = *slot;
  e.animation = name;
  e.loop = loopFlag;
  // Speed and callback are reset on every start, even for the same animation, so callers must set
  // them on the returned entry after this call.
  e.timeScale = 1;
  e.time = 0;
  // The length is copied here; later edits to the animation's frames or duration do not change a
  // running entry.
  e.length = a->length();
  e.complete = false;
  e.completedLoops = 0;
  e.onComplete = nullptr;
  return slot.get();
}

TrackEntry* Skeleton::current(int track) {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].get();
}

void Skeleton::clearTrack(int track) {
  // The entry is emptied rather than destroyed, so pointers to it remain usable. An empty name is
  // what marks a track as idle.
  if (TrackEntry* e = current(track)) {
    e->animation.clear();
    e->time = e->length = 0;
    e->complete = false;
    e->completedLoops = 0;
    e->onComplete = nullptr;
  }
}

void Skeleton::setSkin(const std::string& name) {
  // An empty skin list turns the check off and accepts any name.
  if (!skins.empty() && std::find(skins.begin(), skins.end(), name) == skins.end()) {
    log::error("skeleton " + (gameObject() ? gameObject()->name() : std::string("?")) + ": no skin '" + name +
               "'; keeping '" + skin_ + "'");
    return;
  }
  skin_ = name;
}

std::string Skeleton::currentAnimation() const {
  return tracks_.empty() || !tracks_[0] ? std::string() : tracks_[0]->animation;
}

float Skeleton::animationTime() const { return tracks_.empty() || !tracks_[0] ? 0.0f : tracks_[0]->time; }

bool Skeleton::isComplete() const { return !tracks_.empty() && tracks_[0] && tracks_[0]->complete; }

int Skeleton::currentFrameIndex() const {
  if (tracks_.empty() || !tracks_[0] || tracks_[0]->animation.empty()) return -1;
  const TrackEntry& e = *tracks_[0];
  const SkeletonAnimation* a = find(e.animation);
  if (!a) return -1;
  const size_t n = a->framesFor(skin_).size();
  if (n == 0) return -1;
  // Frames are spread evenly over the animation's length (which "duration" may stretch).
  const float t = e.length > 0 ? e.time / e.length : 1.0f;
  // With 4 frames over 0.5 s, time 0.3 gives 0.6 * 4 = 2.4, so index 2. At the very end the result
  // is 4, which the clamp brings back to the last frame, 3.
  const int i = static_cast<int>(std::floor(t * static_cast<float>(n)));
  return std::clamp(i, 0, static_cast<int>(n) - 1);
}

std::string Skeleton::currentFrame() const {
  const int i = currentFrameIndex();
  if (i < 0) return {};
  return find(tracks_[0]->animation)->framesFor(skin_)[static_cast<size_t>(i)];
}

void Skeleton::advance(float dt) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TrackEntry* e = tracks_[i].get();
    if (!e || e->animation.empty()) continue;
    const float step = dt * timeScale * e->timeScale;
    // A zero or negative step holds the track still; animations do not run backwards.
    if (step <= 0) continue;
    if (!e->loop) {
      if (e->complete) continue;
      e->time += step;
      if (e->time >= e->length) {
        // Overshoot is discarded, so a finished animation rests on its last frame, and the check
        // above keeps its callback from firing again. With length 0 it finishes on the first
        // positive step.
        e->time = e->length;
        e->complete = true;
        e->completedLoops = 1;
        if (e->onComplete) e->onComplete(*e);
      }
      continue;
    }
    if (e->length <= 0) continue;  // a looping animation without length holds its only pose
    e->time += step;
    // One long step may cover several loops, each with its own callback. With length 0.5, time 0.4
    // and step 0.7, the time reaches 1.1, wraps twice and ends near 0.1.
    while (e->time >= e->length) {
      e->time -= e->length;
      e->complete = true;
      ++e->completedLoops;
      // The callback may set a new animation on this very entry; stop wrapping the old one then.
      const std::string playing = e->animation;
      if (e->onComplete) e->onComplete(*e);
      if (e->animation != playing || !e->loop) break;
    }
  }
}

void Skeleton::awake() {
  // Starts the configured animation only if track 0 is idle, so one set before awake() is not
  // replaced.
  if (!animation.empty() && currentAnimation().empty()) setAnimation(0, animation, loop);
}

void Skeleton::update() { advance(Time::deltaTime()); }

}  // namespace pl
