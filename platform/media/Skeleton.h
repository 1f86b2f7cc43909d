#pragma once
// Skeletal animation as the game uses it: named animations played on tracks with a loop flag and
// a playback speed, and skins chosen by name. Our art is frame animation, so an "animation" is a
// list of sprite frames at a frame rate, with an optional per-skin frame list.
//
// In data:
//   {"type": "Skeleton", "atlas": "player_main", "skin": "basic", "skins": ["basic", "shield"],
//    "animation": "idle",
//    "animations": [
//      {"name": "idle", "fps": 8, "frames": ["idle_0", "idle_1"],
//       "skins": {"shield": ["idle_s0", "idle_s1"]}},
//      {"name": "die", "fps": 10, "frames": [0, 1, 2, 3], "duration": 0.5}]}
// A frame is a sprite name inside `atlas` (numbers are kept as their text). "duration" overrides
// frames / fps.
//
// Renderer state: visible, atlas, currentFrame() (the sprite to draw), skin(), scaleX/scaleY
// (on top of the object's scale), sortingOrder (drawing order, higher on top), color (tint).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/media/Sprite.h"

namespace pl {

struct SkeletonAnimation {
  std::string name;
  float fps = 12;
  float duration = 0;  // 0: frames / fps
  std::vector<std::string> frames;
  std::map<std::string, std::vector<std::string>> skinFrames;  // skin name -> frames
  const std::vector<std::string>& framesFor(const std::string& skin) const {
    auto it = skinFrames.find(skin);
    return it == skinFrames.end() ? frames : it->second;
  }
  float length() const;  // seconds of one play
};

template <>
struct Codec<SkeletonAnimation> {
  static Json write(const SkeletonAnimation& a, WriteContext& w);
  static void read(SkeletonAnimation& a, const Json& j, ReadContext& ctx);
};

// What is playing on one track. Stays valid for the Skeleton's life: setting a new animation on
// the track reuses the same entry.
struct TrackEntry {
  int track = 0;
  std::string animation;  // empty: nothing playing
  bool loop = false;
  float timeScale = 1;  // this entry's playback speed, on top of the skeleton's
  float time = 0;       // seconds into the current cycle
  float length = 0;     // seconds of one cycle
  bool complete = false;  // a non-looping animation reached its end; a looping one finished a cycle
  int completedLoops = 0;
  // Called each time the animation reaches its end (every cycle when looping). Cleared when a
  // new animation is set on the track.
  std::function<void(TrackEntry&)> onComplete;
};

class Skeleton : public Behaviour {
  PL_CLASS(Skeleton)
 public:
  // Data.
  std::vector<SkeletonAnimation> animations;
  std::vector<std::string> skins;  // known skin names; empty = any name is accepted
  std::string atlas;
  std::string animation;  // played (looping) on track 0 when the component wakes, if set
  bool loop = true;       // loop flag of that first animation
  // Playback and look.
  float timeScale = 1;
  float scaleX = 1, scaleY = 1;
  int sortingOrder = 0;
  bool visible = true;
  Color color = kWhite;

  // Starts `name` on `track` from its beginning. An unknown name logs a line and leaves the
  // track as it was. Never returns null.
  TrackEntry* setAnimation(int track, const std::string& name, bool loop);
  TrackEntry* current(int track = 0);  // null when the track was never used
  void clearTrack(int track);
  bool hasAnimation(const std::string& name) const { return find(name) != nullptr; }
  const SkeletonAnimation* find(const std::string& name) const;

  // Unknown skin names (when `skins` is set) log a line and keep the current skin.
  void setSkin(const std::string& name);
  const std::string& skin() const { return skin_; }

  // Track 0 at a glance.
  std::string currentAnimation() const;
  float animationTime() const;
  bool isComplete() const;
  // The frame of track 0 to draw now (empty when nothing is playing or it has no frames).
  std::string currentFrame() const;
  int currentFrameIndex() const;

  // Advances every track by `dt` seconds before speeds are applied.
  void advance(float dt);

  void awake() override;
  void update() override;

  // Reflected operations (automation, data calls).
  void opSetAnimation(const std::string& name, bool loopFlag) { setAnimation(0, name, loopFlag); }

 private:
  std::string skin_ = "default";
  std::vector<std::unique_ptr<TrackEntry>> tracks_;
};

}  // namespace pl
