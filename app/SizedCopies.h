#pragma once
// Pictures kept at the size they are drawn. SDL's software renderer scales and flips a picture
// pixel by pixel on every draw; a tile or sprite drawn at the same size frame after frame is
// scaled once here and then only copied, which costs a fraction of a scaled copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include <SDL_rect.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace pl::app {

class SizedCopies {
 public:
  // At most `budget` new copies a frame, of `pixelBudget` pixels in all: a picture whose size
  // changes every frame (a pulse, a particle) is drawn directly once the frame's budget is spent.
  // A copy larger than the pixel budget (a backdrop) is made first in a frame after one that
  // made none (or after two frames of waiting), so a level's first frame draws it directly and
  // its copy comes on a frame of its own, not on top of the first frame's other copies.
  explicit SizedCopies(SDL_Renderer* r, int budget = 32, size_t pixelBudget = 256 * 1024)
      : r_(r), budget_(budget), pixelBudget_(pixelBudget) {}
  ~SizedCopies();
  SizedCopies(const SizedCopies&) = delete;
  SizedCopies& operator=(const SizedCopies&) = delete;

  // Call once a frame before drawing; copies not used for `keepFrames` frames are dropped.
  void beginFrame(int frame, int keepFrames = 120);
  // The picture `id` (the part `srcRect` of it, or all of it) as a w x h picture, flipped as
  // SDL's flip flags say; blended like the picture (colour and alpha come from the caller's
  // modulation). `source` gives the picture's texture and is asked only when a copy is made, so
  // the source texture may be dropped while its copies are drawn; `id` must name the same
  // picture for as long as the copies live. Null when the copy cannot be made now (out of
  // budget, or SDL refused): draw directly.
  // With `held`, a blended copy of kTrimPixels or more keeps only its rows between clear rows at
  // the top and bottom, and `held` says where that part lies in it (0, 0, w, h when whole);
  // without, copies are whole.
  SDL_Texture* get(const void* id, const std::function<SDL_Texture*()>& source, const SDL_Rect* srcRect, int w, int h, int flip,
                   SDL_Rect* held = nullptr);
  // The same with the texture as its own id (it must outlive its copies).
  SDL_Texture* get(SDL_Texture* src, const SDL_Rect* srcRect, int w, int h, int flip, SDL_Rect* held = nullptr) {
    return get(src, [src] { return src; }, srcRect, w, h, flip, held);
  }
  static constexpr size_t kTrimPixels = 256 * 256;
  size_t size() const { return copies_.size(); }
  size_t bytes() const { return bytes_; }
  void clear();

 private:
  struct Key {
    const void* src;
    int sx, sy, sw, sh, w, h, flip;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Copy {
    SDL_Texture* tex = nullptr;
    int lastUsed = 0;
    size_t bytes = 0;
    SDL_Rect held{0, 0, 0, 0};
  };
  // The rows of the current render target `tex` (w x h) between its clear rows at the top and
  // bottom, as a texture of its own with `at` their place; `tex` itself when that saves little.
  SDL_Texture* trimmed(SDL_Texture* tex, int w, int h, SDL_Rect& at);
  SDL_Renderer* r_;
  int budget_;
  int frame_ = 0;
  int madeThisFrame_ = 0;
  size_t pixelBudget_;
  size_t pixelsThisFrame_ = 0;
  bool madeLastFrame_ = true;  // the first frame counts as a busy one
  int bigWaits_ = 0, bigWaitedAt_ = -1;  // frames a large copy has waited
  size_t bytes_ = 0;
  std::unordered_map<Key, Copy, KeyHash> copies_;
};

}  // namespace pl::app
