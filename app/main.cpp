// pocketleap: the game. Headless runs drive the frame loop without a window:
//   pocketleap --headless --frames N | --seconds S   [--data-dir DIR] [--seed N] [--content DIR]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/Version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pl::app::Options opt;
  std::string err;
  if (!pl::app::parseOptions(args, opt, err)) {
    std::cerr << "pocketleap: " << err << " (pocketleap --help lists the options)\n";
    return 2;
  }
  if (opt.help) {
    std::cout << pl::app::usage();
    return 0;
  }
  if (opt.version) {
    std::cout << pl::version::describe() << "\n";
    return 0;
  }
  return pl::app::run(opt);
}
