// How the window keeps its art: sprites as one byte a cell (an index into the sprite's palette)
// at their pixel grid's scale, RGBA only past 256 colours; full-size pictures made only when asked
// for; textures made from the cells with the same pixels, and dropped when not drawn for a while.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "app/Art.h"

using pl::app::ArtLibrary;
using pl::app::Image;
using pl::app::TextureCache;

namespace {

// A w x h picture of `colours` different colours, some half-transparent.
Image picture(int w, int h, int colours) {
  Image im(w, h);
  for (int i = 0; i < w * h; ++i) {
    const uint32_t k = uint32_t(i % colours);
    im.px[size_t(i)] = (k * 0x010307u) << 8 | (k % 3 ? 0xFFu : 0x80u);
  }
  return im;
}

TEST(ArtStorage, CellsAreKeptAsPaletteIndicesAndEnlargedOnlyWhenAsked) {
  struct Case {
    const char* name;
    int w, h, colours, scale;
    size_t keptBytes;
  } cases[] = {
      {"FewColoursAtScale20", 64, 24, 5, 20, 64 * 24 + 5 * 4},  // a backdrop: 1,556 bytes, not 2.5 MB
      {"TwoHundredFiftySixColours", 20, 20, 256, 1, 400 + 256 * 4},
      {"MoreColoursStayRgba", 20, 20, 257, 2, 400 * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArtLibrary lib;
    const Image cells = picture(c.w, c.h, c.colours);
    lib.addScaled("s", cells, c.scale);
    EXPECT_EQ(lib.pixelBytes(), c.keptBytes);
    int w = 0, h = 0;
    ASSERT_TRUE(lib.size("s", w, h));
    EXPECT_EQ(w, c.w * c.scale);
    EXPECT_EQ(h, c.h * c.scale);
    EXPECT_EQ(lib.pixelBytes(), c.keptBytes) << "the size is known without the full picture";
    const Image* full = lib.image("s");
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->w, w);
    ASSERT_EQ(full->h, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(full->at(x, y), cells.at(x / c.scale, y / c.scale)) << x << "," << y;
    EXPECT_EQ(lib.pixelBytes(), c.keptBytes + size_t(w) * h * 4) << "the full picture, once made, counts";
    lib.releaseFullPictures();
    EXPECT_EQ(lib.pixelBytes(), c.keptBytes);
  }
  ArtLibrary lib;
  int w = 0, h = 0;
  EXPECT_FALSE(lib.size("none", w, h));
  EXPECT_EQ(lib.image("none"), nullptr);
}

// A software renderer over a surface, as the window (in software) and screenshots use.
class ArtTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    surf_ = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surf_, nullptr);
    r_ = SDL_CreateSoftwareRenderer(surf_);
    ASSERT_NE(r_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (r_) SDL_DestroyRenderer(r_);
    if (surf_) SDL_FreeSurface(surf_);
  }
  // The texture drawn unblended at its own size at the top left; the pixels read back as RGBA.
  Image drawn(SDL_Texture* t, int w, int h) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    const SDL_Rect at{0, 0, w, h};
    SDL_RenderCopy(r_, t, nullptr, &at);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_RenderPresent(r_);
    Image out(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = static_cast<const uint32_t*>(surf_->pixels)[y * (surf_->pitch / 4) + x];
        out.set(x, y, p << 8 | p >> 24);  // ARGB -> RGBA
      }
    return out;
  }
  SDL_Surface* surf_ = nullptr;
  SDL_Renderer* r_ = nullptr;
};

TEST_F(ArtTextures, MadeFromTheCellsWithTheFullPicturesPixels) {
  ArtLibrary lib;
  lib.addScaled("grid", picture(12, 8, 7), 7);  // 84 x 56
  lib.add("plain", picture(30, 20, 300));        // RGBA
  TextureCache cache(r_, lib);
  for (const char* name : {"grid", "plain"}) {
    SCOPED_TRACE(name);
    TextureCache::Picture* p = cache.find(name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tex, nullptr) << "found, not yet made";
    SDL_Texture* t = cache.texture(*p);
    ASSERT_NE(t, nullptr);
    const Image* full = lib.image(name);
    ASSERT_EQ(p->w, full->w);
    ASSERT_EQ(p->h, full->h);
    EXPECT_EQ(drawn(t, p->w, p->h).px, full->px);
  }
  EXPECT_EQ(cache.find("none"), nullptr);
  EXPECT_EQ(cache.get("none"), nullptr);
}

TEST_F(ArtTextures, DroppedWhenNotDrawnAndMadeAgainWhenDrawn) {
  ArtLibrary lib;
  lib.addScaled("a", picture(10, 10, 4), 4);
  lib.add("b", picture(8, 8, 3));
  TextureCache cache(r_, lib);
  cache.beginFrame(1);
  ASSERT_NE(cache.get("a"), nullptr);
  ASSERT_NE(cache.get("b"), nullptr);
  EXPECT_EQ(cache.textures(), 2u);
  EXPECT_EQ(cache.bytes(), size_t(40 * 40 + 8 * 8) * 4);
  // "b" is drawn every frame, "a" no more: after 120 frames unused "a" goes (the sweep runs
  // every 60th frame).
  for (int f = 2; f <= 180; ++f) {
    cache.beginFrame(f);
    cache.get("b");
  }
  EXPECT_EQ(cache.textures(), 1u);
  EXPECT_EQ(cache.bytes(), size_t(8 * 8) * 4);
  TextureCache::Picture* a = cache.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tex, nullptr);
  EXPECT_EQ(a->w, 40) << "its size stays known";
  SDL_Texture* again = cache.texture(*a);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(drawn(again, 40, 40).px, lib.image("a")->px);
  EXPECT_EQ(cache.textures(), 2u);
}

}  // namespace
