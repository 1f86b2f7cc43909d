// The level grid of the gameplay scene: page jumps, refresh of pictures and labels, taps on
// level buttons, the play button, page arrows and scrolling, and the page background.
#include <algorithm>
#include <array>
#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/moveSelectLevel.h"
#include "menus/setStartForBT.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"
#include "platform/media/Tween.h"
#include "state/Data.h"

// Shows the campaign levels as a row of pages with ten buttons each and turns taps into level
// loads. The stored "lU" value decides what is open: unlockLevel draws it as pictures and labels,
// and selectLevel checks it again before a load. The page number positionLevel ties the parts
// together. The arrow handlers change it first, then moveSelectLevel slides the row and sets the
// arrows from the new value, and setImageForSelect picks the background from it.
PL_REGISTER(moveSelectLevel) {
  c.field("time_", &moveSelectLevel::time_);
  c.field("vt", &moveSelectLevel::vt);
  c.field("tam", &moveSelectLevel::tam);
  c.op("back", &moveSelectLevel::back);
  c.op("next", &moveSelectLevel::next);
}

namespace {

void show(const pl::Ref<pl::UIButton>& b, bool on) {
  if (b) b->gameObject()->setActive(on);
}

// Page of level L (0 for 10 or less, 9 for 91 and above).
int pageOf(int L) {
  // Level 10 is still page 0, level 11 gives 10 / 10 = 1 and level 20 gives 19 / 10 = 1. Levels
  // past 100 stay on page 9, the last index of the marker tables.
  if (L <= 10) return 0;
  return std::min((L - 1) / 10, 9);
}

// Last page index when the maximum level is above 50.
int lastPageAbove50(int M) { return M <= 60 ? 5 : (M <= 70 ? 6 : 9); }

// An empty slot or a button object without an image is passed over, so a partly wired grid can
// still be refreshed.
void setPicture(const pl::Ref<pl::UIButton>& b, const std::string& sprite) {
  if (!b) return;
  if (auto* img = b->gameObject()->getComponent<pl::UIImage>()) img->sprite = sprite;
}

}  // namespace

// ---------------------------------------------------------------- page jumps

void gameControll::jumpToPage(bool tableA) {
  // Marker index per page 1..9 (index 0 unused: the first page never moves).
  static constexpr std::array<int, 10> kTableA{-1, 3, 2, 1, 0, 5, 6, 7, 8, 9};
  // The two tables agree for pages 2 to 4 and differ elsewhere: page 1 is marker 3 in A but 8 in
  // B, and page 5 is marker 5 in A but 3 in B. Reordering vtStart1 means changing both.
  static constexpr std::array<int, 10> kTableB{-1, 8, 2, 1, 0, 3, 4, 5, 6, 7};
  const int page = pageOf(levelUnlock);
  if (page == 0) return;
  const int marker = (tableA ? kTableA : kTableB)[page];
  // The marker cannot be -1 here, because page 0 has already returned. On a failure positionLevel
  // keeps its old value and so still matches the unmoved row.
  if (marker >= static_cast<int>(vtStart1.size()) || !vtStart1[marker] || !panelOfPL1) {
    pl::log::error("level grid: no page marker " + std::to_string(marker) + " or no grid row; the grid stays");
    return;
  }
  const pl::Vec3 p = panelOfPL1->position();
  panelOfPL1->setPosition({vtStart1[marker]->position().x, p.y, 0});
  // The arrows are not redrawn here; they take the new page at the next unlockLevel or scroll.
  positionLevel = page;
}

void gameControll::setVTselect() { jumpToPage(false); }

// ---------------------------------------------------------------- refresh

const std::string& gameControll::bossPicture(int level, bool unlocked) const {
  // With more than 50 levels, level 10 shares its picture with level 80; with 50 or fewer it
  // shares one with level 30.
  if (maxLevel > 50 && level == 10) return unlocked ? imgBossAf6 : imgBoss6;
  switch (level) {
    case 10: case 30: return unlocked ? imgBossAf1 : imgBoss1;
    case 20: case 40: return unlocked ? imgBossAf2 : imgBoss2;
    case 50: return unlocked ? imgBossAf3 : imgBoss3;
    case 60: return unlocked ? imgBossAf4 : imgBoss4;
    case 70: return unlocked ? imgBossAf5 : imgBoss5;
    case 80: return unlocked ? imgBossAf6 : imgBoss6;
    case 90: return unlocked ? imgBossAf7 : imgBoss7;
    default: return unlocked ? imgBossAf8 : imgBoss8;
  }
}

void gameControll::unlockLevel() {
  // The background follows positionLevel, so a page jump has to come before this refresh to be
  // seen in it.
  if (auto* c = canvasControll::instance) c->setImageForSelect();
  const int M = static_cast<int>(maxLevel);
  const int count = static_cast<int>(levelBt.size());
  auto label = [&](int i, bool on) {
    if (i < static_cast<int>(textBT.size()) && textBT[i]) textBT[i]->gameObject()->setActive(on);
  };
  // The range check matters in the short branch below, whose loops run to M and not to the number
  // of buttons.
  auto picture = [&](int i, const std::string& sprite) {
    if (i >= 0 && i < count) setPicture(levelBt[i], sprite);
  };
  auto playLabel = [&] {
    if (textStartLV) textStartLV->text = "PLAY LEVEL " + std::to_string(levelUnlock);
  };

  if (M <= 50) {
    show(btLevelLeft, positionLevel != 0);
    // Up to 50 levels fill five pages, so page 4 is the last one.
    show(btLevelRight, positionLevel != 4);
    levelUnlock = pl::Prefs::GetInt("lU", 1);
    playLabel();
    // A boss button (level 10k, index 10k-1) is decorated when the pass reaches index 10k.
    for (int i = 0; i < M; ++i) {
      // The grid is first drawn wholly locked and then lit from the start, so a refresh does not
      // depend on what the buttons showed before.
      picture(i, defaultBtLevel);
      label(i, false);
      if (i > 0 && i % 10 == 0) picture(i - 1, bossPicture(i, false));
    }
    // A stored level past the map order lights every button, no more (it may be anything).
    for (int i = 0, lit = std::min(levelUnlock, M); i < lit; ++i) {
      picture(i, afterBtLevel);
      label(i, true);
      if (i > 0 && i % 10 == 0) picture(i - 1, bossPicture(i, true));
    }
  } else {
    // A maximum of 55 gives last page 5, 65 gives 6, and 71 or more gives 9.
    positionSL = lastPageAbove50(M);
    show(btLevelLeft, positionLevel != 0);
    show(btLevelRight, positionLevel != positionSL);
    // Capped here, so neither the play label nor the lit buttons go past the highest level.
    levelUnlock = std::min(pl::Prefs::GetInt("lU", 1), M);
    for (int j = 0; j < count; ++j) {
      picture(j, defaultBtLevel);
      label(j, false);
      if ((j + 1) % 10 == 0) picture(j, bossPicture(j + 1, false));
    }
    for (int i = 0, lit = std::min(levelUnlock, count); i < lit; ++i) {
      picture(i, afterBtLevel);
      label(i, true);
      // An unlocked boss button shows its picture without a number, so the label just switched on
      // goes off again. Index 19 is level 20 and gets imgBossAf2.
      if ((i + 1) % 10 == 0) {
        picture(i, bossPicture(i + 1, true));
        label(i, false);
      }
    }
    playLabel();
  }
  // Buttons beyond the maximum are hidden: with M = 40 the first one is index 40, level 41. The
  // lower bound of 0 keeps a negative maximum from indexing before the list.
  for (int i = std::max(M, 0); i < count; ++i)
    if (levelBt[i]) levelBt[i]->gameObject()->setActive(false);
}

void gameControll::setImgBT() {
  for (const auto& b : levelBt)
    if (b)
      if (auto* stars = b->gameObject()->getComponent<setStartForBT>()) stars->setIMG();
}

// ---------------------------------------------------------------- taps

void gameControll::selectLevel(int n) {
  // Set before the load, because selectLevel1 chooses between campaign and daily by this value.
  Data::TypePlay.set(1);
  // One refused offline tap tightens the rule for later ones. With a threshold of 5, level 4 opens
  // offline and level 5 is refused; the stored flag then lowers the threshold to 1, and level 4 is
  // refused too.
  if (pl::Prefs::GetInt("saveNeedInternet", 0) == 1) level_need_internet = 1;
  if (!pl::AppServices::internetReachable() && n >= level_need_internet) {
    if (auto* c = canvasControll::instance) c->movePopupInternet();
    if (popupNoInternet) popupNoInternet->setActive(true);
    pl::Prefs::SetInt("saveNeedInternet", 1);
    return;
  }
  // With ULL off, the bound of 100 stands in for the stored progress, so levels up to 100 pass the
  // lock check.
  levelUnlock = ULL ? pl::Prefs::GetInt("lU", 1) : 100;
  if (levelUnlock < n) return;  // locked
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);
  configMapOder = Data::MapLoadOder.get();
  const std::string name = campaignName(n);
  // Checked before selectLevel1, which destroys the current template first; a missing level
  // therefore leaves the grid as it is.
  if (name.empty() || !e.templateExists("Levels/" + name)) {
    pl::log::error("level " + std::to_string(n) + ": no level template \"" + name + "\"; the grid stays");
    return;
  }
  selectLevel1(n);
  levelLuu = n;
}

void gameControll::playInShop() {
  Data::TypePlay.set(1);
  if (pl::Prefs::GetInt("saveNeedInternet", 0) == 1) level_need_internet = 1;
  if (pl::AppServices::internetReachable() || levelLuu < level_need_internet) {
    if (auto* c = canvasControll::instance; c && c->panelShop) c->panelShop->setActive(false);
    // Read from the store again, because selectLevel may have left 100 in levelUnlock.
    levelUnlock = pl::Prefs::GetInt("lU", 1);
    selectLevel1(levelUnlock);
  } else {
    if (auto* c = canvasControll::instance) c->movePopupInternet();
    if (popupNoInternet) popupNoInternet->setActive(true);
    pl::Prefs::SetInt("saveNeedInternet", 1);
  }
}

void gameControll::btPlayInSelectLevel() { playInShop(); }

void gameControll::nextLevelSelect() {
  clickSound();
  // Changed before the scroll starts, since the background and the arrows are set from the new
  // page. There is no range check: the arrow being hidden on the last page and during a scroll
  // keeps the number in bounds.
  ++positionLevel;
  if (panelOfPL1)
    if (auto* m = panelOfPL1->getComponent<moveSelectLevel>()) m->back();
}

void gameControll::backLevelSelect() {
  clickSound();
  --positionLevel;
  if (panelOfPL1)
    if (auto* m = panelOfPL1->getComponent<moveSelectLevel>()) m->next();
}

// ---------------------------------------------------------------- scrolling

void moveSelectLevel::back() { scrollTo(0, true); }
void moveSelectLevel::next() { scrollTo(1, false); }

void moveSelectLevel::scrollTo(int target, bool forward) {
  gameControll* gc = gameControll::instance;
  // Tested before the arrows are hidden, because it is the end of the tween that brings them back.
  if (!gc || target >= static_cast<int>(gc->vt.size()) || !gc->vt[target]) {
    pl::log::error("level grid: no scroll target " + std::to_string(target));
    return;
  }
  // Both arrows stay hidden during the slide, so a second tap cannot start another one or move
  // positionLevel on.
  show(gc->btLevelLeft, false);
  show(gc->btLevelRight, false);
  vt = gc->vt[target]->position().x;
  pl::tween::moveX(gameObject(), vt, time_).ease(pl::Ease::Linear).onComplete([this, forward] {
    // Looked up again, since the controller may be gone by the time the slide ends.
    gameControll* g = gameControll::instance;
    if (!g) return;
    if (forward) {
      const int M = static_cast<int>(g->maxLevel);
      // After a step forward there is a page to the left; the right arrow depends on the last
      // page. With 65 levels that is page 6, and arriving there leaves the right arrow hidden.
      tam = M <= 50 ? 4 : lastPageAbove50(M);
      show(g->btLevelLeft, true);
      show(g->btLevelRight, g->positionLevel != tam);
    } else {
      show(g->btLevelLeft, g->positionLevel != 0);
      show(g->btLevelRight, true);
    }
  });
  // Runs as the slide starts, so the background of the new page is already there while the row
  // moves.
  if (auto* c = canvasControll::instance) c->setImageForSelect();
}

// ---------------------------------------------------------------- page background

void canvasControll::setImageForSelect() {
  const int page = gameControll::instance ? gameControll::instance->positionLevel : 0;
  // Keeps the index inside the ten names below.
  if (page < 0 || page > 9) return;
  const std::string* letters[10] = {&m1, &m2, &m3, &m4, &m5, &m6, &m7, &m8, &m9, &m10};
  const std::string& m = *letters[page];
  if (m.empty()) return;
  int index = -1;
  // The first letter of the page's name picks the picture, and several letters share one. An
  // unknown letter keeps the current background.
  switch (m[0]) {
    case 'C': case 'L': index = 0; break;
    case 'F': case 'R': index = 1; break;
    case 'S': index = 2; break;
    case 'N': case 'H': index = 3; break;
    case 'D': index = 4; break;
    case 'T': index = 5; break;
    case 'B': index = 7; break;
    default: return;
  }
  if (index >= static_cast<int>(BG.size()) || !panelSelectLevel1) return;
  if (auto* img = panelSelectLevel1->getComponent<pl::UIImage>()) img->sprite = BG[index];
}
