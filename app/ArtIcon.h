#pragma once
// The game's icon (desktop entry, menus, the window), made from the drawn art: the meadow's
// grass, the hero mid-leap and a coin on a rounded sky square.
#include <string>
#include <vector>

#include "app/Art.h"

namespace pl::app {

// The sizes exported and installed (share/icons/hicolor/NxN/apps/pocketleap.png).
inline const std::vector<int>& gameIconSizes() {
  static const std::vector<int> sizes = {16, 32, 64, 128, 256};
  return sizes;
}
// The exported file of one size under the art folder.
inline std::string gameIconFile(int size) { return "appicon/pocketleap-" + std::to_string(size) + ".png"; }

// The icon at `size` pixels square, from the sprites of `lib` (the drawn art).
Image gameIcon(const ArtLibrary& lib, int size);

}  // namespace pl::app
