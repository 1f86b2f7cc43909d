#pragma once
// The one seeded random source for every chance draw, so the same seed and inputs give the
// same game on every machine (mt19937 is fully specified; our own draws avoid the library's
// implementation-defined distributions).
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace pl {

class Random {
 public:
  static void seed(uint32_t s) { gen() = std::mt19937(s); }
  // The whole generator state as text, and back (false, state unchanged, for text that is not
  // one): a recorded run restores the state its level started with.
  static std::string state() {
    std::ostringstream out;
    out << gen();
    return out.str();
  }
  static bool setState(const std::string& text) {
    std::mt19937 g;
    if (!readState(text, g)) return false;
    gen() = g;
    return true;
  }
  static bool validState(const std::string& text) {
    std::mt19937 g;
    return readState(text, g);
  }
  // Integer in [lo, hi], both inclusive.
  static int rangeInclusive(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t x;
    do x = gen()(); while (x >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(x % span));
  }
  // Integer in [lo, hi): the upper bound excluded.
  static int range(int lo, int hiExclusive) { return hiExclusive <= lo ? lo : rangeInclusive(lo, hiExclusive - 1); }
  // Chance draw: an integer from 0 to 100 inclusive.
  static int chance() { return rangeInclusive(0, 100); }
  // Float in [0, 1).
  static float value() { return static_cast<float>(gen()() >> 8) * (1.0f / 16777216.0f); }
  static float range(float lo, float hi) { return lo + (hi - lo) * value(); }

 private:
  static bool readState(const std::string& text, std::mt19937& g) {
    std::istringstream in(text);
    in >> g;
    if (in.fail()) return false;
    in >> std::ws;
    return in.eof();
  }
  static std::mt19937& gen() {
    static std::mt19937 g(12345u);
    return g;
  }
};

}  // namespace pl
