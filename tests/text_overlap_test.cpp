// No text over an icon or another text: every panel of the start and the gameplay scene, each
// opened in turn, with the texts measured in the front-end's font where they are drawn.
// A text on its own button (an ancestor) or on a picture that fills its parent (a background)
// is where it belongs; a text beside a sibling icon or text must keep clear of it.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/InputMap.h"
#include "platform/media/UI.h"
#include "tests/GameplaySceneTest.h"
#include "tests/PanelWalk.h"

using namespace pl;

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string describe(const UIBox& r) {
  std::ostringstream s;
  s << "[x " << r.x << ".." << r.x + r.w << ", y " << r.y << ".." << r.y + r.h << "]";
  return s.str();
}

bool overlap(const UIBox& a, const UIBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool encloses(const UIBox& outer, const UIBox& in) {
  return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
}

bool isAncestor(const GameObject* up, const GameObject* g) {
  for (const GameObject* p = g->parent(); p; p = p->parent())
    if (p == up) return true;
  return false;
}

struct Drawn {
  GameObject* g;
  UIBox box;
  bool text;
};

class NoOverlaps : public GameplaySceneTest {
 protected:
  static void SetUpTestSuite() {
    if (!TTF_WasInit()) TTF_Init();
  }
  static std::map<int, TTF_Font*>& fonts() {
    static std::map<int, TTF_Font*> f;
    return f;
  }
  static void TearDownTestSuite() {
    for (auto& [px, f] : fonts())
      if (f) TTF_CloseFont(f);
    fonts().clear();
  }
  static TTF_Font* font(int px) {
    auto& all = fonts();
    if (!all.count(px)) all[px] = TTF_OpenFont(kFontPath, px);
    return all[px];
  }

  // Where a text's letters are: its measured line placed as the front-end places it (a line too
  // wide for its box wraps and fills the box).
  std::optional<UIBox> ink(const UIText& t, const UIBox& b) {
    if (t.text.empty()) return std::nullopt;
    TTF_Font* f = font(t.fontSize);
    if (!f) return b;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, t.text.c_str(), &w, &h);
    if (float(w) > b.w) return b;
    float x = b.x + (b.w - w) * 0.5f;
    if (t.alignment == "left") x = b.x;
    else if (t.alignment == "right") x = b.x + b.w - w;
    // The glyphs' own height: the line box holds room above and below them.
    const float glyphs = h * 0.72f;
    return UIBox{x, b.y + (b.h - glyphs) * 0.5f, float(w), glyphs};
  }

  // What the front-end draws of `root`: texts and pictures, not the backgrounds that fill their parent.
  std::vector<Drawn> drawn(GameObject* root) {
    std::vector<Drawn> out;
    const auto order = input::uiDrawOrder(*engine_);
    const std::set<GameObject*> shown(order.begin(), order.end());
    for (GameObject* g : panelWalk::activeTree(root)) {
      auto* rect = g->getComponent<UIRect>();
      if (!rect || !rect->isActiveAndEnabled() || !shown.count(g)) continue;
      const UIBox box = rect->canvasRect();
      // Off the canvas is not drawn (the level grid's other pages).
      if (!overlap(box, UIRect::canvas())) continue;
      if (auto* t = g->getComponent<UIText>(); t && t->isActiveAndEnabled()) {
        if (auto i = ink(*t, box)) out.push_back({g, *i, true});
      } else if (auto* img = g->getComponent<UIImage>(); img && img->isActiveAndEnabled() && !rect->stretch &&
                                                          img->color[3] > 0.05f && !img->sprite.empty()) {
        out.push_back({g, box, false});
      }
    }
    return out;
  }

  void checkScene(const std::string& scene) {
    int texts = 0;
    panelWalk::forEachOpenedRoot(*engine_, [&](GameObject* root) {
      const std::vector<Drawn> all = drawn(root);
      for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].text) continue;
        ++texts;
        for (size_t j = 0; j < all.size(); ++j) {
          if (i == j || (all[j].text && j < i)) continue;
          const Drawn &a = all[i], &b = all[j];
          if (isAncestor(a.g, b.g) || isAncestor(b.g, a.g)) continue;
          // A picture that holds the whole text with room to spare is what the text is written on.
          if (!b.text && encloses(b.box, a.box) && b.box.w * b.box.h > 4 * a.box.w * a.box.h) continue;
          EXPECT_FALSE(overlap(a.box, b.box)) << scene << ": \"" << a.g->getComponent<UIText>()->text << "\" "
                                              << panelWalk::pathOf(a.g) << " " << describe(a.box) << " over "
                                              << panelWalk::pathOf(b.g) << " " << describe(b.box);
        }
      }
    }, [&] { engine_->step(); });
    EXPECT_GT(texts, 30) << scene << ": the walk found the texts";
  }
};

// The coin-gain line of the bonus roulette, at its rest and at the top of its 1.3-unit rise,
// keeps clear of the three coins and their amounts.
TEST_F(NoOverlaps, BonusCoinGainLineRisesClearOfTheCoins) {
  engine_->loadSceneNow(1);
  run(0.2);
  GameObject* panel = engine_->find("Canvas/panelBonus");
  GameObject* line = engine_->find("Canvas/panelBonus/card/G_textCoinPlus");
  ASSERT_TRUE(panel && line);
  panel->setActive(true);
  line->setActive(true);
  line->getComponent<UIText>()->text = "You get 30 coins";
  const Vec3 rest = line->localPosition();
  for (float rise : {0.0f, 0.65f, 1.3f}) {
    line->setLocalPosition(rest + Vec3(0, rise, 0));
    const auto at = ink(*line->getComponent<UIText>(), line->getComponent<UIRect>()->canvasRect());
    ASSERT_TRUE(at);
    for (const char* coin : {"coinB1", "coinB2", "coinB3"})
      for (const char* part : {"icon", "textCoinBonus1", "textCoinBonus2", "textCoinBonus3"}) {
        GameObject* g = engine_->find(std::string("Canvas/panelBonus/card/") + coin + "/" + part);
        if (!g) continue;
        EXPECT_FALSE(overlap(*at, g->getComponent<UIRect>()->canvasRect()))
            << "risen " << rise << ": " << describe(*at) << " over " << panelWalk::pathOf(g);
      }
    EXPECT_GE(at->y, engine_->find("Canvas/panelBonus/card")->getComponent<UIRect>()->canvasRect().y) << "inside the card";
  }
}

// A daily tile's picture carries its padlock in the middle: the DAY label sits under the tile.
TEST_F(NoOverlaps, DailyLabelsClearOfTheirPadlocks) {
  engine_->loadSceneNow(0);
  run(0.2);
  GameObject* popup = engine_->find("Canvas/PopupDaily");
  ASSERT_NE(popup, nullptr);
  popup->setActive(true);
  for (int day = 1; day <= 7; ++day) {
    const std::string tile = "Canvas/PopupDaily/frame/buttons/" + std::to_string(day);
    GameObject* label = engine_->find(tile + "/label");
    ASSERT_NE(label, nullptr) << tile;
    const auto at = ink(*label->getComponent<UIText>(), label->getComponent<UIRect>()->canvasRect());
    ASSERT_TRUE(at);
    EXPECT_FALSE(overlap(*at, engine_->find(tile)->getComponent<UIRect>()->canvasRect())) << "DAY " << day;
  }
}

TEST_F(NoOverlaps, StartScreenAndItsPanels) {
  engine_->loadSceneNow(0);
  run(1);
  checkScene("start");
}

TEST_F(NoOverlaps, GameplaySceneHudAndEveryPanel) {
  engine_->loadSceneNow(0);
  run(1);
  engine_->loadSceneNow(1);
  run(1);
  checkScene("gamePlay");
}

}  // namespace
