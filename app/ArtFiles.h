#pragma once
// The art as PNG files: reading and writing images, the PNG files in content/art that replace
// drawn sprites of the same name, and `pocketleap --export-art DIR`, which writes the drawn art
// a designer needs in Tiled (the level tilesets and one icon per object template the maps place).
#include <string>
#include <vector>

#include "app/Art.h"
#include "app/Options.h"
#include "platform/data/TiledProject.h"

namespace pl::app {

// Reads a PNG (any pixel format SDL_image knows) as RGBA. False with `error` set when the file
// is missing or not an image.
bool readPng(const std::string& path, Image& out, std::string& error);
// Writes the image as an RGBA PNG, exact pixels (transparent pixels keep their colour).
bool writePng(const std::string& path, const Image& img, std::string& error);

// The PNG files under `artDir` replace the sprites they name: art/REL.png names the sprite REL
// ("objects/door.png" is "objects/door"), or else the sprite of its file name ("tiles/tiles_C.png"
// is "tiles_C"); a name no sprite has adds a new sprite REL. A file that does not read, or whose
// size differs from the drawn sprite's, is logged and the drawn art kept. The icons folder holds
// the Tiled icons (pictures of whole objects, not sprites) and appicon/ the game's icon; both are skipped. Returns the number of
// sprites replaced or added.
int applyPngOverrides(ArtLibrary& lib, const std::string& artDir);

// Where the exported files go under the art folder.
inline std::string tilesetFile(const std::string& tileset) { return "tiles/" + tileset + ".png"; }
inline std::string iconFile(const std::string& templ) { return "icons/" + templ + ".png"; }
constexpr const char* kIconTileset = "objects.tsj";  // the image-collection tileset of the icons

// The eight level tilesets' sprite names, tiles_C ... tiles_B.
std::vector<std::string> levelTilesets();
// The object templates (classes) the maps in `levelsDir` place, sorted, each once.
using pl::placedTemplates;
// The icon of template `templ` (content/templates/NAME.json under `templatesDir`): the largest
// sprite it shows (SpriteRenderer sprites, each Skeleton's first frame of its animation, those of
// templates it holds; the first of equal ones), or a marker for templates drawn by nothing (turn
// markers, sensors...).
Image templateIcon(const ArtLibrary& lib, const std::string& templatesDir, const std::string& templ);
// The object palette, the Tiled image-collection tileset objects.tsj: a tile per template the
// maps place (the far backdrop one per theme, with the theme's picture as a tile property), its
// icon at the size a level maker wants to see, between kPaletteMin and kPaletteMax pixels on its
// longer side (small pixel art enlarged by whole pixels, big objects averaged down).
constexpr int kPaletteMin = 32, kPaletteMax = 64;
constexpr const char* kBackdropTemplate = "backGroundMove";
struct PaletteTile {
  std::string templ;          // the tile's class
  std::string image;          // its icon file under the art folder
  std::string property;       // a field the tile sets ("" for none) ...
  std::string propertyValue;  // ... to this text
};
std::vector<PaletteTile> paletteTiles(const std::vector<std::string>& templates);
// An image brought to the palette's size range.
Image paletteSize(const Image& img);
// A palette tile's icon: its picture (the tile's sprite when it sets one) at the palette's size.
Image paletteIcon(const ArtLibrary& lib, const std::string& templatesDir, const PaletteTile& tile);
// The palette tileset (JSON, Tiled 1.8's format) of the given templates.
std::string iconTilesetJson(const ArtLibrary& lib, const std::string& templatesDir, const std::vector<std::string>& templates);

// Writes the tilesets, the icons, the icon tileset and the game's own icon (appicon/) under `dir`; `lib` is the drawn art (no PNG
// overrides). Returns the number of files written; failures are logged and counted in `failed`.
int exportArt(const ArtLibrary& lib, const std::string& contentDir, const std::string& dir, int& failed);

// `pocketleap --export-art DIR`: the drawn art of the content folder, exported. Exit status.
int runExportArt(const Options& opt, const std::string& dir);

}  // namespace pl::app
