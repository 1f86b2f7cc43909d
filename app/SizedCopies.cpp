#include "app/SizedCopies.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace pl::app {

size_t SizedCopies::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.src);
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, k.flip}) h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(v));
  return h;
}

SizedCopies::~SizedCopies() { clear(); }

void SizedCopies::clear() {
  for (auto& [k, c] : copies_)
    if (c.tex) SDL_DestroyTexture(c.tex);
  copies_.clear();
  bytes_ = 0;
}

void SizedCopies::beginFrame(int frame, int keepFrames) {
  frame_ = frame;
  madeThisFrame_ = 0;
  if (frame % 60 != 0) return;
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (frame - it->second.lastUsed > keepFrames) {
      if (it->second.tex) SDL_DestroyTexture(it->second.tex);
      bytes_ -= it->second.bytes;
      it = copies_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Texture* SizedCopies::get(const void* id, const std::function<SDL_Texture*()>& source, const SDL_Rect* srcRect, int w, int h,
                              int flip, SDL_Rect* held) {
  if (!id || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  // All of the picture is known as the empty part, so finding a copy needs no source.
  const SDL_Rect part = srcRect ? *srcRect : SDL_Rect{0, 0, 0, 0};
  const Key key{id, part.x, part.y, part.w, part.h, w, h, flip};
  if (auto it = copies_.find(key); it != copies_.end()) {
    it->second.lastUsed = frame_;
    if (held) *held = it->second.held;
    else if (it->second.held.w != w || it->second.held.h != h) return nullptr;  // trimmed: the caller cannot place it
    return it->second.tex;
  }
  if (madeThisFrame_ >= budget_) return nullptr;
  SDL_Texture* src = source();
  if (!src) return nullptr;
  ++madeThisFrame_;
  SDL_Texture* tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!tex) return nullptr;
  // Copied without blending and without modulation, so the copy holds the picture's own pixels
  // and alpha; the target is switched back with its viewport and clip as they were.
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
  SDL_GetTextureBlendMode(src, &mode);
  SDL_GetTextureColorMod(src, &cr, &cg, &cb);
  SDL_GetTextureAlphaMod(src, &ca);
  bool ok = SDL_SetRenderTarget(r_, tex) == 0;
  if (ok) {
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(src, 255, 255, 255);
    SDL_SetTextureAlphaMod(src, 255);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    ok = SDL_RenderCopyEx(r_, src, srcRect, nullptr, 0, nullptr, SDL_RendererFlip(flip)) == 0;
    SDL_SetTextureBlendMode(src, mode);
    SDL_SetTextureColorMod(src, cr, cg, cb);
    SDL_SetTextureAlphaMod(src, ca);
  }
  SDL_Rect at{0, 0, w, h};
  // Blended, a clear pixel leaves what is under it as it was, so a large copy with clear
  // margins (a backdrop's sky) keeps only the part with something in it.
  if (ok && held && mode == SDL_BLENDMODE_BLEND && size_t(w) * h >= kTrimPixels) tex = trimmed(tex, w, h, at);
  SDL_SetRenderTarget(r_, before);
  if (!ok) {
    SDL_DestroyTexture(tex);
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, mode);
  const size_t bytes = size_t(at.w) * at.h * 4;
  copies_[key] = {tex, frame_, bytes, at};
  bytes_ += bytes;
  if (held) *held = at;
  return tex;
}

SDL_Texture* SizedCopies::trimmed(SDL_Texture* tex, int w, int h, SDL_Rect& at) {
  std::vector<Uint32> px(size_t(w) * h);
  if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return tex;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const Uint32* row = px.data() + size_t(y) * w;
    int first = 0, last = w - 1;
    while (first < w && !(row[first] >> 24)) ++first;
    if (first == w) continue;
    while (!(row[last] >> 24)) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return tex;  // all clear: kept as it is
  const SDL_Rect box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  if (size_t(box.w) * box.h * 4 > size_t(w) * h * 3) return tex;  // not worth a second texture
  SDL_Texture* small = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, box.w, box.h);
  if (!small) return tex;
  if (SDL_UpdateTexture(small, nullptr, px.data() + size_t(box.y) * w + box.x, w * 4) != 0) {
    SDL_DestroyTexture(small);
    return tex;
  }
  SDL_DestroyTexture(tex);
  at = box;
  return small;
}

}  // namespace pl::app
