#pragma once
// How the game view fits a screen: the camera's orthographic size (half the visible height in
// world units) from the screen's aspect, the letterboxed viewport inside a window, and the
// mapping between world units and viewport pixels. Pure functions, shared by the front-end,
// the screenshot writer and the tests.
#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"

namespace pl::camera {

// Narrow screens (4:3, 16:10, 3:2) see more height so the level's width still fits.
inline float orthographicSize(float aspect) { return aspect < 1.7f ? 5.5f : 4.6f; }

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

}  // namespace pl::camera
