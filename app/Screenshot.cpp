#include "app/Screenshot.h"

#include "flow/LevelChoice.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "app/Art.h"
#include "app/Renderer.h"
#include "flow/gameControll.h"
#include "state/Data.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace pl::app {

int startLevel(Engine& engine, const std::string& asked, const char* who) {
  // A map file (a level maker's "Play this level" from Tiled) plays as the level it is.
  std::string level = asked;
  if (level.size() > 4 && level.compare(level.size() - 4, 4, ".tmj") == 0) level = std::filesystem::path(level).stem().string();
  if (engine.sceneIndex() != 1) engine.loadSceneNow(1);
  engine.step(Time::kHeadlessFrame);  // let the gameplay scene start
  // A level of the map order named by its template plays as its number, so the HUD shows
  // that level's number and theme as the game would; any other level template by name.
  const levelChoice::Choice choice =
      levelChoice::resolve(level, gameControll::instance ? gameControll::instance->configMapOder : std::string(),
                           [&engine](const std::string& name) { return engine.templateExists("Levels/" + name); });
  if (!choice.error.empty()) {
    std::cerr << "pocketleap: " << choice.error << "\n";
    log::error(std::string(who) + ": " + choice.error);
    return 2;
  }
  if (choice.number > 0) {
    // Any campaign level, locked or not: campaign play, no unlock limit (in memory only;
    // nothing unlocked is saved). A level past the configured level count plays as it does
    // once the remote configuration raises the count (in memory only as well).
    Data::TypePlay.set(1);
    if (gameControll* gc = gameControll::instance) {
      gc->ULL = false;
      const auto names = std::count(gc->configMapOder.begin(), gc->configMapOder.end(), '_') + 1;
      if (choice.number > gc->maxLevel) gc->maxLevel = static_cast<float>(names);
    }
    for (Behaviour* b : engine.findComponents("gameControll"))
      if (b->classInfo().op("selectLevel1")) {
        try {
          b->callOp("selectLevel1", {std::to_string(choice.number)});
          return 0;
        } catch (const std::exception& e) {
          log::error(std::string(who) + ": selectLevel1: " + e.what());
        }
        break;
      }
    std::cerr << "pocketleap: cannot start level " << asked << "\n";
    log::error(std::string(who) + ": cannot start level " + asked);
    return 2;
  }
  if (gameControll::instance && gameControll::instance->levelTam && gameControll::instance->levelTam->name() == choice.name) return 0;
  // The named level replaces the one the gameplay scene loaded by itself, as a level change in
  // the game does: never two levels (and two players) at once.
  if (auto* gc = gameControll::instance) gc->destroyLevel();
  GameObject* lv = engine.instantiate("Levels/" + choice.name);
  if (auto* gc = gameControll::instance) gc->levelTam.reset(lv);
  if (lv) return 0;
  std::cerr << "pocketleap: level " << choice.name << " not created: " << engine.lastLoadError() << "\n";
  return 1;
}

const ArtLibrary& sharedArt() {
  static ArtLibrary* lib = [] {
    auto* l = new ArtLibrary;  // lives for the process
    l->build(paths::contentDir() + "/art");
    return l;
  }();
  return *lib;
}

// SDL_image does not report a failed flush or close (a full disk, /dev/full), so the picture is
// encoded into a scratch file first and copied to `file` with every write checked.
namespace {
bool writePng(SDL_Surface* surf, const std::string& file) {
  std::error_code ec;
  std::string scratch = (std::filesystem::temp_directory_path(ec) / "pl-shot-XXXXXX").string();
  const int fd = ec ? -1 : mkstemp(scratch.data());
  if (fd < 0) {
    log::error("screenshot: no scratch file for " + file);
    return false;
  }
  ::close(fd);
  bool ok = IMG_SavePNG(surf, scratch.c_str()) == 0;
  std::string why = ok ? "" : IMG_GetError();
  if (ok) {
    std::FILE* in = std::fopen(scratch.c_str(), "rb");
    std::FILE* out = in ? std::fopen(file.c_str(), "wb") : nullptr;
    ok = in && out;
    char buf[1 << 16];
    for (size_t n = 0; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = std::fwrite(buf, 1, n, out) == n;
    if (out && std::fclose(out) != 0) ok = false;
    if (in) std::fclose(in);
    if (!ok) why = std::strerror(errno);
  }
  std::filesystem::remove(scratch, ec);
  if (!ok) log::error("screenshot: cannot write " + file + ": " + why);
  return ok;
}
}  // namespace

bool saveScreenshot(Engine& engine, const std::string& file, int width, int height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    log::error("screenshot: bad size " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) log::error(std::string("screenshot: no fonts: ") + TTF_GetError());
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surf) {
    log::error(std::string("screenshot: ") + SDL_GetError());
    return false;
  }
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf)) {
    {
      Renderer renderer(r, sharedArt());
      renderer.draw(engine, width, height);
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    ok = writePng(surf, file);
  } else {
    log::error(std::string("screenshot: no software renderer: ") + SDL_GetError());
  }
  SDL_FreeSurface(surf);
  if (ok) log::info("screenshot: wrote " + file);
  return ok;
}

namespace {


}  // namespace

int runScreenshot(const Options& opt) {
  const std::string file = extraValue(opt, "--screenshot");
  if (file.empty()) {
    std::cerr << "pocketleap: --screenshot needs a file name\n";
    return 2;
  }
  int w = kScreenshotWidth, h = kScreenshotHeight;
  if (std::string size = extraValue(opt, "--size"); !size.empty()) {
    if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      std::cerr << "pocketleap: --size needs WIDTHxHEIGHT\n";
      return 2;
    }
  }
  // A picture asked for in a folder not made yet gets its folder.
  std::error_code ec;
  if (const auto parent = std::filesystem::path(file).parent_path(); !parent.empty()) std::filesystem::create_directories(parent, ec);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "pocketleap: cannot start SDL offscreen: " << SDL_GetError() << "\n";
    return 1;
  }
  TTF_Init();
  IMG_Init(IMG_INIT_PNG);
  AppServices::setScreenSize(w, h);
  int status = 0;
  {
    Engine engine;
    engine.loadSceneNow(0);
    const std::string level = extraValue(opt, "--level");
    if (!level.empty()) status = startLevel(engine, level, "screenshot");
    const double seconds = opt.seconds >= 0 ? opt.seconds : 1.0;
    const int frames = std::max(1, int(seconds * 60.0 + 0.5));
    if (status == 0)
      for (int i = 0; i < frames; ++i) engine.step(Time::kHeadlessFrame);
    if (status != 0) {
    } else if (!saveScreenshot(engine, file, w, h)) {
      std::cerr << "pocketleap: cannot write the screenshot " << file << " (see the log)\n";
      status = 1;
    } else std::cerr << "pocketleap: screenshot " << file << " (" << w << "x" << h << "), scene " << engine.sceneName() << "\n";
  }
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace pl::app
