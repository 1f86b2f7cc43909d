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

// Must run while the renderer still exists, since destroying a renderer also frees its textures.
SizedCopies::~SizedCopies() { clear(); }

void SizedCopies::clear() {
  for (auto& [k, c] : copies_)
    if (c.tex) SDL_DestroyTexture(c.tex);
  copies_.clear();
  bytes_ = 0;
}

void SizedCopies::beginFrame(int frame, int keepFrames) {
  if (frame != frame_) madeLastFrame_ = madeThisFrame_ > 0 || frame_ == 0;
  frame_ = frame;
  madeThisFrame_ = 0;
  pixelsThisFrame_ = 0;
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
  const size_t pixels = size_t(w) * h;
  if (madeThisFrame_ >= budget_) return nullptr;
  if (pixels > pixelBudget_) {
    // A large copy waits for a quiet frame, two frames at most.
    if (bigWaitedAt_ != frame_) ++bigWaits_, bigWaitedAt_ = frame_;
    if (bigWaits_ <= 2 && (madeThisFrame_ > 0 || madeLastFrame_)) return nullptr;
    bigWaits_ = 0;
  } else if (pixelsThisFrame_ + pixels > pixelBudget_) {
    return nullptr;
  }
  SDL_Texture* src = source();
  if (!src) return nullptr;
  ++madeThisFrame_;
  pixelsThisFrame_ += pixels;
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
    // Unblended over the whole target, the copy writes every pixel: nothing to clear first.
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
  // Clear rows are looked for from the top and from the bottom, a band of rows at a time, so
  // only the clear rows and a band beyond them are read back.
  constexpr int kBand = 16;
  std::vector<Uint32> px(size_t(w) * kBand);
  auto clearRows = [&](bool fromTop) {
    int n = 0;
    for (int done = 0; done < h;) {
      const int rows = std::min(kBand, h - done);
      const SDL_Rect band{0, fromTop ? done : h - done - rows, w, rows};
      if (SDL_RenderReadPixels(r_, &band, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return n;
      for (int k = 0; k < rows; ++k) {
        const Uint32* row = px.data() + size_t(fromTop ? k : rows - 1 - k) * w;
        if (std::any_of(row, row + w, [](Uint32 p) { return (p >> 24) != 0; })) return n;
        ++n;
      }
      done += rows;
    }
    return n;
  };
  const int top = clearRows(true);
  if (top >= h) return tex;  // all clear: kept as it is
  const int bottom = clearRows(false);
  const SDL_Rect box{0, top, w, h - top - bottom};
  if (size_t(box.h) * 4 > size_t(h) * 3) return tex;  // not worth a second texture
  // The kept rows are copied as they are (same size, no blending) into a texture of their own.
  SDL_Texture* small = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, box.w, box.h);
  if (!small) return tex;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  const bool ok = SDL_SetRenderTarget(r_, small) == 0 && SDL_RenderCopy(r_, tex, &box, nullptr) == 0 && SDL_RenderFlush(r_) == 0;
  if (!ok) {
    SDL_DestroyTexture(small);
    SDL_SetRenderTarget(r_, tex);
    return tex;
  }
  SDL_DestroyTexture(tex);
  at = box;
  return small;
}

}  // namespace pl::app
