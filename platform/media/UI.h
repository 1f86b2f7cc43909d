#pragma once
// Screen UI as state: layout rectangles, texts, images, buttons, sliders and raw images. A
// front-end draws them; the game and the automation console read and drive them headless.
//
// Layout (UIRect, one per UI object): positions are in reference pixels of a 1280x720 canvas,
// origin at the bottom-left, y up. `anchor` is a point of the parent's rectangle (0..1 each way;
// the parent is the nearest ancestor with a UIRect, else the canvas); the element's `pivot`
// point (0..1 of its own size) sits at anchor + `offset`. With `stretch` the element fills its
// parent's rectangle (inset by `inset`: left, bottom, right, top). The object's local position
// adds to that at 100 reference pixels a unit, so a UI object moved by a tween moves on screen.
// The front-end scales the canvas to the window.
//
// An element is drawn while its component is active and enabled (`enabled` in data hides it).
// Panels are scene objects whose active flag shows them; UIPanel only adds a background colour.
// Drawing order: parents before children, siblings in child order; `sortingOrder` on a UIRect
// lifts an element and its children above its siblings.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/media/Sprite.h"

namespace pl {

struct UIBox {
  float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, reference pixels
  bool contains(const Vec2& p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class UIRect : public Behaviour {
  PL_CLASS(UIRect)
 public:
  static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
  static constexpr float kPixelsPerUnit = 100;  // reference pixels per unit of local position

  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  Vec2 offset{0, 0};
  bool stretch = false;
  std::array<float, 4> inset{0, 0, 0, 0};  // left, bottom, right, top (with stretch)
  int sortingOrder = 0;

  // This element's rectangle inside `parent`.
  UIBox layoutIn(const UIBox& parent) const;
  // This element's rectangle on the canvas, through its UI ancestors.
  UIBox canvasRect() const;
  static UIBox canvas() { return {0, 0, kReferenceWidth, kReferenceHeight}; }
};

class UIPanel : public Behaviour {
  PL_CLASS(UIPanel)
 public:
  Color color{0, 0, 0, 0.6f};
};

class UIText : public Behaviour {
  PL_CLASS(UIText)
 public:
  std::string text;
  std::string font;  // empty: the default font
  int fontSize = 24;  // reference pixels
  Color color = kWhite;
  std::string alignment = "center";  // "left", "center" or "right" (horizontal; vertically centred)
};

class UIImage : public Behaviour {
  PL_CLASS(UIImage)
 public:
  std::string sprite;  // empty: a plain rectangle of `color`
  Color color = kWhite;
  // Part of the image shown, 0..1, cut from `fillOrigin` along `fillMethod` ("horizontal" from
  // the left, "vertical" from the bottom, "radial" clockwise from the top). 1 = whole image.
  float fillAmount = 1;
  std::string fillMethod = "horizontal";

  void setFillAmount(float v);  // clamps to 0..1
};

// A button: the front-end calls click() on a tap, press()/release() while a finger is down;
// the automation console does the same. Each runs its bound call only when the button's object
// is active in the scene and `interactable` is set, and says whether it ran.
class UIButton : public Behaviour {
  PL_CLASS(UIButton)
 public:
  Call onClick;
  Call onDown;  // hold buttons (run left/right, jump) bind these
  Call onUp;
  bool interactable = true;

  bool click();
  bool press();
  bool release();
  bool usable() const;
  bool pressed() const { return pressed_; }  // between press() and release(), for the pressed look
  int clicks() const { return clicks_; }     // calls run by click(), for tests and the console

  void onDisable() override;

 private:
  bool pressed_ = false;
  int clicks_ = 0;
};

class UISlider : public Behaviour {
  PL_CLASS(UISlider)
 public:
  float value = 0;
  float minValue = 0;  // "min" in data
  float maxValue = 1;  // "max" in data
  Color fillColor = kWhite;
  Color backgroundColor{0.2f, 0.2f, 0.2f, 1};

  void setValue(float v);          // clamps to [min, max]
  float normalizedValue() const;   // 0..1, what the fill shows
};

// Hides an element and everything under it from the screen and from pointers (a finger or the
// mouse cannot press what is not shown) without deactivating it: the game keeps switching its
// objects on and off as before, and the console still clicks them.
class UIGroup : public Behaviour {
  PL_CLASS(UIGroup)
 public:
  bool visible = true;
};

// Shows a texture made elsewhere (a video frame, a downloaded picture) by name.
class UIRawImage : public Behaviour {
  PL_CLASS(UIRawImage)
 public:
  std::string texture;
  Color color = kWhite;
  // A sprite shown while `texture` has no picture yet (a clip still opening or refused).
  std::string placeholder;
  // What shows: `texture` once a run-time picture is published under it, else the placeholder
  // when there is one, else `texture` (a sprite of that name).
  const std::string& shown() const;
};

}  // namespace pl
