#include "app/Window.h"

#include "app/RunKeeper.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/Art.h"
#include "app/ArtIcon.h"
#include "flow/LevelChoice.h"
#include "flow/gameControll.h"
#include "app/Input.h"
#include "app/Renderer.h"
#include "app/Replay.h"
#include "app/Screenshot.h"
#include "app/SoundSynth.h"
#include "flow/touchControls.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
// Last: it brings in the X11 headers and their macros.
#include <SDL_syswm.h>

namespace pl::app {

double SystemFrameClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemFrameClock::sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Milliseconds since the process started (from its start time in /proc/self/stat, in clock
// ticks since boot), or -1 where that cannot be read.
static double msSinceExec() {
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');  // the name may hold spaces
  if (!p) return -1;
  int field = 2;
  unsigned long long start = 0;
  for (const char* q = p + 1; *q; ++q) {
    if (*q == ' ' && ++field == 22) {
      start = std::strtoull(q + 1, nullptr, 10);
      break;
    }
  }
  timespec ts{};
  if (field != 22 || clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9 - static_cast<double>(start) / ticks) * 1e3;
}

// The process's private memory (RssAnon in /proc/self/status), in kB; -1 where unknown.
static long rssAnonKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

double processCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// True when the machine has a GPU render device (Linux: /dev/dri/renderD*). Elsewhere assumed.
static bool gpuDevicePresent() {
#if defined(__linux__)
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
#else
  return true;
#endif
}

// GL_RENDERER of the current OpenGL context (the one SDL's OpenGL renderer made), or "".
static std::string openGlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  if (!SDL_GL_GetCurrentContext()) return "";
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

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
  auto has = [&](const char* flag) { return std::find(opt.extra.begin(), opt.extra.end(), flag) != opt.extra.end(); };
  const bool wantStats = has("--stats"), wantVsync = !has("--no-vsync");
  auto stage = [&](const char* what) {
    if (wantStats) std::printf("stats: %s %.0f ms after exec\n", what, msSinceExec());
  };
  stage("display open");
#if defined(__GLIBC__)
  // Pictures of a few hundred kB and up (textures, copies, sounds) get pages of their own that go
  // back to the system when freed: glibc would otherwise raise these limits after the first large
  // free and keep later pictures, and the free space around them, in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
  // The art is drawn from its text sources while SDL opens the window and the renderer.
  std::future<const ArtLibrary*> art = std::async(std::launch::async, [] { return &sharedArt(); });
  // --renderer: OpenGL, or SDL's own pixel copies into the window's shared-memory picture.
  std::string choice = extraValue(opt, "--renderer");
  if (choice.empty()) choice = "auto";
  const char* video = SDL_GetCurrentVideoDriver();
  const bool plainFramebuffer = video && std::strcmp(video, "x11") == 0;
  std::optional<DrawPath> path = drawPathBefore(choice, gpuDevicePresent(), plainFramebuffer);
  // On X11 the software renderer draws into the window's own shared-memory picture, not
  // through OpenGL (elsewhere SDL has only the OpenGL way).
  auto softwareFramebuffer = [plainFramebuffer] {
    if (plainFramebuffer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  };
  if (path == DrawPath::Software) softwareFramebuffer();
  // Made for OpenGL from the start when OpenGL may draw: SDL's OpenGL renderer would otherwise
  // destroy this window and create a second one.
  SDL_Window* win = SDL_CreateWindow("Pocket Leap", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | (path == DrawPath::Software ? 0 : SDL_WINDOW_OPENGL));
  if (!win) {
    std::cerr << "pocketleap: cannot open a window: " << SDL_GetError() << "\n";
    SDL_Quit();
    return 1;
  }
  SDL_SetWindowMinimumSize(win, 480, 270);
  stage("window created");
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  const bool haveWm = SDL_GetWindowWMInfo(win, &wm) == SDL_TRUE;
  const SDL_SysWMinfo wmBefore = wm;
  SDL_Renderer* ren = nullptr;
  if (path != DrawPath::Software)
    ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | (wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (ren && !path) {
    // Auto with a GPU device: OpenGL that is still a software rasteriser (a remote display,
    // Xvfb) shades every pixel of every picture; SDL's plain copies cost a fraction of that.
    const std::string gl = openGlRendererName();
    if (isSoftwareRasteriser(gl)) {
      log::info("window: OpenGL is " + gl + ", a software rasteriser: drawing with SDL's software renderer");
      SDL_DestroyRenderer(ren);
      ren = nullptr;
      softwareFramebuffer();
    }
  }
  if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!ren) {
    std::cerr << "pocketleap: cannot draw in the window: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(ren, &info);
  log::info(std::string("window: renderer ") + info.name + ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ", no vsync"));
#if defined(SDL_VIDEO_DRIVER_X11)
  // The renderer must draw into the window made above, not a replacement.
  if (haveWm && wmBefore.subsystem == SDL_SYSWM_X11 && SDL_GetWindowWMInfo(win, &wm) == SDL_TRUE && wm.info.x11.window != wmBefore.info.x11.window)
    log::error("window: the renderer replaced the window");
#else
  (void)haveWm;
  (void)wmBefore;
#endif
  // The window's picture is drawn into for the first time while the art is still being drawn on
  // its worker, not in the first frame (its first clear takes a few milliseconds).
  SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
  SDL_RenderClear(ren);
  SDL_RenderFlush(ren);
  stage("renderer ready");
  if (TTF_Init() != 0) log::error(std::string("window: no fonts: ") + TTF_GetError());
  IMG_Init(IMG_INIT_PNG);

  // The audio device opens after the first frame is shown (it takes tens of milliseconds);
  // music asked for before then starts when it opens.
  MixerAudioOut audio;
  AudioOut::install(&audio);
  bool haveAudio = false;

  int status = 0;
  {
    const ArtLibrary& drawn = *art.get();
    stage("art drawn");
    if (SDL_Surface* icon = imageToSurface(gameIcon(drawn, 64))) {  // the title bar's and task bar's picture
      SDL_SetWindowIcon(win, icon);
      SDL_FreeSurface(icon);
    }
    drawn.releaseFullPictures();  // the icon's pictures; the textures are made from the sprites as kept
    Renderer renderer(ren, drawn);
    stage("art ready");
    Input input;
    // A touch screen starts with the on-screen controls shown.
    touchControls::lastInputTouch = SDL_GetNumTouchDevices() > 0;
    AppServices::setVibrateHook([&input] { input.rumble(); });
    // The controls page names a key bound by position as this keyboard's layout labels it.
    input::setPositionLabeler([](const std::string& scancode) {
      const SDL_Keycode k = SDL_GetKeyFromScancode(SDL_GetScancodeFromName(scancode.c_str()));
      return std::string(k == SDLK_UNKNOWN ? "" : SDL_GetKeyName(k));
    });
    if (LocalAdNetwork* net = ads::localNetwork()) net->setAutoClose(true);

    Engine engine;
    // --record FILE: the attempts played are written as replays.
    std::optional<AttemptRecorder> recorder;
    for (size_t i = 0; i + 1 < opt.extra.size(); ++i)
      if (opt.extra[i] == "--record")
        recorder.emplace(opt.extra[i + 1], opt.seedSet ? std::optional<uint32_t>(opt.seed) : std::nullopt);
    // Every attempt is recorded; a won one may become the level's best run.
    RunKeeper keeper(engine);
    input.onHandler = [&recorder, &keeper](const std::string& op) {
      keeper.input(op);
      if (recorder) recorder->handler(op);
    };
    engine.loadSceneNow(0);
    stage("start scene loaded");
    // --level N|NAME|FILE.tmj: straight into that level (play-testing a map, measuring a
    // running level).
    bool levelFailed = false;
    if (const std::string level = extraValue(opt, "--level"); !level.empty()) {
      if (const int failed = startLevel(engine, level, "window")) {
        levelFailed = true;
        status = failed;
      }
    }
    log::info("window: started, scene " + engine.sceneName());

    // The loop thread asks for a higher priority (as SDL's own audio thread does), so that on a
    // busy machine its wake-up after the pacer's sleep is not held back behind other work.
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) != 0) log::info(std::string("window: normal thread priority: ") + SDL_GetError());
    const double frame = Time::kHeadlessFrame;
    SystemFrameClock clock;
    // The loop's own pace: a display without vsync (or one that ignores it) must not make the
    // loop spin; with vsync honoured there is little or nothing left to sleep.
    // It wakes 3 ms before a frame is due: on a busy machine a woken thread often waits a few
    // milliseconds for a core, and the frame still ends on time (or 3 ms less late).
    FramePacer pacer(clock, frame, 0.003);
    FrameStats stats;
    stats.begin(clock.now(), processCpuSeconds());
    bool firstFrame = true;
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double acc = 0;
    bool running = !levelFailed, fullscreen = false;
    // --frames / --seconds: close after that many game frames.
    const long long limit = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60.0 + 0.5) : -1;
    long long stepped = 0, shownFrames = 0;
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
      stats.stage("events", clock.now());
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
      stats.stage("game", clock.now());
      if (haveAudio) audio.refresh();
      stats.stage("audio", clock.now());

      renderer.draw(engine, outW, outH);
      stats.stage("draw", clock.now());
      SDL_RenderPresent(ren);
      stats.stage("present", clock.now());
      if (firstFrame) {
        firstFrame = false;
        const double ms = msSinceExec();
        if (ms >= 0) log::info("window: first frame " + std::to_string(static_cast<int>(ms + 0.5)) + " ms after start");
        stage("first frame");
        haveAudio = audio.open();
        if (!haveAudio) AudioOut::install(nullptr);
        stage("audio open");
        stats.stage("audio open", clock.now());
      }
      // A second in, the start-up workers (art, sound) are done: hand the memory their malloc
      // arenas still hold back to the system (several MB the process would otherwise keep).
      if (++shownFrames == 60) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        stats.stage("memory trim", clock.now());
      }
      if (input.background()) SDL_Delay(16);
      else pacer.frameDone();
      stats.stage("pacing", clock.now());
      stats.frame(clock.now());
    }
    stats.end(clock.now(), processCpuSeconds());
    if (wantStats) {
      // Where the window's memory sits at the end of the run.
      const Renderer::Memory m = renderer.memory();
      constexpr double MB = 1e6;
      std::printf("stats: memory RssAnon %.1f MB; art %.1f MB (%zu sprites), textures %.1f MB (%zu), sized copies %.1f MB (%zu), "
                  "text %.1f MB (%zu), fonts %zu, sounds %.1f MB\n",
                  rssAnonKb() / 1e3, drawn.pixelBytes() / MB, drawn.count(), m.textureBytes / MB, m.textures, m.copyBytes / MB,
                  m.copies, m.textBytes / MB, m.texts, m.fonts, audio.pcmBytes() / MB);
      std::printf("%s\n", stats.report().c_str());
    }
    if (recorder) recorder->close();
    AppServices::setVibrateHook(nullptr);
    input::setPositionLabeler(nullptr);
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
