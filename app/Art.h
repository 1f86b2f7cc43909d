#pragma once
// The game's art, made at start-up: pixel grids from content/art/*.txt and the sprites drawn
// by code in ArtDraw.cpp, as RGBA images keyed by sprite name (naming: content/art/README.md).
// Images become SDL textures on first use for each renderer.
#include <cstdint>
#include <map>
#include <memory>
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
  void add(const std::string& name, Image img) { images_[name] = std::move(img); }
  const Image* image(const std::string& name) const;
  bool has(const std::string& name) const { return images_.count(name) > 0; }
  const std::map<std::string, Image>& images() const { return images_; }

  // Reads one pixel-grid file; returns the sprites it defined (errors are logged, the rest kept).
  int loadTextFile(const std::string& path);
  int loadText(const std::string& text, const std::string& fileForErrors);

 private:
  std::map<std::string, Image> images_;
};

// The coded art (ArtDraw.cpp).
void drawCodedArt(ArtLibrary& lib);

// Textures for one renderer, made from the library on first use.
class TextureCache {
 public:
  TextureCache(SDL_Renderer* r, const ArtLibrary& lib) : renderer_(r), lib_(lib) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  // Null when there is no such sprite.
  SDL_Texture* get(const std::string& name, int* w = nullptr, int* h = nullptr);

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
  };
  SDL_Renderer* renderer_;
  const ArtLibrary& lib_;
  std::map<std::string, Entry> cache_;
};

SDL_Surface* imageToSurface(const Image& img);

}  // namespace pl::app
