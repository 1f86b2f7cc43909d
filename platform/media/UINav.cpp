#include "platform/media/UINav.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/InputMap.h"

namespace pl::ui {

Focus& focus() {
  static Focus f;
  return f;
}

namespace {

bool modal(GameObject* g) {
  auto* p = g->getComponent<UIPanel>();
  auto* r = g->getComponent<UIRect>();
  if (!p || !r || !p->isActiveAndEnabled() || p->color[3] <= 0.05f) return false;
  const UIBox b = r->canvasRect(), c = UIRect::canvas();
  return b.w * b.h >= 0.9f * c.w * c.h;
}

bool onCanvas(const UIBox& b) {
  const Vec2 m = b.center();
  return UIRect::canvas().contains(m) && b.w > 0 && b.h > 0;
}

}  // namespace

GameObject* topModal(const Engine& engine) {
  GameObject* top = nullptr;
  for (GameObject* g : input::uiDrawOrder(engine))
    if (modal(g)) top = g;
  return top;
}

std::vector<UIButton*> focusables(const Engine& engine) {
  const auto order = input::uiDrawOrder(engine);
  size_t from = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (modal(order[i])) from = i + 1;
  std::vector<UIButton*> out;
  for (size_t i = from; i < order.size(); ++i) {
    auto* b = order[i]->getComponent<UIButton>();
    auto* r = order[i]->getComponent<UIRect>();
    if (!b || !r || !b->isActiveAndEnabled() || !b->usable() || b->onClick.empty()) continue;
    const UIBox box = r->canvasRect();
    if (!onCanvas(box) || input::buttonAt(engine, box.center()) != b) continue;
    out.push_back(b);
  }
  return out;
}

UIButton* focused(const Engine& engine) {
  UIButton* b = focus().button.get();
  if (!b) return nullptr;
  for (UIButton* f : focusables(engine))
    if (f == b) return b;
  return nullptr;
}

UIButton* defaultFocus(const Engine& engine) {
  const auto all = focusables(engine);
  for (const char* name : {"btPlay", "NextLevel", "btPlayInSelectLevel", "btTryAgain"})
    for (UIButton* b : all)
      if (b->gameObject()->name() == name) return b;
  return all.empty() ? nullptr : all.front();
}

// The gap between two ranges (0 when they overlap).
float gap(float aLo, float aHi, float bLo, float bHi) { return std::max({0.0f, bLo - aHi, aLo - bHi}); }

UIButton* moveFocus(const Engine& engine, Vec2 dir) {
  UIButton* from = focused(engine);
  UIButton* to = nullptr;
  if (!from) {
    to = defaultFocus(engine);
  } else {
    const UIBox f = from->gameObject()->getComponent<UIRect>()->canvasRect();
    const bool horizontal = dir.x != 0;
    float best = std::numeric_limits<float>::max();
    for (UIButton* b : focusables(engine)) {
      if (b == from) continue;
      const UIBox o = b->gameObject()->getComponent<UIRect>()->canvasRect();
      const Vec2 d{o.center().x - f.center().x, o.center().y - f.center().y};
      if (d.x * dir.x + d.y * dir.y < 1) continue;  // not that way
      // Edge to edge: how far ahead, and how far off to the side (0 when in line). Off to the
      // side counts double, so the next button in the row or column wins over a nearer one aside.
      const float ahead = horizontal ? gap(f.x, f.x + f.w, o.x, o.x + o.w) : gap(f.y, f.y + f.h, o.y, o.y + o.h);
      const float aside = horizontal ? gap(f.y, f.y + f.h, o.y, o.y + o.h) : gap(f.x, f.x + f.w, o.x, o.x + o.w);
      // A button beside this one on the other axis (a wide one in the next row) is not that way.
      if (ahead == 0 && aside > 0) continue;
      const float score = ahead + 2 * aside;
      if (score < best) best = score, to = b;
    }
    if (!to) to = from;
  }
  focus().button = Ref<UIButton>(to);
  focus().visible = to != nullptr;
  return to;
}

UIButton* backButton(const Engine& engine) {
  if (!topModal(engine)) return nullptr;
  const auto all = focusables(engine);
  for (const char* word : {"close", "back", "later", "nobonus"})
    for (UIButton* b : all)
      if (input::lowered(b->gameObject()->name()).find(word) != std::string::npos) return b;
  return nullptr;
}

}  // namespace pl::ui
