#pragma once
// Where the UI lands on a screen: the 1280x720 canvas fitted into the letterboxed view and,
// inside it, into the band the ad scheduler reports clear of shown banners. The front-end
// draws and hit-tests with this, the console's `rect` prints it, the tests check it.
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/media/CameraRules.h"
#include "platform/sdk/Ads.h"

namespace screenLayout {

pl::camera::CanvasFit canvasFit(int screenW, int screenH);
// The screen rectangle (pixels, origin top-left) of a UI object on a screen of that size;
// nothing for an object without a layout rectangle.
std::optional<pl::ScreenBox> uiBox(const pl::GameObject& g, int screenW, int screenH);

}  // namespace screenLayout
