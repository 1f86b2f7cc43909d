#include "platform/media/UI.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Video.h"

namespace pl {

PL_REGISTER(UIRect) {
  c.field("anchor", &UIRect::anchor);
  c.field("pivot", &UIRect::pivot);
  c.field("size", &UIRect::size);
  c.field("offset", &UIRect::offset);
  c.field("stretch", &UIRect::stretch);
  c.field("inset", &UIRect::inset);
  c.field("sortingOrder", &UIRect::sortingOrder);
}

PL_REGISTER(UIPanel) { c.field("color", &UIPanel::color); }

PL_REGISTER(UIText) {
  c.field("text", &UIText::text);
  c.field("font", &UIText::font);
  c.field("fontSize", &UIText::fontSize);
  c.field("color", &UIText::color);
  c.field("alignment", &UIText::alignment);
}

PL_REGISTER(UIImage) {
  c.field("sprite", &UIImage::sprite);
  c.field("color", &UIImage::color);
  // Bound through the setter so that a written value is clamped: 1.5 is stored as 1.
  c.property<float>(
      "fillAmount", [](UIImage& i) { return i.fillAmount; }, [](UIImage& i, const float& v) { i.setFillAmount(v); });
  c.field("fillMethod", &UIImage::fillMethod);
}

PL_REGISTER(UIButton) {
  c.field("onClick", &UIButton::onClick);
  c.field("onDown", &UIButton::onDown);
  c.field("onUp", &UIButton::onUp);
  c.field("interactable", &UIButton::interactable);
  c.op("click", &UIButton::click);
  c.op("press", &UIButton::press);
  c.op("release", &UIButton::release);
}

PL_REGISTER(UISlider) {
  c.field("value", &UISlider::value);
  c.field("min", &UISlider::minValue);
  c.field("max", &UISlider::maxValue);
  c.field("fillColor", &UISlider::fillColor);
  c.field("backgroundColor", &UISlider::backgroundColor);
}

PL_REGISTER(UIGroup) { c.field("visible", &UIGroup::visible); }

PL_REGISTER(UIRawImage) {
  c.field("texture", &UIRawImage::texture);
  c.field("color", &UIRawImage::color);
  c.field("placeholder", &UIRawImage::placeholder);
}

const std::string& UIRawImage::shown() const {
  if (placeholder.empty() || texture.empty() || runtimeTextures::has(texture)) return texture;
  return placeholder;
}

// ---- layout

UIBox UIRect::layoutIn(const UIBox& p) const {
  // The object's own local position shifts the element (kPixelsPerUnit a unit), so moving a UI
  // object by tween, as the rising notices do, moves it on screen.
  Vec2 shift{0, 0};
  if (const GameObject* go = gameObject()) {
    const Vec3 lp = go->localPosition();
    shift = {lp.x * kPixelsPerUnit, lp.y * kPixelsPerUnit};
  }
  // Stretching ignores anchor, pivot, size and offset. On the 1280x720 canvas, insets 10, 20, 30,
  // 40 give a box at (10, 20) of 1240 by 660.
  if (stretch)
    return {p.x + inset[0] + shift.x, p.y + inset[1] + shift.y, p.w - inset[0] - inset[2], p.h - inset[1] - inset[3]};
  // With the default anchor, pivot and size, the anchor point on the canvas is (640, 360), so the
  // box's corner lands at (590, 310).
  const float ax = p.x + p.w * anchor.x + offset.x + shift.x;
  const float ay = p.y + p.h * anchor.y + offset.y + shift.y;
  return {ax - size.x * pivot.x, ay - size.y * pivot.y, size.x, size.y};
}

UIBox UIRect::canvasRect() const {
  UIBox parent = canvas();
  GameObject* go = gameObject();
  if (go) {
    // Objects without a UIRect are passed over, so their local position adds nothing here.
    for (GameObject* up = go->parent(); up; up = up->parent()) {
      if (auto* r = up->getComponent<UIRect>()) {
        parent = r->canvasRect();
        break;
      }
    }
  }
  return layoutIn(parent);
}

// ---- image, slider

void UIImage::setFillAmount(float v) { fillAmount = std::clamp(v, 0.0f, 1.0f); }

void UISlider::setValue(float v) {
  // std::clamp needs its lower bound first, so the bounds are sorted: min 10 and max 0 still limit
  // the value to 0..10.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value = std::clamp(v, lo, hi);
}

float UISlider::normalizedValue() const {
  // Equal bounds would divide by zero. Reversed bounds work: value 2.5 with min 10 and max 0 gives
  // 0.75.
  if (maxValue == minValue) return 0;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

// ---- button

bool UIButton::usable() const {
  return interactable && enabled() && gameObject() && gameObject()->activeInHierarchy();
}

bool UIButton::click() {
  if (!usable()) return false;
  ++clicks_;
  // A button's action (a purchase: pay and own) is saved as one store transaction.
  Prefs::Transaction saveTogether;
  if (!onClick.empty()) onClick.invoke();
  return true;
}

bool UIButton::press() {
  if (!usable()) return false;
  // Set before the call, so pressed() is already true inside onDown.
  pressed_ = true;
  if (!onDown.empty()) onDown.invoke();
  return true;
}

bool UIButton::release() {
  // A release ends the hold it started even if the button stopped being interactable meanwhile,
  // so a held run button never sticks. Deactivating the object drops the hold without a call.
  if (!pressed_ && !usable()) return false;
  pressed_ = false;
  if (!onUp.empty()) onUp.invoke();
  return true;
}

void UIButton::onDisable() { pressed_ = false; }

}  // namespace pl
