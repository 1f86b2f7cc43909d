// Writes the physics stress map (tools/StressMap.h) as a Tiled JSON map:
//   make_stress_map CRATES OUT.tmj [--class TEMPLATE]
// CRATES objects of class TEMPLATE ("Stress/crate", the bench's plain crate, unless told) in
// four rows on a floor. The bench builds the same map in memory for BM_LevelPhysicsRatio.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/StressMap.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: make_stress_map CRATES OUT.tmj [--class TEMPLATE]\n");
    return 2;
  }
  const std::string count = argv[1];
  int crates = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), crates);
  if (ec != std::errc() || end != count.data() + count.size() || crates < 0 || crates > 1000000) {
    std::fprintf(stderr, "make_stress_map: CRATES must be a whole number from 0 to 1000000, not '%s'\n", argv[1]);
    return 2;
  }
  std::string crateClass = "Stress/crate";
  if (argc == 5) {
    if (std::string(argv[3]) != "--class") {
      std::fprintf(stderr, "make_stress_map: unknown option '%s'\n", argv[3]);
      return 2;
    }
    crateClass = argv[4];
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << pl::stress::stressMap(crates, crateClass).dump(1) << '\n';
  if (!out) {
    std::fprintf(stderr, "make_stress_map: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %d crates\n", argv[2], crates);
  return 0;
}
