// The gameplay scene's HUD and panels laid out on the 1280x720 canvas: elements a player must
// read or press keep clear of each other, stay inside their cards and on the canvas, and labels
// fit their boxes at the size the front-end draws them (measured with the front-end's font).
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/media/UI.h"
#include "tests/GameplaySceneTest.h"

using pl::UIBox;
using pl::UIRect;

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kHudBand = 120;  // the HUD strip along the top of the canvas

enum class Kind {
  Apart,   // a and b are `gap` or more apart
  Inside,  // a lies inside b (an empty b: the canvas) with `gap` to spare on every side
  InkApart,  // a's drawn text fits its box and keeps `gap` from b
  InHud,   // a lies in the HUD strip along the top of the canvas
  LowerHalf,  // a reaches `gap` or more below the middle of b
};

struct Row {
  const char* name;
  Kind kind;
  const char* a;
  const char* b;
  float gap;
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

std::string describe(const UIBox& r) {
  std::ostringstream s;
  s << "[x " << r.x << ".." << r.x + r.w << ", y " << r.y << ".." << r.y + r.h << "]";
  return s.str();
}

// How far apart two boxes are: negative while they overlap (the depth of the overlap on the
// axis where it is smallest).
float separation(const UIBox& a, const UIBox& b) {
  const float dx = std::max(b.x - (a.x + a.w), a.x - (b.x + b.w));
  const float dy = std::max(b.y - (a.y + a.h), a.y - (b.y + b.h));
  return std::max(dx, dy);
}

// The smallest room a keeps to b's edges (negative when a sticks out).
float room(const UIBox& a, const UIBox& b) {
  return std::min({a.x - b.x, a.y - b.y, (b.x + b.w) - (a.x + a.w), (b.y + b.h) - (a.y + a.h)});
}

const Row kRows[] = {
    // save-me panel
    {"SaveMeTitleClearOfTheCountdown", Kind::Apart, "panelLose/card/title", "panelLose/card/ring", 8},
    {"SaveMeCountdownClearOfTheVideoButton", Kind::Apart, "panelLose/card/ring", "panelLose/card/btSaveMe", 8},
    {"SaveMeCountdownInsideTheCard", Kind::Inside, "panelLose/card/ring", "panelLose/card", 32},
    {"SaveMeVideoButtonInsideTheCard", Kind::Inside, "panelLose/card/btSaveMe", "panelLose/card", 32},
    {"SaveMeVideoIconClearOfItsLabel", Kind::InkApart, "panelLose/card/btSaveMe/label", "panelLose/card/btSaveMe/icon", 6},
    {"SaveMeVideoIconInsideItsButton", Kind::Inside, "panelLose/card/btSaveMe/icon", "panelLose/card/btSaveMe", 4},
    {"SaveMeNumberInsideTheRing", Kind::Inside, "panelLose/card/ring/number", "panelLose/card/ring", 0},
    {"SaveMeCloseClearOfTheTitleText", Kind::InkApart, "panelLose/card/title", "panelLose/card/btClosePanelLose", 4},
    // HUD
    {"PauseButtonClearOfTheStarBox", Kind::Apart, "btPause", "kills", 8},
    {"PauseButtonOnTheCanvas", Kind::Inside, "btPause", "", 8},
    {"StarBoxClearOfTheTimer", Kind::Apart, "kills", "timer", 8},
    {"KillCountClearOfTheFirstStar", Kind::InkApart, "kills/textUpDateKillBot", "kills/ImgStartBot1", 4},
    {"LastStarInsideTheStarBox", Kind::Inside, "kills/ImgStartBot3", "kills", 4},
    {"CoinCountInsideItsBox", Kind::Inside, "coins/textCoin", "coins", 0},
    {"CoinCountClearOfTheCoinIcon", Kind::InkApart, "coins/textCoin", "coins/icon", 4},
    {"CoinBoxButtonClearOfTheCoinBox", Kind::Apart, "listButton/btBox", "coins", 8},
    {"CoinBoxButtonClearOfTheTimer", Kind::Apart, "listButton/btBox", "timer", 8},
    // coin-box hints
    {"SmallCoinHintInTheHud", Kind::InHud, "listButton/imgBoxCoin", "", 0},
    {"BigCoinHintInTheHud", Kind::InHud, "listButton/imageCoinBig", "", 0},
    {"SmallCoinHintClearOfTheCoinBoxButton", Kind::Apart, "listButton/imgBoxCoin", "listButton/btBox", 2},
    {"BigCoinHintClearOfTheTimer", Kind::Apart, "listButton/imageCoinBig", "timer", 4},
    {"BigCoinHintClearOfTheCoinBoxButton", Kind::Apart, "listButton/imageCoinBig", "listButton/btBox", 2},
    // the side panel that pause opens and Resume leaves
    {"SidePanelOnTheCanvas", Kind::Inside, "panelOptions", "", 8},
    {"SidePanelClearOfRunLeft", Kind::Apart, "panelOptions", "listButton/btRunLeft", 8},
    {"SidePanelClearOfRunRight", Kind::Apart, "panelOptions", "listButton/btRunRight", 8},
    {"SidePanelClearOfTheScore", Kind::Apart, "panelOptions", "textPoint", 8},
    {"SidePanelClearOfThePauseCard", Kind::Apart, "panelOptions", "panelPause/card", 8},
    // bonus panel
    {"BonusNoteClearOfTheTitle", Kind::Apart, "panelBonus/card/pNoBonus", "panelBonus/card/title", 4},
    {"BonusNoteClearOfTheHighlight", Kind::Apart, "panelBonus/card/pNoBonus", "panelBonus/card/focus", 4},
    {"BonusHighlightClearOfTheVideoClaim", Kind::Apart, "panelBonus/card/focus", "panelBonus/card/btBonus", 8},
    {"BonusVideoClaimClearOfClaim", Kind::Apart, "panelBonus/card/btBonus", "panelBonus/card/btNoBonus", 8},
    {"BonusClaimInsideTheCard", Kind::Inside, "panelBonus/card/btNoBonus", "panelBonus/card", 32},
    {"BonusVideoClaimInsideTheCard", Kind::Inside, "panelBonus/card/btBonus", "panelBonus/card", 32},
    {"BonusVideoIconClearOfItsLabel", Kind::InkApart, "panelBonus/card/btBonus/label", "panelBonus/card/btBonus/icon", 6},
    {"BonusClaimLabelFits", Kind::InkApart, "panelBonus/card/btNoBonus/label", "panelBonus/card/btBonus", 8},
    // Game Over panel
    {"GameOverTimeUpClearOfTheTitle", Kind::Apart, "panelEndGame/card/loseAfterEndTimer", "panelEndGame/card/title", 4},
    {"GameOverTimeUpClearOfRestart", Kind::Apart, "panelEndGame/card/loseAfterEndTimer", "panelEndGame/card/btRestart", 8},
    {"GameOverRestartClearOfSkip", Kind::Apart, "panelEndGame/card/btRestart", "panelEndGame/card/btSkipLevel", 8},
    {"GameOverHomeClearOfSkip", Kind::Apart, "panelEndGame/card/btHome", "panelEndGame/card/btSkipLevel", 8},
    {"GameOverRestartClearOfHome", Kind::Apart, "panelEndGame/card/btRestart", "panelEndGame/card/btHome", 16},
    {"GameOverSkipInsideTheCard", Kind::Inside, "panelEndGame/card/btSkipLevel", "panelEndGame/card", 32},
    {"GameOverSkipIconClearOfItsLabel", Kind::InkApart, "panelEndGame/card/btSkipLevel/label", "panelEndGame/card/btSkipLevel/icon", 6},
    {"GameOverRestartLabelUnderItsButton", Kind::Apart, "panelEndGame/card/labelRestart", "panelEndGame/card/btRestart", 2},
    {"GameOverHomeLabelUnderItsButton", Kind::Apart, "panelEndGame/card/labelHome", "panelEndGame/card/btHome", 2},
    {"GameOverRestartLabelClearOfSkip", Kind::InkApart, "panelEndGame/card/labelRestart", "panelEndGame/card/btSkipLevel", 8},
    {"GameOverHomeLabelClearOfSkip", Kind::InkApart, "panelEndGame/card/labelHome", "panelEndGame/card/btSkipLevel", 8},
    // The lower half of the card holds what is always shown, not only the skip button.
    {"GameOverRestartReachesTheLowerHalf", Kind::LowerHalf, "panelEndGame/card/btRestart", "panelEndGame/card", 60},
    {"GameOverRestartInsideTheCard", Kind::Inside, "panelEndGame/card/btRestart", "panelEndGame/card", 32},
    {"GameOverHomeInsideTheCard", Kind::Inside, "panelEndGame/card/btHome", "panelEndGame/card", 32},
};

class PanelLayout : public GameplaySceneTest, public ::testing::WithParamInterface<Row> {
 protected:
  static void SetUpTestSuite() {
    if (!TTF_WasInit()) TTF_Init();
  }
  static void TearDownTestSuite() {
    for (auto& [px, f] : fonts())
      if (f) TTF_CloseFont(f);
    fonts().clear();
  }
  static std::map<int, TTF_Font*>& fonts() {
    static std::map<int, TTF_Font*> f;
    return f;
  }
  static TTF_Font* font(int px) {
    auto& all = fonts();
    if (!all.count(px)) all[px] = TTF_OpenFont(kFontPath, px);
    return all[px];
  }

  void SetUp() override {
    GameplaySceneTest::SetUp();
    engine_->loadSceneNow(1);
    ASSERT_EQ(engine_->lastLoadError(), "");
  }

  UIBox box(const std::string& path) {
    if (path.empty()) return UIRect::canvas();
    pl::GameObject* go = engine_->find("Canvas/" + path);
    EXPECT_NE(go, nullptr) << "no object Canvas/" << path;
    auto* r = go ? go->getComponent<UIRect>() : nullptr;
    EXPECT_NE(r, nullptr) << "Canvas/" << path << " has no UIRect";
    return r ? r->canvasRect() : UIBox{};
  }

  // Where the text of `path` is drawn: one line of the front-end's font centred (or aligned) in
  // its box, as wide as the text. A text wider than its box would wrap onto lines it has no room for.
  UIBox ink(const std::string& path) {
    const UIBox b = box(path);
    pl::GameObject* go = engine_->find("Canvas/" + path);
    auto* t = go ? go->getComponent<pl::UIText>() : nullptr;
    EXPECT_NE(t, nullptr) << "Canvas/" << path << " has no UIText";
    if (!t) return b;
    TTF_Font* f = font(t->fontSize);
    EXPECT_NE(f, nullptr) << "cannot open " << kFontPath;
    if (!f) return b;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, t->text.c_str(), &w, &h);
    EXPECT_LE(float(w), b.w) << "\"" << t->text << "\" (" << w << " px) is wider than its box " << describe(b);
    EXPECT_LE(float(h), b.h + 8) << "\"" << t->text << "\" (" << h << " px high) overflows its box " << describe(b);
    float x = b.x + (b.w - w) * 0.5f;
    if (t->alignment == "left") x = b.x;
    else if (t->alignment == "right") x = b.x + b.w - w;
    return {x, b.y + (b.h - h) * 0.5f, float(w), float(h)};
  }
};

TEST_P(PanelLayout, ElementsKeepTheirPlace) {
  const Row& row = GetParam();
  switch (row.kind) {
    case Kind::Apart: {
      const UIBox a = box(row.a), b = box(row.b);
      EXPECT_GE(separation(a, b), row.gap) << row.a << " " << describe(a) << " vs " << row.b << " " << describe(b);
      break;
    }
    case Kind::Inside: {
      const UIBox a = box(row.a), b = box(row.b);
      EXPECT_GE(room(a, b), row.gap) << row.a << " " << describe(a) << " in " << (*row.b ? row.b : "the canvas") << " "
                                     << describe(b);
      break;
    }
    case Kind::InkApart: {
      const UIBox a = ink(row.a), b = box(row.b);
      EXPECT_GE(separation(a, b), row.gap) << "text of " << row.a << " " << describe(a) << " vs " << row.b << " "
                                           << describe(b);
      break;
    }
    case Kind::InHud: {
      const UIBox a = box(row.a);
      EXPECT_GE(room(a, UIRect::canvas()), 0) << row.a << " " << describe(a);
      EXPECT_GE(a.y, UIRect::kReferenceHeight - kHudBand) << row.a << " " << describe(a) << " lies below the HUD strip";
      break;
    }
    case Kind::LowerHalf: {
      const UIBox a = box(row.a), b = box(row.b);
      EXPECT_LE(a.y, b.center().y - row.gap) << row.a << " " << describe(a) << " in " << row.b << " " << describe(b);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GameplayScene, PanelLayout, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
