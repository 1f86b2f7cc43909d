#pragma once
// Game time as behaviours see it. Scaled time follows the time scale (0 pauses play, scaled
// waits, delayed calls and the physics step); real time always runs. The engine advances it
// once per frame; headless runs use a fixed 1/60 s frame so they are reproducible.
#include <cstdint>

namespace pl {

struct TimeState {
  double time = 0, realTime = 0, fixedTime = 0;
  float delta = 0, realDelta = 0, scale = 1;
  int64_t frame = 0;
};

class Time {
 public:
  static double time() { return s_.time; }                 // scaled seconds since start
  static float deltaTime() { return s_.delta; }            // scaled frame delta
  static double unscaledTime() { return s_.realTime; }     // real seconds since start
  static float unscaledDeltaTime() { return s_.realDelta; }
  static double realtimeSinceStartup() { return s_.realTime; }
  static float timeScale() { return s_.scale; }
  static void setTimeScale(float scale) { s_.scale = scale < 0 ? 0 : scale; }
  static double fixedTime() { return s_.fixedTime; }
  // During a physics step deltaTime() reads the fixed step, as behaviours' physics updates expect.
  static float fixedDeltaTime() { return kFixedStep; }
  static int64_t frameCount() { return s_.frame; }

  static constexpr float kFixedStep = 0.02f;
  static constexpr double kHeadlessFrame = 1.0 / 60.0;

  // Engine side.
  static TimeState& state() { return s_; }
  static void reset() { s_ = TimeState{}; }

 private:
  static inline TimeState s_{};
};

}  // namespace pl
