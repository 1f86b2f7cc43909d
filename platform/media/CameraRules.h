#pragma once
// How the game view fits a screen: the camera's orthographic size (half the visible height in
// world units) from the screen's aspect, the letterboxed viewport inside a window, and the
// mapping between world units and viewport pixels. Pure functions, shared by the front-end,
// the screenshot writer and the tests.
#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"

namespace pl::camera {

// The start screen's camera: narrow screens (4:3, 16:10, 3:2) see more height so the width
// still fits.
inline float orthographicSize(float aspect) { return aspect < 1.7f ? 5.5f : 4.6f; }

// ---- the gameplay view
// In a level the view is framed around the player, closer than the start screen's: the
// character (about 0.32 units tall) stands about 48 pixels tall in a 1280x720 window, and the
// view still reaches far enough ahead at running speed (2.4 units/s) to react. A narrower
// window sees more height so the width seen stays; a window shorter than 720 pixels comes a
// little closer so the character stays legible.
inline constexpr float kPlayHalfHeight = 2.4f;  // world units, at 16:9 and 720 pixels
inline constexpr float kPlayMinHalfWidth = kPlayHalfHeight * 16.0f / 9.0f;  // the least half width seen
inline float playOrthographicSize(float aspect, int viewportHeight) {
  const float a = std::max(aspect, 0.1f);
  float half = std::max(kPlayHalfHeight, kPlayMinHalfWidth / a);
  const float small = std::clamp((float(viewportHeight) - 270.0f) / (720.0f - 270.0f), 0.0f, 1.0f);
  return half * (0.88f + 0.12f * small);
}

// What the framing follows: the player's position and facing, and the level's extent in world
// units (its tile layers), when known.
struct FramingTarget {
  Vec2 player{0, 0};
  bool facingLeft = false;
  bool haveBounds = false;
  float minX = 0, maxX = 0, minY = 0;
};

// The gameplay view's centre, eased after the player frame by frame: the player stays a little
// behind the middle so more of what comes ahead shows, a jump moves the view only once the
// player leaves the band around the middle, and the view keeps inside the level (never past its
// left or right end, nor below its floor). It is drawing only: nothing in play reads it.
class PlayFraming {
 public:
  static constexpr float kLead = 0.3f;        // of the half width, ahead of the player
  static constexpr float kBandBelow = 0.45f;  // of the half height: how far below the middle the player may go
  static constexpr float kBandAbove = 0.15f;  // ... and above it
  static constexpr float kStartAbove = 0.4f;  // of the half height: a fresh view's centre above the player
  static constexpr float kSnap = 4.0f;        // world units: a jump this far (a revival, a new level) is not eased

  // Moves the centre for a view of half height `ortho` and aspect `aspect` after dt seconds.
  Vec2 update(const FramingTarget& t, float ortho, float aspect, float dt) {
    const float halfW = ortho * aspect;
    lead_ = approach(lead_, t.facingLeft ? -kLead : kLead, dt * 2.5f);
    Vec2 want{t.player.x + lead_ * halfW, center_.y};
    // The player keeps between (centre - kBandBelow * ortho) and (centre + kBandAbove * ortho);
    // a fresh view puts it 30 % up from the bottom.
    if (!primed_) want.y = t.player.y + kStartAbove * ortho;
    else if (t.player.y < center_.y - kBandBelow * ortho) want.y = t.player.y + kBandBelow * ortho;
    else if (t.player.y > center_.y + kBandAbove * ortho) want.y = t.player.y - kBandAbove * ortho;
    want = clampToLevel(want, t, ortho, halfW);
    if (!primed_ || std::abs(want.x - center_.x) > kSnap || std::abs(want.y - center_.y) > kSnap) {
      center_ = want;
      primed_ = true;
    } else {
      const float k = std::min(1.0f, dt * 8.0f);
      center_ += (want - center_) * k;
      center_ = clampToLevel(center_, t, ortho, halfW);
    }
    return center_;
  }
  Vec2 center() const { return center_; }
  bool primed() const { return primed_; }
  void reset() { primed_ = false, lead_ = kLead; }

 private:
  static float approach(float v, float target, float step) {
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
  }
  static Vec2 clampToLevel(Vec2 c, const FramingTarget& t, float ortho, float halfW) {
    if (!t.haveBounds) return c;
    if (t.maxX - t.minX <= 2 * halfW) c.x = (t.minX + t.maxX) * 0.5f;
    else c.x = std::clamp(c.x, t.minX + halfW, t.maxX - halfW);
    c.y = std::max(c.y, t.minY + ortho);
    return c;
  }
  Vec2 center_{0, 0};
  float lead_ = kLead;
  bool primed_ = false;
};

// Aspects the view is allowed to take; a window outside this range gets bars, never a stretch.
inline constexpr float kMinAspect = 4.0f / 3.0f;
inline constexpr float kMaxAspect = 21.0f / 9.0f;

struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;  // pixels, origin top-left
  float aspect() const { return h > 0 ? float(w) / float(h) : 1.0f; }
  bool operator==(const Viewport&) const = default;
};

// The largest centred rectangle of the window whose aspect lies in [kMinAspect, kMaxAspect].
inline Viewport fitViewport(int windowW, int windowH) {
  if (windowW <= 0 || windowH <= 0) return {0, 0, std::max(windowW, 0), std::max(windowH, 0)};
  const float a = float(windowW) / float(windowH);
  Viewport v{0, 0, windowW, windowH};
  if (a > kMaxAspect) {
    v.w = int(std::lround(windowH * kMaxAspect));
    v.x = (windowW - v.w) / 2;
  } else if (a < kMinAspect) {
    v.h = int(std::lround(windowW / kMinAspect));
    v.y = (windowH - v.h) / 2;
  }
  return v;
}

// World <-> viewport pixels for a camera at `center` with orthographic size `ortho`.
struct View {
  Viewport vp;
  Vec2 center{0, 0};
  float ortho = 5;
  float pixelsPerUnit() const { return vp.h > 0 ? vp.h / (2.0f * ortho) : 1.0f; }
  Vec2 toScreen(const Vec2& w) const {
    const float s = pixelsPerUnit();
    return {vp.x + vp.w * 0.5f + (w.x - center.x) * s, vp.y + vp.h * 0.5f - (w.y - center.y) * s};
  }
  Vec2 toWorld(const Vec2& px) const {
    const float s = pixelsPerUnit();
    return {center.x + (px.x - vp.x - vp.w * 0.5f) / s, center.y - (px.y - vp.y - vp.h * 0.5f) / s};
  }
  float halfWidth() const { return ortho * vp.aspect(); }
};

// The UI's 1280x720 reference canvas inside a viewport: uniformly scaled to fit, centred.
struct CanvasFit {
  float scale = 1, x = 0, y = 0;  // screen px per reference px; top-left of the canvas on screen
  // Reference point (origin bottom-left, y up) -> screen pixel.
  Vec2 toScreen(const Vec2& ref) const { return {x + ref.x * scale, y + (720.0f - ref.y) * scale}; }
  Vec2 toCanvas(const Vec2& px) const { return {(px.x - x) / scale, 720.0f - (px.y - y) / scale}; }
};
inline CanvasFit fitCanvas(const Viewport& vp, float refW = 1280, float refH = 720) {
  CanvasFit c;
  c.scale = std::min(vp.w / refW, vp.h / refH);
  if (c.scale <= 0) c.scale = 1;
  c.x = vp.x + (vp.w - refW * c.scale) * 0.5f;
  c.y = vp.y + (vp.h - refH * c.scale) * 0.5f;
  return c;
}

// The UI canvas fitted inside the part of the viewport that a band of the screen (x, y, w, h in
// pixels: the area clear of shown banners) leaves: everything on the canvas then lies outside
// the banners, at any window size.
inline CanvasFit fitCanvasInside(const Viewport& vp, float bx, float by, float bw, float bh) {
  const float x0 = std::max(float(vp.x), bx), y0 = std::max(float(vp.y), by);
  const float x1 = std::min(float(vp.x + vp.w), bx + bw), y1 = std::min(float(vp.y + vp.h), by + bh);
  if (x1 <= x0 || y1 <= y0) return fitCanvas(vp);
  CanvasFit c;
  c.scale = std::min((x1 - x0) / 1280.0f, (y1 - y0) / 720.0f);
  if (c.scale <= 0) c.scale = 1;
  c.x = x0 + ((x1 - x0) - 1280.0f * c.scale) * 0.5f;
  c.y = y0 + ((y1 - y0) - 720.0f * c.scale) * 0.5f;
  return c;
}

}  // namespace pl::camera
