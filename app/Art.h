#pragma once
// The game's art, made at start-up: pixel grids from content/art/*.txt and the sprites drawn
// by code in ArtDraw.cpp, as RGBA images keyed by sprite name (naming: content/art/README.md).
// Images become SDL textures on first use for each renderer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace pl::app {

// An RGBA image (0xRRGGBBAA per pixel, row 0 at the top).
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  Image() = default;
  Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, 0) {}
  uint32_t at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : px[size_t(y) * w + x]; }
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
  void blend(int x, int y, uint32_t c);  // alpha-blends c over the pixel
  void rect(int x, int y, int rw, int rh, uint32_t c);
  void blendRect(int x, int y, int rw, int rh, uint32_t c);
  void disc(float cx, float cy, float r, uint32_t c);
  void ring(float cx, float cy, float r, float thickness, uint32_t c);
  void line(int x0, int y0, int x1, int y1, uint32_t c);
  void tri(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t c);
  void outline(uint32_t c);  // a one-pixel outline around every opaque shape
  void blit(const Image& src, int x, int y, bool mirror = false);
};

// 0xRRGGBB -> opaque RGBA; shade multiplies the colour (1 = as is).
uint32_t rgb(uint32_t hex, float shade = 1.0f);
uint32_t rgba(uint32_t hex, uint8_t alpha);

class ArtLibrary {
 public:
  // Draws the coded art and reads every content/art/*.txt under `artDir` (missing: coded art only),
  // then, with `pngOverrides`, lets the PNG files under `artDir` replace sprites (ArtFiles.h).
  void build(const std::string& artDir, bool pngOverrides = true);
  void add(const std::string& name, Image img) { addScaled(name, std::move(img), 1); }
  // A sprite kept as drawn: `cells` is its picture at one pixel a cell, shown `scale` times as
  // large (a pixel grid's "scale" line). The full-size picture is made only when asked for.
  void addScaled(const std::string& name, Image cells, int scale);
  // The full-size picture (made on the first call and kept until releaseFullPictures).
  const Image* image(const std::string& name) const;
  // Forgets the pictures image() made (what it returned before is no longer valid).
  void releaseFullPictures() const;
  bool has(const std::string& name) const { return sprites_.count(name) > 0; }
  // The full size of a sprite without making its picture; false when there is no such sprite.
  bool size(const std::string& name, int& w, int& h) const;
  // A sprite as kept: w x h cells, each shown as scale x scale pixels; the cells are 8-bit
  // indices into a palette (pixel art has few colours), or RGBA where there are more than 256.
  struct Sprite {
    int w = 0, h = 0, scale = 1;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> index;
    std::vector<uint32_t> rgba;
    static Sprite of(Image cells, int scale);
    uint32_t at(int x, int y) const { return rgba.empty() ? palette[index[size_t(y) * w + x]] : rgba[size_t(y) * w + x]; }
    int fullWidth() const { return w * scale; }
    int fullHeight() const { return h * scale; }
    Image full() const;
    size_t bytes() const { return palette.size() * 4 + index.size() + rgba.size() * 4; }
  };
  // The sprite as kept, or null.
  const Sprite* sprite(const std::string& name) const;
  std::vector<std::string> names() const;
  size_t count() const { return sprites_.size(); }
  // The bytes of pixels kept: the sprites as drawn and the full-size pictures made from them.
  size_t pixelBytes() const;

  // Reads one pixel-grid file; returns the sprites it defined (errors are logged, the rest kept).
  int loadTextFile(const std::string& path);
  int loadText(const std::string& text, const std::string& fileForErrors);

 private:
  std::map<std::string, Sprite> sprites_;
  mutable std::mutex fullMutex_;
  mutable std::map<std::string, Image> full_;  // full-size pictures, once asked for
};

// The coded art (ArtDraw.cpp).
void drawCodedArt(ArtLibrary& lib);

// Textures for one renderer, made from the library on first use and dropped when not drawn for a
// while (made again from the library when drawn again).
class TextureCache {
 public:
  struct Picture {
    int w = 0, h = 0;  // the sprite's full size
    SDL_Texture* tex = nullptr;
    int lastUsed = 0;
    const ArtLibrary::Sprite* sprite = nullptr;
  };
  TextureCache(SDL_Renderer* r, const ArtLibrary& lib) : renderer_(r), lib_(lib) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  // The sprite's picture, its texture not necessarily made; null when there is no such sprite.
  // The address stays the same for the cache's life.
  Picture* find(const std::string& name);
  // The picture's texture, made now when it is not there (null when SDL refuses).
  SDL_Texture* texture(Picture& p);
  // find and texture in one; null when there is no such sprite.
  SDL_Texture* get(const std::string& name, int* w = nullptr, int* h = nullptr);
  // Call once a frame; textures not used for `keepFrames` frames are dropped.
  void beginFrame(int frame, int keepFrames = 120);
  size_t textures() const;
  size_t bytes() const;

 private:
  SDL_Renderer* renderer_;
  const ArtLibrary& lib_;
  int frame_ = 0;
  std::map<std::string, Picture> cache_;
};

SDL_Surface* imageToSurface(const Image& img);

}  // namespace pl::app
