#pragma once
// Levels drawn in the Tiled map editor, saved in its JSON map format (.tmj), turned into engine
// object trees.
//
// World placement: art is 100 px per world unit, x to the right and y up. The map point
// (originX, originY) lands on the root's origin: x_world = (x_px - originX) / 100 and
// y_world = (originY - y_px) / 100 (Tiled's y points down). The reserved map properties "originX"
// and "originY" (int, map pixels from the left and from the top) set it; by default it is the
// map's bottom-left corner (0, mapHeightPx). Tiles, colliders, objects and waypoints all shift
// together, so a level may reach left of x = 0 and below y = 0.
//
// What the loader makes of a map (root node named after the template, e.g. "C01"):
//   - a child "levelControll" (TiledOptions::levelObject) carrying the level class
//     (TiledOptions::levelClass); the map's custom properties set its fields by name
//     ("field" or "levelControll.field"), except the reserved "originX" and "originY".
//   - one child per tile layer, named after the layer, holding a TileLayer component (the tile
//     data for drawing) and its static colliders. A solid layer gets one ChainCollider2D per
//     region of tiles joined through their sides: the region's outline (and its holes) as
//     one-sided loops, so a body runs along a floor of many tiles and over steps without
//     catching on seams. A trigger layer gets merged BoxCollider2D rectangles instead: tiles
//     joined into horizontal runs and runs of the same span in neighbouring rows into one
//     rectangle, so a zone is a few boxes, never one box per tile. Layer properties (all
//     optional):
//       "tag" (string)     the object's tag, e.g. "boderDown", "sol", "sand ", "moss", "ice"
//       "layer" (int)      the physics layer 0..31 (16 ground, 8 camera markers)
//       "trigger" (bool)   colliders are triggers (zones, markers)
//       "collider" (string) "outline" (default for solid layers), "box" (default for trigger
//                          layers), "edge" (one line along the top of each run) or "none"
//                          (drawn only)
//       "oneSided" (bool)  with "edge": solid from above only
//       "friction", "bounciness" (float) the colliders' physics material
//       "role" (string)    the layer's role (below)
//     Any other property name is an error. The layer object sits at the origin's shift, so the
//     tiles keep their layout in its space.
//   - one child per object layer, named after the layer (e.g. "object01"), holding the placed
//     objects. An object with a class (Tiled's "class", or "type" in older files) becomes an
//     instance of the engine template content/templates/<class>.json at the object's point
//     (a rectangle's centre; a tile object's bottom centre), named after the object (or
//     "<class>_<id>" when unnamed, "<name>_<id>" when the name repeats in the layer).
//     Its custom properties set fields of the template root's components:
//       "Class.field"  that class's component on the template root
//       "field"        the first component of the template root that has the field
//     Property values: bool/int/float/string/color/file as they are; "class" values are passed
//     as JSON objects ({"x": a, "y": b} becomes the vector [a, b]); "object" values name
//     another object of the map: a polyline or polygon gives its points as a world-space
//     array [[x, y], ...] (waypoints), a point without a class gives [x, y], any other object
//     gives a reference to the placed object ("layer/name").
//     A tile object (placed from a tileset, e.g. the object palette content/art/objects.tsj)
//     without a class of its own takes its tile's class and its tile's properties (the object's
//     own properties win), as Tiled shows it; the tileset's "objectalignment" says which point
//     of the picture x, y is.
//     Objects without a class (shapes, points, polylines) are geometry only and place nothing.
//   - a layer with a role gets a component of that class on its layer object, e.g. the object
//     layer "enemies" of role "countBot": the counter whose children are the placed objects. The
//     role is the layer property "role" (string), which Tiled 1.8 keeps on save, or Tiled's layer
//     "class" (1.9 and later); both may be given if they agree. An unknown class is an error.
//   - image layers are ignored; groups, infinite maps and compressed/base64 layer data are
//     refused.
// Errors (malformed JSON, unknown class, field or tile property, bad values) throw
// ReflectError with a message naming the file, the object and the name.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace pl {

// The tiles of one Tiled tile layer, for the front-end to draw. Tile (col, row), row 0 at the
// top, covers x in [col, col + 1] * tileWidth / 100 and y in [height - row - 1, height - row] *
// tileHeight / 100 in the layer object's space. A gid of 0 is empty; the top three bits are
// Tiled's flip flags; gid - firstGid indexes the tileset image left to right, top to bottom.
class TileLayer : public Behaviour {
  PL_CLASS(TileLayer)
 public:
  int width = 0;       // tiles
  int height = 0;
  int tileWidth = 32;  // pixels
  int tileHeight = 32;
  std::string tileset;  // name of the tileset the layer's tiles come from
  int firstGid = 1;
  std::vector<uint32_t> gids;  // width * height, row by row from the top

  uint32_t gidAt(int col, int row) const;
};

struct TiledOptions {
  std::string levelObject = "levelControll";  // name of the root's level child
  std::string levelClass = "levelControll";   // its component (empty: none)
  float pixelsPerUnit = 100.0f;
  // What the camera shows, in world units: an object more than this beyond the map's edges is
  // reported.
  float screenWidth = 16.4f, screenHeight = 9.2f;
};

// One collider rectangle of merged tiles, in tiles (col, row from the top, width, height).
struct TileRect {
  int col = 0, row = 0, w = 0, h = 0;
  bool operator==(const TileRect&) const = default;
};
// Non-empty tiles of a width x height grid merged into rectangles: horizontal runs first,
// then runs of the same span in consecutive rows.
std::vector<TileRect> mergeTileRuns(const std::vector<uint32_t>& gids, int width, int height);

// The outline of one region of solid tiles (tiles joined through their sides; tiles touching
// only at a corner are separate regions). Points are tile corners: x in columns from the left,
// y in rows up from the grid's bottom edge. loops[0] is the outer outline, counter-clockwise
// (the solid on its left); the other loops are holes, clockwise. Corners only: no point lies
// on a straight stretch.
struct TilePoint {
  int x = 0, y = 0;
  bool operator==(const TilePoint&) const = default;
};
struct TileOutline {
  std::vector<std::vector<TilePoint>> loops;
};
// The regions of the non-empty tiles of a width x height grid (row by row from the top), in
// the order of their first tile from the top left.
std::vector<TileOutline> tileOutlines(const std::vector<uint32_t>& gids, int width, int height);

// Converts a parsed Tiled map into an engine object node named `rootName`. `file` is used in
// error messages and to find the files the map names. Classes are checked against the current
// engine's templates. Throws ReflectError. Problems that leave the level playable are added to
// `warnings` (each "FILE: layer 'NAME': object ... (id N): what"): a tileset file or image that
// is missing, a tile object whose class cannot be found (it places nothing), an object more than
// a screen outside the map, and what the placed-object check below says.
// `tiles`: the tile data takeTileData took out of the map's text, which its layers' "data"
// values {"$tiles": K} name.
Json tiledMapToNode(const Json& map, const std::string& file, const std::string& rootName, const TiledOptions& opt = {},
                    std::vector<std::string>* warnings = nullptr, const std::vector<std::vector<uint32_t>>* tiles = nullptr);

// Tile numbers as short text, run by run: "120*0,5,6,300*0" (a run of one is just the number).
// A tile layer's node carries its tiles this way ("gidRuns"): a copy of the node is then one
// string instead of a JSON value per tile.
std::string tileRunsText(const std::vector<uint32_t>& gids);
// Reads tileRunsText's form into `out`; false with `why` for anything else (or more than
// kMaxTileRunTiles tiles).
inline constexpr size_t kMaxTileRunTiles = 16u * 1024u * 1024u;
bool readTileRuns(std::string_view text, std::vector<uint32_t>& out, std::string& why);

// A map's text with each tile layer's "data" array of plain tile numbers taken out into `tiles`
// (in order) and replaced by {"$tiles": K}, its index there. Most of a map's text is tile numbers,
// and read this way they never become JSON values. Arrays holding anything but tile numbers
// (0..4294967295) stay in the text for the parser and the map's checks to report. Text that
// already names "$tiles" is returned as it is. Linear, without recursion.
std::string takeTileData(std::string_view text, std::vector<std::vector<uint32_t>>& tiles);

// Reads and converts a .tmj file. Throws ReflectError (malformed file, bad content).
Json loadTiledMapFile(const std::string& path, const std::string& rootName, const TiledOptions& opt = {},
                      std::vector<std::string>* warnings = nullptr);

// The map as Tiled shows it: a tile object without a class of its own takes its tile's class
// (written as "type") and its tile's properties under its own, and its x, y become the bottom-left
// corner of its picture (whatever the tileset's "objectalignment"). External tilesets are read
// from the map's content folder (the folder above the map's). Never throws; missing tilesets,
// missing images and tile objects without a class are added to `warnings`.
Json resolveTileObjects(const Json& map, const std::string& file, std::vector<std::string>* warnings = nullptr);

// The game's say on each placed object: given its layer's role (the layer's class, "" for none),
// the layer's name and the object's template, a problem text, or "" when the object is fine there.
using PlacedObjectCheck = std::function<std::string(const std::string& role, const std::string& layer, GameObject* templ)>;
void setPlacedObjectCheck(PlacedObjectCheck check);

// Registers the template source: "Levels/NAME" reads content/levels/NAME.tmj (converted once
// per engine and file). A missing file is an unknown template; a bad one fails the load.
// Installing the same prefix twice on one engine does nothing.
void installLevelSource(Engine& engine, const std::string& prefix = "Levels/", const std::string& folder = "levels",
                        const TiledOptions& opt = {});

}  // namespace pl
