// How the window draws: the renderer each --renderer choice leads to, the OpenGL drivers that
// count as software rasterisers, and the sized copies the software renderer draws from (the
// same pixels as a direct scaled draw, made once, bounded per frame, dropped when unused).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/SizedCopies.h"
#include "app/Window.h"

using pl::app::DrawPath;

namespace {

TEST(DrawPathChoice, OptionGpuDeviceAndDisplayDecideBeforeOpenGlLoads) {
  struct Case {
    const char* choice;
    bool gpu, plainFramebuffer;
    std::optional<DrawPath> path;
  } cases[] = {
      {"gpu", false, true, DrawPath::Gpu},
      {"gpu", true, true, DrawPath::Gpu},
      {"software", true, true, DrawPath::Software},
      {"software", false, false, DrawPath::Software},
      {"auto", false, true, DrawPath::Software},  // X11 without a GPU: OpenGL is never loaded
      {"auto", true, true, std::nullopt},         // X11 with a GPU device: ask the driver
      {"auto", false, false, DrawPath::Gpu},      // Wayland: software pictures go through OpenGL anyway
      {"auto", true, false, DrawPath::Gpu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pl::app::drawPathBefore(c.choice, c.gpu, c.plainFramebuffer), c.path)
        << c.choice << (c.gpu ? " with" : " without") << " a GPU device" << (c.plainFramebuffer ? ", X11" : ", Wayland");
}

TEST(DrawPathChoice, SoftwareRasterisersAreKnownByTheirDriverName) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa DRI swrast",
                           "GDI Generic", "Microsoft Basic Render Driver"})
    EXPECT_TRUE(pl::app::isSoftwareRasteriser(name)) << name;
  for (const char* name : {"", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)",
                           "NVIDIA GeForce GTX 1060/PCIe/SSE2"})
    EXPECT_FALSE(pl::app::isSoftwareRasteriser(name)) << name;
}

// A software renderer over a surface, as the window (in software) and screenshots use.
class SizedCopiesTest : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    surf_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surf_, nullptr);
    r_ = SDL_CreateSoftwareRenderer(surf_);
    ASSERT_NE(r_, nullptr) << SDL_GetError();
    // A 5x3 picture: opaque colours, a transparent hole and a half-transparent corner, so
    // scaling, flipping and blending all show.
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(pic, nullptr);
    auto* px = static_cast<Uint32*>(pic->pixels);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) px[y * (pic->pitch / 4) + x] = 0xFF000000u | Uint32(x * 50) << 16 | Uint32(y * 100) << 8 | 0x40;
    px[1 * (pic->pitch / 4) + 2] = 0;            // hole
    px[0 * (pic->pitch / 4) + 4] = 0x80FFFFFFu;  // half-transparent white
    pic_ = SDL_CreateTextureFromSurface(r_, pic);
    SDL_FreeSurface(pic);
    ASSERT_NE(pic_, nullptr);
    SDL_SetTextureBlendMode(pic_, SDL_BLENDMODE_BLEND);
  }
  void TearDown() override {
    if (pic_) SDL_DestroyTexture(pic_);
    if (r_) SDL_DestroyRenderer(r_);
    if (surf_) SDL_FreeSurface(surf_);
  }
  // Clears to a backdrop, lets `draw` draw, and returns the pixels.
  template <class F>
  std::vector<Uint32> frame(F draw) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 30, 60, 90, 255);
    SDL_RenderClear(r_);
    draw();
    SDL_RenderPresent(r_);
    std::vector<Uint32> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out[size_t(y) * kW + x] = static_cast<Uint32*>(surf_->pixels)[y * (surf_->pitch / 4) + x];
    return out;
  }
  static int maxChannelDiff(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    return worst;
  }
  SDL_Surface* surf_ = nullptr;
  SDL_Renderer* r_ = nullptr;
  SDL_Texture* pic_ = nullptr;
};

TEST_F(SizedCopiesTest, ACopyDrawsTheSamePixelsAsAScaledDraw) {
  struct Case {
    const char* name;
    SDL_Rect src;  // w 0: the whole picture
    SDL_Rect dst;
    int flip;
    Uint8 alpha;
  } cases[] = {
      {"Enlarged", {0, 0, 0, 0}, {3, 4, 37, 22}, SDL_FLIP_NONE, 255},
      {"Shrunk", {0, 0, 0, 0}, {10, 10, 4, 2}, SDL_FLIP_NONE, 255},
      {"MirroredAndFaded", {0, 0, 0, 0}, {-6, 20, 41, 19}, SDL_FLIP_HORIZONTAL, 160},
      {"UpsideDownPart", {1, 0, 3, 2}, {30, 2, 30, 30}, SDL_FLIP_VERTICAL, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SDL_Rect* src = c.src.w ? &c.src : nullptr;
    SDL_SetTextureAlphaMod(pic_, c.alpha);
    const auto direct = frame([&] { SDL_RenderCopyEx(r_, pic_, src, &c.dst, 0, nullptr, SDL_RendererFlip(c.flip)); });
    pl::app::SizedCopies copies(r_);
    copies.beginFrame(1);
    const auto copied = frame([&] {
      SDL_Texture* t = copies.get(pic_, src, c.dst.w, c.dst.h, c.flip);
      ASSERT_NE(t, nullptr);
      SDL_SetTextureAlphaMod(t, c.alpha);
      SDL_RenderCopy(r_, t, nullptr, &c.dst);
    });
    const auto empty = frame([] {});
    EXPECT_NE(direct, empty) << "the picture shows";
    EXPECT_LE(maxChannelDiff(direct, copied), 2);  // blending may round differently
    Uint8 a = 0;
    SDL_GetTextureAlphaMod(pic_, &a);
    EXPECT_EQ(a, c.alpha) << "making the copy leaves the picture's own modulation as it was";
  }
  SDL_SetTextureAlphaMod(pic_, 255);
}

TEST_F(SizedCopiesTest, MadeOnceKeptWhileUsedAndBoundedPerFrame) {
  pl::app::SizedCopies copies(r_, /*budget*/ 2);
  copies.beginFrame(60);
  SDL_Texture* a = copies.get(pic_, nullptr, 10, 6, SDL_FLIP_NONE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(copies.get(pic_, nullptr, 10, 6, SDL_FLIP_NONE), a) << "the same size again is the same copy";
  EXPECT_NE(copies.get(pic_, nullptr, 10, 6, SDL_FLIP_HORIZONTAL), nullptr);
  EXPECT_EQ(copies.get(pic_, nullptr, 11, 6, SDL_FLIP_NONE), nullptr) << "a third new copy waits for the next frame";
  EXPECT_EQ(copies.size(), 2u);
  copies.beginFrame(61);
  EXPECT_NE(copies.get(pic_, nullptr, 11, 6, SDL_FLIP_NONE), nullptr);
  EXPECT_EQ(copies.get(pic_, nullptr, 0, 6, SDL_FLIP_NONE), nullptr) << "nothing to draw";
  // Kept while drawn; dropped once unused for longer than the frames asked.
  for (int f = 62; f <= 240; ++f) {
    copies.beginFrame(f, 120);
    EXPECT_EQ(copies.get(pic_, nullptr, 10, 6, SDL_FLIP_NONE), a);
  }
  EXPECT_EQ(copies.size(), 1u);
}

// A copy larger than the frame's pixel budget (a backdrop) is not made in the first frame nor on
// top of other new copies: it comes first in a frame after one that made none, or after waiting
// two frames; smaller copies share the budget.
TEST_F(SizedCopiesTest, ALargeCopyWaitsForAQuietFrame) {
  pl::app::SizedCopies copies(r_, /*budget*/ 32, /*pixelBudget*/ 1000);
  copies.beginFrame(1);
  EXPECT_EQ(copies.get(pic_, nullptr, 40, 30, SDL_FLIP_NONE), nullptr) << "1,200 pixels: not in the first frame";
  EXPECT_NE(copies.get(pic_, nullptr, 20, 20, SDL_FLIP_NONE), nullptr);
  EXPECT_NE(copies.get(pic_, nullptr, 20, 25, SDL_FLIP_NONE), nullptr);
  EXPECT_EQ(copies.get(pic_, nullptr, 10, 11, SDL_FLIP_NONE), nullptr) << "400 + 500 + 110 pixels: over the budget";
  copies.beginFrame(2);
  EXPECT_EQ(copies.get(pic_, nullptr, 40, 30, SDL_FLIP_NONE), nullptr) << "the frame before made copies";
  copies.beginFrame(3);
  SDL_Texture* big = copies.get(pic_, nullptr, 40, 30, SDL_FLIP_NONE);
  EXPECT_NE(big, nullptr) << "the frame before made none";
  EXPECT_EQ(copies.get(pic_, nullptr, 10, 11, SDL_FLIP_NONE), nullptr) << "the large copy took the frame's budget";
  // A frame's copies every frame (a pulse) hold a large one back two frames at most.
  SDL_Texture* other = nullptr;
  for (int f = 4; f <= 6; ++f) {
    copies.beginFrame(f);
    EXPECT_NE(copies.get(pic_, nullptr, 5 + f, 5, SDL_FLIP_NONE), nullptr);
    other = copies.get(pic_, nullptr, 41, 30, SDL_FLIP_NONE);
    EXPECT_EQ(other != nullptr, f == 6) << "frame " << f;
  }
  copies.beginFrame(7);
  EXPECT_EQ(copies.get(pic_, nullptr, 41, 30, SDL_FLIP_NONE), other);
  EXPECT_EQ(copies.get(pic_, nullptr, 40, 30, SDL_FLIP_NONE), big) << "made once";
}

// A large copy of a picture with clear margins (a backdrop's sky) keeps only its drawn part, and
// drawn at the place it reports it shows what a direct draw shows.
TEST(SizedCopiesTrim, ALargeCopyKeepsOnlyItsDrawnPartAndDrawsTheSame) {
  constexpr int W = 320, H = 240;
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surf, nullptr);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  // 8 x 8: the top half and the left quarter clear, the rest opaque stripes.
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(pic, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      static_cast<Uint32*>(pic->pixels)[y * (pic->pitch / 4) + x] = (y < 4 || x < 2) ? 0u : 0xFF000000u | Uint32(x * 30) << 16 | Uint32(y * 25);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, pic);
  SDL_FreeSurface(pic);
  ASSERT_NE(t, nullptr);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto frame = [&](auto draw) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 30, 60, 90, 255);
    SDL_RenderClear(r);
    draw();
    SDL_RenderPresent(r);
    const auto* px = static_cast<const Uint32*>(surf->pixels);
    return std::vector<Uint32>(px, px + size_t(surf->pitch / 4) * H);
  };
  const SDL_Rect dst{-20, -30, 300, 300};  // 90,000 pixels: over the trimming size
  ASSERT_GE(size_t(dst.w) * dst.h, pl::app::SizedCopies::kTrimPixels);
  const auto direct = frame([&] { SDL_RenderCopyEx(r, t, nullptr, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL); });
  pl::app::SizedCopies copies(r);
  copies.beginFrame(1);
  SDL_Rect held{};
  const auto copied = frame([&] {
    SDL_Texture* c = copies.get(t, nullptr, dst.w, dst.h, SDL_FLIP_HORIZONTAL, &held);
    ASSERT_NE(c, nullptr);
    const SDL_Rect at{dst.x + held.x, dst.y + held.y, held.w, held.h};
    SDL_RenderCopy(r, c, nullptr, &at);
  });
  // The lower 4 of 8 rows remain, all their width (a clear column is kept).
  EXPECT_EQ(held.x, 0);
  EXPECT_EQ(held.y, 150);
  EXPECT_EQ(held.w, 300);
  EXPECT_EQ(held.h, 150);
  EXPECT_EQ(copies.bytes(), size_t(300) * 150 * 4);
  EXPECT_EQ(direct, copied);
  EXPECT_EQ(copies.get(t, nullptr, dst.w, dst.h, SDL_FLIP_HORIZONTAL), nullptr) << "a caller that cannot place a part draws directly";
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surf);
}

}  // namespace
