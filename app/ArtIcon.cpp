#include "app/ArtIcon.h"

#include <algorithm>

namespace pl::app {
namespace {

constexpr int kBase = 64;  // drawn at 64 px, then scaled

// Copies a w x h piece of `src` from (sx, sy).
Image crop(const Image& src, int sx, int sy, int w, int h) {
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.set(x, y, src.at(sx + x, sy + y));
  return out;
}

// Nearest-neighbour enlargement by a whole factor (pixel art stays crisp).
Image enlarge(const Image& src, int k) {
  Image out(src.w * k, src.h * k);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.set(x, y, src.at(x / k, y / k));
  return out;
}

// Reduction by a whole factor, each pixel the average of its k x k block (premultiplied, so
// transparent corners do not darken the edge).
Image reduce(const Image& src, int k) {
  Image out(src.w / k, src.h / k);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      unsigned r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          const uint32_t c = src.at(x * k + i, y * k + j);
          const unsigned ca = c & 0xff;
          r += ((c >> 24) & 0xff) * ca;
          g += ((c >> 16) & 0xff) * ca;
          b += ((c >> 8) & 0xff) * ca;
          a += ca;
        }
      if (a == 0) continue;
      const unsigned n = unsigned(k * k);
      out.set(x, y, (r / a) << 24 | (g / a) << 16 | (b / a) << 8 | (a / n));
    }
  return out;
}

Image baseIcon(const ArtLibrary& lib) {
  Image im(kBase, kBase);
  // Sky: a vertical gradient in three bands, corners cut to a rounded square.
  for (int y = 0; y < kBase; ++y) {
    const uint32_t sky = y < 20 ? 0x4aa8f0 : y < 38 ? 0x6cc0f8 : 0x9ad8ff;
    for (int x = 0; x < kBase; ++x) im.set(x, y, rgb(sky));
  }
  im.disc(14, 16, 5, rgb(0xffffff));  // a cloud
  im.disc(20, 14, 6, rgb(0xffffff));
  im.disc(26, 17, 4, rgb(0xffffff));
  im.rect(10, 17, 19, 4, rgb(0xffffff));
  // Ground: two grass-top tiles of the meadow set, 20 px showing.
  if (const Image* tiles = lib.image("tiles_C")) {
    const Image top = crop(*tiles, 32, 0, 32, 32);
    im.blit(top, 0, 44);
    im.blit(top, 32, 44);
  } else {
    im.rect(0, 44, kBase, 20, rgb(0x3a9a3a));
  }
  // The hero mid-leap, with a dash of motion behind, and the coin he is after.
  if (const Image* hero = lib.image("jack/jump_0")) {
    for (int i = 0; i < 3; ++i) im.rect(6 + i * 2, 24 + i * 5, 8 - i * 2, 2, rgba(0xffffff, 200));
    im.blit(*hero, 18, 10);
  }
  if (const Image* coin = lib.image("objects/coin")) im.blit(*coin, kBase - coin->w - 6, 6);
  // Rounded corners and a dark rim, as the game's panels have.
  const int r = 8;
  for (int y = 0; y < kBase; ++y)
    for (int x = 0; x < kBase; ++x) {
      const int dx = x < r ? r - x : x >= kBase - r ? x - (kBase - r - 1) : 0;
      const int dy = y < r ? r - y : y >= kBase - r ? y - (kBase - r - 1) : 0;
      const int d2 = dx * dx + dy * dy;
      if (d2 > r * r) im.set(x, y, 0);
      else if (d2 > (r - 2) * (r - 2) || ((dx == 0 && (x < 2 || x >= kBase - 2)) || (dy == 0 && (y < 2 || y >= kBase - 2))))
        im.set(x, y, rgb(0x1a1420));
    }
  return im;
}

}  // namespace

Image gameIcon(const ArtLibrary& lib, int size) {
  const Image base = baseIcon(lib);
  if (size >= kBase) return enlarge(base, std::max(1, size / kBase));
  return reduce(base, std::max(1, kBase / size));
}

}  // namespace pl::app
