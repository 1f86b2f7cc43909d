// The coded art: tilesets for the eight level themes, the four characters with their animation
// frames and skins, level objects, pickups and the HUD. Everything is drawn at 100 pixels per
// world unit (a 32x32 tile is 0.32 units). Sprite names are listed in content/art/README.md.
#include <cmath>
#include <string>

#include "app/Art.h"

namespace pl::app {
namespace {

// Small deterministic noise for speckles, so the art is the same every run.
uint32_t hash(int x, int y, int s) {
  // The arithmetic is unsigned, so negative coordinates and overflowing products wrap in a defined
  // way.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(s) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Folds the high bits into the low ones, which matter most to callers because they reduce the
  // result with %.
  return h ^ (h >> 16);
}

// The letter ends the sprite names "tiles_" and "ui/level_" and also seeds the grass fringe, so
// changing it renames those sprites and reshapes the grass.
struct Theme {
  char letter;
  uint32_t top, topLight, dirt, dirtDark, accent;
};
// Each row yields a tileset and a level button through the loops in drawCodedArt, so a new theme
// needs only a new row here.
const Theme kThemes[] = {
    {'C', 0x5fbf3f, 0x9be05a, 0x9a6337, 0x6e4424, 0xc9905a},  // classic meadow
    {'R', 0x7d9a5a, 0xa9c27d, 0x7b7f86, 0x55585e, 0xa3a7ad},  // rocky hills
    {'S', 0xf2f7fb, 0xffffff, 0x7fa4c4, 0x587a99, 0xc7e3f5},  // snow
    {'N', 0x2f7a5c, 0x45a37e, 0x4b3a5e, 0x2f2440, 0x7a63a0},  // night forest
    {'D', 0xe8c66a, 0xf7e09a, 0xd08a45, 0xa9652e, 0xf0b070},  // desert
    {'T', 0x6f9a3a, 0x97c05a, 0xc2a36b, 0x8f7446, 0xe1c88f},  // temple stones
    {'H', 0xf07a2a, 0xffc040, 0x5a2a2a, 0x3a1818, 0x8a3a2a},  // lava caves
    {'B', 0xf59ac8, 0xffc6e2, 0x7a4a34, 0x58321f, 0xa86a4a},  // candy land
};

// Tile side in pixels. Many offsets in the tile drawing are plain numbers chosen for 32, so
// changing T alone would misplace them.
constexpr int T = 32;

// Fills the whole cell with opaque pixels, so it has to run before grassTop and edge, which paint
// over it.
void dirt(Image& im, int ox, int oy, const Theme& th, int seed) {
  im.rect(ox, oy, T, T, rgb(th.dirt));
  for (int y = 0; y < T; ++y)
    for (int x = 0; x < T; ++x) {
      // Out of 100 values, 0 to 5 give a dark speck and 6 to 8 an accent, so about 6% and 3% of
      // the pixels.
      const uint32_t h = hash(x + ox, y + oy, seed) % 100;
      if (h < 6) im.set(ox + x, oy + y, rgb(th.dirtDark));
      else if (h < 9) im.set(ox + x, oy + y, rgb(th.accent));
    }
  // a few stones
  for (int k = 0; k < 3; ++k) {
    // Stones start at columns 4 to 25 and rows 10 to 27. At 4 by 3 pixels they end by column 28
    // and row 29, inside the cell, so they can't spill into the next tile.
    const int sx = 4 + int(hash(k, seed, 7) % 22), sy = 10 + int(hash(seed, k, 9) % 18);
    im.rect(ox + sx, oy + sy, 4, 3, rgb(th.dirtDark));
    im.rect(ox + sx + 1, oy + sy, 2, 1, rgb(th.accent));
  }
}

void grassTop(Image& im, int ox, int oy, const Theme& th) {
  im.rect(ox, oy, T, 8, rgb(th.top));
  im.rect(ox, oy, T, 2, rgb(th.topLight));
  for (int x = 0; x < T; ++x) {
    // Gives the grass a ragged lower edge: d runs from 8 to 11, adding 0 to 3 darker pixels under
    // the band. With d = 10, rows 8 and 9 are filled.
    const int d = 8 + int(hash(x + ox, 1, th.letter) % 4);
    for (int y = 8; y < d; ++y) im.set(ox + x, oy + y, rgb(th.top, 0.85f));
  }
}

// Paints two-pixel strips just inside the cell. It comes after dirt and grass so that the border
// stays on top.
void edge(Image& im, int ox, int oy, const Theme& th, bool left, bool right, bool bottom) {
  const uint32_t dark = rgb(th.dirtDark, 0.8f);
  if (left) im.rect(ox, oy, 2, T, dark);
  if (right) im.rect(ox + T - 2, oy, 2, T, dark);
  if (bottom) im.rect(ox, oy + T - 2, T, 2, dark);
}

// Builds a sheet of 16 cells in two rows of eight, 256 by 64 pixels. A tile is identified by its
// position, so inserting one would renumber those after it.
Image tileset(const Theme& th) {
  Image im(8 * T, 2 * T);
  // Turns a cell number into its top-left pixel: cell 10 is column 2 of row 1, so (64, 32).
  auto cell = [](int i) { return std::pair<int, int>{(i % 8) * T, (i / 8) * T}; };
  // 0..2: top-left, top, top-right; 3: fill; 4: left; 5: right; 6: bottom; 7: floating block
  for (int i = 0; i < 8; ++i) {
    auto [x, y] = cell(i);
    // A different seed per cell varies the specks and stones from tile to tile.
    dirt(im, x, y, th, i + 1);
  }
  for (int i : {0, 1, 2, 7}) {
    auto [x, y] = cell(i);
    grassTop(im, x, y, th);
  }
  {
    auto [x, y] = cell(0);
    edge(im, x, y, th, true, false, false);
  }
  {
    auto [x, y] = cell(2);
    edge(im, x, y, th, false, true, false);
  }
  {
    auto [x, y] = cell(4);
    edge(im, x, y, th, true, false, false);
  }
  {
    auto [x, y] = cell(5);
    edge(im, x, y, th, false, true, false);
  }
  {
    auto [x, y] = cell(6);
    edge(im, x, y, th, false, false, true);
  }
  {
    auto [x, y] = cell(7);
    edge(im, x, y, th, true, true, true);
  }
  // 8: brick
  {
    auto [x, y] = cell(8);
    // Fills the cell with mortar first; the 14 by 6 bricks on a 16 by 8 grid leave two-pixel
    // joints of it showing.
    im.rect(x, y, T, T, rgb(0x3a2418));
    for (int r = 0; r < 4; ++r)
      for (int c = -1; c < 3; ++c) {
        // Odd rows shift by 8 pixels. Starting at c = -1 fills the gap this opens on the left:
        // that brick begins at x - 7 and shows its last 7 columns.
        const int bx = x + c * 16 + (r % 2) * 8 + 1, by = y + r * 8 + 1;
        // The column test clips to the cell. Image clips only at the sheet's border, so a shifted
        // brick would otherwise run into the next tile.
        for (int j = 0; j < 6; ++j)
          for (int i = 0; i < 14; ++i)
            if (bx + i >= x && bx + i < x + T) im.set(bx + i, by + j, rgb(0xb8553a, j == 0 ? 1.2f : 1.0f));
      }
  }
  // 9: wooden box
  {
    auto [x, y] = cell(9);
    im.rect(x, y, T, T, rgb(0x6b3f1d));
    im.rect(x + 2, y + 2, T - 4, T - 4, rgb(0xc08040));
    for (int k = 0; k < T - 4; ++k) {
      im.set(x + 2 + k, y + 2 + k, rgb(0x6b3f1d));
      im.set(x + 3 + k, y + 2 + k, rgb(0x6b3f1d));
      im.set(x + T - 3 - k, y + 2 + k, rgb(0x6b3f1d));
    }
  }
  // 10: spikes
  {
    auto [x, y] = cell(10);
    // Four spikes, each 8 pixels wide, rise from the cell's bottom to row 14. The second triangle
    // repaints the right half darker as shading, and the area above stays transparent.
    for (int k = 0; k < 4; ++k) {
      im.tri(float(x + k * 8), float(y + T), float(x + k * 8 + 8), float(y + T), float(x + k * 8 + 4), float(y + 14), rgb(0xb8c0cc));
      im.tri(float(x + k * 8 + 4), float(y + T), float(x + k * 8 + 8), float(y + T), float(x + k * 8 + 4), float(y + 14), rgb(0x7a8290));
    }
  }
  // 11: ice, 12: sand, 13: moss
  {
    auto [x, y] = cell(11);
    im.rect(x, y, T, T, rgb(0x9fdcf5));
    im.rect(x, y, T, 4, rgb(0xe6f8ff));
    for (int k = 0; k < 10; ++k) im.set(x + 6 + k, y + 10 + k, rgb(0xffffff));
    for (int k = 0; k < 6; ++k) im.set(x + 18 + k, y + 16 + k, rgb(0xffffff));
  }
  {
    auto [x, y] = cell(12);
    im.rect(x, y, T, T, rgb(0xe0c070));
    for (int j = 0; j < T; ++j)
      for (int i = 0; i < T; ++i)
        if (hash(i, j, 12) % 9 == 0) im.set(x + i, y + j, rgb(0xb8953f));
  }
  {
    auto [x, y] = cell(13);
    dirt(im, x, y, th, 13);
    im.rect(x, y, T, 10, rgb(0x3f8a2a));
    // Tufts two pixels wide hang every three columns, 3 to 10 pixels long, so the moss reaches row
    // 19 at most.
    for (int i = 0; i < T; i += 3) im.rect(x + i, y + 10, 2, 3 + int(hash(i, 13, 5) % 8), rgb(0x3f8a2a));
  }
  // 14: plant decoration (transparent background)
  {
    auto [x, y] = cell(14);
    for (int k = 0; k < 5; ++k) {
      // Stems stand at columns 6, 11, 16, 21 and 26, leaning left for even k and right for odd.
      // The flower is drawn afterwards, over the middle one.
      const int bx = x + 6 + k * 5;
      im.line(bx, y + T - 1, bx + (k % 2 ? 2 : -2), y + 14 + int(hash(k, 0, 14) % 8), rgb(th.top, 0.8f));
    }
    im.disc(float(x + 16), float(y + 14), 3, rgb(0xffe060));
    im.disc(float(x + 16), float(y + 14), 1.5f, rgb(0xff8040));
  }
  // 15: one-way thin platform (wooden)
  {
    auto [x, y] = cell(15);
    // Only the plank and its two short brackets are painted; the rest of the cell stays
    // transparent.
    im.rect(x, y, T, 10, rgb(0x8a5a2b));
    im.rect(x, y, T, 2, rgb(0xc08a4a));
    im.rect(x + 3, y + 10, 3, 6, rgb(0x6b3f1d));
    im.rect(x + T - 6, y + 10, 3, 6, rgb(0x6b3f1d));
  }
  return im;
}

// ---- characters

struct Character {
  // The name becomes the prefix of the character's frame names and the ending of its portrait's
  // name. The flags switch on extra layers in drawCharacter.
  const char* name;
  uint32_t hair, skin, shirt, pants, shoes;
  bool longHair, cap, glasses;
};
const Character kCharacters[] = {
    {"jack", 0x7a4a22, 0xf5c9a0, 0xd83a3a, 0x3a5ad8, 0x302020, false, false, false},
    {"candy", 0xf070b0, 0xf8d4b8, 0xffd040, 0x9040c0, 0xc02070, true, false, false},
    {"bob", 0x2a8a3a, 0xd9a27a, 0x40b050, 0x7a5030, 0x302010, false, true, false},
    {"harry", 0x202028, 0xf0c090, 0x3a8ad8, 0x6a6a78, 0x202020, false, false, true},
};

// Frame size in pixels. Parts of a pose that reach past it are clipped by the drawing calls.
constexpr int CW = 24, CH = 32;

// One pose of a character. legA/legB: foot offsets (x) of the two legs; armL/armR: -1 down,
// 0 forward, 1 up; bob: body drop in pixels; eyes: 0 open, 1 closed, 2 crossed.
struct Pose {
  // The defaults describe a standing figure, so a pose lists only what differs. Designated
  // initialisers must follow the declaration order, so reordering these fields would break the
  // lists in addCharacter.
  int legA = 0, legB = 0, liftA = 0, liftB = 0;
  int armL = -1, armR = -1;
  int bob = 0;
  int eyes = 0;
  bool tuck = false;
};

// Paints from back to front: legs, body, arms, head, hair, then face. Since rect overwrites,
// moving a step changes what covers what.
Image drawCharacter(const Character& c, const Pose& p) {
  Image im(CW, CH);
  const int by = 2 + p.bob;  // head top
  const uint32_t outline = rgb(0x1a1420);
  // legs
  const int hipY = by + 20;
  // With no offsets, the legs stand at columns 8 to 10 and 12 to 14. With bob 0 and no lift, the
  // shoes end on row 31, the last of the frame.
  auto leg = [&](int dx, int lift) {
    const int x = 9 + dx, len = p.tuck ? 5 : 8;
    im.rect(x, hipY - lift, 3, len, rgb(c.pants));
    // The shoe is one pixel wider than the leg, and the extra pixel goes on the left when dx is
    // negative.
    im.rect(x - (dx < 0 ? 1 : 0), hipY - lift + len, 4, 2, rgb(c.shoes));
  };
  leg(p.legA - 1, p.liftA);
  leg(p.legB + 3, p.liftB);
  // body
  im.rect(7, by + 11, 10, 10, rgb(c.shirt));
  im.rect(7, by + 11, 10, 2, rgb(c.shirt, 1.2f));
  im.rect(7, by + 19, 10, 2, rgb(c.pants));
  // arms
  auto arm = [&](int side, int state) {
    // Columns 5 and 17 put the two-pixel arms right beside the shirt, which spans 7 to 16.
    const int x = side < 0 ? 5 : 17;
    if (state < 0) {
      im.rect(x, by + 12, 2, 7, rgb(c.shirt, 0.85f));
      im.rect(x, by + 19, 2, 2, rgb(c.skin));
    } else if (state == 0) {
      im.rect(side < 0 ? x - 2 : x, by + 13, 4, 2, rgb(c.shirt, 0.85f));
      // A forward arm points away from the body on its own side: the left hand lands on columns 1
      // and 2, the right on 21 and 22.
      im.rect(side < 0 ? x - 4 : x + 4, by + 13, 2, 2, rgb(c.skin));
    } else {
      im.rect(x, by + 6, 2, 7, rgb(c.shirt, 0.85f));
      im.rect(x, by + 4, 2, 2, rgb(c.skin));
    }
  };
  arm(-1, p.armL);
  arm(1, p.armR);
  // head
  im.rect(6, by + 1, 12, 10, rgb(c.skin));
  im.rect(7, by, 10, 1, rgb(c.skin));
  // hair
  im.rect(6, by - 1, 12, 3, rgb(c.hair));
  im.rect(5, by + 1, 2, 4, rgb(c.hair));
  // Drawn after the shirt, so the long strands fall over the shoulders.
  if (c.longHair) {
    im.rect(4, by + 1, 3, 12, rgb(c.hair));
    im.rect(17, by + 1, 3, 10, rgb(c.hair));
    im.disc(19, by + 1, 2, rgb(0xffffff));  // bow
  }
  if (c.cap) {
    // The cap is painted in the hair colour, so for a capped character that field sets both.
    im.rect(5, by - 2, 14, 4, rgb(c.hair));
    im.rect(14, by + 1, 7, 2, rgb(c.hair, 0.8f));  // peak facing right
  }
  // eyes (facing right)
  if (p.eyes == 0) {
    im.rect(12, by + 4, 2, 3, rgb(0xffffff));
    im.rect(15, by + 4, 2, 3, rgb(0xffffff));
    im.rect(13, by + 5, 1, 2, rgb(0x101018));
    im.rect(16, by + 5, 1, 2, rgb(0x101018));
  } else if (p.eyes == 1) {
    im.rect(12, by + 6, 2, 1, rgb(0x101018));
    im.rect(15, by + 6, 2, 1, rgb(0x101018));
  } else {
    // Draws two small crosses, at columns 12 to 14 and 15 to 17, from their four diagonals.
    for (int k = 0; k < 3; ++k) {
      im.set(12 + k, by + 4 + k, rgb(0x101018));
      im.set(14 - k, by + 4 + k, rgb(0x101018));
      im.set(15 + k, by + 4 + k, rgb(0x101018));
      im.set(17 - k, by + 4 + k, rgb(0x101018));
    }
  }
  if (c.glasses) {
    im.ring(13, by + 5.5f, 2.5f, 1, rgb(0x202020));
    im.ring(16.5f, by + 5.5f, 2.5f, 1, rgb(0x202020));
  }
  im.rect(14, by + 8, 3, 1, rgb(0xa04040));  // mouth
  // Comes last so that it wraps the finished silhouette. It fills only transparent pixels, so the
  // figure keeps its own.
  im.outline(outline);
  return im;
}

// Each pass turns the image clockwise: the top-left pixel moves to the top right. The mask reduces
// the count to 0 to 3, so four turns equal none.
Image rotate90(const Image& src, int quarterTurns) {
  Image out = src;
  for (int q = 0; q < (quarterTurns & 3); ++q) {
    Image r(out.h, out.w);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) r.set(out.h - 1 - y, x, out.at(x, y));
    out = r;
  }
  // keep the frame size when the image is not square: centre it
  if (out.w != src.w) {
    // A 24 by 32 frame turned once is 32 by 24. Centring it at offset (-4, 4) cuts four columns
    // from each side but keeps the frame size. A half turn already has the right size and skips
    // this.
    Image fit(src.w, src.h);
    fit.blit(out, (src.w - out.w) / 2, (src.h - out.h) / 2);
    return fit;
  }
  return out;
}

// Moves each colour channel towards the tint by amount and scales alpha. With white and 0.5, a
// channel of 100 becomes 177. amount and alpha should stay within 0 to 1, because the results are
// packed without clamping.
Image tint(const Image& src, uint32_t rgbHex, float amount, float alpha = 1) {
  Image out = src;
  const float tr = float((rgbHex >> 16) & 0xFF), tg = float((rgbHex >> 8) & 0xFF), tb = float(rgbHex & 0xFF);
  for (auto& p : out.px) {
    float r = float(p >> 24), g = float((p >> 16) & 0xFF), b = float((p >> 8) & 0xFF), a = float(p & 0xFF) * alpha;
    r += (tr - r) * amount, g += (tg - g) * amount, b += (tb - b) * amount;
    p = (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a);
  }
  return out;
}

Image shielded(const Image& src) {
  Image out = src;
  // ring blends, so the figure shows through the bubble. The centre and loop bounds come from CW
  // and CH, so this fits character frames only.
  out.ring(CW / 2.0f, CH / 2.0f + 1, 11.5f, 1.5f, rgba(0x7fe8ff, 200));
  for (int y = 0; y < CH; ++y)
    for (int x = 0; x < CW; ++x) {
      const float dx = x + 0.5f - CW / 2.0f, dy = y + 0.5f - CH / 2.0f - 1;
      if (dx * dx + dy * dy < 10.5f * 10.5f) out.blend(x, y, rgba(0x7fe8ff, 40));
    }
  // rect overwrites, so the glint replaces the pixels below it instead of blending with them.
  out.rect(7, 7, 2, 2, rgba(0xffffff, 220));
  return out;
}

void addCharacter(ArtLibrary& lib, const Character& c) {
  // Frames are gathered first so that the loop at the end can store each one twice, plain and
  // shielded, without listing the poses again.
  std::vector<std::pair<std::string, Image>> frames;
  auto add = [&](const std::string& n, const Image& im) { frames.emplace_back(n, im); };
  add("idle_0", drawCharacter(c, {}));
  add("idle_1", drawCharacter(c, {.bob = 1}));
  add("run_0", drawCharacter(c, {.legA = -3, .legB = 2, .liftB = 2, .armL = 0, .armR = -1}));
  add("run_1", drawCharacter(c, {.legA = -1, .legB = 0, .liftA = 1, .bob = 1}));
  add("run_2", drawCharacter(c, {.legA = 2, .legB = -3, .liftA = 2, .armL = -1, .armR = 0}));
  add("run_3", drawCharacter(c, {.legA = 0, .legB = -1, .liftB = 1, .bob = 1}));
  // Kept in a variable because the double-jump frames are this same picture in four quarter turns.
  const Image jump = drawCharacter(c, {.legA = -1, .legB = 1, .liftA = 3, .liftB = 1, .armL = 1, .armR = 1, .tuck = true});
  add("jump_0", jump);
  add("jump_1", drawCharacter(c, {.legA = -1, .legB = 1, .liftA = 2, .liftB = 2, .armL = 1, .armR = 0, .tuck = true}));
  add("fall_0", drawCharacter(c, {.legA = -2, .legB = 2, .armL = 1, .armR = 1, .bob = -1}));
  add("fall_1", drawCharacter(c, {.legA = -1, .legB = 1, .armL = 0, .armR = 1, .bob = -1}));
  for (int q = 0; q < 4; ++q) add("doublejump_" + std::to_string(q), rotate90(jump, q));
  add("walljump_0", drawCharacter(c, {.legA = 2, .legB = 3, .liftA = 3, .armL = 1, .armR = 0}));
  add("walljump_1", drawCharacter(c, {.legA = 2, .legB = 3, .liftB = 3, .armL = 0, .armR = 1}));
  add("victory_0", drawCharacter(c, {.armL = 1, .armR = 1, .eyes = 1}));
  add("victory_1", drawCharacter(c, {.liftA = 2, .liftB = 2, .armL = 1, .armR = 0, .bob = -2, .eyes = 1}));
  const Image hurt = drawCharacter(c, {.legA = -2, .legB = 2, .armL = 1, .armR = 1, .eyes = 2});
  add("die_0", tint(hurt, 0xffffff, 0.5f));
  add("die_1", rotate90(hurt, 2));
  // Half the alpha and a strong pull to white give a pale, see-through figure; the next frame is
  // back to normal.
  add("revive_0", tint(drawCharacter(c, {.eyes = 1}), 0xffffff, 0.6f, 0.5f));
  add("revive_1", drawCharacter(c, {.armL = 0, .armR = 0}));
  const std::string base = c.name;
  for (auto& [n, im] : frames) {
    // The shielded copy has to be made first, since the following line moves the pixels out of im.
    lib.add(base + "/shield/" + n, shielded(im));
    lib.add(base + "/" + n, std::move(im));
  }
  lib.add(std::string("portrait_") + c.name, drawCharacter(c, {.armL = 0, .armR = 1}));
}

// ---- level objects and pickups

Image flag(bool raised) {
  Image im(24, 48);
  im.rect(3, 4, 3, 44, rgb(0x8a8a96));
  im.rect(3, 4, 1, 44, rgb(0xc0c0cc));
  im.disc(4.5f, 3.5f, 3, rgb(0xffd040));
  im.rect(0, 44, 10, 4, rgb(0x5a5a66));
  // The cloth hangs from row 6 when raised and row 30 when lowered; both triangles follow this
  // value.
  const int top = raised ? 6 : 30;
  const uint32_t col = raised ? rgb(0x40c050) : rgb(0x9a9aa8);
  im.tri(6, float(top), 23, float(top + 6), 6, float(top + 12), col);
  im.tri(6, float(top + 1), 18, float(top + 5), 6, float(top + 6), raised ? rgb(0x70e080) : rgb(0xb8b8c4));
  im.outline(rgb(0x1a1420));
  return im;
}

Image door(bool open) {
  Image im(64, 64);
  im.rect(8, 20, 48, 44, rgb(0x6a6a78));
  // The disc is as wide as the block below it, 48 pixels, and rounds its top into an arch. The
  // 36-pixel opening is built the same way.
  im.disc(32, 24, 24, rgb(0x6a6a78));
  // Joints in every other course shift by 6 pixels. They are drawn before the opening, which then
  // covers those in its area.
  for (int y = 4; y < 64; y += 8)
    for (int x = 8; x < 56; x += 12) im.rect(x + ((y / 8) % 2) * 6, y, 1, 8, rgb(0x55555f));
  im.rect(14, 24, 36, 40, rgb(open ? 0x100c18 : 0x8a5a2b));
  im.disc(32, 24, 18, rgb(open ? 0x100c18 : 0x8a5a2b));
  if (!open) {
    for (int x = 20; x < 48; x += 8) im.rect(x, 8, 1, 56, rgb(0x6b3f1d));
    im.disc(42, 42, 2.5f, rgb(0xffd040));
  } else {
    // An open door shows six small lights climbing to the right, each 4 pixels across and 6 up
    // from the last.
    for (int k = 0; k < 6; ++k) im.disc(22.0f + k * 4, 54.0f - k * 6, 1.2f, rgb(0xfff0a0));
  }
  im.rect(8, 60, 48, 4, rgb(0x4a4a56));
  im.outline(rgb(0x1a1420));
  return im;
}

// Picks the drawing by name; a name that matches no branch gets the pineapple.
Image fruit(const std::string& kind) {
  Image im(20, 20);
  const uint32_t leaf = rgb(0x40a030);
  if (kind == "apple") {
    im.disc(10, 11.5f, 7, rgb(0xe03030));
    im.disc(7.5f, 9, 2, rgb(0xff8080));
    im.rect(10, 2, 1, 4, rgb(0x6b3f1d));
    im.tri(11, 4, 16, 2, 13, 6, leaf);
  } else if (kind == "banana") {
    // Overlapping discs follow half a sine wave: the centre starts at row 13, rises to about 7
    // midway and returns to 13.
    for (int k = 0; k < 14; ++k) im.disc(3.0f + k, 13.0f - std::sin(k / 13.0f * 3.14f) * 6, 2.5f, rgb(0xffe040));
    im.rect(2, 11, 2, 3, rgb(0x6b3f1d));
  } else if (kind == "cherry") {
    im.disc(6, 14, 4, rgb(0xc01030));
    im.disc(14, 15, 4, rgb(0xd02040));
    im.line(6, 10, 11, 2, rgb(0x3a7a20));
    im.line(14, 11, 11, 2, rgb(0x3a7a20));
    im.set(5, 12, rgb(0xff9090));
    im.set(13, 13, rgb(0xff9090));
  } else if (kind == "orange") {
    im.disc(10, 11, 7, rgb(0xff9020));
    im.disc(7.5f, 8.5f, 1.5f, rgb(0xffc080));
    im.tri(10, 4, 15, 2, 12, 6, leaf);
  } else if (kind == "strawberry") {
    im.tri(3, 6, 17, 6, 10, 19, rgb(0xe02040));
    im.disc(10, 8, 6, rgb(0xe02040));
    for (int k = 0; k < 6; ++k) im.set(6 + (k * 3) % 9, 8 + k * 1, rgb(0xffe080));
    im.rect(6, 2, 8, 3, leaf);
  } else if (kind == "melon") {
    im.disc(10, 11, 8, rgb(0x40a040));
    im.disc(10, 11, 6.5f, rgb(0x70d060));
    for (int k = -6; k <= 6; k += 3) im.line(10 + k / 2, 4, 10 + k, 18, rgb(0x307a30));
  } else if (kind == "kiwi") {
    im.disc(10, 10, 8, rgb(0x8a6a30));
    im.disc(10, 10, 6.5f, rgb(0x90d040));
    im.disc(10, 10, 2, rgb(0xf0f0c0));
    // Steps of 0.785 radians, about 45 degrees, spread eight seeds evenly on a circle of radius 4.
    for (int k = 0; k < 8; ++k) im.set(10 + int(4 * std::cos(k * 0.785f)), 10 + int(4 * std::sin(k * 0.785f)), rgb(0x202010));
  } else {  // pineapple
    im.disc(10, 13, 6, rgb(0xe0b030));
    for (int k = 0; k < 4; ++k) im.line(5, 9 + k * 3, 15, 11 + k * 3, rgb(0xa07018));
    im.tri(6, 8, 14, 8, 10, 0, leaf);
  }
  im.outline(rgb(0x1a1420));
  return im;
}

Image coin(int size, bool star) {
  Image im(size, size);
  const float r = size / 2.0f;
  // Nested discs, largest first: the rim stays visible only because the lighter face is 1.5 pixels
  // smaller.
  im.disc(r, r, r - 1, rgb(0xc08a10));
  im.disc(r, r, r - 2.5f, rgb(0xffd040));
  im.disc(r - r * 0.3f, r - r * 0.3f, r * 0.2f, rgb(0xfff0a0));
  if (star) {
    for (int k = 0; k < 5; ++k) {
      // Angles are in radians with y pointing down, so -1.5708 aims the first tip up. Tips are
      // 1.2566 (72 degrees) apart and the inner corners 0.628 (36 degrees) to either side; two
      // triangles from the centre make each point.
      const float a = -1.5708f + k * 1.2566f, b = a + 0.628f, c2 = a - 0.628f;
      im.tri(r, r, r + std::cos(a) * r * 0.6f, r + std::sin(a) * r * 0.6f, r + std::cos(b) * r * 0.25f, r + std::sin(b) * r * 0.25f,
             rgb(0xe09a10));
      im.tri(r, r, r + std::cos(a) * r * 0.6f, r + std::sin(a) * r * 0.6f, r + std::cos(c2) * r * 0.25f, r + std::sin(c2) * r * 0.25f,
             rgb(0xe09a10));
    }
  } else {
    im.rect(int(r) - 1, int(r * 0.5f), 2, int(r), rgb(0xe09a10));
  }
  im.outline(rgb(0x1a1420));
  return im;
}

Image heart(int s) {
  Image im(s, s);
  // A quarter of the size sets the two lobes. For s = 20, they have radius 5 and centres at 5.5
  // and 14.5, and the triangle below them ends at row 19.
  const float q = s / 4.0f;
  im.disc(q + 0.5f, q + 1, q, rgb(0xe8304a));
  im.disc(3 * q - 0.5f, q + 1, q, rgb(0xe8304a));
  im.tri(0.5f, q + 1.5f, s - 0.5f, q + 1.5f, s / 2.0f, s - 1.0f, rgb(0xe8304a));
  im.disc(q, q, q * 0.35f, rgb(0xff9aa8));
  im.outline(rgb(0x1a1420));
  return im;
}

Image star(int s, bool filled) {
  Image im(s, s);
  const float r = s / 2.0f;
  const uint32_t col = filled ? rgb(0xffd040) : rgb(0x606070);
  for (int k = 0; k < 5; ++k) {
    const float a = -1.5708f + k * 1.2566f;
    // The two sides of a point share the tip and the centre, and differ only in which inner corner
    // they use.
    for (float side : {0.628f, -0.628f})
      im.tri(r, r + 1, r + std::cos(a) * (r - 1), r + 1 + std::sin(a) * (r - 1), r + std::cos(a + side) * r * 0.42f,
             r + 1 + std::sin(a + side) * r * 0.42f, col);
  }
  im.outline(rgb(0x1a1420));
  return im;
}

Image itemBox() {
  Image im(32, 32);
  im.rect(0, 0, 32, 32, rgb(0x8a5a10));
  im.rect(2, 2, 28, 28, rgb(0xf0b020));
  im.rect(2, 2, 28, 3, rgb(0xffd860));
  for (int c : {3, 27})
    for (int d : {3, 27}) im.rect(c, d, 2, 2, rgb(0x8a5a10));
  // question mark
  im.rect(12, 8, 8, 3, rgb(0xffffff));
  im.rect(18, 10, 3, 6, rgb(0xffffff));
  im.rect(14, 15, 5, 3, rgb(0xffffff));
  im.rect(14, 17, 3, 3, rgb(0xffffff));
  im.rect(14, 22, 3, 3, rgb(0xffffff));
  return im;
}

// Returns a transparent image for an unknown kind. Only the centre follows s while the offsets are
// fixed, so another size moves the drawing without scaling it.
Image icon(const std::string& kind, int s = 64) {
  Image im(s, s);
  const uint32_t w = rgb(0xffffff);
  const float c = s / 2.0f;
  if (kind == "left" || kind == "right") {
    // The sign of d mirrors one triangle, so both arrows share the same code.
    const float d = kind == "left" ? -1.0f : 1.0f;
    im.tri(c + d * 18, c, c - d * 10, c - 18, c - d * 10, c + 18, w);
  } else if (kind == "jump") {
    im.tri(c, c - 20, c - 18, c, c + 18, c, w);
    im.rect(int(c) - 7, int(c), 14, 16, w);
  } else if (kind == "fire") {
    im.disc(c, c + 6, 13, rgb(0xff7020));
    im.tri(c - 13, c + 6, c + 13, c + 6, c + 2, c - 22, rgb(0xff7020));
    im.disc(c, c + 9, 7, rgb(0xffe040));
    im.tri(c - 7, c + 9, c + 7, c + 9, c + 1, c - 6, rgb(0xffe040));
  } else if (kind == "ice") {
    for (int k = 0; k < 3; ++k) {
      // Three lines through the centre, 60 degrees apart, give six arms. Repeating each one
      // shifted by -1, 0 and 1 in both directions thickens it.
      const float a = k * 1.0472f;
      const int dx = int(std::cos(a) * 20), dy = int(std::sin(a) * 20);
      for (int t = -1; t <= 1; ++t) {
        im.line(int(c) - dx + t, int(c) - dy, int(c) + dx + t, int(c) + dy, rgb(0xbff0ff));
        im.line(int(c) - dx, int(c) - dy + t, int(c) + dx, int(c) + dy + t, rgb(0xbff0ff));
      }
    }
    im.disc(c, c, 5, rgb(0xffffff));
  } else if (kind == "pause") {
    im.rect(int(c) - 12, int(c) - 16, 8, 32, w);
    im.rect(int(c) + 4, int(c) - 16, 8, 32, w);
  } else if (kind == "play") {
    im.tri(c - 10, c - 16, c - 10, c + 16, c + 16, c, w);
  } else if (kind == "home") {
    im.tri(c - 20, c, c + 20, c, c, c - 20, w);
    im.rect(int(c) - 13, int(c), 26, 18, w);
    im.rect(int(c) - 4, int(c) + 6, 8, 12, rgb(0x3a6ad0));
  } else if (kind == "restart") {
    im.ring(c, c, 18, 6, w);
    im.blendRect(int(c), int(c) - 20, 20, 14, 0);
    // set writes transparent pixels over the ring and opens a gap, at size 64 in columns 33 to 51
    // and rows 12 to 25. The arrowhead is drawn afterwards so that it isn't erased.
    for (int y = int(c) - 20; y < int(c) - 6; ++y)
      for (int x = int(c) + 1; x < int(c) + 20; ++x) im.set(x, y, 0);
    im.tri(c - 2, c - 24, c - 2, c - 4, c + 12, c - 14, w);
  } else if (kind == "settings") {
    im.disc(c, c, 16, w);
    for (int k = 0; k < 8; ++k) {
      const float a = k * 0.785f;
      im.disc(c + std::cos(a) * 17, c + std::sin(a) * 17, 5, w);
    }
    // Colour 0 works as an eraser here because disc overwrites, which leaves a real hole in the
    // gear.
    im.disc(c, c, 7, 0);
  } else if (kind == "close") {
    for (int t = -3; t <= 3; ++t) {
      im.line(int(c) - 14 + t, int(c) - 14, int(c) + 14 + t, int(c) + 14, w);
      im.line(int(c) + 14 + t, int(c) - 14, int(c) - 14 + t, int(c) + 14, w);
    }
  } else if (kind == "lock") {
    // The body drawn next covers the ring's lower part, leaving the upper arc as the shackle.
    im.ring(c, c - 6, 11, 4, w);
    im.rect(int(c) - 14, int(c) - 4, 28, 22, w);
    im.disc(c, c + 5, 3, rgb(0x404050));
  } else if (kind == "video") {
    im.rect(int(c) - 20, int(c) - 12, 28, 24, w);
    im.tri(c + 8, c, c + 20, c - 12, c + 20, c + 12, w);
  } else if (kind == "shop") {
    im.rect(int(c) - 18, int(c) - 6, 36, 22, w);
    im.ring(c, c - 6, 10, 3, w);
  }
  return im;
}

Image roundButton(uint32_t body, bool pressed, int s = 128) {
  Image im(s, s);
  const float c = s / 2.0f;
  // The shadow goes first and sits 3 pixels lower, so the face drawn over it leaves just a rim
  // visible.
  im.disc(c, c + 3, c - 2, rgba(0x000000, 90));
  const float dy = pressed ? 2.0f : 0.0f;
  im.disc(c, c + dy, c - 4, rgb(body, pressed ? 0.6f : 0.85f));
  im.disc(c, c - 2 + dy, c - 8, rgb(body, pressed ? 0.75f : 1.0f));
  if (!pressed) im.disc(c - c * 0.3f, c - c * 0.35f, c * 0.18f, rgba(0xffffff, 90));
  // Caps alpha at 210, which makes the whole button slightly see-through. Fainter pixels, such as
  // the shadow at 90, keep their value.
  for (auto& p : im.px)
    if (p & 0xFF) p = (p & 0xFFFFFF00) | std::min<uint32_t>(p & 0xFF, 210);
  return im;
}

Image panel(uint32_t fill, uint32_t border, int w = 96, int h = 96) {
  Image im(w, h);
  const int r = 12;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Finds the nearest point of the area inset by r; the distance to it rounds the corners. At
      // 96 by 96, pixel (0, 0) is about 17 from (12, 12), beyond 12, so it stays transparent.
      // Pixel (0, 48) is exactly 12 away and becomes border.
      const int cx = x < r ? r : (x >= w - r ? w - r - 1 : x), cy = y < r ? r : (y >= h - r ? h - r - 1 : y);
      const float d = std::hypot(float(x - cx), float(y - cy));
      if (d <= r) im.set(x, y, d > r - 4 ? rgb(border) : rgb(fill, y < h / 2 ? 1.05f : 0.95f));
    }
  return im;
}

Image softDot(int s, uint32_t hex) {
  Image im(s, s);
  const float c = s / 2.0f;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      // The squared falloff fades quickly: halfway to the rim, alpha is 64 of 255. The colour
      // itself stays constant.
      if (d < 1) im.set(x, y, rgba(hex, uint8_t(255 * (1 - d) * (1 - d) + 0.5f)));
    }
  return im;
}

Image bullet(bool ice) {
  Image im(14, 10);
  if (ice) {
    im.tri(0, 5, 8, 0, 8, 10, rgb(0x9fe8ff));
    im.tri(14, 5, 6, 0, 6, 10, rgb(0xdff8ff));
  } else {
    im.disc(9, 5, 4.5f, rgb(0xffa020));
    im.disc(9, 5, 2.5f, rgb(0xfff080));
    // An alpha of 160 keeps the trail translucent yet above the 128 that outline needs to treat a
    // pixel as part of a shape.
    im.tri(0, 5, 8, 1, 8, 9, rgba(0xff6020, 160));
  }
  im.outline(rgb(0x1a1420));
  return im;
}

}  // namespace

// Registers the coded sprites under their final names. Adding a name again replaces its image, so
// the order of calls matters wherever names repeat.
void drawCodedArt(ArtLibrary& lib) {
  for (const Theme& th : kThemes) lib.add(std::string("tiles_") + th.letter, tileset(th));
  for (const Character& c : kCharacters) addCharacter(lib, c);
  // Level objects are named "objects/NAME" (what templates use); pickups also keep their plain name.
  auto obj = [&lib](const std::string& n, const Image& im) {
    // Each name holds its own copy of the image, so replacing one later leaves the other as it
    // was.
    lib.add("objects/" + n, im);
    lib.add(n, im);
  };
  obj("checkpoint", flag(false));
  obj("checkpoint_on", flag(true));
  obj("door_closed", door(false));
  for (const char* f : {"apple", "banana", "cherry", "orange", "strawberry", "melon", "kiwi", "pineapple"}) obj(f, fruit(f));
  obj("fruit", fruit("apple"));
  obj("coin", coin(16, false));
  obj("bigcoin", coin(32, true));
  obj("box", itemBox());
  obj("bullet", bullet(false));
  obj("bullet_ice", bullet(true));
  lib.add("checkpoint_0", flag(false));
  lib.add("checkpoint_1", flag(true));
  obj("door", door(false));
  obj("door_open", door(true));
  for (const char* f : {"apple", "banana", "cherry", "orange", "strawberry", "melon", "kiwi", "pineapple"}) lib.add(f, fruit(f));
  lib.add("heart", heart(18));
  lib.add("particle", softDot(16, 0xffffff));
  lib.add("spark", softDot(8, 0xfff0a0));
  {
    Image e(20, 20);  // energy: a lightning bolt
    e.tri(12, 0, 4, 11, 11, 11, rgb(0xffe040));
    e.tri(9, 9, 16, 9, 7, 20, rgb(0xffe040));
    e.outline(rgb(0x1a1420));
    lib.add("item_energy", e);
    Image s(20, 20);
    s.disc(10, 10, 9, rgba(0x7fe8ff, 200));
    s.disc(10, 10, 6, rgba(0xdff8ff, 200));
    s.outline(rgb(0x1a1420));
    lib.add("item_shield", s);
    Image b(20, 20);
    // Offsets 3 and 5 centre the 14 by 10 bullet in the 20 by 20 item; blit leaves the
    // surroundings transparent.
    b.blit(bullet(false), 3, 5);
    lib.add("item_bullet", b);
    Image i(20, 20);
    i.blit(bullet(true), 3, 5);
    lib.add("item_ice", i);
    lib.add("item_heart", heart(20));
  }
  // HUD
  struct Bt {
    // name forms the sprite's name and icon selects the drawing, which lets the fire variants
    // share one picture in different colours.
    const char* name;
    const char* icon;
    uint32_t color;
  };
  for (const Bt& b : {Bt{"left", "left", 0x4a6ad8}, Bt{"right", "right", 0x4a6ad8}, Bt{"jump", "jump", 0x40b050},
                      Bt{"fire", "fire", 0xd84a3a}, Bt{"ice", "ice", 0x3aa8d8}, Bt{"pause", "pause", 0x707088},
                      Bt{"play", "play", 0x40b050}, Bt{"home", "home", 0x4a6ad8}, Bt{"restart", "restart", 0xe0a020},
                      Bt{"settings", "settings", 0x707088}, Bt{"close", "close", 0xd84a3a}, Bt{"video", "video", 0x9a4ad8},
                      Bt{"shop", "shop", 0xe0a020},
                      // the fire button's looks by bullet kind, and while shots are free
                      Bt{"fire_darts", "fire", 0x8a4ad8}, Bt{"fire_3", "fire", 0xe07a20}, Bt{"fire_free", "fire", 0xd8b020}}) {
    const Image ic = icon(b.icon);
    lib.add(std::string("ui/icon_") + b.icon, ic);
    for (bool pressed : {false, true}) {
      Image im = roundButton(b.color, pressed);
      // 32 centres the 64-pixel icon across the 128-pixel button. The row is 30 because the face
      // sits 2 pixels above the middle, and a pressed button moves icon and face down by 2
      // together.
      im.blit(ic, 32, 30 + (pressed ? 2 : 0));
      lib.add(std::string("ui/bt_") + b.name + (pressed ? "_pressed" : ""), im);
    }
  }
  // Added separately because no button in the table uses the lock, and the loop stores only the
  // icons it draws.
  lib.add("ui/icon_lock", icon("lock"));
  lib.add("ui/button", panel(0x4a8ae0, 0x2a4a90, 96, 48));
  lib.add("ui/button_pressed", panel(0x3a6ab0, 0x1a3a70, 96, 48));
  lib.add("ui/button_green", panel(0x50c050, 0x2a7a2a, 96, 48));
  lib.add("ui/button_round", roundButton(0x4a8ae0, false));
  lib.add("ui/panel", panel(0xf4e8d0, 0x8a5a2b));
  lib.add("ui/panel_dark", panel(0x2a2a3a, 0x101018));
  lib.add("ui/star", star(32, true));
  lib.add("ui/star_empty", star(32, false));
  lib.add("ui/coin", coin(32, false));
  lib.add("ui/heart", heart(32));
  lib.add("ui/bar_bg", panel(0x303040, 0x101018, 64, 16));
  lib.add("ui/bar_fill", panel(0x50d050, 0x2a8a2a, 64, 16));
  {
    // The save-me countdown: a dark face with a pale track, and a white ring the radial fill
    // cuts down (tinted by the scene) so the time left reads as the ring's remaining arc.
    Image face(64, 64);
    face.disc(32, 32, 31.5f, rgb(0x101322));
    face.disc(32, 32, 30, rgb(0x232a48));
    // Uses the same centre, radius and thickness as the white ring below, so the two line up
    // exactly; change them together.
    face.ring(32, 32, 29, 8, rgb(0x3a4266));
    lib.add("ui/dial", face);
    Image ring(64, 64);
    ring.ring(32, 32, 29, 8, rgb(0xffffff));
    lib.add("ui/dial_ring", ring);
  }
  for (const Theme& th : kThemes) {
    // Takes the theme's grass colour as fill and its dark soil as border, so the button matches
    // the tiles.
    Image lv = panel(th.top, th.dirtDark, 64, 64);  // level-grid button per theme
    lib.add(std::string("ui/level_") + th.letter, lv);
  }
}

}  // namespace pl::app
