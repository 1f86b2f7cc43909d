/*
 * Draws into RGBA images, keeps finished pictures as compact named sprites and turns those into
 * SDL textures when they are drawn. ArtLibrary::build fills the sprite table from code, then text
 * grids, then PNG files, and a later source replaces an earlier one under the same name. Full
 * pictures and textures are both derived from the kept cells, so they can be dropped and made
 * again. The mutex covers only the full pictures, so the sprite table must be complete before
 * other threads read it. TextureCache keeps pointers into that table, so the library must outlive
 * it.
 */
#include "app/Art.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/ArtFiles.h"
#include "platform/core/Log.h"

namespace pl::app {

// Channels are clamped after shading, so a shade above 1 saturates instead of spilling into the
// next channel. For example rgb(0x804020, 0.5) gives 0x402010FF.
uint32_t rgb(uint32_t hex, float shade) {
  auto ch = [&](int shift) {
    float v = float((hex >> shift) & 0xFF) * shade;
    return uint32_t(std::clamp(v, 0.0f, 255.0f));
  };
  return (ch(16) << 24) | (ch(8) << 16) | (ch(0) << 8) | 0xFF;
}
uint32_t rgba(uint32_t hex, uint8_t alpha) { return (hex << 8) | alpha; }

// Source-over with straight (not premultiplied) alpha. The weighted sum is divided by the
// resulting alpha, so a half-transparent colour over an empty pixel keeps its own colour instead
// of darkening towards the empty pixel's black.
void Image::blend(int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const uint32_t a = c & 0xFF;
  if (a == 255) return set(x, y, c);
  if (a == 0) return;
  uint32_t& d = px[size_t(y) * w + x];
  const uint32_t da = d & 0xFF;
  const float sa = a / 255.0f, dA = da / 255.0f;
  const float oa = sa + dA * (1 - sa);
  auto mix = [&](int shift) {
    float s = float((c >> shift) & 0xFF), t = float((d >> shift) & 0xFF);
    return uint32_t(std::clamp((s * sa + t * dA * (1 - sa)) / (oa > 0 ? oa : 1), 0.0f, 255.0f));
  };
  // All three channels are mixed from the old pixel before it is overwritten.
  d = (mix(24) << 24) | (mix(16) << 16) | (mix(8) << 8) | uint32_t(std::lround(oa * 255));
}

void Image::rect(int x, int y, int rw, int rh, uint32_t c) {
  // Clipped once, then filled a row at a time.
  const int x0 = std::max(x, 0), x1 = std::min(x + rw, w), y0 = std::max(y, 0), y1 = std::min(y + rh, h);
  // With no columns left, x1 may lie before x0, and std::fill must not get a reversed range. An
  // empty span of rows simply runs no loop.
  if (x0 >= x1) return;
  for (int j = y0; j < y1; ++j) std::fill(px.begin() + (size_t(j) * w + x0), px.begin() + (size_t(j) * w + x1), c);
}
void Image::blendRect(int x, int y, int rw, int rh, uint32_t c) {
  for (int j = y; j < y + rh; ++j)
    for (int i = x; i < x + rw; ++i) blend(i, j, c);
}
// A pixel belongs to the disc when its centre, at +0.5, lies within the radius. The pixel is
// overwritten, alpha included, so a colour with alpha 0 cuts a hole.
void Image::disc(float cx, float cy, float r, uint32_t c) {
  for (int j = int(cy - r - 1); j <= int(cy + r + 1); ++j)
    for (int i = int(cx - r - 1); i <= int(cx + r + 1); ++i) {
      const float dx = i + 0.5f - cx, dy = j + 0.5f - cy;
      if (dx * dx + dy * dy <= r * r) set(i, j, c);
    }
}
// Blends instead of overwriting. Each pixel is visited once, so a translucent ring has even
// strength; a thickness of r or more fills the whole disc.
void Image::ring(float cx, float cy, float r, float t, uint32_t c) {
  for (int j = int(cy - r - 1); j <= int(cy + r + 1); ++j)
    for (int i = int(cx - r - 1); i <= int(cx + r + 1); ++i) {
      const float dx = i + 0.5f - cx, dy = j + 0.5f - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d <= r && d >= r - t) blend(i, j, c);
    }
}
// Bresenham's line with both end points included. dy is kept negative so that one error term
// serves both axes. From (0,0) to (2,1) it sets (0,0), (1,1) and (2,1).
void Image::line(int x0, int y0, int x1, int y1, uint32_t c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1, err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}
// Tests each pixel centre in the bounding box against the three edges. Centres exactly on an edge
// count as inside, so triangles sharing an edge leave no gap.
void Image::tri(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t c) {
  const int minx = int(std::floor(std::min({x0, x1, x2}))), maxx = int(std::ceil(std::max({x0, x1, x2})));
  const int miny = int(std::floor(std::min({y0, y1, y2}))), maxy = int(std::ceil(std::max({y0, y1, y2})));
  auto edge = [](float ax, float ay, float bx, float by, float px, float py) { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); };
  const float area = edge(x0, y0, x1, y1, x2, y2);
  if (area == 0) return;
  for (int j = miny; j <= maxy; ++j)
    for (int i = minx; i <= maxx; ++i) {
      const float px = i + 0.5f, py = j + 0.5f;
      float a = edge(x1, y1, x2, y2, px, py), b = edge(x2, y2, x0, y0, px, py), g = edge(x0, y0, x1, y1, px, py);
      // The corners may come in either winding; flipping the signs lets one test serve both.
      if (area < 0) a = -a, b = -b, g = -g;
      if (a >= 0 && b >= 0 && g >= 0) set(i, j, c);
    }
}
void Image::outline(uint32_t c) {
  // Neighbours are read from an untouched copy, otherwise freshly drawn outline pixels would count
  // as shape and the outline would spread.
  Image copy = *this;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only fully transparent pixels can become outline, so soft edges keep their colour. A shape
      // that touches the image border gets no outline on that side.
      if (copy.at(x, y) & 0xFF) continue;
      if ((copy.at(x - 1, y) & 0xFF) > 128 || (copy.at(x + 1, y) & 0xFF) > 128 || (copy.at(x, y - 1) & 0xFF) > 128 ||
          (copy.at(x, y + 1) & 0xFF) > 128)
        set(x, y, c);
    }
}
// Blends src over this image with its top left at (x, y); parts outside are dropped. Mirrored,
// column 0 of a 4 wide source lands at x + 3.
void Image::blit(const Image& src, int x, int y, bool mirror) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) blend(x + (mirror ? src.w - 1 - i : i), y + j, src.at(i, j));
}

// ---- library

ArtLibrary::Sprite ArtLibrary::Sprite::of(Image cells, int scale) {
  Sprite s;
  s.w = cells.w;
  s.h = cells.h;
  s.scale = std::max(1, scale);
  // Colours are found through a small table keyed by a hash of the colour (runs of one colour
  // hit the last one); a picture of more than 256 colours stays RGBA.
  s.index.resize(cells.px.size());
  int slot[256];
  std::fill_n(slot, 256, -1);
  for (size_t i = 0; i < cells.px.size(); ++i) {
    const uint32_t c = cells.px[i];
    // The top 8 bits of the product choose one of the 256 slots.
    const uint32_t hslot = (c * 2654435761u) >> 24;
    int k = slot[hslot];
    // Two colours can share a slot, so the palette entry is compared too; on a mismatch the
    // palette is searched and the slot is given to the newer colour.
    if (k < 0 || s.palette[size_t(k)] != c) {
      k = int(std::find(s.palette.begin(), s.palette.end(), c) - s.palette.begin());
      if (k == int(s.palette.size())) {
        // This is the 257th colour, which an 8-bit index cannot address. Palette and index are
        // dropped and the pixels kept as they are; at() tells the two forms apart by whether rgba
        // is empty.
        if (k == 256) {
          s.palette.clear();
          s.index.clear();
          s.index.shrink_to_fit();
          s.rgba = std::move(cells.px);
          return s;
        }
        s.palette.push_back(c);
      }
      slot[hslot] = k;
    }
    s.index[i] = uint8_t(k);
  }
  s.palette.shrink_to_fit();
  return s;
}

Image ArtLibrary::Sprite::full() const {
  Image out(fullWidth(), fullHeight());
  for (int y = 0; y < h; ++y) {
    // Each cell row is written once as a full-width pixel row, then copied down scale - 1 times.
    // At scale 3, cell (2,1) covers columns 6 to 8 of rows 3 to 5.
    uint32_t* row = out.px.data() + size_t(y) * scale * out.w;
    for (int x = 0; x < w; ++x) std::fill_n(row + size_t(x) * scale, scale, at(x, y));
    for (int k = 1; k < scale; ++k) std::copy_n(row, out.w, row + size_t(k) * out.w);
  }
  return out;
}

// Replacing a sprite assigns into the same map node, so pointers from sprite() stay valid, while a
// pointer from image() for this name does not.
void ArtLibrary::addScaled(const std::string& name, Image cells, int scale) {
  sprites_[name] = Sprite::of(std::move(cells), scale);
  std::lock_guard lock(fullMutex_);
  full_.erase(name);
}

const ArtLibrary::Sprite* ArtLibrary::sprite(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

const Image* ArtLibrary::image(const std::string& name) const {
  const Sprite* s = sprite(name);
  if (!s) return nullptr;
  // The lock is held while the picture is made, so two threads asking for one name make it once.
  // Map nodes do not move, so later insertions leave the returned pointer valid.
  std::lock_guard lock(fullMutex_);
  auto it = full_.find(name);
  if (it == full_.end()) it = full_.emplace(name, s->full()).first;
  return &it->second;
}

void ArtLibrary::releaseFullPictures() const {
  std::lock_guard lock(fullMutex_);
  full_.clear();
}

// Leaves w and h untouched when it returns false.
bool ArtLibrary::size(const std::string& name, int& w, int& h) const {
  const Sprite* s = sprite(name);
  if (!s) return false;
  w = s->fullWidth();
  h = s->fullHeight();
  return true;
}

std::vector<std::string> ArtLibrary::names() const {
  std::vector<std::string> out;
  out.reserve(sprites_.size());
  for (const auto& [name, s] : sprites_) out.push_back(name);
  return out;
}

size_t ArtLibrary::pixelBytes() const {
  size_t n = 0;
  for (const auto& [name, s] : sprites_) n += s.bytes();
  std::lock_guard lock(fullMutex_);
  for (const auto& [name, img] : full_) n += img.px.size() * sizeof(uint32_t);
  return n;
}

void ArtLibrary::build(const std::string& artDir, bool pngOverrides) {
  std::error_code ec;
  std::vector<std::string> files;
  const bool haveDir = std::filesystem::is_directory(artDir, ec);
  if (haveDir)
    for (const auto& e : std::filesystem::directory_iterator(artDir, ec))
      if (e.path().extension() == ".txt") files.push_back(e.path().string());
  // Directory order is unspecified; sorting makes it predictable which file wins when two define
  // the same sprite.
  std::sort(files.begin(), files.end());
  // Each text file is read into a library of its own on a worker while the coded art is drawn
  // here. They are merged in file order afterwards, so a sprite defined again in a later file
  // still replaces the earlier one, as when they were read one after another.
  std::vector<std::future<std::map<std::string, Sprite>>> parts;
  for (const auto& f : files)
    parts.push_back(std::async(std::launch::async, [f] {
      ArtLibrary part;
      part.loadTextFile(f);
      return std::move(part.sprites_);
    }));
  // The coded art goes in before the merge below, so a text sprite of the same name replaces it.
  drawCodedArt(*this);
  // get() waits for the worker and rethrows anything it threw.
  for (auto& p : parts)
    for (auto& [name, sprite] : p.get()) {
      sprites_[name] = std::move(sprite);
      std::lock_guard lock(fullMutex_);
      full_.erase(name);
    }
  if (pngOverrides && haveDir) applyPngOverrides(*this, artDir);
}

int ArtLibrary::loadTextFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    log::error("art: cannot read " + path);
    return 0;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadText(ss.str(), path);
}

// Format: "color C RRGGBB" or "color C RRGGBBAA" defines a palette letter ('.' is always
// transparent); "sprite NAME" starts a grid whose rows follow until a blank line or "end";
// "scale N" (1 to 32) before a sprite enlarges its pixels N times; '#' starts a comment line.
int ArtLibrary::loadText(const std::string& text, const std::string& file) {
  std::map<char, uint32_t> palette{{'.', 0}};
  std::istringstream in(text);
  std::string line, name;
  std::vector<std::string> rows;
  int scale = 1, count = 0, lineNo = 0;
  // Ends the current sprite, if there is one. A single unknown letter drops the whole sprite,
  // while short rows are padded with transparent pixels: "AB" over "A" gives a 2 x 2 picture with
  // an empty lower right cell.
  auto finish = [&]() {
    if (name.empty()) return;
    size_t w = 0;
    for (auto& r : rows) w = std::max(w, r.size());
    if (rows.empty() || w == 0) {
      log::error("art: " + file + ": sprite " + name + " has no rows");
    } else {
      Image img(int(w), int(rows.size()));
      bool ok = true;
      for (size_t y = 0; y < rows.size() && ok; ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
          auto it = palette.find(rows[y][x]);
          if (it == palette.end()) {
            log::error("art: " + file + ": sprite " + name + " uses colour '" + rows[y][x] + "' that has no palette entry");
            ok = false;
            break;
          }
          img.set(int(x), int(y), it->second);
        }
      if (ok) {
        addScaled(name, std::move(img), scale);
        ++count;
      }
    }
    name.clear();
    rows.clear();
    // A scale line counts for the next sprite only.
    scale = 1;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Without this, a blank line in a file with CRLF endings would not be empty and would not end
    // its sprite.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Inside a sprite every line is a row, even one starting with '#' or "color", so the palette
    // cannot change halfway through a grid.
    if (!name.empty()) {
      if (line.empty() || line == "end") {
        finish();
        continue;
      }
      rows.push_back(line);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (word == "color") {
      std::string c, hex;
      ls >> c >> hex;
      char* end = nullptr;
      const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
      if (c.size() != 1 || (hex.size() != 6 && hex.size() != 8) || *end || c == ".") {
        log::error("art: " + file + ":" + std::to_string(lineNo) + ": bad colour line '" + line + "'");
        continue;
      }
      // Six digits get full alpha: FF8000 becomes 0xFF8000FF, while FF800080 is stored as it is.
      palette[c[0]] = hex.size() == 6 ? uint32_t((v << 8) | 0xFF) : uint32_t(v);
    } else if (word == "scale") {
      ls >> scale;
      // A word that is not a number reads as 0 and is refused here as well.
      if (scale < 1 || scale > 32) {
        log::error("art: " + file + ":" + std::to_string(lineNo) + ": bad scale");
        scale = 1;
      }
    } else if (word == "sprite") {
      ls >> name;
      if (name.empty()) log::error("art: " + file + ":" + std::to_string(lineNo) + ": sprite without a name");
    } else {
      log::error("art: " + file + ":" + std::to_string(lineNo) + ": unknown line '" + line + "'");
    }
  }
  // The last sprite may end with the text instead of a blank line or "end".
  finish();
  return count;
}

// ---- textures

SDL_Surface* imageToSurface(const Image& img) {
  // This packed format has the same 32-bit layout as Image, so rows are copied unconverted, one at
  // a time because the surface's pitch may be wider. The caller frees the surface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < img.h; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, img.px.data() + size_t(y) * img.w, size_t(img.w) * 4);
  SDL_UnlockSurface(s);
  return s;
}

// Must run before the renderer is destroyed, because SDL frees a renderer's textures along with
// it.
TextureCache::~TextureCache() {
  for (auto& [n, p] : cache_)
    if (p.tex) SDL_DestroyTexture(p.tex);
}

TextureCache::Picture* TextureCache::find(const std::string& name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    // A miss is stored too, with a null sprite, so a name looked up before its sprite is added
    // stays missing in this cache.
    Picture p;
    if ((p.sprite = lib_.sprite(name))) {
      p.w = p.sprite->fullWidth();
      p.h = p.sprite->fullHeight();
    }
    it = cache_.emplace(name, p).first;
  }
  return it->second.sprite ? &it->second : nullptr;
}

SDL_Texture* TextureCache::texture(Picture& p) {
  // Stamped even when the texture already exists; beginFrame judges by this which textures are
  // idle.
  p.lastUsed = frame_;
  if (p.tex || !p.sprite || p.w <= 0 || p.h <= 0) return p.tex;
  // Written straight into the texture's format a row at a time: no full-size picture is kept
  // (or made) on the way.
  p.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.w, p.h);
  if (!p.tex) return nullptr;
  SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
  const ArtLibrary::Sprite& cells = *p.sprite;
  const int scale = cells.scale;
  // Holds one row of cells at full size, that is scale pixel rows, and is reused for each band.
  std::vector<uint32_t> row(size_t(p.w) * scale);
  for (int y = 0; y < cells.h; ++y) {
    for (int x = 0; x < cells.w; ++x) {
      const uint32_t c = cells.at(x, y);
      // For example 0x11223344 becomes 0x44112233.
      std::fill_n(row.begin() + size_t(x) * scale, scale, (c >> 8) | (c << 24));  // RGBA -> ARGB
    }
    for (int k = 1; k < scale; ++k) std::copy_n(row.begin(), p.w, row.begin() + size_t(k) * p.w);
    const SDL_Rect band{0, y * scale, p.w, scale};
    SDL_UpdateTexture(p.tex, &band, row.data(), p.w * int(sizeof(uint32_t)));
  }
  return p.tex;
}

SDL_Texture* TextureCache::get(const std::string& name, int* w, int* h) {
  Picture* p = find(name);
  // The size is reported even when SDL cannot make the texture, and is 0 x 0 for an unknown name.
  if (w) *w = p ? p->w : 0;
  if (h) *h = p ? p->h : 0;
  return p ? texture(*p) : nullptr;
}

void TextureCache::beginFrame(int frame, int keepFrames) {
  frame_ = frame;
  // Sweeps on every 60th frame number, so a texture can outlive keepFrames a little: with 120, one
  // last used in frame 30 survives frame 120 and goes in frame 180. Texture pointers should
  // therefore not be held across this call.
  if (frame % 60 != 0) return;
  for (auto& [n, p] : cache_)
    if (p.tex && frame - p.lastUsed > keepFrames) {
      SDL_DestroyTexture(p.tex);
      p.tex = nullptr;
    }
}

size_t TextureCache::textures() const {
  size_t n = 0;
  for (const auto& [name, p] : cache_) n += p.tex != nullptr;
  return n;
}

size_t TextureCache::bytes() const {
  size_t n = 0;
  for (const auto& [name, p] : cache_)
    if (p.tex) n += size_t(p.w) * p.h * 4;
  return n;
}

}  // namespace pl::app
