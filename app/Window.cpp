#include "app/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

#include "app/Art.h"
#include "app/Input.h"
#include "app/Renderer.h"
#include "app/Replay.h"
#include "app/Screenshot.h"
#include "app/SoundSynth.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pl::app {

int runWindow(const Options& opt) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // An empty SDL_VIDEODRIVER names no driver: SDL would then settle on one that needs no
  // display and run unseen, so it counts as unset.
  if ((!x11 || !*x11) && (!wl || !*wl) && (!driver || !*driver)) {
    std::cerr << "pocketleap: no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless or --screenshot FILE\n";
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::cerr << "pocketleap: cannot open a display: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("Pocket Leap", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!win) {
    std::cerr << "pocketleap: cannot open a window: " << SDL_GetError() << "\n";
    SDL_Quit();
    return 1;
  }
  SDL_SetWindowMinimumSize(win, 480, 270);
  SDL_Renderer* ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!ren) {
    std::cerr << "pocketleap: cannot draw in the window: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(ren, &info);
  const bool vsync = info.flags & SDL_RENDERER_PRESENTVSYNC;
  if (TTF_Init() != 0) log::error(std::string("window: no fonts: ") + TTF_GetError());
  IMG_Init(IMG_INIT_PNG);

  MixerAudioOut audio;
  const bool haveAudio = audio.open();
  if (haveAudio) AudioOut::install(&audio);

  int status = 0;
  {
    Renderer renderer(ren, sharedArt());
    Input input;
    AppServices::setVibrateHook([&input] { input.rumble(); });
    if (LocalAdNetwork* net = ads::localNetwork()) net->setAutoClose(true);

    Engine engine;
    // --record FILE: the attempts played are written as replays.
    std::optional<AttemptRecorder> recorder;
    for (size_t i = 0; i + 1 < opt.extra.size(); ++i)
      if (opt.extra[i] == "--record")
        recorder.emplace(opt.extra[i + 1], opt.seedSet ? std::optional<uint32_t>(opt.seed) : std::nullopt);
    if (recorder) input.onHandler = [&recorder](const std::string& op) { recorder->handler(op); };
    engine.loadSceneNow(0);
    log::info("window: started, scene " + engine.sceneName());

    const double frame = Time::kHeadlessFrame;
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double acc = 0;
    bool running = true, fullscreen = false;
    // --frames / --seconds: close after that many game frames.
    const long long limit = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60.0 + 0.5) : -1;
    long long stepped = 0;
    while (running) {
      int outW = 0, outH = 0, winW = 0, winH = 0;
      SDL_GetRendererOutputSize(ren, &outW, &outH);
      SDL_GetWindowSize(win, &winW, &winH);
      AppServices::setScreenSize(outW, outH);
      input.setScale(winW > 0 ? float(outW) / winW : 1, winH > 0 ? float(outH) / winH : 1, outW, outH);

      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) running = false;
        else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(win, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else {
          input.handle(engine, renderer, ev);
        }
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      double dt = double(now - last) / freq;
      last = now;
      if (dt > 0.25) dt = 0.25;  // after a stall, do not run the game fast to catch up
      acc += dt;
      int steps = 0;
      while (running && acc >= frame && steps < 8) {
        engine.step(frame);
        if (recorder) recorder->afterStep(engine);
        acc -= frame;
        ++steps;
        if (limit >= 0 && ++stepped >= limit) running = false;
      }
      if (steps == 8) acc = 0;
      if (haveAudio) audio.refresh();

      renderer.draw(engine, outW, outH);
      SDL_RenderPresent(ren);
      if (!vsync || input.background()) SDL_Delay(input.background() ? 16 : 1);
    }
    if (recorder) recorder->close();
    AppServices::setVibrateHook(nullptr);
    AudioOut::install(nullptr);
  }
  IMG_Quit();
  TTF_Quit();
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return status;
}

}  // namespace pl::app
