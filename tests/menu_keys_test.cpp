// Menus driven by keys and pads, and controls a player can change: the bindings (by position
// for the movement cluster), the router that sends a key to the game in play and to the focus
// over menus, Esc / B closing the topmost panel in each scene, rebinding saved across launches,
// and the console's `key` command through the same router.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "flow/KeyRouter.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "menus/controlsPage.h"
#include "platform/core/InputMap.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UINav.h"
#include "tests/GameplaySceneTest.h"

namespace {

using pl::input::Action;
using pl::input::Bindings;

// ---- bindings

TEST(ControlBindings, MovementKeysMatchByPositionOtherKeysByLabel) {
  const Bindings b = Bindings::defaults();
  struct Case {
    const char* key;       // what the key says on the layout
    const char* scancode;  // where it sits, named as on QWERTY
    Action want;
  } cases[] = {
      // QWERTY
      {"W", "W", Action::Jump}, {"A", "A", Action::RunLeft}, {"D", "D", Action::RunRight}, {"J", "J", Action::Fire},
      {"K", "K", Action::FireIce}, {"Escape", "Escape", Action::Pause}, {"Space", "Space", Action::Jump},
      {"Left", "Left", Action::RunLeft}, {"Q", "Q", Action::None},
      // AZERTY: Z sits where W is, Q where A is; the A and W labels sit elsewhere and move nothing.
      {"Z", "W", Action::Jump}, {"Q", "A", Action::RunLeft}, {"D", "D", Action::RunRight}, {"A", "Q", Action::None},
      {"W", "Z", Action::None},
      // Fire and ice follow the label wherever it sits.
      {"J", "Semicolon", Action::Fire}, {"k", "L", Action::FireIce},
  };
  for (const auto& c : cases) EXPECT_EQ(b.forKey(c.key, c.scancode), c.want) << c.key << " at " << c.scancode;
  EXPECT_EQ(b.forPad("a"), Action::Jump);
  EXPECT_EQ(b.forPad("start"), Action::Pause);
  EXPECT_EQ(b.forPad("b"), Action::None);
}

TEST(ControlBindings, ANewKeyReplacesTheFirstAndIsTakenFromTheActionThatHadIt) {
  Bindings b = Bindings::defaults();
  b.bindKey(Action::Jump, "J");
  EXPECT_EQ(b.keys[Bindings::idx(Action::Jump)], (std::vector<std::string>{"J", "Space", "Up"}));
  EXPECT_TRUE(b.keys[Bindings::idx(Action::Fire)].empty());
  EXPECT_EQ(b.forKey("J", "J"), Action::Jump);
  b.bindPad(Action::Fire, "a");
  EXPECT_EQ(b.forPad("a"), Action::Fire);
  EXPECT_EQ(b.pads[Bindings::idx(Action::Jump)], (std::vector<std::string>{"dpup"}));
  b.bindKey(Action::Fire, "");  // nothing to bind: nothing changes
  EXPECT_TRUE(b.keys[Bindings::idx(Action::Fire)].empty());
}

TEST(ControlBindings, SavedTextParsesBackAndBadTextGivesTheDefaults) {
  Bindings b = Bindings::defaults();
  b.bindKey(Action::RunLeft, "pos:Q");
  b.bindPad(Action::Pause, "back");
  Bindings read;
  std::string error;
  ASSERT_TRUE(pl::input::parseBindings(pl::input::bindingsJson(b), read, error)) << error;
  EXPECT_EQ(read, b);
  // An action missing from the record keeps its defaults.
  ASSERT_TRUE(pl::input::parseBindings(R"({"fire":{"keys":["F"]}})", read, error)) << error;
  EXPECT_EQ(read.forKey("F", "F"), Action::Fire);
  EXPECT_EQ(read.forKey("W", "W"), Action::Jump);
  for (const char* bad : {"{nope", "[1,2]", R"({"fly":{"keys":["F"]}})", R"({"fire":{"keys":[3]}})",
                          R"({"fire":{"keys":[""]}})", R"({"fire":{"pads":"x"}})",
                          R"({"fire":{"keys":["a","b","c","d","e","f","g","h","i"]}})"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(pl::input::parseBindings(bad, read, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read, Bindings::defaults());
  }
}

// ---- the router in the shipped scenes

class MenuKeys : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    pl::input::keyRouter().cancelCapture();
    pl::input::keyRouter().releaseAll(*engine_);
    pl::ui::focus() = {};
  }
  void TearDown() override {
    pl::input::keyRouter().cancelCapture();
    GameplaySceneTest::TearDown();
  }
  void gameplay() {
    engine_->loadSceneNow(1);
    ASSERT_EQ(engine_->lastLoadError(), "");
    engine_->runFrames(10);
    ASSERT_TRUE(canvasControll::instance && gameControll::instance);
  }
  void startScreen() {
    pl::Prefs::SetInt("firstTimeDay", 1);  // not the first launch, which goes straight to play
    engine_->loadSceneNow(0);
    ASSERT_EQ(engine_->lastLoadError(), "");
    engine_->runFrames(10);
  }
  // A key down and up (a pad button when `pad`); the name of the button it pressed, if any.
  std::string press(const std::string& control, bool pad = false, const std::string& scancode = "") {
    auto& r = pl::input::keyRouter();
    std::string clicked;
    for (const bool down : {true, false}) {
      const auto res = pad ? r.pad(*engine_, control, down) : r.key(*engine_, control, scancode, down);
      if (res.clicked) clicked = res.clicked->gameObject()->name();
    }
    return clicked;
  }
  bool open(const std::string& name) {
    pl::GameObject* g = engine_->find(name);
    return g && g->activeInHierarchy();
  }
  void show(const std::string& name) {
    pl::GameObject* g = engine_->find(name);
    ASSERT_NE(g, nullptr) << name;
    g->setActive(true);
  }
};

// (what is open, the key or button) -> (the button it pressed, what is open and closed after)
struct BackCase {
  const char* name;
  std::vector<const char*> setup;  // gameControll handlers, or "+NAME" to show an object
  const char* control;
  bool pad;
  const char* clicked;  // "" when no button
  std::vector<const char*> openAfter, closedAfter;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class GameplayBack : public MenuKeys, public ::testing::WithParamInterface<BackCase> {};

TEST_P(GameplayBack, TheTopmostPanelCloses) {
  gameplay();
  const BackCase& c = GetParam();
  for (const char* s : c.setup) {
    if (s[0] == '+') show(s + 1);
    else ASSERT_TRUE(pl::input::callHandler(*engine_, s)) << s;
  }
  engine_->runFrames(2);
  EXPECT_EQ(press(c.control, c.pad), c.clicked);
  engine_->runFrames(40);
  for (const char* n : c.openAfter) EXPECT_TRUE(open(n)) << n << " should be open";
  for (const char* n : c.closedAfter) EXPECT_FALSE(open(n)) << n << " should be closed";
}

INSTANTIATE_TEST_SUITE_P(
    Panels, GameplayBack,
    ::testing::Values(
        BackCase{"EscInPlayPauses", {}, "Escape", false, "", {"panelPause", "panelOptions"}, {}},
        BackCase{"StartInPlayPauses", {}, "start", true, "", {"panelPause"}, {}},
        BackCase{"EscOnPauseResumesAndTakesTheSidePanel", {"btPause"}, "Escape", false, "btPlay", {},
                 {"panelPause", "panelOptions"}},
        BackCase{"PadBOnPauseResumes", {"btPause"}, "b", true, "btPlay", {}, {"panelPause", "panelOptions"}},
        BackCase{"EnterOnPausePressesResume", {"btPause"}, "Return", false, "btPlay", {}, {"panelPause"}},
        BackCase{"EscOverPauseClosesSettings", {"btPause", "btSetting"}, "Escape", false, "btCloseSetting",
                 {"panelPause"}, {"panelSetting"}},
        BackCase{"EscOverPauseClosesTheShop", {"btPause", "+panelShop"}, "Escape", false, "btCloseShop", {"panelPause"},
                 {"panelShop"}},
        BackCase{"EscOnTheIceOfferClosesItWithoutPausing", {"+panelBonusBullectIce"}, "Escape", false,
                 "btCloseBunusBullectIce", {}, {"panelBonusBullectIce", "panelPause", "panelOptions"}},
        BackCase{"EscOnTheGiftBoxClosesIt", {"+panelGiftBox"}, "Escape", false, "btClosePNGiftBox", {},
                 {"panelGiftBox", "panelPause"}},
        BackCase{"EscOnTheRatingAsksLater", {"+panelRate"}, "Escape", false, "btLater", {}, {"panelRate", "panelPause"}},
        BackCase{"EscOnThePrincessClosesIt", {"+panelPrincess_"}, "Escape", false, "btClosePrincess", {},
                 {"panelPrincess_", "panelPause"}},
        BackCase{"EscOnTheNoInternetPopupHasNoCloseAndDoesNotPause", {"+popupNoInternet"}, "Escape", false, "",
                 {"popupNoInternet"}, {"panelPause"}}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

// The options beside the pause panel (shop, back to the start) sit above its tint: a tap and the
// keys reach them.
TEST_F(MenuKeys, PauseSidePanelButtonsAreReachable) {
  gameplay();
  ASSERT_TRUE(pl::input::callHandler(*engine_, "btPause"));
  engine_->runFrames(1);
  const auto all = pl::ui::focusables(*engine_);
  for (const char* name : {"openPanelShop", "btBackToStart"}) {
    SCOPED_TRACE(name);
    auto* b = engine_->find(std::string("panelOptions/") + name)->getComponent<pl::UIButton>();
    EXPECT_EQ(pl::input::buttonAt(*engine_, b->gameObject()->getComponent<pl::UIRect>()->canvasRect().center()), b);
    EXPECT_NE(std::find(all.begin(), all.end(), b), all.end());
  }
  // From restart, the leftmost of the card, left goes on to the side panel.
  pl::ui::focus().button = engine_->find("panelPause/card/btRestart")->getComponent<pl::UIButton>();
  press("Left");
  ASSERT_NE(pl::ui::focused(*engine_), nullptr);
  EXPECT_EQ(pl::ui::focused(*engine_)->gameObject()->parent()->name(), "panelOptions");
}

TEST_F(MenuKeys, EscOnTheLevelGridGoesBackWithoutFreezingIt) {
  gameplay();
  show("panelSelectLevel1");
  engine_->runFrames(2);
  EXPECT_EQ(press("Escape"), "btBackToStart");
  EXPECT_EQ(pl::Time::timeScale(), 1);
  EXPECT_FALSE(open("panelPause"));
  engine_->runFrames(30);
  EXPECT_EQ(engine_->sceneIndex(), 0);
}

TEST_F(MenuKeys, ArrowsMoveTheFocusOverTheLevelGridAndEnterPlaysTheFocusedLevel) {
  gameplay();
  show("panelSelectLevel1");
  engine_->runFrames(2);
  EXPECT_EQ(press("Right"), "");  // the first move shows the focus where it starts: the play button
  ASSERT_NE(pl::ui::focused(*engine_), nullptr);
  EXPECT_EQ(pl::ui::focused(*engine_)->gameObject()->name(), "btPlayInSelectLevel");
  EXPECT_TRUE(pl::ui::focus().visible);
  auto level = [&](const char* n) {
    return engine_->find(std::string("panelSelectLevel1/panelOfPL1/") + n)->getComponent<pl::UIButton>();
  };
  pl::ui::focus().button = level("1");
  press("Right");
  EXPECT_EQ(pl::ui::focused(*engine_), level("2"));
  press("Left");
  EXPECT_EQ(pl::ui::focused(*engine_), level("1"));
  press("Left");  // nothing further left on the page: the focus stays
  EXPECT_EQ(pl::ui::focused(*engine_), level("1"));
  EXPECT_EQ(press("Return"), "1");
  // In play the same arrow runs: no focus move, the run handler.
  engine_->find("panelSelectLevel1")->setActive(false);
  engine_->runFrames(2);
  auto& r = pl::input::keyRouter();
  EXPECT_EQ(r.key(*engine_, "Right", "", true).ops, (std::vector<std::string>{"btRunRightDown"}));
  EXPECT_EQ(r.key(*engine_, "Right", "", false).ops, (std::vector<std::string>{"btRunUp"}));
}

// The arrows walk the settings card row by row: the next button that way in line wins over a
// nearer one off to the side.
TEST_F(MenuKeys, ArrowsWalkTheSettingsCardRowByRow) {
  startScreen();
  ASSERT_TRUE(pl::input::callHandler(*engine_, "ActionOpenSetting", "controllStart"));
  engine_->runFrames(2);
  struct Step {
    const char* key;
    const char* focus;
  } steps[] = {{"Down", "btMuteSound"}, {"Down", "btMuteMusic"},  {"Down", "btOffVibrate"}, {"Down", "btGhosts"},
               {"Down", "btControls"},  {"Down", "btPrivacy"},    {"Right", "btMoreGames"}, {"Down", "btMoreGames"},
               {"Up", "btControls"},    {"Up", "btGhosts"},       {"Up", "btOffVibrate"},   {"Up", "btMuteMusic"},
               {"Up", "btMuteSound"},   {"Up", "btCloseSetting"}};
  for (const auto& st : steps) {
    press(st.key);
    pl::UIButton* f = pl::ui::focused(*engine_);
    ASSERT_NE(f, nullptr) << st.key;
    EXPECT_EQ(f->gameObject()->name(), st.focus) << "after " << st.key;
  }
  // Enter on the controls button opens the page; its buttons take the focus, the card's do not.
  pl::ui::focus().button = engine_->find("panelSetting/card/btControls")->getComponent<pl::UIButton>();
  EXPECT_EQ(press("Return"), "btControls");
  engine_->runFrames(1);
  ASSERT_TRUE(open("panelControls"));
  EXPECT_EQ(pl::ui::focused(*engine_), nullptr);
  for (pl::UIButton* b : pl::ui::focusables(*engine_)) {
    const std::string n = b->gameObject()->name();
    EXPECT_TRUE(n.rfind("btKey_", 0) == 0 || n.rfind("btPad_", 0) == 0 || n == "btResetControls" || n == "btCloseControls") << n;
  }
  EXPECT_EQ(pl::ui::focusables(*engine_).size(), 14u);
  EXPECT_EQ(press("Escape"), "btCloseControls");
  EXPECT_TRUE(open("panelSetting"));
}

TEST_F(MenuKeys, StartScreenPanelsCloseOnEscAndNothingElseOpens) {
  startScreen();
  ASSERT_EQ(engine_->sceneIndex(), 0);
  struct Row {
    const char* op;     // controllStart's, opening the panel
    const char* panel;
    const char* close;  // the button Esc presses
  } rows[] = {{"ActionOpenSetting", "panelSetting", "btCloseSetting"},
              {"ActionOpenSpin", "PopupSpin", "btClose"},
              {"ActionOpenDaily", "PopupDaily", "btClose"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.panel);
    ASSERT_TRUE(pl::input::callHandler(*engine_, r.op, "controllStart"));
    engine_->runFrames(3);
    ASSERT_TRUE(open(r.panel));
    EXPECT_EQ(press("Escape"), r.close);
    engine_->runFrames(3);
    EXPECT_FALSE(open(r.panel));
  }
  // Nothing open: Esc does nothing, Enter presses PLAY (the focus it starts on).
  EXPECT_EQ(press("Escape"), "");
  EXPECT_EQ(engine_->sceneIndex(), 0);
  EXPECT_EQ(press("Return"), "btPlay");
}

TEST_F(MenuKeys, ControlsPageRebindsSavesAndResets) {
  startScreen();
  ASSERT_TRUE(pl::input::callHandler(*engine_, "ActionOpenSetting", "controllStart"));
  engine_->runFrames(2);
  controlsPage* page = engine_->find("panelSetting")->getComponent<controlsPage>();
  ASSERT_NE(page, nullptr);
  page->openControls();
  engine_->runFrames(2);
  ASSERT_TRUE(open("panelControls"));
  ASSERT_EQ(page->keyTexts.size(), 6u);
  EXPECT_EQ(page->keyTexts[2]->text, "W / SPACE");
  // Jump: the row's key button waits for a key; the key at QWERTY's E (whatever it says) binds.
  page->rebindKey(2);
  engine_->runFrames(1);
  EXPECT_EQ(page->keyTexts[2]->text, "PRESS A KEY");
  EXPECT_EQ(press("R", false, "E"), "");
  EXPECT_EQ(pl::input::bindings().keys[Bindings::idx(Action::Jump)].front(), "pos:E");
  // Fire binds by label, and a pad button goes to the pad list.
  page->rebindKey(3);
  press("F", false, "G");
  page->rebindPad(3);
  press("rightshoulder", true);
  // Esc cancels a waiting rebind and changes nothing.
  page->rebindKey(4);
  press("Escape");
  EXPECT_FALSE(pl::input::keyRouter().capturing().active());
  EXPECT_TRUE(open("panelControls")) << "the Esc went to the rebind, not to the page";
  engine_->runFrames(1);
  EXPECT_EQ(page->keyTexts[2]->text, "E / SPACE");
  EXPECT_EQ(page->padTexts[3]->text, "RB");
  EXPECT_EQ(page->keyTexts[4]->text, "K");
  // Closing the settings with a rebind waiting drops it: the next key is not bound unseen, and
  // the panel opens on its card again.
  page->rebindKey(3);
  ASSERT_TRUE(pl::input::callHandler(*engine_, "offSetting", "controllStart"));
  engine_->runFrames(1);
  EXPECT_FALSE(pl::input::keyRouter().capturing().active());
  press("M");
  EXPECT_EQ(pl::input::bindings().forKey("M", "M"), Action::None);
  EXPECT_FALSE(engine_->find("panelSetting/panelControls")->activeSelf());

  // Saved: a new launch reads them back, and play uses them.
  relaunch();
  pl::ui::focus() = {};
  EXPECT_EQ(pl::input::bindings().forKey("E", "E"), Action::Jump);
  EXPECT_EQ(pl::input::bindings().forKey("F", "F"), Action::Fire);
  EXPECT_EQ(pl::input::bindings().forKey("J", "J"), Action::None);
  EXPECT_EQ(pl::input::bindings().forPad("rightshoulder"), Action::Fire);
  gameplay();
  EXPECT_EQ(pl::input::keyRouter().key(*engine_, "E", "E", true).ops, (std::vector<std::string>{"btJumpDown"}));
  EXPECT_EQ(pl::input::keyRouter().key(*engine_, "E", "E", false).ops, (std::vector<std::string>{"btJumpUp"}));

  // Reset gives the defaults back, saved.
  engine_->loadSceneNow(0);
  engine_->runFrames(5);
  ASSERT_TRUE(pl::input::callHandler(*engine_, "ActionOpenSetting", "controllStart"));
  engine_->find("panelSetting")->getComponent<controlsPage>()->resetControls();
  EXPECT_EQ(pl::input::bindings(), Bindings::defaults());
  relaunch();
  EXPECT_EQ(pl::input::bindings(), Bindings::defaults());
}

TEST_F(MenuKeys, AzertyPlaysTheClusterByPosition) {
  gameplay();
  auto& r = pl::input::keyRouter();
  // AZERTY's Z (QWERTY W's place) jumps, its Q (QWERTY A's place) runs left; its A does nothing.
  EXPECT_EQ(r.key(*engine_, "Z", "W", true).ops, (std::vector<std::string>{"btJumpDown"}));
  EXPECT_EQ(r.key(*engine_, "Z", "W", false).ops, (std::vector<std::string>{"btJumpUp"}));
  EXPECT_EQ(r.key(*engine_, "Q", "A", true).ops, (std::vector<std::string>{"btRunLeftDown"}));
  EXPECT_EQ(r.key(*engine_, "Q", "A", false).ops, (std::vector<std::string>{"btRunUp"}));
  EXPECT_TRUE(r.key(*engine_, "A", "Q", true).ops.empty());
}

TEST_F(MenuKeys, UnreadableSavedBindingsAreLoggedAndTheDefaultsPlay) {
  pl::Prefs::SetString(pl::input::kBindingsKey, "{\"jump\": 7");
  EXPECT_EQ(pl::input::bindings(), Bindings::defaults());
  EXPECT_NE(pl::log::captured().find("saved bindings are unreadable"), std::string::npos);
  EXPECT_EQ(pl::Prefs::GetString(pl::input::kBindingsKey), "{\"jump\": 7") << "the saved text is kept";
}

// ---- the console's key command, through the real executable

std::vector<std::string> runScript(const std::string& dir, const std::string& script) {
  const std::string path = dir + "/script.txt";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string cmd = std::string("'") + PL_BINARY + "' --headless --data-dir '" + dir + "/data' --script '" + path +
                          "' 2>/dev/null";
  std::vector<std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return lines;
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(MenuKeys, ConsoleKeyGoesThroughTheWindowsRouter) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"load 1", "ok"},
      {"frames 10", "ok"},
      {"key Escape", "ok"},
      {"active panelPause", "ok true"},
      {"key Escape", "ok btPlay"},
      {"active panelPause", "ok false"},
      {"active panelOptions", "ok false"},
      {"pad start", "ok"},
      {"active panelPause", "ok true"},
      {"key Down", "ok"},
      {"focus", "ok \"btHome\""},  // straight below resume
      {"pad b", "ok btPlay"},
      {"key Z@W down", "ok"},
      {"frames 2", "ok"},
      {"get player.countJump", "ok 1"},
      {"key Z@W up", "ok"},
      {"key", "error key needs NAME [down|up]"},
  };
  std::string script;
  for (const auto& [c, _] : table) script += c + "\n";
  const auto lines = runScript(dir_, script);
  ASSERT_EQ(lines.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(lines[i], table[i].second) << table[i].first;
}

}  // namespace

namespace {

// The focus ring as the console's screenshot draws it: the only change a key's focus makes to
// the picture is a gold frame just outside the focused button.
TEST_F(MenuKeys, TheFocusIsAGoldFrameAroundTheFocusedButton) {
  gameplay();
  pl::GameObject* play = engine_->find("panelPause/card/btPlay");
  ASSERT_NE(play, nullptr);
  const pl::UIBox box = play->getComponent<pl::UIRect>()->canvasRect();  // 1280x720: one pixel a unit
  const std::string before = dir_ + "/before.png", after = dir_ + "/after.png";
  const auto lines = runScript(dir_, "load 1\nframes 10\nkey Escape\nscreenshot " + before + "\nkey Down\nfocus\nscreenshot " +
                                         after + "\n");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5], "ok \"btPlay\"");
  auto load = [](const std::string& f) {
    SDL_Surface* loaded = IMG_Load(f.c_str());
    SDL_Surface* img = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    return img;
  };
  SDL_Surface* a = load(before);
  SDL_Surface* b = load(after);
  ASSERT_TRUE(a && b) << IMG_GetError();
  ASSERT_EQ(a->w, 1280);
  ASSERT_EQ(a->h, 720);
  auto px = [](SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    return std::array<int, 3>{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
  };
  const float left = box.x, right = box.x + box.w, top = 720 - (box.y + box.h), bottom = 720 - box.y;
  int changed = 0, gold = 0, outside = 0, inside = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const auto ca = px(a, x, y), cb = px(b, x, y);
      if (ca == cb) continue;
      ++changed;
      if (cb[0] > 230 && cb[1] > 180 && cb[1] < 235 && cb[2] < 90) ++gold;
      const bool nearRing = x >= left - 14 && x <= right + 14 && y >= top - 14 && y <= bottom + 14;
      const bool overButton = x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1;
      if (!nearRing) ++outside;
      if (overButton) ++inside;
    }
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  EXPECT_GT(gold, 1500) << "a frame four pixels wide round a " << box.w << "x" << box.h << " button";
  EXPECT_EQ(outside, 0) << "only the frame changes";
  EXPECT_EQ(inside, 0) << "the button itself is left as it is";
  EXPECT_GT(changed, 0);
}

}  // namespace

namespace {

// Resuming from the pause panel, by Esc, by the pad's B or by its play button, leaves play as it
// was: the bottom banner goes, the in-game banner comes back, and the options beside the pause
// panel close with it. The ad scheduler comes from the start screen, as at a launch.
TEST_F(MenuKeys, ResumingGivesPlayItsBannerBackAndClosesTheSidePanel) {
  for (const char* resume : {"key Escape", "pad b", "click btPlay"}) {
    SCOPED_TRACE(resume);
    const std::vector<std::pair<std::string, std::string>> table = {
        {"setpref firstTimeDay int 1", "ok"},
        {"load 0", "ok"},
        {"frames 60", "ok"},
        {"load 1", "ok"},
        {"frames 120", "ok"},
        {"key Escape", "ok"},
        {"frames 30", "ok"},
        {"get ads.bannerIsShowing", "ok true"},
        {"active panelOptions", "ok true"},
        {resume, std::string(resume) == "click btPlay" ? "ok" : "ok btPlay"},
        {"frames 60", "ok"},
        {"get ads.bannerIsShowing", "ok false"},
        {"get ads.bannerTopIsShowing", "ok true"},
        {"active panelOptions", "ok false"},
    };
    std::string script;
    for (const auto& [c, _] : table) script += c + "\n";
    const auto lines = runScript(dir_, script);
    ASSERT_EQ(lines.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(lines[i], table[i].second) << table[i].first;
  }
}

}  // namespace

namespace {

// A held key repeats: over a menu the arrows keep moving the focus, but a held Enter or Esc
// presses once; in play a repeat is no new press.
TEST_F(MenuKeys, HeldKeysRepeatOnlyTheFocusMoves) {
  gameplay();
  auto& r = pl::input::keyRouter();
  EXPECT_EQ(r.key(*engine_, "Right", "", true).ops, (std::vector<std::string>{"btRunRightDown"}));
  EXPECT_TRUE(r.key(*engine_, "Right", "", true, true).ops.empty());
  EXPECT_EQ(r.key(*engine_, "Right", "", false).ops, (std::vector<std::string>{"btRunUp"}));
  ASSERT_TRUE(pl::input::callHandler(*engine_, "btPause"));
  engine_->runFrames(1);
  pl::ui::focus().button = engine_->find("panelPause/card/btRestart")->getComponent<pl::UIButton>();
  r.key(*engine_, "Right", "", true);
  const std::string first = pl::ui::focused(*engine_)->gameObject()->name();
  r.key(*engine_, "Right", "", true, true);
  EXPECT_EQ(first, "btHome");
  EXPECT_EQ(pl::ui::focused(*engine_)->gameObject()->name(), "btSetting");
  r.key(*engine_, "Right", "", false);
  EXPECT_EQ(r.key(*engine_, "Escape", "", true, true).clicked, nullptr);
  EXPECT_TRUE(open("panelPause"));
}

}  // namespace
