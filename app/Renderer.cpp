/*
 * Draws one frame per call of draw: the world clipped to its viewport, then the canvas UI with the
 * focus frame, then the ads over everything. draw fixes the frame number, viewport_ and canvas_
 * first; drawWorld then sets view_, which drawSprite needs to turn world units into pixels.
 * Sprites, tiles and UIImage pictures other than partial radial fills go through copy, which
 * chooses between a scaled draw and a ready-sized copy, while text keeps textures of its own.
 * drawAds leaves the close button's rectangle behind for onAdClose, so a hit test answers for the
 * last frame drawn.
 */
#include "app/Renderer.h"

#include "platform/media/UINav.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/sdk/Ads.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/Camera.h"
#include "platform/core/InputMap.h"
#include "platform/core/Log.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "platform/data/TiledMap.h"
#include "platform/media/UI.h"
#include "platform/media/UINav.h"
#include "platform/media/Video.h"
#include "platform/core/Time.h"
#include "flow/levelControll.h"
#include "flow/screenLayout.h"
#include "player/cameraFollow.h"
#include "player/player.h"

namespace pl::app {
namespace {

// Run-time pictures (video frames) as streaming textures, uploaded again when their version moves.
struct RuntimeTexture {
  // The size is the one the texture was created with, and the version is that of the pixels last
  // uploaded into it.
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  uint64_t version = 0;
};

// Returns null when the name has no frame with pixels yet, and the caller then tries the ordinary
// art. On success w and h are written without a test, so both must point somewhere.
SDL_Texture* runtimeTexture(SDL_Renderer* r, const std::string& name, int* w, int* h) {
  // The renderer is part of the key because an SDL texture can be used only with the renderer that
  // created it.
  static std::map<std::pair<SDL_Renderer*, std::string>, RuntimeTexture> cache;
  const runtimeTextures::Entry e = runtimeTextures::get(name);
  if (!e.frame || e.frame->rgba.empty()) return nullptr;
  RuntimeTexture& t = cache[{r, name}];
  // An SDL texture cannot change its size, so a frame of another size needs a new one.
  if (t.tex && (t.w != e.frame->width || t.h != e.frame->height)) {
    SDL_DestroyTexture(t.tex);
    t.tex = nullptr;
  }
  if (!t.tex) {
    t.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, e.frame->width, e.frame->height);
    // The entry keeps its null texture, so the next call tries to create it again.
    if (!t.tex) return nullptr;
    t.w = e.frame->width;
    t.h = e.frame->height;
    // The new texture holds no picture yet. Going back to 0 makes the comparison below upload the
    // frame for any other version.
    t.version = 0;
  }
  if (t.version != e.version) {
    // The last argument is the length of a row in bytes, four per pixel: 2560 for a frame 640
    // wide.
    SDL_UpdateTexture(t.tex, nullptr, e.frame->rgba.data(), e.frame->width * 4);
    t.version = e.version;
  }
  *w = t.w;
  *h = t.h;
  return t.tex;
}

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Links art size to world size: a 32-pixel tile at scale 1 is 0.32 units wide.
constexpr float kArtPixelsPerUnit = 100.0f;

// Clamping comes first because callers pass products above 1, such as the sky times 1.15, which
// would wrap around in eight bits. The added 0.5 rounds: 0.5 becomes 128.
Uint8 to8(float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The blend mode is set for each fill because drawWorld turns blending off for the sky and the
// renderer keeps that setting.
void setColor(SDL_Renderer* r, const Color& c) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, to8(c[0]), to8(c[1]), to8(c[2]), to8(c[3]));
}

// A colour as SDL's 8-bit modulation, 0xRRGGBBAA.
uint32_t mod8(const Color& c) {
  // For example {1, 0.5, 0, 1} becomes 0xFF8000FF.
  return uint32_t(to8(c[0])) << 24 | uint32_t(to8(c[1])) << 16 | uint32_t(to8(c[2])) << 8 | to8(c[3]);
}

void fillRect(SDL_Renderer* r, float x, float y, float w, float h, const Color& c) {
  setColor(r, c);
  SDL_FRect fr{x, y, w, h};
  SDL_RenderFillRectF(r, &fr);
}

}  // namespace

// An object's world transform seen in 2D: its origin and where its local x and y axes point.
struct Renderer::Xf {
  Vec2 origin{0, 0}, ax{1, 0}, ay{0, 1};
  // The axes are the transformed unit points less the origin, so turning, scaling and mirroring
  // all show in them. Their lengths are the scales drawSprite reads back.
  static Xf of(const GameObject& g) {
    Xf x;
    const Vec3 o = g.position();
    const Vec3 px = g.transformPoint({1, 0, 0}), py = g.transformPoint({0, 1, 0});
    x.origin = {o.x, o.y};
    x.ax = {px.x - o.x, px.y - o.y};
    x.ay = {py.x - o.x, py.y - o.y};
    return x;
  }
};

// If SDL cannot describe the renderer, software_ stays false and pictures take the ordinary scaled
// path.
Renderer::Renderer(SDL_Renderer* r, const ArtLibrary& art) : r_(r), art_(art), textures_(r, art), sized_(r) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// Draws a picture, or the part `src` of it, into dst. The angle is in degrees clockwise about
// `center`, which is relative to dst (null for its middle); mod is 0xRRGGBBAA.
void Renderer::copy(TextureCache::Picture& p, const SDL_Rect* src, const SDL_FRect& dst, double angle, const SDL_FPoint* center,
                    int flip, uint32_t mod) {
  // A texture keeps its modulation between draws, so it is set before each one. The casts keep the
  // low byte after the shift.
  auto modulate = [mod](SDL_Texture* t) {
    SDL_SetTextureColorMod(t, Uint8(mod >> 24), Uint8(mod >> 16), Uint8(mod >> 8));
    SDL_SetTextureAlphaMod(t, Uint8(mod));
  };
  // In software an unturned picture is drawn from a copy at its drawn size (a plain copy per
  // frame instead of a scaled one). The rectangle is cut to whole pixels as SDL itself would.
  // The copies are known by the picture, so its own texture may go while they are drawn.
  if (software_ && std::fmod(angle, 360.0) == 0) {
    const SDL_Rect at{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    // Less than a whole pixel in either direction leaves nothing to draw.
    if (at.w <= 0 || at.h <= 0) return;
    SDL_Rect held{0, 0, at.w, at.h};
    // `held` goes in as the whole rectangle, and the copy is placed at the part it names
    // afterwards. When there is no copy, control falls through to the scaled draw below.
    if (SDL_Texture* c = sized_.get(&p, [&] { return textures_.texture(p); }, src, at.w, at.h, flip, &held)) {
      modulate(c);
      const SDL_Rect part{at.x + held.x, at.y + held.y, held.w, held.h};
      SDL_RenderCopy(r_, c, nullptr, &part);
      return;
    }
  }
  SDL_Texture* t = textures_.texture(p);
  if (!t) return;
  modulate(t);
  SDL_RenderCopyExF(r_, t, src, &dst, angle, center, SDL_RendererFlip(flip));
}

Renderer::Memory Renderer::memory() const {
  Memory m;
  m.textures = textures_.textures();
  m.textureBytes = textures_.bytes();
  m.copies = sized_.size();
  m.copyBytes = sized_.bytes();
  m.texts = texts_.size();
  // Counts four bytes a pixel: a text of 200 by 30 pixels is 24000 bytes. A failed text has size 0
  // and adds nothing.
  for (const auto& [k, t] : texts_) m.textBytes += size_t(t.w) * t.h * 4;
  m.fonts = fonts_.size();
  return m;
}

// Both caches also hold null entries for texts and fonts that failed, hence the tests.
Renderer::~Renderer() {
  for (auto& [k, t] : texts_)
    if (t.tex) SDL_DestroyTexture(t.tex);
  for (auto& [s, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

// insert reports whether the name is new, so missing art that is asked for in each frame is logged
// once.
void Renderer::missing(const std::string& what) {
  if (reported_.insert(what).second) log::error("renderer: no art named '" + what + "'");
}

SDL_Texture* Renderer::tex(const std::string& name, int* w, int* h) { return textures_.get(name, w, h); }

// Fonts are opened once per pixel size, after the size is limited to 4 to 400.
TTF_Font* Renderer::font(int px) {
  px = std::clamp(px, 4, 400);
  auto it = fonts_.find(px);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_WasInit() ? TTF_OpenFont(kFontPath, px) : nullptr;
  if (!f && reported_.insert("font").second) log::error(std::string("renderer: cannot open font ") + kFontPath + ": " + TTF_GetError());
  // A failure is stored as null too, so the file is not tried again for this size on later frames.
  fonts_[px] = f;
  return f;
}

// The order of the three draw calls is the layering. The black clear is what shows beside the
// viewport wherever nothing else is drawn.
void Renderer::draw(Engine& engine, int outW, int outH) {
  ++frame_;
  outW_ = outW;
  outH_ = outH;
  textures_.beginFrame(frame_);
  if (software_) sized_.beginFrame(frame_);
  viewport_ = camera::fitViewport(outW, outH);
  canvas_ = screenLayout::canvasFit(outW, outH);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  drawWorld(engine);
  drawUi(engine);
  drawAds();
  // Text textures not used for a while go.
  if (frame_ % 120 == 0)
    for (auto it = texts_.begin(); it != texts_.end();) {
      // The sweep runs every 120 frames and drops what has gone unused for more than 120. A text
      // last drawn in frame 1 is 119 frames old at the first sweep and stays; at frame 240 it
      // goes.
      if (frame_ - it->second.lastUsed > 120) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
}

// ---- world

std::optional<camera::FramingTarget> Renderer::playTarget(Engine& engine) const {
  // Gives nothing unless a level, a player and an active followed object are all present;
  // drawWorld then uses the camera object's own position.
  cameraFollow* follow = cameraFollow::instance;
  player* p = player::instance;
  if (!follow || !p || !levelControll::instance || !follow->followObject) return std::nullopt;
  GameObject* tracked = follow->followObject.get();
  if (!tracked->activeInHierarchy()) return std::nullopt;
  camera::FramingTarget t;
  t.player = {tracked->position().x, tracked->position().y};
  t.facingLeft = p->sprite && p->sprite->flipX;
  // The level's extent: its tile layers.
  for (GameObject* g : engine.sceneObjects()) {
    auto* tl = g->getComponent<TileLayer>();
    if (!tl || !g->activeInHierarchy() || tl->width <= 0 || tl->height <= 0) continue;
    const Vec3 o = g->position(), sc = g->lossyScale();
    // 40 tiles of 32 pixels at scale 1 make 12.8 units. The layer's position is its lower left
    // corner, so this width runs to the right of it.
    const float w = tl->width * tl->tileWidth / kArtPixelsPerUnit * sc.x;
    // The first layer sets the bounds outright. Widening the default values instead would mix them
    // into the level's extent.
    if (!t.haveBounds) t.minX = o.x, t.maxX = o.x + w, t.minY = o.y;
    t.minX = std::min(t.minX, o.x), t.maxX = std::max(t.maxX, o.x + w), t.minY = std::min(t.minY, o.y);
    t.haveBounds = true;
  }
  return t;
}

void Renderer::drawSprite(const std::string& name, const Xf& xf, float wWorld, float hWorld, Vec2 pivot, bool flipX, bool flipY,
                          const Color& color) {
  // May be null; the sprite then still gets a size and a place, so that a marker can be drawn
  // there.
  TextureCache::Picture* t = textures_.find(name);
  // No size given means the art's own: 64 pixels are 0.64 units. A missing picture counts as 32
  // pixels.
  if (wWorld <= 0 || hWorld <= 0) {
    wWorld = (t ? t->w : 32) / kArtPixelsPerUnit;
    hWorld = (t ? t->h : 32) / kArtPixelsPerUnit;
  }
  // The axis lengths are the scale on each axis; at zero there is nothing to draw and no direction
  // to take an angle from.
  const float sx = std::hypot(xf.ax.x, xf.ax.y), sy = std::hypot(xf.ay.x, xf.ay.y);
  if (sx <= 0 || sy <= 0) return;
  // The cross product of the axes turns negative when the transform mirrors the sprite.
  const bool mirrored = xf.ax.x * xf.ay.y - xf.ax.y * xf.ay.x < 0;
  // A mirrored sprite is drawn as a flip plus a turn, so the turn is taken from the reversed x
  // axis. Scale -1 in x gives the axis (-1, 0), hence angle 0 and a flip, not a half turn.
  const float theta = mirrored ? std::atan2(-xf.ax.y, -xf.ax.x) : std::atan2(xf.ax.y, xf.ax.x);
  // The sprite's own flip and a mirroring transform cancel each other out.
  const bool fx = flipX != mirrored;
  const float ppu = view_.pixelsPerUnit();
  const float w = wWorld * sx * ppu, h = hWorld * sy * ppu;
  const Vec2 at = view_.toScreen(xf.origin);
  // With the pivot inside the picture no corner lies further from it than the diagonal, which is
  // at most w + h. The test therefore holds at every angle and drops only what is out of view.
  const float reach = w + h;
  if (at.x + reach < viewport_.x || at.x - reach > viewport_.x + viewport_.w || at.y + reach < viewport_.y ||
      at.y - reach > viewport_.y + viewport_.h)
    return;
  // SDL flips the picture inside its rectangle, so the pivot has to move with it: 0.25 from the
  // left becomes 0.75.
  const float px = fx ? 1 - pivot.x : pivot.x, py = flipY ? 1 - pivot.y : pivot.y;
  // Pivots are measured from the bottom and screen y runs downwards, hence 1 - py. A pivot of
  // (0.5, 0) puts the middle of the lower edge on the origin.
  SDL_FRect dst{at.x - px * w, at.y - (1 - py) * h, w, h};
  SDL_FPoint center{px * w, (1 - py) * h};
  // The world turns counter-clockwise and SDL clockwise, so the sign changes.
  const double angle = -theta * 180.0 / M_PI;
  // Missing art shows as a see-through magenta box, unturned, that fades with the sprite's alpha.
  if (!t) {
    missing(name);
    fillRect(r_, dst.x, dst.y, dst.w, dst.h, {1, 0, 1, 0.6f * color[3]});
    return;
  }
  const int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  copy(*t, nullptr, dst, angle, &center, flip, mod8(color));
}

void Renderer::drawWorld(Engine& engine) {
  // Camera: in a level the view is framed around the player; elsewhere it is the camera
  // object's own view.
  Vec2 center{0, 0};
  Color sky{0.36f, 0.62f, 0.86f, 1};
  float ortho = camera::orthographicSize(viewport_.aspect());
  GameObject* cam = engine.find("Main Camera");
  if (cam) center = {cam->position().x, cam->position().y};
  if (std::optional<camera::FramingTarget> target = playTarget(engine)) {
    ortho = camera::playOrthographicSize(viewport_.aspect(), viewport_.h);
    // Eased by the game time run since the last drawn frame (real time: a paused game still
    // settles the view).
    const double now = Time::unscaledTime();
    // The step is capped at a quarter second, so a view last framed ten seconds ago moves on by
    // 0.25 s and not by ten. The lower limit covers a clock that has gone back.
    const float dt = float(std::clamp(now - framedAt_, 0.0, 0.25));
    framedAt_ = now;
    center = framing_.update(*target, ortho, viewport_.aspect(), dt);
    // The camera object's shake shows as a shake of the view.
    if (cameraFollow* follow = cameraFollow::instance) center.y += cam ? cam->position().y - follow->yOffset : 0;
  } else {
    framing_.reset();
  }
  if (cam)
    if (auto* c = cam->getComponent<Camera>()) {
      // The size and centre actually used are written back, so code that reads the Camera
      // component sees the view on screen.
      c->orthographicSize = ortho;
      c->viewCenter = center;
      sky = c->backgroundColor;
    }
  // Must be set before the items are drawn, since drawSprite and the tile loop place everything
  // through it.
  view_ = {viewport_, center, ortho};
  SDL_Rect clip{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
  SDL_RenderSetClipRect(r_, &clip);
  // Sky: a soft vertical gradient from the camera's background colour. Opaque, so it is drawn
  // without blending (the same pixels, and the rasteriser need not read what is under them).
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  // The brightness factor falls from 1.15 in the top band to 0.85 in the last. Each band is a
  // pixel taller than its share to leave no gap; the next band covers the overlap and the clip
  // cuts the last.
  for (int band = 0; band < 16; ++band) {
    const float k = 1.15f - band * 0.02f;
    SDL_SetRenderDrawColor(r_, to8(sky[0] * k), to8(sky[1] * k), to8(sky[2] * k), 255);
    SDL_FRect fr{float(viewport_.x), viewport_.y + viewport_.h * band / 16.0f, float(viewport_.w), viewport_.h / 16.0f + 1};
    SDL_RenderFillRectF(r_, &fr);
  }

  // One drawable component with its layer; the kind records which cast is valid when it is drawn.
  struct Item {
    int order;
    int kind;  // 0 tiles, 1 sprite, 2 skeleton, 3 particles
    Behaviour* b;
  };
  std::vector<Item> items;
  for (GameObject* g : engine.sceneObjects()) {
    if (!g->activeInHierarchy()) continue;
    for (const auto& c : g->components()) {
      Behaviour* b = c.get();
      if (b->engineState().destroyed || !b->enabled()) continue;
      // Tile layers sit at order -1, behind sprites of order 0; only a sprite ordered below -1
      // goes behind them.
      if (auto* t = dynamic_cast<TileLayer*>(b)) items.push_back({-1, 0, t});
      else if (auto* s = dynamic_cast<SpriteRenderer*>(b); s && s->visible) items.push_back({s->sortingOrder, 1, s});
      else if (auto* k = dynamic_cast<Skeleton*>(b); k && k->visible) items.push_back({k->sortingOrder, 2, k});
      else if (auto* p = dynamic_cast<ParticleEffect*>(b); p && p->visible) items.push_back({p->sortingOrder, 3, p});
    }
  }
  // The sort is stable, so items of equal order keep the order in which the scene lists them.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });

  const float ppu = view_.pixelsPerUnit();
  for (const Item& it : items) {
    GameObject& g = *it.b->gameObject();
    if (it.kind == 0) {
      auto* tl = static_cast<TileLayer*>(it.b);
      // A copy, because the fallback below replaces the name without changing the layer.
      std::string ts = tl->tileset;
      TextureCache::Picture* t = textures_.find(ts);
      if (!t) {
        // A map naming a tileset we do not have: the theme letter of the level's name decides.
        if (!ts.empty()) missing(ts);
        const std::string& root = g.root()->name();
        ts = std::string("tiles_") + (root.empty() ? 'C' : root[0]);
        t = textures_.find(ts);
        if (!t) t = textures_.find("tiles_C");
      }
      if (!t || tl->tileWidth <= 0 || tl->tileHeight <= 0) continue;
      // At least one column, so that a picture narrower than a tile does not lead to a division by
      // zero below.
      const int cols = std::max(1, t->w / tl->tileWidth);
      const Vec3 o = g.position(), s = g.lossyScale();
      const float cw = tl->tileWidth / kArtPixelsPerUnit * s.x, ch = tl->tileHeight / kArtPixelsPerUnit * s.y;
      const float wpx = cw * ppu, hpx = ch * ppu;
      for (int row = 0; row < tl->height; ++row) {
        // Row 0 is the top row while world y runs upwards. With 10 rows of 0.32 units the top edge
        // of row 0 is 3.2 above the origin and that of row 9 is 0.32 above it.
        const float yTop = o.y + (tl->height - row) * ch;
        const Vec2 sp0 = view_.toScreen({o.x, yTop});
        if (sp0.y > viewport_.y + viewport_.h || sp0.y + hpx < viewport_.y) continue;
        for (int col = 0; col < tl->width; ++col) {
          const uint32_t raw = tl->gidAt(col, row);
          // Tiled keeps flip flags in the top bits of a tile number, so they are masked off before
          // it is used as an index.
          const uint32_t gid = raw & 0x1FFFFFFFu;
          // 0 is an empty cell, and a number below firstGid does not belong to this layer's
          // tileset.
          if (gid == 0 || gid < uint32_t(tl->firstGid)) continue;
          const float sx = sp0.x + col * wpx;
          if (sx > viewport_.x + viewport_.w || sx + wpx < viewport_.x) continue;
          const int idx = int(gid - uint32_t(tl->firstGid));
          // With firstGid 1 and 8 columns, tile 14 has index 13: column 5 of row 1, which for
          // 32-pixel tiles starts at (160, 32).
          SDL_Rect src{(idx % cols) * tl->tileWidth, (idx / cols) * tl->tileHeight, tl->tileWidth, tl->tileHeight};
          // One extra pixel hides seams between tiles at fractional scales.
          SDL_FRect dst{std::floor(sx), std::floor(sp0.y), std::ceil(wpx) + 1, std::ceil(hpx) + 1};
          int flip = (raw & 0x80000000u ? SDL_FLIP_HORIZONTAL : 0) | (raw & 0x40000000u ? SDL_FLIP_VERTICAL : 0);
          copy(*t, &src, dst, 0, nullptr, flip, 0xFFFFFFFFu);
        }
      }
    } else if (it.kind == 1) {
      auto* s = static_cast<SpriteRenderer*>(it.b);
      if (s->sprite.empty()) continue;
      const Xf xf = Xf::of(g);
      if (s->repeatX && s->size.x > 0) {
        // Copies a width apart from the view's left edge to its right edge.
        const float step = s->size.x * std::hypot(xf.ax.x, xf.ax.y);
        // One step is added at each side so that partly visible copies are kept. With the origin
        // at 0, a step of 4 and a view from -7 to 7, the copies start at -12 and end at 8.
        const float left = center.x - view_.halfWidth() - step, right = center.x + view_.halfWidth() + step;
        if (step > 0.01f)
          for (float k = std::floor((left - xf.origin.x) / step); xf.origin.x + k * step <= right; ++k) {
            Xf at = xf;
            at.origin.x += k * step;
            drawSprite(s->sprite, at, s->size.x, s->size.y, s->pivot, s->flipX, s->flipY, s->color);
          }
        continue;
      }
      drawSprite(s->sprite, xf, s->size.x, s->size.y, s->pivot, s->flipX, s->flipY, s->color);
    } else if (it.kind == 2) {
      auto* k = static_cast<Skeleton*>(it.b);
      const std::string frame = k->currentFrame();
      if (frame.empty()) continue;
      // Frame art: "atlas/skin/frame", then "atlas/frame", then "frame".
      std::string name;
      const std::string& skin = k->skin();
      for (const std::string& cand : {k->atlas + "/" + skin + "/" + frame, k->atlas + "/" + frame, frame})
        if (art_.has(cand)) {
          name = cand;
          break;
        }
      // No candidate exists, so this name is passed on for drawSprite to report and mark in
      // magenta.
      if (name.empty()) name = k->atlas.empty() ? frame : k->atlas + "/" + frame;
      Xf xf = Xf::of(g);
      // A negative scaleX turns the axis round, which drawSprite recognises as mirroring and draws
      // as a flip.
      xf.ax *= k->scaleX;
      xf.ay *= k->scaleY;
      // Characters stand on the object's origin.
      drawSprite(name, xf, 0, 0, {0.5f, 0.0f}, false, false, k->color);
    } else {
      auto* p = static_cast<ParticleEffect*>(it.b);
      const std::string sprite = p->sprite.empty() ? "particle" : p->sprite;
      for (const Particle& q : p->particles()) {
        const float sz = p->sizeAt(q);
        Xf xf;
        xf.origin = q.position;
        // Degrees to radians; the two axes built from it are perpendicular and of length 1, so the
        // size comes from sizeAt alone.
        const float a = q.rotation * float(M_PI) / 180.0f;
        xf.ax = {std::cos(a), std::sin(a)};
        xf.ay = {-std::sin(a), std::cos(a)};
        drawSprite(sprite, xf, sz, sz, {0.5f, 0.5f}, false, false, p->colorAt(q));
      }
    }
  }
  SDL_RenderSetClipRect(r_, nullptr);
}

// ---- UI

void Renderer::text(const std::string& s, int px, float x, float y, float w, float h, const Color& color, const std::string& align,
                    bool wrap) {
  // Sizes below 2 pixels are left out before font would raise them to 4.
  if (s.empty() || px < 2) return;
  const int wrapW = wrap ? std::max(1, int(w)) : 0;
  // Colour and position are not in the key, so one texture serves a text wherever it appears. The
  // string comes last, so a '|' inside it cannot be confused with the separators.
  const std::string key = std::to_string(px) + "|" + std::to_string(wrapW) + "|" + s;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextEntry e;
    if (TTF_Font* f = font(px)) {
      // Rendered in white because colour modulation multiplies: white takes on exactly the colour
      // set later.
      SDL_Surface* surf = wrapW ? TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(wrapW))
                                : TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
      if (surf) {
        e.tex = SDL_CreateTextureFromSurface(r_, surf);
        e.w = surf->w;
        e.h = surf->h;
        SDL_FreeSurface(surf);
      }
    }
    // A failed rendering is stored with a null texture as well, so it is not repeated in each
    // frame while the text stays in use.
    it = texts_.emplace(key, e).first;
  }
  TextEntry& e = it->second;
  e.lastUsed = frame_;
  if (!e.tex) return;
  // Text wider than its box sticks out equally on both sides when centred; the other alignments
  // hold one edge.
  float tx = x + (w - e.w) * 0.5f;
  if (align == "left") tx = x;
  else if (align == "right") tx = x + w - e.w;
  const float ty = y + (h - e.h) * 0.5f;
  // Light text gets a dark outline and a drop shadow, so it reads on snow, sand and candy as
  // well as on the night sky; dark text (on the light panels) a faint shadow only.
  const float luminance = 0.3f * color[0] + 0.59f * color[1] + 0.11f * color[2];
  // The outline grows with the text: 2 pixels at size 28, and never less than 1.
  const float o = std::max(1.0f, std::round(px / 14.0f));
  SDL_SetTextureColorMod(e.tex, 20, 16, 28);
  if (luminance > 0.5f) {
    SDL_SetTextureAlphaMod(e.tex, to8(color[3] * 0.5f));
    SDL_FRect shadow{tx + o, ty + 2 * o, float(e.w), float(e.h)};
    SDL_RenderCopyF(r_, e.tex, nullptr, &shadow);
    SDL_SetTextureAlphaMod(e.tex, to8(color[3] * 0.9f));
    // The same texture is drawn at eight offsets around the text to form the outline, and the
    // coloured text then goes on top.
    for (const auto& [dx, dy] : {std::pair{-o, 0.0f}, {o, 0.0f}, {0.0f, -o}, {0.0f, o}, {-o, -o}, {o, -o}, {-o, o}, {o, o}}) {
      SDL_FRect at{tx + dx, ty + dy, float(e.w), float(e.h)};
      SDL_RenderCopyF(r_, e.tex, nullptr, &at);
    }
  } else {
    SDL_SetTextureAlphaMod(e.tex, to8(color[3] * 0.3f));
    SDL_FRect shadow{tx + o, ty + o, float(e.w), float(e.h)};
    SDL_RenderCopyF(r_, e.tex, nullptr, &shadow);
  }
  SDL_FRect dst{tx, ty, float(e.w), float(e.h)};
  // The dark tint of the shadow passes is still set on the texture and has to be replaced before
  // the final draw.
  SDL_SetTextureColorMod(e.tex, to8(color[0]), to8(color[1]), to8(color[2]));
  SDL_SetTextureAlphaMod(e.tex, to8(color[3]));
  SDL_RenderCopyF(r_, e.tex, nullptr, &dst);
}

namespace {
// The nearest ancestor with a layout rectangle (the canvas when none).
UIRect* uiParent(const GameObject& g) {
  for (GameObject* up = g.parent(); up; up = up->parent())
    if (auto* r = up->getComponent<UIRect>()) return r;
  return nullptr;
}
}  // namespace

void Renderer::drawUi(Engine& engine) {
  const float sc = canvas_.scale;
  // The UI shows on its canvas only: what waits beside it (the level grid's other pages) stays
  // out of the bands beside the canvas and from under the banners.
  const SDL_Rect clip{int(std::floor(canvas_.x)), int(std::floor(canvas_.y)), int(std::ceil(1280 * sc)) + 1,
                      int(std::ceil(720 * sc)) + 1};
  SDL_RenderSetClipRect(r_, &clip);
  for (GameObject* g : input::uiDrawOrder(engine)) {
    auto* rect = g->getComponent<UIRect>();
    if (!rect || !rect->isActiveAndEnabled()) continue;
    const UIBox box = rect->canvasRect();
    // Canvas y runs upwards, so the upper left corner on screen is at box.y + box.h.
    const Vec2 tl = canvas_.toScreen({box.x, box.y + box.h});
    const float x = tl.x, y = tl.y, w = box.w * sc, h = box.h * sc;
    auto* button = g->getComponent<UIButton>();
    const bool pressed = button && button->pressed();
    const bool dim = button && !button->interactable;
    // Pressed outranks disabled. The shade darkens the picture, and a pressed button also sinks by
    // 3 canvas units, 4.5 pixels at scale 1.5.
    const float shade = pressed ? 0.72f : (dim ? 0.55f : 1.0f);
    const float drop = pressed ? 3 * sc : 0;

    if (auto* p = g->getComponent<UIPanel>(); p && p->isActiveAndEnabled()) {
      // A panel's full-canvas shade covers the whole view, the bands the canvas leaves beside
      // it and under the banners too.
      if (rect->stretch && rect->inset == std::array<float, 4>{0, 0, 0, 0} && !uiParent(*g)) {
        // The clip is lifted for this one fill and put back at once, as the elements that follow
        // must stay on the canvas.
        SDL_RenderSetClipRect(r_, nullptr);
        fillRect(r_, float(viewport_.x), float(viewport_.y), float(viewport_.w), float(viewport_.h), p->color);
        SDL_RenderSetClipRect(r_, &clip);
      } else
        fillRect(r_, x, y, w, h, p->color);
    }

    if (auto* img = g->getComponent<UIImage>(); img && img->isActiveAndEnabled()) {
      Color c = img->color;
      c[0] *= shade, c[1] *= shade, c[2] *= shade;
      TextureCache::Picture* t = nullptr;
      if (!img->sprite.empty()) {
        // Pressed art is optional: when there is none, the normal picture is used and the darker
        // shade shows the press.
        if (pressed) t = textures_.find(img->sprite + "_pressed");
        if (t) c = img->color;  // the pressed art carries its own look
        else t = textures_.find(img->sprite);
        if (!t) missing(img->sprite);
      }
      const int tw = t ? t->w : 0, th = t ? t->h : 0;
      const float f = std::clamp(img->fillAmount, 0.0f, 1.0f);
      if (f > 0) {
        // A full radial fill takes the plain rectangle path below, which covers the same area.
        if (img->fillMethod == "radial" && f < 1) {
          // A fan clockwise from the top.
          const int seg = std::max(2, int(48 * f));
          // Three vertices for each segment: a quarter fill has 12 segments of 7.5 degrees, so 36
          // vertices.
          std::vector<SDL_Vertex> v;
          const SDL_Color col{to8(c[0]), to8(c[1]), to8(c[2]), to8(c[3])};
          const float cx = x + w / 2, cy = y + drop + h / 2;
          auto vert = [&](float a, bool centre) {
            // The point where the ray at angle a (clockwise from the top) leaves the unit square.
            const float dx = std::sin(a), dy = -std::cos(a);
            // Stretches the direction until its longer part is 0.5, which lands on the square's
            // edge. At 45 degrees both parts reach 0.5, giving the upper right corner (1, 0).
            const float k = 0.5f / std::max(std::abs(dx), std::abs(dy));
            const float uc = centre ? 0.5f : 0.5f + dx * k, vc = centre ? 0.5f : 0.5f + dy * k;
            return SDL_Vertex{{x + uc * w, y + drop + vc * h}, col, {uc, vc}};
          };
          for (int i = 0; i < seg; ++i) {
            const float a0 = 2 * float(M_PI) * f * i / seg, a1 = 2 * float(M_PI) * f * (i + 1) / seg;
            v.push_back(SDL_Vertex{{cx, cy}, col, {0.5f, 0.5f}});
            v.push_back(vert(a0, false));
            v.push_back(vert(a1, false));
          }
          SDL_Texture* whole = t ? textures_.texture(*t) : nullptr;
          if (whole) {
            // The tint travels in the vertex colours, so modulation left by an earlier draw is set
            // back to neutral.
            SDL_SetTextureColorMod(whole, 255, 255, 255);
            SDL_SetTextureAlphaMod(whole, 255);
          }
          SDL_RenderGeometry(r_, whole, v.data(), int(v.size()), nullptr, 0);
        } else {
          SDL_FRect dst{x, y + drop, w, h};
          SDL_Rect src{0, 0, tw, th};
          if (img->fillMethod == "vertical") {
            // Fills from the bottom: at a quarter of a 100-pixel height, dst starts 75 pixels
            // lower and is 25 tall, and a 64-pixel picture gives its rows from 48 on. Cutting both
            // keeps the picture from being squeezed.
            dst.y = y + drop + h * (1 - f);
            dst.h = h * f;
            src.y = int(th * (1 - f));
            src.h = th - src.y;
          } else {
            // Every other method fills from the left; a full radial image arrives here with f = 1
            // and is drawn whole.
            dst.w = w * f;
            src.w = int(tw * f + 0.5f);
          }
          if (t) {
            // A UI image turned about its own z axis (the spin wheel) is drawn turned; SDL's
            // angle runs clockwise on screen, the object's counter-clockwise.
            const float turn = g->localEulerAngles().z;
            // A very small fill can round to no source pixels at all, and then nothing is drawn.
            if (src.w > 0 && src.h > 0) {
              // Tiny angles are passed as exactly 0, so that in software an unturned image can use
              // its ready-sized copy.
              copy(*t, &src, dst, std::abs(turn) > 1e-3f ? -turn : 0.0, nullptr, SDL_FLIP_NONE, mod8(c));
            }
          } else {
            fillRect(r_, dst.x, dst.y, dst.w, dst.h, c);
          }
        }
      }
    } else if (button && !g->getComponent<UIPanel>()) {
      // A button without a picture gets the plain button look.
      if (TextureCache::Picture* t = textures_.find(pressed ? "ui/button_pressed" : "ui/button")) {
        SDL_FRect dst{x, y + drop, w, h};
        // Only the disabled state is dimmed here; a pressed button has its own picture.
        const float s8 = dim ? 0.55f : 1.0f;
        copy(*t, nullptr, dst, 0, nullptr, SDL_FLIP_NONE, mod8({s8, s8, s8, 1}));
      }
    }

    if (auto* raw = g->getComponent<UIRawImage>(); raw && raw->isActiveAndEnabled()) {
      int tw = 0, th = 0;
      const std::string& shown = raw->shown();  // the clip's picture, or its placeholder until then
      // The run-time frames are asked first and the art library second, so a placeholder from the
      // art shows until the clip has a picture.
      SDL_Texture* t = shown.empty() ? nullptr : runtimeTexture(r_, shown, &tw, &th);
      if (!t && !shown.empty()) t = tex(shown, &tw, &th);
      if (t) {
        SDL_FRect dst{x, y, w, h};
        SDL_SetTextureColorMod(t, to8(raw->color[0]), to8(raw->color[1]), to8(raw->color[2]));
        SDL_SetTextureAlphaMod(t, to8(raw->color[3]));
        SDL_RenderCopyF(r_, t, nullptr, &dst);
      } else {
        // With neither picture, a dark box carrying the texture's name takes its place.
        fillRect(r_, x, y, w, h, {0.15f, 0.15f, 0.2f, raw->color[3]});
        text(raw->texture.empty() ? "video" : raw->texture, int(18 * sc), x, y, w, h, {0.8f, 0.8f, 0.9f, 1}, "center", false);
      }
    }

    if (auto* sl = g->getComponent<UISlider>(); sl && sl->isActiveAndEnabled()) {
      // The border is a fifth of the height but at most 4 canvas units: at scale 1 a bar 10 high
      // gets 2 pixels and one 40 high gets 4.
      const float pad = std::min(h * 0.2f, 4 * sc);
      fillRect(r_, x, y, w, h, sl->backgroundColor);
      fillRect(r_, x + pad, y + pad, (w - 2 * pad) * sl->normalizedValue(), h - 2 * pad, sl->fillColor);
    }

    // Comes after the element's pictures, so a label lies on its own button. The font is opened at
    // the final pixel size (24 at scale 1.5 is 36), which saves stretching a smaller text.
    if (auto* t = g->getComponent<UIText>(); t && t->isActiveAndEnabled())
      text(t->text, int(std::lround(t->fontSize * sc)), x, y + drop, w, h, t->color, t->alignment, true);
  }
  SDL_RenderSetClipRect(r_, nullptr);
  // Called once the clip is lifted, so the frame is not cut where it reaches past the canvas edge.
  drawFocus(engine);
}

// The keyboard and pad focus: a gold frame around the focused button with a dark edge either
// side, so it reads on light and dark panels alike; drawn over everything, as the button sits on
// the topmost layer.
void Renderer::drawFocus(Engine& engine) {
  if (!ui::focus().visible) return;
  UIButton* b = ui::focused(engine);
  if (!b) return;
  const float sc = canvas_.scale;
  const UIBox box = b->gameObject()->getComponent<UIRect>()->canvasRect();
  const Vec2 tl = canvas_.toScreen({box.x, box.y + box.h});
  const float t = std::max(2.0f, std::round(4 * sc)), e = std::max(1.0f, std::round(2 * sc));
  const float gap = std::round(3 * sc);
  // The side bars leave out the corners, which the top and bottom bars already cover.
  auto frame = [&](float x, float y, float w, float h, float th, const Color& c) {
    fillRect(r_, x, y, w, th, c);
    fillRect(r_, x, y + h - th, w, th, c);
    fillRect(r_, x, y + th, th, h - 2 * th, c);
    fillRect(r_, x + w - th, y + th, th, h - 2 * th, c);
  };
  // Grows the button's box by the gap and both lines. At scale 1 that is 3 + 4 + 2 = 9 pixels a
  // side, so a 100 by 40 button gets a frame of 118 by 58.
  const float x = tl.x - gap - t - e, y = tl.y - gap - t - e, w = box.w * sc + 2 * (gap + t + e), h = box.h * sc + 2 * (gap + t + e);
  frame(x, y, w, h, e, {0.12f, 0.07f, 0.03f, 1});
  frame(x + e, y + e, w - 2 * e, h - 2 * e, t, {1, 0.84f, 0.18f, 1});
  frame(x + e + t, y + e + t, w - 2 * (e + t), h - 2 * (e + t), e, {0.12f, 0.07f, 0.03f, 1});
}

// ---- ads

bool Renderer::onAdClose(float x, float y) const {
  // The rectangle outlives its ad, so adShowing_ has to be tested with it.
  return adShowing_ && x >= adClose_[0] && y >= adClose_[1] && x <= adClose_[0] + adClose_[2] && y <= adClose_[1] + adClose_[3];
}

void Renderer::drawAds() {
  // Cleared before the early returns, so a frame without a full-screen ad leaves no active close
  // button.
  adShowing_ = false;
  LocalAdNetwork* net = ads::localNetwork();
  if (!net) return;
  // Scales the ad's layout by the output height: 1.5 at 1080 pixels, with a floor of 0.5.
  const float u = std::max(0.5f, outH_ / 720.0f);
  for (const auto& b : net->visibleBanners()) {
    const ScreenBox box = bannerBox(b->size(), b->position(), outW_, outH_);
    const float bx = box.x, by = box.y, bw = box.w, bh = box.h;
    fillRect(r_, bx, by, bw, bh, {0.1f, 0.1f, 0.14f, 0.92f});
    fillRect(r_, bx, by, bw, 2, {1, 0.8f, 0.2f, 1});
    text("Ad  " + b->unitId(), int(14 * bannerDensity(outW_, outH_)), bx, by, bw, bh, {1, 1, 1, 0.9f}, "center", false);
  }
  const auto st = net->showingState();
  if (st.format == AdFormat::None) return;
  adShowing_ = true;
  fillRect(r_, 0, 0, float(outW_), float(outH_), {0.05f, 0.05f, 0.09f, 0.96f});
  const char* what = st.format == AdFormat::Rewarded ? "Rewarded video" : st.format == AdFormat::AppOpen ? "App-open ad" : "Advertisement";
  text(what, int(48 * u), 0, outH_ * 0.25f, float(outW_), 80 * u, {1, 0.85f, 0.3f, 1}, "center", false);
  text(st.unitId, int(18 * u), 0, outH_ * 0.25f + 80 * u, float(outW_), 30 * u, {0.7f, 0.7f, 0.8f, 1}, "center", false);
  // The full length is the time shown plus the time left: 5 s shown and 10 s left fill a third of
  // the bar. A total of 0 counts as full.
  const double total = st.secondsShown + std::max(0.0, st.secondsToClose);
  const float frac = total > 0 ? float(st.secondsShown / total) : 1.0f;
  const float bw = outW_ * 0.5f, bx = outW_ * 0.25f, by = outH_ * 0.6f;
  fillRect(r_, bx, by, bw, 16 * u, {0.25f, 0.25f, 0.3f, 1});
  fillRect(r_, bx, by, bw * std::clamp(frac, 0.0f, 1.0f), 16 * u, {0.3f, 0.8f, 0.4f, 1});
  std::string status;
  // The countdowns round up, so 0.2 s left still reads "1 s" and 0 appears only when the time is
  // over.
  if (st.format == AdFormat::Rewarded)
    status = st.rewardGranted ? "Reward granted - close when you like"
                              : "Reward in " + std::to_string(int(std::ceil(std::max(0.0, st.secondsToClose)))) + " s";
  else
    status = "Closes in " + std::to_string(int(std::ceil(std::max(0.0, st.secondsToClose)))) + " s";
  text(status, int(22 * u), 0, by + 24 * u, float(outW_), 40 * u, {1, 1, 1, 1}, "center", false);
  const float cs = 56 * u;
  // Recorded whether or not the button's picture is found below, so the ad can be closed without
  // it. At 1280 by 720 the square starts at (1208, 16) and is 56 pixels wide.
  adClose_[0] = outW_ - cs - 16 * u;
  adClose_[1] = 16 * u;
  adClose_[2] = adClose_[3] = cs;
  if (SDL_Texture* t = tex("ui/bt_close", nullptr, nullptr)) {
    SDL_FRect dst{adClose_[0], adClose_[1], cs, cs};
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    SDL_RenderCopyF(r_, t, nullptr, &dst);
  }
}

}  // namespace pl::app
