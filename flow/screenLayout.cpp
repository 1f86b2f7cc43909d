/*
 * Turns a UI object's canvas rectangle into screen pixels; uiBox takes its scale and offset from
 * canvasFit, so drawing and hit-testing agree.
 */
#include "flow/screenLayout.h"

#include "ads/ads.h"
#include "platform/media/UI.h"

namespace screenLayout {

pl::camera::CanvasFit canvasFit(int screenW, int screenH) {
  const pl::camera::Viewport vp = pl::camera::fitViewport(screenW, screenH);
  const pl::ScreenBox safe = ads::safeArea(screenW, screenH);
  return pl::camera::fitCanvasInside(vp, safe.x, safe.y, safe.w, safe.h);
}

std::optional<pl::ScreenBox> uiBox(const pl::GameObject& g, int screenW, int screenH) {
  const auto* rect = g.getComponent<pl::UIRect>();
  if (!rect) return std::nullopt;
  const pl::camera::CanvasFit fit = canvasFit(screenW, screenH);
  const pl::UIBox box = rect->canvasRect();
  // Canvas y grows upward, so the top edge is y + h: y 100 with height 50 converts 150.
  const pl::Vec2 tl = fit.toScreen({box.x, box.y + box.h});
  return pl::ScreenBox{tl.x, tl.y, box.w * fit.scale, box.h * fit.scale};
}

}  // namespace screenLayout
