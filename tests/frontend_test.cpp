// The window front-end's pure parts (camera rule, viewport fit, control mapping) and the
// offscreen screenshot of the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "app/Input.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/media/CameraRules.h"
#include "platform/core/Engine.h"
#include "platform/core/InputMap.h"
#include "flow/KeyRouter.h"
#include "platform/media/UI.h"
#include "tests/GameplaySceneTest.h"

namespace {

using pl::input::Action;

// ---- camera

TEST(FrontendCamera, OrthographicSizeFollowsAspect) {
  struct Case {
    float aspect, size;
  } cases[] = {{4.0f / 3.0f, 5.5f}, {1.6f, 5.5f}, {1.699f, 5.5f}, {1.7f, 4.6f}, {16.0f / 9.0f, 4.6f}, {2.2f, 4.6f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(pl::camera::orthographicSize(c.aspect), c.size) << "aspect " << c.aspect;
}

TEST(FrontendCamera, ViewportLetterboxesWithoutStretching) {
  // Inside the allowed range the whole window is used.
  EXPECT_EQ(pl::camera::fitViewport(1280, 720), (pl::camera::Viewport{0, 0, 1280, 720}));
  EXPECT_EQ(pl::camera::fitViewport(1024, 768), (pl::camera::Viewport{0, 0, 1024, 768}));
  // Too wide: bars left and right, centred, full height.
  const auto wide = pl::camera::fitViewport(3000, 900);
  EXPECT_EQ(wide.h, 900);
  EXPECT_NEAR(wide.aspect(), pl::camera::kMaxAspect, 0.01f);
  EXPECT_EQ(wide.x, (3000 - wide.w) / 2);
  // Too tall: bars top and bottom.
  const auto tall = pl::camera::fitViewport(800, 1200);
  EXPECT_EQ(tall.w, 800);
  EXPECT_NEAR(tall.aspect(), pl::camera::kMinAspect, 0.01f);
  EXPECT_EQ(tall.y, (1200 - tall.h) / 2);
}

TEST(FrontendCamera, WorldAndCanvasMappingsRoundTrip) {
  pl::camera::View v{{0, 0, 1280, 720}, {3, 1}, 4.6f};
  const pl::Vec2 c = v.toScreen({3, 1});
  EXPECT_FLOAT_EQ(c.x, 640);
  EXPECT_FLOAT_EQ(c.y, 360);
  // The visible height is twice the orthographic size.
  EXPECT_NEAR(v.toScreen({3, 1 + 4.6f}).y, 0, 1e-3);
  const pl::Vec2 w = v.toWorld(v.toScreen({-2.5f, 7}));
  EXPECT_NEAR(w.x, -2.5f, 1e-4);
  EXPECT_NEAR(w.y, 7, 1e-4);
  const auto fit = pl::camera::fitCanvas({0, 0, 1920, 1080});
  EXPECT_FLOAT_EQ(fit.scale, 1.5f);
  const pl::Vec2 p = fit.toCanvas(fit.toScreen({100, 50}));
  EXPECT_NEAR(p.x, 100, 1e-3);
  EXPECT_NEAR(p.y, 50, 1e-3);
  EXPECT_NEAR(fit.toScreen({0, 0}).y, 1080, 1e-3);  // canvas origin is the bottom-left
}

// ---- input mapping

TEST(FrontendInput, KeysAndPadButtonsMapToActions) {
  struct Case {
    const char* key;
    Action a;
  } keys[] = {{"Left", Action::RunLeft}, {"A", Action::RunLeft}, {"Right", Action::RunRight}, {"d", Action::RunRight},
              {"Space", Action::Jump},   {"Up", Action::Jump},    {"W", Action::Jump},          {"J", Action::Fire},
              {"K", Action::FireIce},    {"Escape", Action::Pause}, {"Q", Action::None},        {"", Action::None}};
  for (const auto& c : keys) EXPECT_EQ(pl::input::actionForKey(c.key), c.a) << c.key;
  struct Pad {
    const char* b;
    Action a;
  } pads[] = {{"dpleft", Action::RunLeft}, {"stickright", Action::RunRight}, {"a", Action::Jump}, {"x", Action::Fire},
              {"y", Action::FireIce},      {"start", Action::Pause},         {"b", Action::None}};
  for (const auto& c : pads) EXPECT_EQ(pl::input::actionForPadButton(c.b), c.a) << c.b;
}

TEST(FrontendInput, HeldStateKeepsTheOtherRunDirection) {
  pl::input::HeldState h;
  using V = std::vector<std::string>;
  EXPECT_EQ(h.press(Action::RunLeft), (V{"btRunLeftDown"}));
  EXPECT_EQ(h.press(Action::RunLeft), V{});  // a second key on the same action
  EXPECT_EQ(h.press(Action::RunRight), (V{"btRunRightDown"}));
  EXPECT_EQ(h.release(Action::RunRight), (V{"btRunUp", "btRunLeftDown"}));  // left is still held
  EXPECT_EQ(h.release(Action::RunLeft), V{});                               // one of two keys let go
  EXPECT_EQ(h.release(Action::RunLeft), (V{"btRunUp"}));
  EXPECT_EQ(h.release(Action::RunLeft), V{});  // nothing held
  EXPECT_EQ(h.press(Action::Fire), (V{"btFire"}));
  EXPECT_EQ(h.release(Action::Fire), V{});
  EXPECT_EQ(h.press(Action::FireIce), (V{"btFire_Ice"}));
  h.press(Action::Jump);
  EXPECT_EQ(h.releaseAll(), (V{"btJumpUp"}));
  EXPECT_FALSE(h.held(Action::Jump));
}

// A stand-in flow controller that counts its handler calls.
class FrontendProbe : public pl::Behaviour {
  PL_CLASS(FrontendProbe)
 public:
  std::vector<std::string> calls;
  bool paused = false;
  int pauseCalls = 0;
  void btRunLeftDown() { calls.push_back("btRunLeftDown"); }
  void btRunUp() { calls.push_back("btRunUp"); }
  void btJumpDown() { calls.push_back("btJumpDown"); }
  void OnApplicationPause(bool p) {
    paused = p;
    ++pauseCalls;
  }
};
PL_REGISTER(FrontendProbe) {
  c.op("btRunLeftDown", &FrontendProbe::btRunLeftDown);
  c.op("btRunUp", &FrontendProbe::btRunUp);
  c.op("btJumpDown", &FrontendProbe::btJumpDown);
  c.op("OnApplicationPause", &FrontendProbe::OnApplicationPause);
}

struct UiScene {
  pl::Engine engine;
  FrontendProbe* probe = nullptr;
  pl::UIButton* left = nullptr;
  UiScene() {
    auto* ctl = engine.createObject("controller");
    probe = ctl->addComponent<FrontendProbe>();
    left = button("btLeft", {100, 100}, "btRunLeftDown", "btRunUp");
    engine.step();
  }
  pl::UIButton* button(const std::string& name, pl::Vec2 at, const std::string& down, const std::string& up) {
    auto* go = engine.createObject(name);
    auto* r = go->addComponent<pl::UIRect>();
    r->anchor = {0, 0};
    r->offset = at;
    r->size = {120, 120};
    auto* b = go->addComponent<pl::UIButton>();
    b->onDown = {pl::Ref<pl::GameObject>(engine.find("controller")), "FrontendProbe", down, {}};
    b->onUp = {pl::Ref<pl::GameObject>(engine.find("controller")), "FrontendProbe", up, {}};
    return b;
  }
};

TEST(FrontendInput, KeyAndOnScreenButtonReachTheSameHandler) {
  UiScene s;
  pl::input::PointerRouter router;
  // A finger on the run-left button: pressed while down, released on lift.
  EXPECT_EQ(router.down(s.engine, 7, {100, 100}), s.left);
  EXPECT_TRUE(s.left->pressed());
  router.up(s.engine, 7, {100, 100});
  EXPECT_FALSE(s.left->pressed());
  // The keyboard's left arrow goes through the same handlers.
  pl::input::HeldState held;
  EXPECT_EQ(pl::input::callHandlers(s.engine, held.press(pl::input::actionForKey("Left")), "FrontendProbe"), 1);
  EXPECT_EQ(pl::input::callHandlers(s.engine, held.release(pl::input::actionForKey("Left")), "FrontendProbe"), 1);
  EXPECT_EQ(s.probe->calls, (std::vector<std::string>{"btRunLeftDown", "btRunUp", "btRunLeftDown", "btRunUp"}));
  // A handler the controller lacks is skipped, not an error.
  EXPECT_FALSE(pl::input::callHandler(s.engine, "btFire", "FrontendProbe"));
}

TEST(FrontendInput, PointerMissesAndCoveringPanelsPressNothing) {
  UiScene s;
  pl::input::PointerRouter router;
  EXPECT_EQ(router.down(s.engine, 1, {600, 600}), nullptr);  // empty screen
  EXPECT_EQ(router.heldCount(), 0u);
  // A menu panel drawn over the controls takes the tap.
  auto* cover = s.engine.createObject("pausePanel");
  auto* r = cover->addComponent<pl::UIRect>();
  r->stretch = true;
  cover->addComponent<pl::UIPanel>();
  s.engine.step();
  EXPECT_EQ(router.down(s.engine, 1, {100, 100}), nullptr);
  cover->setActive(false);
  EXPECT_EQ(router.down(s.engine, 1, {100, 100}), s.left);
  // An inactive button is not pressed.
  router.up(s.engine, 1, {100, 100});
  s.left->gameObject()->setActive(false);
  EXPECT_EQ(router.down(s.engine, 1, {100, 100}), nullptr);
  EXPECT_TRUE(s.probe->calls == (std::vector<std::string>{"btRunLeftDown", "btRunUp"}));
}

TEST(FrontendInput, BackgroundAndBackNotifyBehaviours) {
  UiScene s;
  EXPECT_EQ(pl::input::applicationPause(s.engine, true), 1);
  EXPECT_TRUE(s.probe->paused);
  s.probe->gameObject()->setActive(false);  // inactive objects are not told
  EXPECT_EQ(pl::input::applicationPause(s.engine, false), 0);
  s.probe->gameObject()->setActive(true);
  EXPECT_EQ(pl::input::applicationPause(s.engine, false), 1);
  EXPECT_FALSE(s.probe->paused);
  EXPECT_EQ(s.probe->pauseCalls, 2);
}

// The pause control in the gameplay scene: each press goes through the held state and the
// pause toggle, as the window's key and gamepad handling does.
struct PauseControlCase {
  const char* name;
  bool pad;
  const char* control;
};
void PrintTo(const PauseControlCase& c, std::ostream* os) { *os << c.name; }

class FrontendPause : public GameplaySceneTest, public ::testing::WithParamInterface<PauseControlCase> {
 protected:
  // Down and up through the window's key router.
  void press() {
    auto& r = pl::input::keyRouter();
    for (const bool down : {true, false}) {
      if (GetParam().pad) r.pad(*engine_, GetParam().control, down);
      else r.key(*engine_, GetParam().control, "", down);
    }
  }
};

TEST_P(FrontendPause, SecondPressResumesAsTheResumeButtonDoes) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  engine_->runFrames(10);
  canvasControll* cc = canvasControll::instance;
  ASSERT_TRUE(cc && cc->panelPause);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    press();
    EXPECT_TRUE(cc->panelPause->activeSelf());
    EXPECT_EQ(pl::Time::timeScale(), 0);
    engine_->runFrames(5);
    press();
    EXPECT_FALSE(cc->panelPause->activeSelf());
    EXPECT_EQ(pl::Time::timeScale(), 1);
  }
  // The on-screen pause button and then the key: the key resumes too.
  pl::input::callHandler(*engine_, "btPause");
  ASSERT_TRUE(cc->panelPause->activeSelf());
  press();
  EXPECT_FALSE(cc->panelPause->activeSelf());
}

// With the settings or the shop open above the pause panel, the control closes that panel
// first and leaves the game paused; the next press resumes.
TEST_P(FrontendPause, FirstClosesThePanelAbovePause) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  engine_->runFrames(10);
  canvasControll* cc = canvasControll::instance;
  ASSERT_TRUE(cc && cc->panelPause && cc->panelSetting && cc->panelShop);
  for (const bool settings : {true, false}) {
    SCOPED_TRACE(settings ? "settings" : "shop");
    pl::input::callHandler(*engine_, "btPause");
    pl::GameObject* above = settings ? cc->panelSetting.get() : cc->panelShop.get();
    if (settings) pl::input::callHandler(*engine_, "btSetting");
    else above->setActive(true);
    ASSERT_TRUE(above->activeInHierarchy());
    press();
    engine_->runFrames(30);
    EXPECT_FALSE(above->activeInHierarchy());
    EXPECT_TRUE(cc->panelPause->activeSelf()) << "still paused";
    press();
    engine_->runFrames(5);
    EXPECT_FALSE(cc->panelPause->activeSelf());
    EXPECT_EQ(pl::Time::timeScale(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(KeyAndPad, FrontendPause,
                         ::testing::Values(PauseControlCase{"escapeKey", false, "Escape"},
                                           PauseControlCase{"padStart", true, "start"}, PauseControlCase{"padB", true, "b"}),
                         [](const ::testing::TestParamInfo<PauseControlCase>& info) { return std::string(info.param.name); });

// ---- screenshot of the real binary

struct Png {
  bool ok = false;
  uint32_t w = 0, h = 0;
  uintmax_t bytes = 0;
};
Png readPng(const std::string& path) {
  Png p;
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), 24)) return p;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(head, sig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return p;
  auto be = [&](int o) { return uint32_t(head[o]) << 24 | uint32_t(head[o + 1]) << 16 | uint32_t(head[o + 2]) << 8 | head[o + 3]; };
  p.w = be(16);
  p.h = be(20);
  p.bytes = std::filesystem::file_size(path);
  p.ok = true;
  return p;
}

int shoot(const std::string& content, const std::string& out, const std::string& extra = "") {
  const std::string dir = std::filesystem::path(out).parent_path().string();
  const std::string cmd = std::string("\"") + PL_BINARY + "\" --screenshot \"" + out + "\" --content \"" + content + "\" --data-dir \"" +
                          dir + "/data\" --seconds 0.3 " + extra + " 2>/dev/null";
  return std::system(cmd.c_str());
}

TEST(FrontendScreenshot, DrawsTheSceneIntoANonBlankPng) {
  const auto dir = std::filesystem::temp_directory_path() / ("pl_frontend_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fixtures = std::string(PL_SOURCE_DIR) + "/tests/fixtures/frontend";
  const std::string full = (dir / "scene.png").string(), blank = (dir / "blank.png").string(), small = (dir / "small.png").string();
  ASSERT_EQ(shoot(fixtures + "/content", full), 0);
  ASSERT_EQ(shoot(fixtures + "/empty", blank), 0);
  ASSERT_EQ(shoot(fixtures + "/content", small, "--size 640x480"), 0);
  const Png a = readPng(full), b = readPng(blank), c = readPng(small);
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  EXPECT_EQ(a.w, 1280u);
  EXPECT_EQ(a.h, 720u);
  EXPECT_EQ(c.w, 640u);
  EXPECT_EQ(c.h, 480u);
  // Tiles, characters, pickups and the HUD make the picture far less compressible than the
  // empty scene's sky alone.
  EXPECT_GT(a.bytes, 3 * b.bytes) << a.bytes << " vs blank " << b.bytes;
  std::filesystem::remove_all(dir);
}

// Without a display the window says so in one line and exits, whatever SDL_VIDEODRIVER holds
// when it names no driver.
struct NoDisplayCase {
  const char* name;
  const char* env;  // `env` arguments after the display variables are removed
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class FrontendNoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(FrontendNoDisplay, IsAOneLineErrorNotACrashOrAHang) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/pl_frontend_nodisplay_" + std::to_string(::getpid());
  const std::string cmd = std::string("timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY ") + GetParam().env + " \"" + PL_BINARY +
                          "\" --data-dir \"" + dir + "\" 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 124) << "still running after 30 s";
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Environment, FrontendNoDisplay,
                         ::testing::Values(NoDisplayCase{"driverUnset", "-u SDL_VIDEODRIVER"},
                                           NoDisplayCase{"driverEmpty", "SDL_VIDEODRIVER="}),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

// A headless run that ends while a web request is starting (the country lookup at start-up,
// sent to a loopback port where nothing answers) exits cleanly: the web workers stop before
// the exit handlers tear down the TLS library that libcurl brought in.
TEST(FrontendHeadless, ExitsCleanlyWithARequestStillStarting) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/pl_headless_exit_" + std::to_string(::getpid());
  const std::string cmd = std::string("timeout 30 env PL_GEOLOCATION_URL=http://127.0.0.1:9/ \"") + PL_BINARY +
                          "\" --headless --frames 1 --data-dir \"" + dir + "\" >/dev/null 2>&1";
  for (int run = 0; run < 12; ++run) {
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ": status " << status;
  }
  std::filesystem::remove_all(dir);
}

// A campaign level named by its map is drawn as that level, as the game plays it: the same
// picture (label, theme, objects) as its number in the map order, not level 1's, on a fresh
// data folder where it is still locked, also past the configured level count.
TEST(FrontendScreenshot, ALevelNamedByItsMapIsDrawnAsItsNumber) {
  const auto dir = std::filesystem::temp_directory_path() / ("pl_named_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string content = std::string(PL_SOURCE_DIR) + "/content";
  auto picture = [&](const std::string& level) {
    const std::string out = (dir / (level + ".png")).string();
    EXPECT_EQ(shoot(content, out, "--level " + level), 0) << level;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string named = picture("C05"), numbered = picture("6"), before = picture("C04");
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(named == numbered) << "C05 is level 6 of the map order";
  EXPECT_FALSE(named == before);
  // Past the built-in level count of 50 the level shows as it plays once the configuration
  // raises the count, not as the fallback level (which every such name would then share).
  const std::string late = picture("H00"), lateNumbered = picture("61"), lateNext = picture("H01");
  EXPECT_TRUE(late == lateNumbered) << "H00 is level 61 of the map order";
  EXPECT_FALSE(late == lateNext);
  std::filesystem::remove_all(dir);
}

// A map file (as Tiled's "Play this level" passes it) is drawn as the level it is.
TEST(FrontendScreenshot, AMapFileIsDrawnAsItsLevel) {
  const auto dir = std::filesystem::temp_directory_path() / ("pl_mapfile_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string content = std::string(PL_SOURCE_DIR) + "/content";
  auto picture = [&](const std::string& level, const std::string& file) {
    const std::string out = (dir / (file + ".png")).string();
    EXPECT_EQ(shoot(content, out, "--level " + level), 0) << level;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string byFile = picture(content + "/levels/R03.tmj", "file"), byName = picture("R03", "name");
  ASSERT_FALSE(byFile.empty());
  EXPECT_TRUE(byFile == byName);
  EXPECT_FALSE(byFile == picture("R04", "other"));
  std::filesystem::remove_all(dir);
}

// The window starts a level named by its map, or by its map file, as it starts one by number.
TEST(FrontendWindow, StartsALevelNamedByItsMapOrItsFile) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("pl_frontend_level_" + std::to_string(::getpid()));
  for (const std::string& level : {std::string("R03"), std::string(PL_SOURCE_DIR) + "/content/levels/R03.tmj", std::string("14")}) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \"" +
                            std::string(PL_BINARY) + "\" --level '" + level + "' --frames 60 --data-dir \"" + dir.string() + "\" 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << said;
    EXPECT_EQ(said.find("cannot start level"), std::string::npos) << level << ": " << said;
    std::ifstream logFile(dir / "pocketleap.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("selectLevel1"), std::string::npos) << level << ": " << log;
    EXPECT_EQ(log.find("Levels/L00"), std::string::npos) << level << " played the fallback: " << log;
  }
  std::filesystem::remove_all(dir);
}

// A level drawn through the console's screenshot: the player's pixels are where the player's
// position and the camera's put them on screen.
TEST(FrontendScreenshot, PlayerIsDrawnWhereTheCameraSaysItIs) {
  const auto dir = std::filesystem::temp_directory_path() / ("pl_frontend_player_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "level.png").string(), scriptFile = (dir / "script.txt").string();
  std::ofstream(scriptFile) << "until scene 1 10\nframes 30\nplayer\nfind Main Camera\nscreenshot " << shot
                            << "\nget Main Camera:Camera.viewCenter\nget Main Camera:Camera.orthographicSize\nfind Main Camera\n";
  const std::string cmd = std::string("\"") + PL_BINARY + "\" --headless --data-dir \"" + (dir / "data").string() +
                          "\" --content \"" + PL_SOURCE_DIR + "/tests/fixtures/playthrough\" --script \"" + scriptFile +
                          "\" 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
  ASSERT_EQ(pclose(p), 0);
  ASSERT_EQ(lines.size(), 8u);
  const auto player = nlohmann::json::parse(lines[2].substr(3));
  const auto camera = nlohmann::json::parse(lines[3].substr(3));
  // What the drawing looked at: in a level, the view framed around the player (not the camera
  // object, which the game moves as before and which the drawing leaves alone).
  const auto viewCenter = nlohmann::json::parse(lines[5].substr(3));
  const float ortho = std::stof(lines[6].substr(3));
  EXPECT_EQ(nlohmann::json::parse(lines[7].substr(3)), camera) << "drawing moved the camera object";

  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(img, nullptr);
  auto px = [&](int x, int y) {
    const auto* row = static_cast<const uint8_t*>(img->pixels) + y * img->pitch;
    return std::array<int, 3>{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
  };
  pl::camera::View view;
  view.vp = pl::camera::fitViewport(img->w, img->h);
  view.center = {viewCenter[0].get<float>(), viewCenter[1].get<float>()};
  view.ortho = ortho;
  EXPECT_FLOAT_EQ(ortho, pl::camera::playOrthographicSize(view.vp.aspect(), view.vp.h));
  // The player stands low in the view and a little behind its middle, looking ahead.
  EXPECT_LT(player["x"].get<float>(), view.center.x + 0.01f);
  EXPECT_LT(player["y"].get<float>(), view.center.y);
  const pl::Vec2 at = view.toScreen({player["x"].get<float>(), player["y"].get<float>()});
  // Pixels unlike the sky at the same height (the level has nothing else near the start).
  auto unlikeSky = [&](int cx, int cy) {
    int n = 0;
    for (int y = cy - 30; y <= cy + 4; ++y) {  // above the ground line
      const auto sky = px(cx - 90, y);
      for (int x = cx - 10; x <= cx + 10; ++x) {
        const auto c = px(x, y);
        if (std::abs(c[0] - sky[0]) + std::abs(c[1] - sky[1]) + std::abs(c[2] - sky[2]) > 60) ++n;
      }
    }
    return n;
  };
  const int x = int(at.x), y = int(at.y);
  ASSERT_GT(x, 120);
  ASSERT_LT(x, img->w - 20);
  EXPECT_GT(unlikeSky(x, y), 40) << "player expected at " << x << "," << y;
  EXPECT_LT(unlikeSky(x - 60, y), 5) << "the sky beside the player";
  SDL_FreeSurface(img);
  std::filesystem::remove_all(dir);
}

// The real window on an X display (a virtual one from xvfb-run, which the install script
// provides): it opens, plays the first launch into the gameplay scene and closes after its frames.
TEST(FrontendWindow, OpensOnADisplayAndPlaysIntoTheGameplayScene) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("pl_frontend_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The X11 and D-Bus client libraries keep a few allocations until exit; under the leak checker
  // that would fail a run that is otherwise clean, so it is off for this one child.
  const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \"" +
                          std::string(PL_BINARY) +
                          "\" --frames 300 --data-dir \"" + dir.string() + "\" >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream logFile(dir / "pocketleap.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("window: started"), std::string::npos) << log;
  // The first launch's loading bar runs 3.7 s of game time; 300 frames are 5 s.
  EXPECT_NE(log.find("scene 1 gamePlay loaded"), std::string::npos) << log;
  std::filesystem::remove_all(dir);
}

// With no sound device the window runs on silently: nothing from the sound libraries on the
// terminal, one line in the log. SDL's ALSA driver is asked for by name, so the check also holds
// on a machine whose other sound servers would answer; with a sound card it opens quietly.
TEST(FrontendWindow, NoSoundDeviceIsOneLogLineAndNothingOnTheTerminal) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("pl_frontend_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=alsa ASAN_OPTIONS=detect_leaks=0 \"" +
                          std::string(PL_BINARY) + "\" --frames 30 --data-dir \"" + dir.string() + "\" 2>\"" +
                          (dir / "stderr").string() + "\" >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream errFile(dir / "stderr");
  const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
  std::ifstream logFile(dir / "pocketleap.log");
  std::string line, audioLines;
  int audio = 0;
  bool started = false;
  while (std::getline(logFile, line)) {
    if (line.find("audio:") != std::string::npos) {
      ++audio;
      audioLines += line + "\n";
    }
    started = started || line.find("window: started") != std::string::npos;
  }
  EXPECT_TRUE(started);
  EXPECT_LE(audio, 1) << audioLines;
  if (audio == 1) {
    EXPECT_NE(audioLines.find("without sound"), std::string::npos) << audioLines;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
