#pragma once
// Draws the current engine's scene into an SDL renderer: the world through the camera
// ("Main Camera", letterboxed to the allowed aspects), then the UI canvas, then the local ad
// network's banners and full-screen ads as overlays.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/Art.h"
#include "app/SizedCopies.h"
#include "platform/media/CameraRules.h"
#include "platform/core/Engine.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_FPoint;
typedef struct _TTF_Font TTF_Font;

namespace pl::app {

class Renderer {
 public:
  Renderer(SDL_Renderer* r, const ArtLibrary& art);
  ~Renderer();
  Renderer(const Renderer&) = delete;

  // Draws one frame at the renderer's output size (outW x outH pixels). Does not present.
  void draw(Engine& engine, int outW, int outH);

  // Where the last frame put things, for input.
  const camera::Viewport& viewport() const { return viewport_; }
  const camera::CanvasFit& canvas() const { return canvas_; }
  // True when (x, y) in output pixels is on the close button of a full-screen ad.
  bool onAdClose(float x, float y) const;
  bool adShowing() const { return adShowing_; }

 private:
  struct Xf;
  void drawWorld(Engine& engine);
  // What the gameplay view follows, when a level is being played.
  std::optional<camera::FramingTarget> playTarget(Engine& engine) const;
  void drawUi(Engine& engine);
  void drawFocus(Engine& engine);
  void drawAds();
  void drawSprite(const std::string& name, const Xf& xf, float wWorld, float hWorld, Vec2 pivot, bool flipX, bool flipY,
                  const std::array<float, 4>& color);
  void text(const std::string& s, int px, float x, float y, float w, float h, const std::array<float, 4>& color,
            const std::string& align, bool wrap);
  // Draws picture p (or its part src) into dst, turned by angle degrees about center, flipped by
  // SDL flip flags, its colour and alpha multiplied by `mod` (0xRRGGBBAA).
  void copy(TextureCache::Picture& p, const SDL_Rect* src, const SDL_FRect& dst, double angle, const SDL_FPoint* center, int flip,
            uint32_t mod);
  TTF_Font* font(int px);
 public:
  // What the renderer holds, for --stats.
  struct Memory {
    size_t textures = 0, textureBytes = 0, copies = 0, copyBytes = 0, texts = 0, textBytes = 0, fonts = 0;
  };
  Memory memory() const;

 private:
  SDL_Texture* tex(const std::string& name, int* w, int* h);
  void missing(const std::string& what);

  SDL_Renderer* r_;
  const ArtLibrary& art_;
  TextureCache textures_;
  bool software_ = false;  // SDL's software renderer: unturned pictures are drawn from sized copies
  SizedCopies sized_;
  std::map<int, TTF_Font*> fonts_;
  struct TextEntry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    int lastUsed = 0;
  };
  std::map<std::string, TextEntry> texts_;
  std::set<std::string> reported_;
  int frame_ = 0;
  int outW_ = 0, outH_ = 0;
  camera::Viewport viewport_;
  camera::CanvasFit canvas_;
  camera::View view_;
  camera::PlayFraming framing_;
  double framedAt_ = 0;
  float adClose_[4] = {0, 0, 0, 0};
  bool adShowing_ = false;
};

}  // namespace pl::app
