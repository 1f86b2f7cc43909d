#pragma once
// The game in a window: SDL2 video, input, audio; the engine stepped at a fixed 1/60 s per
// simulated frame whatever the display's refresh rate.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"

namespace pl::app {

// Opens the window and plays until it is closed. Without a display it says so on stderr and
// returns non-zero. --stats prints frame and CPU figures when it closes; --no-vsync presents
// without waiting for the display (the frame pacer alone holds the pace).
int runWindow(const Options& opt);

// How the window draws (--renderer gpu|software|auto). "gpu" is SDL's OpenGL renderer;
// "software" is SDL's software renderer. "auto", the default, draws in software where OpenGL
// would be a software rasteriser and the display takes plain pictures (X11's shared memory):
// for this game's 2D pictures copies cost a fraction of a rasteriser's per-pixel shading.
// Elsewhere (Wayland) SDL hands even software pictures to OpenGL, so auto keeps OpenGL.
enum class DrawPath { Gpu, Software };
// The path decided before any OpenGL is loaded; nullopt (auto on a machine with a GPU device)
// means: make the OpenGL renderer and ask its driver (isSoftwareRasteriser).
inline std::optional<DrawPath> drawPathBefore(const std::string& choice, bool gpuDevicePresent, bool plainFramebuffer) {
  if (choice == "gpu") return DrawPath::Gpu;
  if (choice == "software") return DrawPath::Software;
  if (!plainFramebuffer) return DrawPath::Gpu;
  // Without a GPU device OpenGL can only be a software rasteriser, and loading it would cost
  // start-up time for nothing.
  if (!gpuDevicePresent) return DrawPath::Software;
  return std::nullopt;
}
// True when an OpenGL driver's GL_RENDERER names a software rasteriser (llvmpipe and kin).
inline bool isSoftwareRasteriser(std::string glRenderer) {
  std::transform(glRenderer.begin(), glRenderer.end(), glRenderer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "gdi generic", "basic render"})
    if (glRenderer.find(name) != std::string::npos) return true;
  return false;
}

// Time as the frame loop sees it: a steady clock and a sleep. Tests give a fake one.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual double now() = 0;  // seconds, steady
  virtual void sleepFor(double seconds) = 0;
};

// The wall clock: std::chrono::steady_clock and a thread sleep.
class SystemFrameClock : public FrameClock {
 public:
  double now() override;
  void sleepFor(double seconds) override;
};

// Holds the loop to one frame per `frameTime`: after each presented frame it sleeps until the
// next frame is due. Where vsync already held the frame that long there is nothing left to
// sleep. A frame that ran late moves the schedule on instead of being made up with short frames.
// With `wakeEarly` it sleeps until that long before the frame is due: the schedule is the same
// (one frame per frameTime), and a sleep that wakes late by up to that much still ends the frame
// on time; on a busy machine a woken thread often waits a few milliseconds for a core.
class FramePacer {
 public:
  explicit FramePacer(FrameClock& clock, double frameTime = 1.0 / 60.0, double wakeEarly = 0)
      : clock_(clock),
        frameTime_(frameTime > 0 ? frameTime : 1.0 / 60.0),
        early_(std::clamp(wakeEarly, 0.0, frameTime_ / 2)),
        next_(clock.now() + frameTime_) {}
  void frameDone() {
    const double now = clock_.now();
    lastSleep_ = 0;
    if (now < next_ - early_) {
      lastSleep_ = next_ - early_ - now;
      clock_.sleepFor(lastSleep_);
      next_ += frameTime_;
    } else if (now - next_ < frameTime_) {
      next_ += frameTime_;  // a little late (or vsync waited): the schedule holds
    } else {
      next_ = now + frameTime_;  // far behind: start again from now rather than rush to catch up
    }
  }
  double frameTime() const { return frameTime_; }
  double lastSleep() const { return lastSleep_; }

 private:
  FrameClock& clock_;
  double frameTime_;
  double early_;
  double next_;
  double lastSleep_ = 0;
};

// Frame times and the process's CPU time over a run, for --stats.
class FrameStats {
 public:
  // A frame longer than this is a visible hitch at 60 fps (more than one vsync missed).
  static constexpr double kLongFrame = 0.020;

  void begin(double wallNow, double cpuNow) {
    times_.clear();
    last_ = stageStart_ = wallStart_ = wallEnd_ = wallNow;
    cpuStart_ = cpuEnd_ = cpuNow;
    longFrames_ = 0;
    longByStage_.clear();
    slowest_ = {};
    current_ = {};
  }
  // The stage of the frame that ran from the previous mark (or the frame's start) to `wallNow`.
  // `stage` must outlive the stats (a string literal).
  void stage(const char* stage, double wallNow) {
    const double d = wallNow - stageStart_;
    stageStart_ = wallNow;
    if (d > current_.stageSeconds) current_ = {0, stage, d};
  }
  void frame(double wallNow) {
    const double d = wallNow - last_;
    times_.push_back(d);
    current_.seconds = d;
    if (d > kLongFrame) {
      ++longFrames_;
      auto it = std::find_if(longByStage_.begin(), longByStage_.end(),
                             [&](const auto& e) { return std::string(e.first) == current_.stage; });
      if (it == longByStage_.end()) longByStage_.emplace_back(current_.stage, 1);
      else ++it->second;
    }
    if (d > slowest_.seconds) slowest_ = current_;
    current_ = {};
    last_ = stageStart_ = wallNow;
  }
  int longFrames() const { return longFrames_; }
  // The long frames by the stage that took most of each, in the order the stages first led one.
  const std::vector<std::pair<const char*, int>>& longFramesByStage() const { return longByStage_; }
  // The slowest frame's time, the stage that took most of it and that stage's time (seconds).
  double slowestFrame() const { return slowest_.seconds; }
  const char* slowestStage() const { return slowest_.stage; }
  double slowestStageSeconds() const { return slowest_.stageSeconds; }
  void end(double wallNow, double cpuNow) {
    wallEnd_ = wallNow;
    cpuEnd_ = cpuNow;
  }
  int frames() const { return static_cast<int>(times_.size()); }
  // The frame time (seconds) that `fraction` (0..1) of the frames stay at or under (nearest rank).
  double percentile(double fraction) const {
    if (times_.empty()) return 0;
    std::vector<double> v = times_;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(v.size())));
    return v[rank == 0 ? 0 : rank - 1];
  }
  double cpuSeconds() const { return cpuEnd_ - cpuStart_; }
  double wallSeconds() const { return wallEnd_ - wallStart_; }
  std::string report() const {
    std::string by;
    for (const auto& [stage, n] : longByStage_) by += (by.empty() ? " (" : ", ") + std::string(stage) + " " + std::to_string(n);
    if (!by.empty()) by += ")";
    char buf[512];
    const double wall = wallSeconds();
    std::snprintf(buf, sizeof buf,
                  "stats: %d frames in %.2f s (%.1f fps); frame ms p50 %.2f p95 %.2f p99 %.2f max %.2f; "
                  "over 20 ms %d%s; slowest %.2f ms, most in %s %.2f ms; cpu %.2f s (%.2f cores)",
                  frames(), wall, wall > 0 ? frames() / wall : 0.0, percentile(0.5) * 1e3, percentile(0.95) * 1e3,
                  percentile(0.99) * 1e3, percentile(1.0) * 1e3, longFrames_, by.c_str(), slowest_.seconds * 1e3,
                  slowest_.stage, slowest_.stageSeconds * 1e3, cpuSeconds(), wall > 0 ? cpuSeconds() / wall : 0.0);
    return buf;
  }

 private:
  struct Frame {
    double seconds = 0;
    const char* stage = "-";
    double stageSeconds = 0;
  };
  std::vector<double> times_;
  double last_ = 0, stageStart_ = 0, wallStart_ = 0, wallEnd_ = 0, cpuStart_ = 0, cpuEnd_ = 0;
  int longFrames_ = 0;
  std::vector<std::pair<const char*, int>> longByStage_;
  Frame slowest_, current_;
};

// CPU seconds used by the whole process so far (all threads).
double processCpuSeconds();

}  // namespace pl::app
