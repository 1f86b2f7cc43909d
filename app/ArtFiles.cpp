/*
 * Carries sprites between the art library and PNG files, in both directions. On the way in,
 * applyPngOverrides walks a folder and puts the readable images of fitting size into the library.
 * On the way out, runExportArt builds a library without those files and exportArt writes tilesets,
 * icons and the tileset JSON. An object's icon comes from walking its JSON template for sprites,
 * taking the largest and scaling it. paletteTiles fixes tile order and image names for both the
 * icon files and the JSON, so both must get the same template list.
 */
#include "app/ArtFiles.h"

#include "app/ArtIcon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace pl::app {

namespace fs = std::filesystem;
using nlohmann::json;

// `out` is assigned after everything has succeeded, so a failed read leaves the caller's image as
// it was.
bool readPng(const std::string& path, Image& out, std::string& error) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    error = IMG_GetError();
    if (error.empty()) error = "not an image";
    return false;
  }
  // This packed format keeps red in the high byte and alpha in the low one of each 32-bit value,
  // the layout paletteSize takes apart, so rows can be copied without touching single pixels.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) {
    error = SDL_GetError();
    return false;
  }
  Image img(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's pitch may be larger than its width times four; one big
  // copy would shear the picture.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(img.px.data() + size_t(y) * img.w, static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                size_t(img.w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  out = std::move(img);
  return true;
}

bool writePng(const std::string& path, const Image& img, std::string& error) {
  if (img.w <= 0 || img.h <= 0) {
    error = "empty image";
    return false;
  }
  std::error_code ec;
  // The result of creating the folders is not looked at: if they are missing, the save below fails
  // and gives the reason.
  if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
  SDL_Surface* s = imageToSurface(img);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) error = IMG_GetError();
  SDL_FreeSurface(s);
  return ok;
}

int applyPngOverrides(ArtLibrary& lib, const std::string& artDir) {
  std::error_code ec;
  // A missing folder is no error; it means no overrides.
  if (!fs::is_directory(artDir, ec)) return 0;
  std::vector<fs::path> files;
  // Takes the error_code forms, so a folder that cannot be listed ends the walk instead of
  // throwing, and the files found so far are still applied.
  for (auto it = fs::recursive_directory_iterator(artDir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The depth test limits this to the top level: art/icons is skipped, while art/objects/icons
    // would be read like other folders.
    if (it->is_directory() && (it->path().filename() == "icons" || it->path().filename() == "appicon") && it.depth() == 0) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path());
  }
  // Directory order is unspecified. Sorting makes the outcome repeatable when two files name one
  // sprite: tiles/tiles_C.png comes before tiles_C.png, so the latter is applied last and stays.
  std::sort(files.begin(), files.end());
  int applied = 0;
  for (const auto& f : files) {
    // The generic form has forward slashes on every platform, as sprite names do.
    std::string rel = fs::relative(f, artDir, ec).generic_string();
    rel.erase(rel.size() - 4);  // ".png"
    std::string name = rel;
    // The path has priority over the bare file name: with sprites a/x and x both present, a/x.png
    // replaces a/x and leaves x alone.
    if (!lib.has(name) && lib.has(f.stem().string())) name = f.stem().string();
    Image img;
    std::string why;
    if (!readPng(f.string(), img, why)) {
      log::error("art: cannot read " + f.string() + " (" + why + "); keeping the drawn art of '" + name + "'");
      continue;
    }
    // The comparison applies to sprites the library already has. A new name has no size to match,
    // so its image is taken at whatever size it has.
    if (int dw = 0, dh = 0; lib.size(name, dw, dh) && (dw != img.w || dh != img.h)) {
      log::error("art: " + f.string() + " is " + std::to_string(img.w) + "x" + std::to_string(img.h) + " but sprite '" + name +
                 "' is " + std::to_string(dw) + "x" + std::to_string(dh) + "; keeping the drawn art");
      continue;
    }
    lib.add(name, std::move(img));
    ++applied;
  }
  return applied;
}

// The letters are written out again in paletteTiles for the backdrops, so a new theme has to be
// added in both places.
std::vector<std::string> levelTilesets() {
  std::vector<std::string> out;
  for (char theme : std::string("CRSNDTHB")) out.push_back(std::string("tiles_") + theme);
  return out;
}

namespace {

// Sprites a template holds that are no picture of the object itself.
bool helperSprite(const std::string& s) {
  return s == "particle" || s == "spark" || s == "enemies/calf" || s == "ui/bt_video";
}

// A missing file gives null and a malformed one a discarded value, without an exception. Neither
// is an object, so spritesOf stops at once and the template simply contributes no sprites.
json readTemplate(const std::string& templatesDir, const std::string& templ) {
  std::ifstream in(fs::path(templatesDir) / (templ + ".json"));
  if (!in) return nullptr;
  return json::parse(in, nullptr, false);
}

// The sprite a Skeleton shows first: its animation's first frame, as the renderer names it.
std::string skeletonFrame(const ArtLibrary& lib, const json& c) {
  const std::string atlas = c.value("atlas", std::string()), anim = c.value("animation", std::string());
  if (!c.contains("animations") || !c["animations"].is_array()) return {};
  for (const json& a : c["animations"]) {
    if (!a.is_object() || a.value("name", std::string()) != anim || !a.contains("frames") || !a["frames"].is_array() ||
        a["frames"].empty() || !a["frames"][0].is_string())
      continue;
    const std::string frame = a["frames"][0].get<std::string>();
    // The name within the atlas is tried before the bare one: atlas "jack" with frame "jump_0"
    // looks for "jack/jump_0" first. If neither exists, the loop goes on to a later animation of
    // the same name.
    if (!atlas.empty() && lib.has(atlas + "/" + frame)) return atlas + "/" + frame;
    if (lib.has(frame)) return frame;
  }
  return {};
}

// Every sprite the template shows, in the order its tree holds them.
void spritesOf(const ArtLibrary& lib, const std::string& templatesDir, const json& node, int depth, std::vector<std::string>& out) {
  // The depth grows by one for each child level and each template reference, so templates that
  // refer to each other in a circle end here instead of recursing forever.
  if (!node.is_object() || depth > 8) return;
  if (node.contains("components") && node["components"].is_array())
    for (const json& c : node["components"]) {
      if (!c.is_object()) continue;
      const std::string type = c.value("type", std::string());
      // A renderer without a "visible" field counts as visible.
      if (type == "SpriteRenderer" && c.value("visible", true)) {
        const std::string s = c.value("sprite", std::string());
        if (!s.empty() && !helperSprite(s) && lib.has(s)) out.push_back(s);
      } else if (type == "Skeleton") {
        if (std::string s = skeletonFrame(lib, c); !s.empty()) out.push_back(s);
      }
    }
  // A referenced template is read after the node's own components and before its children. The
  // order matters because mainSprite keeps the first of equally large sprites.
  if (node.contains("template") && node["template"].is_string())
    spritesOf(lib, templatesDir, readTemplate(templatesDir, node["template"]), depth + 1, out);
  if (node.contains("children") && node["children"].is_array())
    for (const json& ch : node["children"]) spritesOf(lib, templatesDir, ch, depth + 1, out);
}

// The object's main picture: its largest sprite (the body rather than a chain link or a rail).
std::string mainSprite(const ArtLibrary& lib, const std::string& templatesDir, const std::string& templ) {
  std::vector<std::string> sprites;
  spritesOf(lib, templatesDir, readTemplate(templatesDir, templ), 0, sprites);
  std::string best;
  // With the strict comparison below, a 32x32 sprite followed by a 16x64 one (both 1024) stays the
  // choice, and an image without area is never chosen.
  int bestArea = 0;
  for (const auto& s : sprites)
    if (const Image* img = lib.image(s); img && img->w * img->h > bestArea) best = s, bestArea = img->w * img->h;
  return best;
}

// A marker for objects nothing draws: a ring with a cross, coloured after the name.
Image markerIcon(const std::string& templ) {
  // A 32-bit FNV-1a hash, relying on unsigned wrap-around. A name thus gets the same colour on
  // every run, which std::hash does not promise.
  uint32_t hash = 2166136261u;
  for (unsigned char ch : templ) hash = (hash ^ ch) * 16777619u;
  // Bit 0x40 is set in each channel, so none falls below 64 and the marker cannot come out black:
  // a hash byte of 0x00 gives 0x40, and 0xff stays 0xff.
  const uint32_t colour = 0x404040 | (hash & 0xbfbfbf);
  Image img(24, 24);
  // The translucent disc goes down first so that the opaque ring and cross lie on top of it.
  img.disc(12, 12, 11, rgba(colour, 110));
  img.ring(12, 12, 11, 2, rgb(colour));
  img.line(12, 4, 12, 19, rgb(0xffffff));
  img.line(4, 12, 19, 12, rgb(0xffffff));
  return img;
}

}  // namespace

Image templateIcon(const ArtLibrary& lib, const std::string& templatesDir, const std::string& templ) {
  const std::string sprite = mainSprite(lib, templatesDir, templ);
  if (const Image* img = sprite.empty() ? nullptr : lib.image(sprite)) return *img;
  return markerIcon(templ);
}

Image paletteSize(const Image& img) {
  const int side = std::max(img.w, img.h);
  // An empty image is handed back as it is; the divisions by `side` below need it above zero.
  if (side <= 0) return img;
  if (side < kPaletteMin) {
    // Small pixel art: whole pixels, as large as stays within the largest size.
    const int k = std::max(1, std::min((kPaletteMin + side - 1) / side, kPaletteMax / side));
    // The same factor on both sides keeps the proportions. A longer side of 16 gives min(47/16,
    // 64/16) = 2 and becomes 32; one of 24 gives 2 and becomes 48.
    Image out(img.w * k, img.h * k);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) out.set(x, y, img.at(x / k, y / k));
    return out;
  }
  if (side <= kPaletteMax) return img;
  // Big objects: each icon pixel the colour-weighted average of a d x d block.
  const int d = (side + kPaletteMax - 1) / kPaletteMax;
  // The block size is the longer side over 64, rounded up: 130 gives 3 and 43 pixels, the last
  // source column being left out. A side thinner than a block still gets one pixel.
  Image out(std::max(1, img.w / d), std::max(1, img.h / d));
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < d; ++j)
        for (int i = 0; i < d; ++i) {
          const uint32_t c = img.at(x * d + i, y * d + j);
          const double al = c & 0xff;
          r += ((c >> 24) & 0xff) * al, g += ((c >> 16) & 0xff) * al, b += ((c >> 8) & 0xff) * al, a += al;
        }
      // A fully transparent block has no colour to average, and dividing by its zero alpha sum is
      // avoided.
      if (a <= 0) continue;
      // Colour is divided by the alpha sum but alpha by the number of pixels. One opaque red pixel
      // among three clear ones in a 2x2 block stays full red with alpha 64, rather than turning
      // dark.
      auto ch = [&](double v) { return static_cast<uint32_t>(std::min(255.0, v / a + 0.5)); };
      const uint32_t alpha = static_cast<uint32_t>(std::min(255.0, a / (d * d) + 0.5));
      out.set(x, y, (ch(r) << 24) | (ch(g) << 16) | (ch(b) << 8) | alpha);
    }
  return out;
}

// A tile's place in this list becomes its id in the tileset JSON, so inserting a tile shifts the
// ids after it.
std::vector<PaletteTile> paletteTiles(const std::vector<std::string>& templates) {
  std::vector<PaletteTile> tiles;
  for (const std::string& t : templates) {
    if (t != kBackdropTemplate) {
      tiles.push_back({t, iconFile(t), "", ""});
      continue;
    }
    // The far backdrop: one tile a theme, each showing and setting that theme's picture (the
    // meadow's is the template's own).
    for (char theme : std::string("CRSNDTHB")) {
      // Theme S, for example, gets icons/backGroundMove_S.png and the value objects/backdrop_S.
      const std::string image = "icons/" + t + "_" + theme + ".png";
      if (theme == 'C') tiles.push_back({t, image, "", ""});
      else tiles.push_back({t, image, "SpriteRenderer.sprite", std::string("objects/backdrop_") + theme});
    }
  }
  return tiles;
}

Image paletteIcon(const ArtLibrary& lib, const std::string& templatesDir, const PaletteTile& tile) {
  // If the library lacks the picture the tile sets, the template's own icon stands in.
  if (!tile.propertyValue.empty())
    if (const Image* img = lib.image(tile.propertyValue)) return paletteSize(*img);
  return paletteSize(templateIcon(lib, templatesDir, tile.templ));
}

std::string iconTilesetJson(const ArtLibrary& lib, const std::string& templatesDir, const std::vector<std::string>& templates) {
  json tiles = json::array();
  // Starting at 1 keeps the tile size above zero for an empty palette. Width and height are
  // tracked apart, so the two maxima may come from different icons.
  int maxW = 1, maxH = 1;
  const auto palette = paletteTiles(templates);
  for (size_t i = 0; i < palette.size(); ++i) {
    const PaletteTile& p = palette[i];
    // The icon is made here just for its size. exportArt makes the file's pixels with the same
    // call, which keeps the sizes in the JSON true to the files.
    const Image icon = paletteIcon(lib, templatesDir, p);
    maxW = std::max(maxW, icon.w);
    maxH = std::max(maxH, icon.h);
    json tile{{"id", i}, {"image", p.image}, {"imagewidth", icon.w}, {"imageheight", icon.h}, {"type", p.templ}};
    if (!p.property.empty()) tile["properties"] = json::array({{{"name", p.property}, {"type", "string"}, {"value", p.propertyValue}}});
    tiles.push_back(tile);
  }
  // Tiled 1.8's format (Debian's Tiled): a tile's class is its "type".
  const json ts{{"type", "tileset"},
                {"version", "1.8"},
                {"tiledversion", "1.8.2"},
                {"name", "objects"},
                {"tilewidth", maxW},
                {"tileheight", maxH},
                {"tilecount", palette.size()},
                {"columns", 0},
                {"margin", 0},
                {"spacing", 0},
                {"objectalignment", "bottom"},
                {"grid", {{"orientation", "orthogonal"}, {"width", 1}, {"height", 1}}},
                {"tiles", tiles}};
  return ts.dump(1) + "\n";
}

int exportArt(const ArtLibrary& lib, const std::string& contentDir, const std::string& dir, int& failed) {
  int written = 0;
  failed = 0;
  // Counts and logs one image and carries on, so a single bad file does not stop the rest of the
  // export.
  auto save = [&](const std::string& rel, const Image& img) {
    std::string why;
    if (writePng((fs::path(dir) / rel).string(), img, why)) {
      ++written;
    } else {
      log::error("export-art: cannot write " + (fs::path(dir) / rel).string() + ": " + why);
      ++failed;
    }
  };
  for (const std::string& t : levelTilesets()) {
    if (const Image* img = lib.image(t)) save(tilesetFile(t), *img);
    else log::error("export-art: no drawn tileset " + t), ++failed;
  }
  const std::string templatesDir = contentDir + "/templates";
  // This one list feeds both the icon files and the JSON below; two separate lists could leave
  // tiles pointing at files nobody wrote.
  const auto templates = placedTemplates(contentDir + "/levels");
  for (const PaletteTile& p : paletteTiles(templates)) save(p.image, paletteIcon(lib, templatesDir, p));
  for (int size : gameIconSizes()) save(gameIconFile(size), gameIcon(lib, size));
  // Opening a stream creates no folders: this relies on the PNG writes above having made `dir`.
  std::ofstream out(fs::path(dir) / kIconTileset, std::ios::binary);
  out << iconTilesetJson(lib, templatesDir, templates);
  // Tests the stream after writing, which also catches a file that could not be opened.
  if (out) ++written;
  else log::error(std::string("export-art: cannot write ") + kIconTileset), ++failed;
  return written;
}

int runExportArt(const Options&, const std::string& dir) {
  IMG_Init(IMG_INIT_PNG);
  ArtLibrary lib;
  lib.build(paths::contentDir() + "/art", false);  // the drawn art, whatever PNGs are there now
  int failed = 0;
  const int written = exportArt(lib, paths::contentDir(), dir, failed);
  std::cout << "export-art: wrote " << written << " file(s) under " << dir << (failed ? ", " + std::to_string(failed) + " failed" : "")
            << "\n";
  if (failed) std::cerr << "pocketleap: " << failed << " art file(s) could not be written under " << dir << " (see the log)\n";
  // One failed file is enough for a non-zero exit status, even though the others were written.
  return failed ? 1 : 0;
}

}  // namespace pl::app
