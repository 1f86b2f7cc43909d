/*
 * Turns a Tiled JSON map into the engine's node JSON: a root holding a level object and one child
 * per tile or object layer. Loading reads the text, lifts the big tile arrays out of it, parses
 * the rest, rewrites tile objects with their tileset's data, indexes objects by id and then builds
 * the layers, which read that shared index and the map's origin. What stops a load is thrown as a
 * ReflectError naming the file, while lesser problems go to an optional warnings list. Tile grids
 * travel as run-length text and become colliders either as traced outlines or as merged
 * rectangles. A level source installed on an engine runs the whole path on demand and keeps the
 * results.
 */
#include "platform/data/TiledMap.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"

namespace pl {

// `gidRuns` is a second view of `gids`: reading it packs the vector into run text, writing it
// unpacks the text into the same vector. tileLayerNode writes this form, so one long string stands
// in the node instead of one JSON number per tile.
PL_REGISTER(TileLayer) {
  c.field("width", &TileLayer::width);
  c.field("height", &TileLayer::height);
  c.field("tileWidth", &TileLayer::tileWidth);
  c.field("tileHeight", &TileLayer::tileHeight);
  c.field("tileset", &TileLayer::tileset);
  c.field("firstGid", &TileLayer::firstGid);
  c.field("gids", &TileLayer::gids);
  c.property<std::string>(
      "gidRuns", [](TileLayer& t) { return tileRunsText(t.gids); },
      [](TileLayer& t, const std::string& text) {
        std::string why;
        // The reader reports through its return value, and reflection through exceptions, so the
        // reason is passed on with the property's name in front.
        if (!readTileRuns(text, t.gids, why)) throw ReflectError("TileLayer.gidRuns: " + why);
      });
}

// Packs equal neighbours as `count*gid` and leaves a single tile as its bare number: {0, 0, 0, 5,
// 7, 7} becomes "3*0,5,2*7". An empty vector gives empty text, which readTileRuns takes back as no
// tiles.
std::string tileRunsText(const std::vector<uint32_t>& gids) {
  std::string out;
  for (size_t i = 0; i < gids.size();) {
    size_t n = 1;
    while (i + n < gids.size() && gids[i + n] == gids[i]) ++n;
    if (!out.empty()) out += ',';
    if (n > 1) out += std::to_string(n) + '*';
    out += std::to_string(gids[i]);
    // n is at least 1, so the walk moves on even where no neighbour is equal.
    i += n;
  }
  return out;
}

// The reverse of tileRunsText: "3*0,5" gives {0, 0, 0, 5}. Spaces, signs, a zero count and a
// trailing comma are refused. `out` is cleared first and filled as the text is read, so after a
// false return it holds the runs before the bad spot, not its former content.
bool readTileRuns(std::string_view text, std::vector<uint32_t>& out, std::string& why) {
  out.clear();
  size_t i = 0;
  // A whole number of at most `max` at i, or false.
  auto number = [&](uint64_t max, uint64_t& v) {
    const size_t start = i;
    v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<uint64_t>(text[i++] - '0');
      // Checked after each digit, so v never passes ten times `max` plus nine and cannot wrap in
      // 64 bits however long the digits go on.
      if (v > max) return false;
    }
    // False when there was no digit at all, as in "5,,6".
    return i > start;
  };
  while (i < text.size()) {
    uint64_t a = 0, gid = 0, count = 1;
    // The comma operator sets `why` and then yields false, so the message and the failed return
    // fit in one statement.
    if (!number(0xffffffffULL, a)) return why = "expected a tile number at character " + std::to_string(i), false;
    // The number read first is taken as a tile until a '*' behind it shows that it was a count.
    gid = a;
    if (i < text.size() && text[i] == '*') {
      ++i;
      count = a;
      if (count == 0 || !number(0xffffffffULL, gid)) return why = "expected a count and a tile number at character " + std::to_string(i), false;
    }
    // Tested before the insert, so a short text such as "4000000000*1" is refused without first
    // asking for memory for that many tiles. The sum cannot wrap, since both parts stay far below
    // 64 bits.
    if (out.size() + count > kMaxTileRunTiles) return why = "more than " + std::to_string(kMaxTileRunTiles) + " tiles", false;
    out.insert(out.end(), static_cast<size_t>(count), static_cast<uint32_t>(gid));
    // The index has already stepped over the character it tests, hence the i - 1 in the message.
    if (i < text.size() && text[i++] != ',') return why = "expected ',' at character " + std::to_string(i - 1), false;
    // After "5," the index stands at the end and the loop would stop as if all were well, so a
    // comma with nothing behind it is caught here.
    if (i == text.size() && text.back() == ',') return why = "a ',' ends the text", false;
  }
  return true;
}

// Scans the raw text once, moves the tile arrays of the root's layers into `tiles`, and returns
// the text with a small reference in place of each. `"data": [1,1,0]` becomes `"data": {"$tiles":
// 0}` and tiles[0] holds {1, 1, 0}. The scan does not check the JSON: whatever it cannot read as
// plain tile numbers stays in the text for the parser to judge.
std::string takeTileData(std::string_view text, std::vector<std::vector<uint32_t>>& tiles) {
  tiles.clear();
  // A text over the parser's size limit goes back untouched. So does one that already holds the
  // "$tiles" key, so that references in a rewritten text are those written here.
  if (text.size() > json::kMaxBytes || text.find("\"$tiles\"") != std::string_view::npos) return std::string(text);
  // What each open bracket is, and the key it is the value of: a tile layer's data array is the
  // "data" of an object in the root object's "layers" array.
  struct Open {
    char bracket;
    // A view into `text`, like the other views here, so it costs no copy and lasts as long as the
    // caller's text.
    std::string_view key;
  };
  std::vector<Open> open;
  std::string out;
  size_t copied = 0;  // text before this is in `out`
  // `key` is the name whose value comes next; `lastString` is any string just passed, which turns
  // into a key when a ':' follows. Escapes are not decoded, so a key spelled with them does not
  // match and its array is left for the parser.
  std::string_view key, lastString;
  bool afterString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Strings are skipped whole, so brackets, commas and colons inside a name or property text
      // do not disturb the stack. A backslash skips two characters, which keeps an escaped quote
      // from ending the string.
      const size_t start = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      if (i >= text.size()) break;  // unterminated: the parser reports it
      lastString = text.substr(start, i - start);
      afterString = true;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == ':' && afterString) key = lastString;
    afterString = false;
    if (c == '{') {
      open.push_back({c, key});
      // The key belongs to the bracket just opened; left standing, it would also be given to the
      // first bracket inside.
      key = {};
    } else if (c == '[') {
      const std::string_view opener = key;
      // Exactly three open brackets means root object, its "layers" array, one layer object. A
      // "data" array inside a nested group's layers or a layer's properties sits deeper and is
      // left alone.
      const bool tileData = key == "data" && open.size() == 3 && open[0].bracket == '{' && open[1].bracket == '[' &&
                            open[1].key == "layers" && open[2].bracket == '{';
      key = {};
      if (tileData) {
        // Plain tile numbers up to the closing bracket, or the array stays as it is.
        std::vector<uint32_t> gids;
        size_t j = i + 1;
        // `wantNumber` is true at the start and after a comma, and `first` until a number has been
        // read. Together they let "[]" and "[1,2]" through and refuse "[1,]" and "[1 2]".
        bool ok = true, wantNumber = true, first = true;
        for (; j < text.size(); ++j) {
          const char d = text[j];
          if (d == ' ' || d == '\n' || d == '\r' || d == '\t') continue;
          if (d == ']' && (!wantNumber || first)) break;
          if (d == ',' && !wantNumber) {
            wantNumber = true;
            continue;
          }
          // Refuses what JSON would refuse or what is no plain tile number: a sign, a letter, a
          // nested bracket, or a leading zero as in "07". A lone 0 passes. For "1.5" the 1 is read
          // and the '.' then fails because no number is wanted there.
          if (!wantNumber || d < '0' || d > '9' || (d == '0' && j + 1 < text.size() && text[j + 1] >= '0' && text[j + 1] <= '9')) {
            ok = false;
            break;
          }
          uint64_t v = 0;
          while (j < text.size() && text[j] >= '0' && text[j] <= '9' && v <= 0xffffffffULL) v = v * 10 + static_cast<uint64_t>(text[j++] - '0');
          // The digit loop stops on the character after the number, and the for loop is about to
          // step forward, so one step back keeps a comma or bracket from being missed.
          --j;
          if (v > 0xffffffffULL) {
            ok = false;
            break;
          }
          gids.push_back(static_cast<uint32_t>(v));
          wantNumber = first = false;
        }
        // j short of the end means the closing bracket was found; an array cut off by the end of
        // the text stays as it was.
        if (ok && j < text.size()) {
          out.append(text.substr(copied, i - copied));
          // The index is the array's place in `tiles`, counted in text order. tiledMapToNode
          // checks for exactly this numbering before it believes the references.
          out += "{\"$tiles\": " + std::to_string(tiles.size()) + "}";
          tiles.push_back(std::move(gids));
          copied = j + 1;
          // Resumes on the closing bracket, which the loop then steps over. Neither bracket of the
          // lifted array touches the stack, so it stays balanced.
          i = j;
          continue;
        }
      }
      // An array that was not lifted is entered like any other: i still stands on its '[', and its
      // content is scanned in the normal way.
      open.push_back({c, opener});
    } else if (c == '}' || c == ']') {
      // An unmatched closing bracket in damaged text must not pop an empty stack; the parser
      // reports it later.
      if (!open.empty()) open.pop_back();
      key = {};
    } else if (c == ',') {
      key = {};
    }
  }
  if (tiles.empty()) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

// Row 0 is the top row. Outside the layer, or past the end of a `gids` shorter than width x
// height, the answer is 0, the number for no tile. The value comes back as stored, with any flip
// bits still in it.
uint32_t TileLayer::gidAt(int col, int row) const {
  if (col < 0 || row < 0 || col >= width || row >= height) return 0;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
  return i < gids.size() ? gids[i] : 0;
}

// Covers the non-empty cells with rectangles: each row is cut into runs, and a run joins the
// rectangle above it when both have the same column and width. Only empty or not empty counts, not
// the tile number. With width 3, {1,1,0, 2,2,0} gives one rectangle 2 wide and 2 high, while
// {1,1,0, 2,2,2} gives two, as the widths differ. Cells beyond the end of `gids` count as empty.
std::vector<TileRect> mergeTileRuns(const std::vector<uint32_t>& gids, int width, int height) {
  std::vector<TileRect> done;
  std::vector<TileRect> open;  // rectangles that may still grow downwards
  for (int row = 0; row < height; ++row) {
    std::vector<TileRect> runs;
    for (int col = 0; col < width;) {
      const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
      if (i >= gids.size() || gids[i] == 0) {
        ++col;
        continue;
      }
      // `end` is one past the run's last column, so end - col is the width and the search for the
      // next run resumes at `end`.
      int end = col;
      while (end < width) {
        const size_t k = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(end);
        if (k >= gids.size() || gids[k] == 0) break;
        ++end;
      }
      runs.push_back({col, row, end - col, 1});
      col = end;
    }
    std::vector<TileRect> next;
    for (const TileRect& r : runs) {
      bool grown = false;
      for (auto it = open.begin(); it != open.end(); ++it) {
        // Runs of one row start at different columns, so at most one open rectangle can match and
        // the search may stop there.
        if (it->col == r.col && it->w == r.w) {
          TileRect g = *it;
          ++g.h;
          next.push_back(g);
          // Taken out of `open` so that what is left after the row is what the row did not
          // continue. The erase makes `it` invalid, which the break below respects.
          open.erase(it);
          grown = true;
          break;
        }
      }
      if (!grown) next.push_back(r);
    }
    // These found no equal run in this row and can grow no further, since a rectangle may not skip
    // a row.
    for (const TileRect& r : open) done.push_back(r);
    open = std::move(next);
  }
  // Rectangles that reach the bottom row are still open when the rows run out.
  for (const TileRect& r : open) done.push_back(r);
  return done;
}

// Traces the border of each group of side-by-side tiles as closed loops of corner points, counted
// in tiles with y up from the bottom row. In each region the counterclockwise outer loop comes
// first and the clockwise holes follow. A single tile gives (0,0), (1,0), (1,1), (0,1). The steps
// build on each other: label regions, record border edges, walk the edges into loops, drop
// straight points, sort loops by direction.
std::vector<TileOutline> tileOutlines(const std::vector<uint32_t>& gids, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const int W = width, H = height;
  // Cells by (x, y) with y up from the bottom row.
  auto solid = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    const size_t i = static_cast<size_t>(H - 1 - y) * static_cast<size_t>(W) + static_cast<size_t>(x);
    // `gids` runs from the top row down, so y = 0 reads row H - 1. All later steps go through this
    // test and can use y-up throughout.
    return i < gids.size() && gids[i] != 0;
  };
  // Regions: labels in order of the first tile from the top left.
  std::vector<int> label(static_cast<size_t>(W) * static_cast<size_t>(H), -1);
  // Labels are stored by y-up rows, a different order from `gids`, so an index of one must not be
  // used in the other.
  auto cell = [&](int x, int y) -> int& { return label[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)]; };
  int regions = 0;
  // The fill keeps its own stack instead of recursing, so a large solid area cannot exhaust the
  // call stack. A cell is labelled when pushed, not when popped, so it is pushed once.
  std::vector<std::pair<int, int>> stack;
  for (int y = H - 1; y >= 0; --y)
    for (int x = 0; x < W; ++x) {
      if (!solid(x, y) || cell(x, y) >= 0) continue;
      cell(x, y) = regions;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        // Four neighbours and no diagonals: tiles that touch only at a corner get different labels
        // unless other tiles join them.
        const int nb[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& n : nb)
          if (solid(n[0], n[1]) && cell(n[0], n[1]) < 0) {
            cell(n[0], n[1]) = regions;
            stack.push_back({n[0], n[1]});
          }
      }
      ++regions;
    }

  // Boundary edges with the solid on their left: per corner, a bit for each direction an edge
  // leaves it in (0 east, 1 north, 2 west, 3 south), and the region of the edge's tile.
  const int VW = W + 1;
  auto vid = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(VW) + static_cast<size_t>(x); };
  std::vector<uint8_t> out(static_cast<size_t>(VW) * static_cast<size_t>(H + 1), 0);
  // The region is kept per corner and direction, not per corner, because edges of two regions can
  // leave the same corner where tiles meet diagonally.
  std::vector<int> edgeRegion(out.size() * 4, -1);
  auto addEdge = [&](int x, int y, int d, int region) {
    out[vid(x, y)] |= static_cast<uint8_t>(1u << d);
    edgeRegion[vid(x, y) * 4 + static_cast<size_t>(d)] = region;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!solid(x, y)) continue;
      const int r = cell(x, y);
      // A side is a border where the neighbour is empty or off the grid. The four run in a ring
      // around the tile: along the bottom to the east, up the right side, back west along the top,
      // down the left side. A side shared by two tiles is never added, so the rest link up into
      // closed loops.
      if (!solid(x, y - 1)) addEdge(x, y, 0, r);
      if (!solid(x + 1, y)) addEdge(x + 1, y, 1, r);
      if (!solid(x, y + 1)) addEdge(x + 1, y + 1, 2, r);
      if (!solid(x - 1, y)) addEdge(x, y + 1, 3, r);
    }

  // Indexed by the direction numbers used for the edge bits, so +1 modulo 4 is a left turn.
  const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  std::vector<TileOutline> result(static_cast<size_t>(regions));
  // Holes wait here so that they can be added behind the outer loop once all loops are traced.
  std::vector<std::vector<std::vector<TilePoint>>> holes(static_cast<size_t>(regions));
  // Start each loop from its lowest, then leftmost corner: edges are visited row by row.
  for (int y = 0; y <= H; ++y)
    for (int x = 0; x <= W; ++x)
      for (int d0 = 0; d0 < 4; ++d0) {
        // An edge's bit is cleared when a walk uses it, so each edge ends up in one loop and later
        // starts skip it.
        if (!(out[vid(x, y)] & (1u << d0))) continue;
        const int region = edgeRegion[vid(x, y) * 4 + static_cast<size_t>(d0)];
        std::vector<TilePoint> loop;
        int px = x, py = y, d = d0;
        out[vid(px, py)] &= static_cast<uint8_t>(~(1u << d));
        for (;;) {
          loop.push_back({px, py});
          px += dx[d];
          py += dy[d];
          // Where two tiles meet only at this corner, turning left keeps to the tile the edge
          // came along, so such tiles stay apart.
          const uint8_t avail = static_cast<uint8_t>(out[vid(px, py)] | ((px == x && py == y) ? (1u << d0) : 0u));
          // The first edge's bit was cleared when the walk began, so `avail` puts it back at the
          // starting corner. Without that the walk could not see that it had come round.
          int next = -1;
          // Tries left, straight, then right. Heading east (0), turn 1 gives north (1) and turn 3
          // gives south (3). Going straight back is not offered.
          for (int turn : {1, 0, 3})
            if (avail & (1u << ((d + turn) % 4))) {
              next = (d + turn) % 4;
              break;
            }
          if (next < 0) break;  // cannot happen on a closed boundary
          // The direction is compared as well as the place, because a loop can pass one corner
          // twice where its region touches itself diagonally.
          if (px == x && py == y && next == d0) break;
          out[vid(px, py)] &= static_cast<uint8_t>(~(1u << next));
          d = next;
        }
        // Keep the corners only.
        std::vector<TilePoint> corners;
        const size_t n = loop.size();
        for (size_t i = 0; i < n; ++i) {
          const TilePoint& a = loop[(i + n - 1) % n];
          const TilePoint& b = loop[i];
          const TilePoint& c = loop[(i + 1) % n];
          // The cross product of the steps into and out of b is 0 on a straight line. For (0,0),
          // (1,0), (2,0) it is 1*0 - 0*1 = 0 and the middle point goes; for (1,0), (2,0), (2,1) it
          // is 1*1 - 0*0 = 1 and the corner stays.
          if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) != 0) corners.push_back(b);
        }
        // Twice the signed area by the shoelace sum, positive for counterclockwise loops. A border
        // 2 wide and 1 high adds up 0 + 2 + 2 + 0 = 4. Products are widened before multiplying so
        // that large maps do not overflow int.
        long long area2 = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
          const TilePoint& a = corners[i];
          const TilePoint& b = corners[(i + 1) % corners.size()];
          area2 += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
        }
        // A loop along tile sides needs at least four corners to enclose anything.
        if (region < 0 || corners.size() < 4) continue;
        // With solid on the left of every edge, an outer border runs counterclockwise and a hole
        // clockwise, so the sign of the area tells them apart. The insert at the front keeps the
        // outer loop at loops[0].
        if (area2 > 0) result[static_cast<size_t>(region)].loops.insert(result[static_cast<size_t>(region)].loops.begin(), std::move(corners));
        else holes[static_cast<size_t>(region)].push_back(std::move(corners));
      }
  for (size_t r = 0; r < result.size(); ++r)
    for (auto& h : holes[r]) result[r].loops.push_back(std::move(h));
  return result;
}

namespace {

namespace fs = std::filesystem;

// A file a map names (a tileset, an image), from `fromFolder` (the map's folder, or the folder
// of the tileset naming it). Only files inside the map's content folder, the folder above the
// map's own (content/levels/C00.tmj reads content/art/...), are read: empty otherwise.
std::string contentFile(const std::string& mapFile, const std::string& fromFolder, const std::string& name) {
  if (name.empty()) return {};
  const fs::path rel(name);
  // Joining a folder with an absolute path would drop the folder and keep the path alone, so such
  // names are turned away before the join.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return {};
  std::error_code ec;
  // Going up twice takes content/levels/C00.tmj to content. From content/levels, the name
  // "../art/a.png" then resolves to content/art/a.png, which lies below it.
  const fs::path root = fs::absolute(fs::path(mapFile), ec).parent_path().parent_path().lexically_normal();
  const fs::path from = fs::absolute(fs::path(fromFolder.empty() ? "." : fromFolder), ec);
  if (ec) return {};
  const fs::path joined = (from / rel).lexically_normal();
  // The paths are compared part by part, so a sibling folder whose name merely begins like the
  // root's does not pass. Every part of the root must be matched; an empty last part, left by a
  // trailing separator, is allowed for.
  auto [r, j] = std::mismatch(root.begin(), root.end(), joined.begin(), joined.end());
  if (r != root.end() && !r->empty()) return {};
  return joined.string();
}

// Gives empty text for a missing key, a value that is not text, or a `j` that is no object, so
// callers need no checks of their own but cannot tell these cases apart.
std::string textOf(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// A tile's or an object's class: Tiled's "class" (1.9) or "type" (1.8, 1.10).
std::string classText(const Json& j) {
  std::string c = textOf(j, "class");
  return c.empty() ? textOf(j, "type") : c;
}

// One entry of the map's "tilesets", embedded or external. resolveTileObjects sorts these by
// firstGid, and a tile's id within its set is its number minus firstGid.
struct TilesetInfo {
  long long firstGid = 0;
  std::string label;   // "tileset 'NAME'" for messages
  std::string folder;  // where its images are named from (the map's or the tileset file's)
  Json data;           // the tileset, null when its file is missing
};

// Where a tile object's x, y sits on its tile image (Tiled's "objectalignment"), as fractions
// of its width and height from the bottom-left corner.
void alignmentOffset(const std::string& a, float& fx, float& fy) {
  // Names not listed here, the empty one and "bottomleft" included, give 0, 0, so the object keeps
  // its place. "top" gives 0.5, 1 and "right" gives 1, 0.5.
  fx = a == "top" || a == "center" || a == "bottom" ? 0.5f : a == "topright" || a == "right" || a == "bottomright" ? 1.0f : 0.0f;
  fy = a == "left" || a == "center" || a == "right" ? 0.5f : a == "topleft" || a == "top" || a == "topright" ? 1.0f : 0.0f;
}

}  // namespace

// Returns a copy of the map in which tile objects read like ordinary ones: x, y at the picture's
// bottom-left corner, the tile's class filled in where the object has none, and the tile's
// properties merged in. A map without a "layers" array comes back unchanged, for the caller to
// report. Problems here are warnings, dropped when `warnings` is null.
Json resolveTileObjects(const Json& map, const std::string& file, std::vector<std::string>* warnings) {
  auto warn = [&](const std::string& where, const std::string& what) {
    if (warnings) warnings->push_back(file + ": " + where + ": " + what);
  };
  Json out = map;
  if (!out.is_object() || !out.contains("layers") || !out["layers"].is_array()) return out;

  std::vector<TilesetInfo> sets;
  if (out.contains("tilesets") && out["tilesets"].is_array()) {
    for (const Json& ts : out["tilesets"]) {
      // Entries without a usable firstgid are passed over here; tileLayerNode is the one that
      // rejects them.
      if (!ts.is_object() || !ts.contains("firstgid") || !ts["firstgid"].is_number_integer()) continue;
      TilesetInfo info;
      info.firstGid = ts["firstgid"].get<long long>();
      // The map's folder serves to find an external tileset. Once that file is read, the folder
      // changes to the tileset's own, since its images are named from there.
      info.folder = fs::path(file).parent_path().string();
      const std::string source = textOf(ts, "source");
      if (ts.contains("source")) {
        info.label = "tileset '" + source + "'";
        const std::string path = contentFile(file, info.folder, source);
        std::string why;
        if (path.empty()) {
          why = "it lies outside the map's content folder, so it is not read";
        } else {
          std::ifstream in(path, std::ios::binary);
          if (!in) {
            why = "the file is missing";
          } else {
            std::ostringstream ss;
            ss << in.rdbuf();
            info.data = json::parseLimited(ss.str(), why);
            if (why.empty() && !info.data.is_object()) why = "it is not a Tiled tileset";
            if (!why.empty()) why = "it does not read (" + why + ")";
            info.folder = fs::path(path).parent_path().string();
          }
        }
        if (!why.empty()) {
          // The set stays in the list with null data. Its firstGid still claims its range of tile
          // numbers, which would otherwise seem to belong to the set before it.
          info.data = nullptr;
          warn("map", "external " + info.label + ": " + why + "; its tiles have no image, class or properties");
        }
      } else {
        info.label = "tileset '" + textOf(ts, "name") + "'";
        info.data = ts;
      }
      sets.push_back(std::move(info));
    }
  }
  // The owner lookup below takes the last set that starts at or before the tile, which needs
  // rising order.
  std::sort(sets.begin(), sets.end(), [](const TilesetInfo& a, const TilesetInfo& b) { return a.firstGid < b.firstGid; });

  // Images Tiled would show nothing for.
  auto checkImage = [&](const TilesetInfo& ts, const Json& owner, const std::string& what) {
    const std::string image = textOf(owner, "image");
    if (image.empty()) return;
    const std::string path = contentFile(file, ts.folder, image);
    std::error_code ec;
    if (path.empty()) warn("map", ts.label + ": " + what + " '" + image + "' lies outside the map's content folder");
    else if (!fs::is_regular_file(path, ec)) warn("map", ts.label + ": " + what + " '" + image + "' is missing");
  };
  // Covers both kinds of tileset: one image for the whole set, or an image per tile. Sets that did
  // not load were already warned about.
  for (const TilesetInfo& ts : sets) {
    if (!ts.data.is_object()) continue;
    checkImage(ts, ts.data, "image");
    if (ts.data.contains("tiles") && ts.data["tiles"].is_array())
      for (const Json& t : ts.data["tiles"])
        if (t.is_object() && t.contains("id") && t["id"].is_number_integer())
          checkImage(ts, t, "the image of tile " + std::to_string(t["id"].get<long long>()));
  }

  for (Json& layer : out["layers"]) {
    if (!layer.is_object() || !layer.contains("objects") || !layer["objects"].is_array()) continue;
    const std::string lwhere = "layer '" + textOf(layer, "name") + "'";
    for (Json& obj : layer["objects"]) {
      if (!obj.is_object() || !obj.contains("gid") || !obj["gid"].is_number_integer()) continue;
      // The mask clears the top three bits, where Tiled keeps how the tile is flipped, and leaves
      // the number: 0x80000005 becomes 5.
      const long long gid = obj["gid"].get<long long>() & 0x1fffffffLL;
      const std::string own = classText(obj);
      std::string label = "tile object";
      if (!textOf(obj, "name").empty()) label += " '" + textOf(obj, "name") + "'";
      if (obj.contains("id") && obj["id"].is_number_integer()) label += " (id " + std::to_string(obj["id"].get<long long>()) + ")";
      // With sets starting at 1 and 101, tile 105 ends up with the second, as the loop keeps
      // overwriting until a set starts too late. Its id there is 105 - 101 = 4.
      const TilesetInfo* ts = nullptr;
      for (const TilesetInfo& s : sets)
        if (s.firstGid <= gid) ts = &s;
      const Json* tile = nullptr;
      if (ts && ts->data.is_object() && ts->data.contains("tiles") && ts->data["tiles"].is_array())
        for (const Json& t : ts->data["tiles"])
          if (t.is_object() && t.contains("id") && t["id"].is_number_integer() && t["id"].get<long long>() == gid - ts->firstGid)
            tile = &t;
      // The tile object's x, y as the bottom-left corner of its picture, Tiled's default.
      if (ts && ts->data.is_object() && obj.contains("x") && obj.contains("y") && obj["x"].is_number() && obj["y"].is_number()) {
        float fx = 0, fy = 0;
        alignmentOffset(textOf(ts->data, "objectalignment"), fx, fy);
        const double w = obj.contains("width") && obj["width"].is_number() ? obj["width"].get<double>() : 0.0;
        const double h = obj.contains("height") && obj["height"].is_number() ? obj["height"].get<double>() : 0.0;
        // With "center", a 32x32 object at (100, 100) moves to x = 100 - 16 = 84 and y = 100 + 16
        // = 116. The y part is added because Tiled's y points down and the target is the bottom
        // edge.
        if (fx != 0) obj["x"] = obj["x"].get<double>() - fx * w;
        if (fy != 0) obj["y"] = obj["y"].get<double>() + fy * h;
      }
      // An object with a class of its own needs nothing from the tile and still gets placed; a
      // warning is due only when neither gives a class.
      if (!tile) {
        if (own.empty())
          warn(lwhere, label + ": tile " + std::to_string(gid) + (ts ? " of " + ts->label : std::string(" of no tileset")) +
                           " gives no class, so the object places nothing");
        continue;
      }
      const std::string tileClass = classText(*tile);
      if (own.empty()) {
        if (tileClass.empty()) {
          warn(lwhere, label + ": its tile (" + ts->label + ", tile " + std::to_string(gid - ts->firstGid) +
                           ") has no class, so the object places nothing");
          continue;
        }
        // Written to "type", with any unusable "class" removed, so that objectClass finds the one
        // name that counts.
        obj["type"] = tileClass;
        obj.erase("class");
      }
      // The tile's properties, under the object's own of the same name.
      if (tile->contains("properties") && (*tile)["properties"].is_array() && !(*tile)["properties"].empty()) {
        // With tile properties hp = 3 and speed = 2 and an object that sets hp = 5, the result is
        // speed = 2, hp = 5. This also happens for objects that bring their own class.
        Json merged = Json::array();
        const Json ownProps = obj.contains("properties") && obj["properties"].is_array() ? obj["properties"] : Json::array();
        std::set<std::string> named;
        for (const Json& p : ownProps) named.insert(textOf(p, "name"));
        for (const Json& p : (*tile)["properties"])
          if (!named.count(textOf(p, "name"))) merged.push_back(p);
        for (const Json& p : ownProps) merged.push_back(p);
        obj["properties"] = merged;
      }
    }
  }
  return out;
}

namespace {

// What the builders share during one conversion. `file` and `opt` are references and must outlive
// it. The index points into the resolved map held by tiledMapToNode, so that map must stay alive
// and unchanged while layers are built.
struct MapCtx {
  MapCtx(const std::string& f, const TiledOptions& o) : file(f), opt(o) {}
  const std::string& file;
  const TiledOptions& opt;
  std::vector<std::string>* warnings = nullptr;  // problems that do not stop the load
  float mapWidthPx = 0, mapHeightPx = 0;
  // The map point (Tiled pixels, y down) that lands on the root's origin.
  float originX = 0, originY = 0;
  int tileW = 32, tileH = 32;
  // Every object of the map by id, with the layer it sits in.
  std::unordered_map<long long, std::pair<const Json*, std::string>> objects;
  // Holds the objects that have a class, the ones that become nodes; an object without one is
  // geometry for others to refer to.
  std::unordered_map<long long, std::string> placedName;  // id -> placed node name
  const std::vector<std::vector<uint32_t>>* tiles = nullptr;  // tile data taken out of the text
  float ppu() const { return opt.pixelsPerUnit; }
};

// The message begins with the file name, and objectNode depends on that to tell errors raised here
// from those of a template.
[[noreturn]] void fail(const MapCtx& m, const std::string& where, const std::string& what) {
  throw ReflectError(m.file + ": " + where + ": " + what);
}

// A pixel value as short text: "-50000", "12.5".
std::string pixelText(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

void warn(const MapCtx& m, const std::string& where, const std::string& what) {
  if (m.warnings) m.warnings->push_back(m.file + ": " + where + ": " + what);
}

// One check shared by all conversions in the process. As a local static it is built on first use,
// so it can be set at any time during start-up.
PlacedObjectCheck& placedObjectCheck() {
  static PlacedObjectCheck check;
  return check;
}

const Json& propertiesOf(const Json& j) {
  // A static empty array gives callers something that outlives the call to loop over, so maps
  // without properties need no special case.
  static const Json empty = Json::array();
  if (j.contains("properties") && j["properties"].is_array()) return j["properties"];
  return empty;
}

std::string layerWhere(const Json& layer) {
  return "layer '" + (layer.contains("name") && layer["name"].is_string() ? layer["name"].get<std::string>() : std::string("?")) + "'";
}

// An empty "class" falls through to "type"; an empty result means the object is geometry and
// places nothing.
std::string objectClass(const Json& obj) {
  if (obj.contains("class") && obj["class"].is_string() && !obj["class"].get<std::string>().empty())
    return obj["class"].get<std::string>();
  if (obj.contains("type") && obj["type"].is_string()) return obj["type"].get<std::string>();
  return {};
}

std::string objectLabel(const Json& obj) {
  std::string n = obj.value("name", std::string());
  const std::string cls = objectClass(obj);
  const long long id = obj.contains("id") && obj["id"].is_number_integer() ? obj["id"].get<long long>() : -1;
  std::string s = "object";
  if (!n.empty()) s += " '" + n + "'";
  if (!cls.empty()) s += " of class '" + cls + "'";
  if (id >= 0) s += " (id " + std::to_string(id) + ")";
  return s;
}

// A missing key gives `def`, but a key with the wrong kind of value stops the load instead of
// quietly becoming the default.
float num(const MapCtx& m, const Json& j, const char* key, const std::string& where, float def = 0) {
  if (!j.contains(key)) return def;
  if (!j[key].is_number()) fail(m, where, std::string("'") + key + "' must be a number");
  // Map numbers are pixels, tiles and degrees: beyond a billion is damage, not a level.
  const double v = j[key].get<double>();
  // Written as a negated <= so that a NaN, for which every comparison is false, is refused as
  // well.
  if (!(std::fabs(v) <= 1e9)) fail(m, where, std::string("'") + key + "' is out of range: " + j[key].dump());
  return static_cast<float>(v);
}

// Subtracts the origin, divides by pixels per unit and flips y, which points down in Tiled. With
// originY 320 and 32 pixels per unit, the point (64, 256) becomes (2, 2).
Json worldPoint(const MapCtx& m, float px, float py) {
  return Json::array({(px - m.originX) / m.ppu(), (m.originY - py) / m.ppu()});
}

// A layer's role: the class of a component of its layer object, from Tiled's layer "class"
// (1.9 and later) or the layer property "role" (which Tiled 1.8 keeps when it saves the map).
std::string layerRole(const MapCtx& m, const Json& layer) {
  std::string cls;
  if (layer.contains("class")) {
    if (!layer["class"].is_string()) fail(m, layerWhere(layer), "'class' must be text");
    cls = layer["class"].get<std::string>();
  }
  for (const auto& p : propertiesOf(layer)) {
    if (p.value("name", std::string()) != "role") continue;
    if (!p.contains("value") || !p["value"].is_string()) fail(m, layerWhere(layer), "layer property 'role' must be text");
    const std::string role = p["value"].get<std::string>();
    // Either source may be left out, but when both are filled in they must agree, so that no
    // silent choice between them is made.
    if (!cls.empty() && !role.empty() && role != cls)
      fail(m, layerWhere(layer), "its class '" + cls + "' and its property 'role' '" + role + "' differ");
    if (cls.empty()) cls = role;
  }
  return cls;
}

// Gives null when the layer has no role, and callers then add nothing. The component carries its
// type alone, so its fields keep their defaults.
Json layerComponent(const MapCtx& m, const Json& layer) {
  const std::string cls = layerRole(m, layer);
  if (cls.empty()) return nullptr;
  if (!ClassRegistry::get().find(cls)) fail(m, layerWhere(layer), "unknown class '" + cls + "'");
  return Json{{"type", cls}};
}

// The value of one Tiled custom property as engine field data.
Json propertyValue(const MapCtx& m, const Json& prop, const std::string& where) {
  // "object", "class" and "color" values are converted; other types pass through as they stand. A
  // property without a type counts as text.
  const std::string type = prop.value("type", std::string("string"));
  if (!prop.contains("value")) fail(m, where, "property '" + prop.value("name", std::string()) + "' has no value");
  const Json& v = prop["value"];
  if (type == "object") {
    if (!v.is_number_integer()) fail(m, where, "property '" + prop.value("name", std::string()) + "' must name an object id");
    const long long id = v.get<long long>();
    // Id 0 is an object property left unset, and becomes null.
    if (id == 0) return nullptr;
    auto it = m.objects.find(id);
    if (it == m.objects.end())
      fail(m, where, "property '" + prop.value("name", std::string()) + "' names unknown object id " + std::to_string(id));
    // The result depends on what the target is: a polyline or polygon gives its list of points, an
    // object without a class gives its position, and a placed object gives the path "layer/name"
    // to its node.
    const Json& target = *it->second.first;
    const float ox = num(m, target, "x", where), oy = num(m, target, "y", where);
    const char* shape = target.contains("polyline") ? "polyline" : target.contains("polygon") ? "polygon" : nullptr;
    if (shape) {
      Json pts = Json::array();
      // Shape points are stored relative to their object's x, y, so both are added before the
      // conversion to world units.
      for (const auto& p : target[shape]) pts.push_back(worldPoint(m, ox + num(m, p, "x", where), oy + num(m, p, "y", where)));
      return pts;
    }
    if (objectClass(target).empty()) return worldPoint(m, ox, oy);
    auto placed = m.placedName.find(id);
    if (placed == m.placedName.end()) fail(m, where, "object id " + std::to_string(id) + " is not placed");
    return it->second.second + "/" + placed->second;
  }
  if (type == "class") {
    // A class value of exactly two numbers x and y becomes the array [x, y]. It is not scaled or
    // flipped, unlike a point taken from an object.
    if (v.is_object() && v.size() == 2 && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number())
      return Json::array({v["x"], v["y"]});
    return v;
  }
  if (type == "color") {
    // "#AARRGGBB" or "#RRGGBB" -> [r, g, b, a]
    const std::string pn = prop.value("name", std::string());
    auto badColour = [&](const std::string& shown) {
      fail(m, where, "colour property '" + pn + "' must be \"#RRGGBB\" or \"#AARRGGBB\", not " + shown);
    };
    // badColour always throws, so the lines after each check can rely on a text of eight hex
    // digits.
    if (!v.is_string()) badColour("a " + std::string(v.type_name()));
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() == 6) s = "ff" + s;
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      badColour(json::shortQuote(v.get<std::string>()));
    auto byte = [&](int i) { return static_cast<float>(std::stoi(s.substr(static_cast<size_t>(i), 2), nullptr, 16)) / 255.0f; };
    // Alpha stands first in the text and last in the result. "#80ff0000" gives [1, 0, 0, 0.502],
    // as 0x80 is 128 and 128 / 255 is about 0.502; "#ff0000" was given alpha ff and is opaque.
    return Json::array({byte(2), byte(4), byte(6), byte(0)});
  }
  return v;
}


// ---- tile layers -----------------------------------------------------------------------------

Json tileLayerNode(const MapCtx& m, const Json& layer, const Json& tilesets) {
  // Builds one node for the layer: a TileLayer component to draw it, colliders made from its
  // non-empty cells, and the role component. All input is checked before the node is put together.
  const std::string where = layerWhere(layer);
  const std::string name = layer.value("name", std::string("tiles"));
  if (layer.contains("chunks")) fail(m, where, "infinite maps are not supported");
  // The layer's tiles: taken out of the text before parsing, or a JSON array.
  const std::vector<uint32_t>* taken = nullptr;
  if (layer.contains("data") && layer["data"].is_object() && m.tiles) {
    const Json& ref = layer["data"];
    // A reference counts when it is the object's sole key and names an existing array. m.tiles is
    // null unless tiledMapToNode found the references to match, and then the layer fails just
    // below.
    if (auto k = ref.find("$tiles"); ref.size() == 1 && k != ref.end() && k->is_number_unsigned() &&
                                     k->get<uint64_t>() < m.tiles->size())
      taken = &(*m.tiles)[k->get<size_t>()];
  }
  if (!taken && (!layer.contains("data") || !layer["data"].is_array()))
    fail(m, where, "tile data must be a JSON array (save the map with the CSV layer format)");
  const int w = static_cast<int>(num(m, layer, "width", where));
  const int h = static_cast<int>(num(m, layer, "height", where));
  const size_t count = taken ? taken->size() : layer["data"].size();
  if (w <= 0 || h <= 0 || count != static_cast<size_t>(w) * static_cast<size_t>(h))
    fail(m, where, "tile data does not match the layer's width x height");
  std::vector<uint32_t> gids;
  gids.reserve(count);
  // The highest tile number the tilesets define (0: not known, when a tileset gives no count).
  uint32_t lastGid = 0;
  // One tileset without a count, such as an entry with just firstgid and source, leaves the end of
  // the range unknown and turns the upper check off for the layer.
  bool countsKnown = true;
  if (tilesets.is_array()) {
    for (const auto& ts : tilesets) {
      // This check must come before the search for the tileset further down, which reads
      // "firstgid" without testing it again.
      if (!ts.is_object() || !ts.contains("firstgid") || !ts["firstgid"].is_number_integer() ||
          ts["firstgid"].get<long long>() < 1 || ts["firstgid"].get<long long>() > 0x1fffffffLL)
        fail(m, "map", "a tileset's 'firstgid' must be a tile number from 1");
      if (!ts.contains("tilecount")) {
        countsKnown = false;
        continue;
      }
      if (!ts["tilecount"].is_number_integer() || ts["tilecount"].get<long long>() < 0 ||
          ts["tilecount"].get<long long>() > 0x1fffffffLL)
        fail(m, "map", "a tileset's 'tilecount' must be a count of tiles");
      // A set with firstgid 101 and tilecount 50 ends at 101 + 50 - 1 = 150. Both values are
      // capped at 0x1fffffff, so the sum fits 32 bits.
      lastGid = std::max(lastGid, static_cast<uint32_t>(ts["firstgid"].get<long long>() + ts["tilecount"].get<long long>() - 1));
    }
  }
  if (!countsKnown) lastGid = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t gid = 0;
    if (taken) {
      gid = (*taken)[i];
    } else {
      const Json& g = layer["data"][i];
      if (!g.is_number_integer() || g.get<long long>() < 0 || g.get<long long>() > 0xffffffffLL)
        fail(m, where, "tile data must be tile numbers (0 to 4294967295)");
      gid = static_cast<uint32_t>(g.get<long long>());
    }
    // Only the comparison drops the flip bits; the number is stored whole, so the TileLayer still
    // knows how each tile is turned.
    if (lastGid != 0 && (gid & 0x1fffffffu) > lastGid)
      fail(m, where, "tile " + std::to_string(gid & 0x1fffffffu) + " at column " + std::to_string(i % static_cast<size_t>(w)) +
                         ", row " + std::to_string(i / static_cast<size_t>(w)) + " is in no tileset (the last tile is " +
                         std::to_string(lastGid) + ")");
    gids.push_back(gid);
  }

  std::string tag, collider;
  int physLayer = 0;
  bool trigger = false, oneSided = false;
  Json material;
  for (const auto& p : propertiesOf(layer)) {
    const std::string pn = p.value("name", std::string());
    const Json v = p.contains("value") ? p["value"] : Json();
    // Throws, so the line after each check can read `v` as the type it asked for.
    auto bad = [&](const char* expected) { fail(m, where, "tile property '" + pn + "' must be " + expected); };
    if (pn == "role") {
      continue;  // read with the layer's class
    } else if (pn == "tag") {
      if (!v.is_string()) bad("text");
      tag = v.get<std::string>();
    } else if (pn == "layer") {
      if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 31) bad("an integer 0..31");
      physLayer = v.get<int>();
    } else if (pn == "trigger") {
      if (!v.is_boolean()) bad("true or false");
      trigger = v.get<bool>();
    } else if (pn == "collider") {
      if (!v.is_string() || (v != "outline" && v != "box" && v != "edge" && v != "none"))
        bad("\"outline\", \"box\", \"edge\" or \"none\"");
      collider = v.get<std::string>();
    } else if (pn == "oneSided") {
      // Accepted on any layer, but it takes effect only with the "edge" collider, the one kind
      // that is given the field.
      if (!v.is_boolean()) bad("true or false");
      oneSided = v.get<bool>();
    } else if (pn == "friction" || pn == "bounciness") {
      if (!v.is_number()) bad("a number");
      // Created on first use, so a layer that sets neither value gets colliders with no "material"
      // key at all.
      if (material.is_null()) material = Json::object();
      material[pn] = v;
    } else {
      // An unknown name stops the load, so a misspelt property does not pass unnoticed.
      fail(m, where, "unknown tile property '" + pn + "'");
    }
  }

  // Decided after the loop because the default depends on "trigger", which may come anywhere in
  // the property list.
  if (collider.empty()) collider = trigger ? "box" : "outline";

  // The tileset the layer's first tile comes from.
  uint32_t firstTile = 0;
  for (uint32_t g : gids)
    if ((g & 0x1fffffffu) != 0) {
      firstTile = g & 0x1fffffffu;
      break;
    }
  std::string tilesetName;
  int firstGid = 1;
  if (tilesets.is_array()) {
    for (const auto& ts : tilesets) {
      if (!ts.is_object()) continue;
      const int fg = static_cast<int>(ts["firstgid"].get<long long>());
      // Takes tilesets until one starts past the first tile, and so needs them in rising firstgid
      // order. With starts 1 and 101 and first tile 105 the second wins. For a layer with no tiles
      // it stops after the first set that gave a name.
      if (!tilesetName.empty() && (firstTile == 0 || static_cast<uint32_t>(fg) > firstTile)) break;
      firstGid = fg;
      if (ts.contains("name") && ts["name"].is_string()) tilesetName = ts["name"].get<std::string>();
      else if (ts.contains("source") && ts["source"].is_string())
        tilesetName = std::filesystem::path(ts["source"].get<std::string>()).stem().string();
    }
  }

  // Tiles and colliders are laid out from the map's bottom-left corner; the layer object carries
  // the shift to the map's origin.
  Json node{{"name", name},
            {"layer", physLayer},
            {"position", {-m.originX / m.ppu(), (m.originY - m.mapHeightPx) / m.ppu(), 0}}};
  if (!tag.empty()) node["tag"] = tag;
  Json comps = Json::array();
  // Hiding a tile layer leaves out its drawing component but keeps its colliders, so a hidden
  // layer can serve as invisible walls. Object layers differ: hiding one makes its whole node
  // inactive.
  const bool visible = !(layer.contains("visible") && layer["visible"].is_boolean() && !layer["visible"].get<bool>());
  if (visible)
    comps.push_back({{"type", "TileLayer"},
                     {"width", w},
                     {"height", h},
                     {"tileWidth", m.tileW},
                     {"tileHeight", m.tileH},
                     {"tileset", tilesetName},
                     {"firstGid", firstGid},
                     {"gidRuns", tileRunsText(gids)}});
  // A tile's size in world units, used for all collider coordinates below.
  const float uw = static_cast<float>(m.tileW) / m.ppu(), uh = static_cast<float>(m.tileH) / m.ppu();
  if (collider == "outline") {
    // One chain collider per connected region, with its outer loop first and its holes after it.
    for (const TileOutline& region : tileOutlines(gids, w, h)) {
      Json loops = Json::array();
      for (const auto& loop : region.loops) {
        Json pts = Json::array();
        // Outline points already have y up from the bottom row, so they need scaling but no flip.
        for (const TilePoint& p : loop) pts.push_back({static_cast<float>(p.x) * uw, static_cast<float>(p.y) * uh});
        loops.push_back(pts);
      }
      Json c{{"type", "ChainCollider2D"}, {"loops", loops}, {"isTrigger", trigger}};
      if (!material.is_null()) c["material"] = material;
      comps.push_back(c);
    }
  } else if (collider != "none") {
    for (const TileRect& r : mergeTileRuns(gids, w, h)) {
      // Rectangle in world units: left, right, bottom, top (row 0 is the top row of the map).
      const float left = static_cast<float>(r.col) * uw, right = static_cast<float>(r.col + r.w) * uw;
      // Rows count down from the top, so they are turned round here: in a layer 10 high, a
      // rectangle at row 2 with height 3 has its top at 8 and its bottom at 5 tile heights.
      const float top = static_cast<float>(h - r.row) * uh, bottom = static_cast<float>(h - r.row - r.h) * uh;
      Json c;
      // A box is given by its size and centre, an edge by the rectangle's top side alone.
      if (collider == "box") {
        c = {{"type", "BoxCollider2D"},
             {"size", {right - left, top - bottom}},
             {"offset", {(left + right) / 2, (top + bottom) / 2}}};
      } else {
        // Drawn right to left so that a one-sided edge is solid from above.
        c = {{"type", "EdgeCollider2D"}, {"points", {{right, top}, {left, top}}}, {"oneSided", oneSided}};
      }
      c["isTrigger"] = trigger;
      if (!material.is_null()) c["material"] = material;
      comps.push_back(c);
    }
  }
  if (Json lc = layerComponent(m, layer); !lc.is_null()) comps.push_back(lc);
  node["components"] = comps;
  return node;
}

// ---- object layers ---------------------------------------------------------------------------

// The template root's component that receives `field` (and its exact type name).
std::string componentFor(const MapCtx& m, GameObject* root, const std::string& cls, const std::string& field,
                         const std::string& where) {
  // With "Class.field" the class is looked up on the template's root and must have the field. The
  // name returned is that of the component found, because objectNode uses it as the key of the
  // overrides.
  if (!cls.empty()) {
    if (!ClassRegistry::get().find(cls)) fail(m, where, "unknown class '" + cls + "' in property '" + cls + "." + field + "'");
    Behaviour* b = root ? root->getComponent(cls) : nullptr;
    if (!b) fail(m, where, "its template has no '" + cls + "' component (property '" + cls + "." + field + "')");
    if (!b->classInfo().field(field)) fail(m, where, "unknown field '" + field + "' of class '" + cls + "'");
    return b->classInfo().name;
  }
  // Without a class, the first live component that has the field receives it. Where two components
  // share a field name, the "Class.field" form is the way to reach the second.
  if (root)
    for (const auto& b : root->components())
      if (!b->engineState().destroyed && b->classInfo().field(field)) return b->classInfo().name;
  fail(m, where, "unknown field '" + field + "' (no component of its template has it)");
}

// Makes an instance of the template named by the object's class: name, position, rotation,
// visibility, and the object's properties as overrides. The template must load here, since it is
// needed to find which component takes each property.
Json objectNode(const MapCtx& m, const Json& obj, const std::string& nodeName, const std::string& layerWhere) {
  const std::string cls = objectClass(obj);
  const std::string where = layerWhere + ": " + objectLabel(obj);
  Engine* engine = Engine::current();
  GameObject* asset = nullptr;
  try {
    if (!engine || !engine->templateExists(cls)) fail(m, where, "unknown class '" + cls + "' (no template of that name)");
    asset = engine->templateAsset(cls);
  } catch (const ReflectError& e) {
    const std::string msg = e.what();
    // The fail above is thrown inside this try too. Its message already starts with the map's file
    // and goes on unchanged; any other error comes from the template and gets the object's place
    // added.
    if (msg.rfind(m.file, 0) == 0) throw;
    fail(m, where, "template '" + cls + "' does not load: " + msg);
  }
  if (!asset) fail(m, where, "unknown class '" + cls + "' (no template of that name)");

  float x = num(m, obj, "x", where), y = num(m, obj, "y", where);
  const float w = num(m, obj, "width", where), h = num(m, obj, "height", where);
  // The node ends up at the middle of the picture's bottom edge: a tile object 32 wide at x = 64
  // gets x = 80, and y stays. This relies on resolveTileObjects having moved x, y to the
  // bottom-left corner.
  if (obj.contains("gid")) x += w / 2;  // tile objects: x, y is the bottom-left corner
  else if (!obj.value("point", false) && !obj.contains("polyline") && !obj.contains("polygon")) {
    // x, y is the top-left corner of these shapes, so a 64x32 rectangle at (100, 100) is placed at
    // (132, 116). Points, polylines and polygons keep their x, y.
    x += w / 2;  // rectangles and ellipses: the centre
    y += h / 2;
  }
  Json node{{"name", nodeName}, {"template", cls}};
  const Json p = worldPoint(m, x, y);
  node["position"] = {p[0], p[1], 0};
  const float rot = num(m, obj, "rotation", where);
  // Flipping the y axis reverses the sense of rotation, hence the minus sign.
  if (rot != 0) node["rotation"] = {0, 0, -rot};  // Tiled turns clockwise
  if (obj.contains("visible") && obj["visible"].is_boolean() && !obj["visible"].get<bool>()) node["active"] = false;

  Json overrides = Json::object();
  for (const auto& prop : propertiesOf(obj)) {
    const std::string pn = prop.value("name", std::string());
    std::string pc, pf = pn;
    // Splits at the first dot: "Door.speed" gives class Door and field speed. A name without a dot
    // leaves the class empty, and componentFor then searches the components.
    if (auto dot = pn.find('.'); dot != std::string::npos) {
      pc = pn.substr(0, dot);
      pf = pn.substr(dot + 1);
    }
    if (pf.empty()) fail(m, where, "property '" + pn + "' names no field");
    const std::string comp = componentFor(m, asset, pc, pf, where);
    // Grouped by component, so Door.speed = 3 is stored as {"Door": {"speed": 3}} and further
    // fields of Door join it.
    overrides[comp][pf] = propertyValue(m, prop, where);
  }
  if (!overrides.empty()) node["overrides"] = overrides;
  return node;
}

// Places the layer's objects as children of one node. That node stays at the root's origin because
// worldPoint already gives positions measured from there.
Json objectLayerNode(MapCtx& m, const Json& layer) {
  const std::string where = layerWhere(layer);
  const std::string name = layer.value("name", std::string("objects"));
  Json node{{"name", name}, {"position", {0, 0, 0}}, {"children", Json::array()}};
  if (Json lc = layerComponent(m, layer); !lc.is_null()) node["components"] = Json::array({lc});
  if (layer.contains("visible") && layer["visible"].is_boolean() && !layer["visible"].get<bool>()) node["active"] = false;
  if (!layer.contains("objects")) return node;
  if (!layer["objects"].is_array()) fail(m, where, "'objects' must be an array");
  const std::string role = layerRole(m, layer);
  // The game's problems with placed objects, each said once for the layer with the objects it
  // applies to.
  std::vector<std::pair<std::string, std::vector<const Json*>>> placedProblems;
  for (const auto& obj : layer["objects"]) {
    if (!obj.is_object()) fail(m, where, "an object must be a JSON object");
    // A screen beyond the map's edges is no place a player reaches or sees.
    const float x = num(m, obj, "x", where), y = num(m, obj, "y", where);
    // The screen size is in world units and object positions are in pixels, so it is scaled up
    // before comparing. An object outside the margin is warned about and still placed.
    const float marginX = m.opt.screenWidth * m.ppu(), marginY = m.opt.screenHeight * m.ppu();
    if (x < -marginX || y < -marginY || x > m.mapWidthPx + marginX || y > m.mapHeightPx + marginY)
      warn(m, where, objectLabel(obj) + " at (" + pixelText(x) + ", " + pixelText(y) +
                         ") lies more than a screen outside the map (" + pixelText(m.mapWidthPx) + " x " +
                         pixelText(m.mapHeightPx) + " pixels)");
    const std::string cls = objectClass(obj);
    if (cls.empty()) continue;  // geometry only
    const long long id = obj.value("id", 0LL);
    // The name was settled when all objects were indexed, so paths made by propertyValue and the
    // node names agree. at() would throw for an object that had not been through that pass.
    node["children"].push_back(objectNode(m, obj, m.placedName.at(id), where));
    // Runs when a check is set, someone collects warnings and an engine is current. Empty text
    // from the check means there is no problem.
    if (const PlacedObjectCheck& check = placedObjectCheck(); check && m.warnings)
      if (Engine* e = Engine::current())
        if (GameObject* asset = e->templateAsset(cls))
          if (std::string why = check(role, name, asset); !why.empty()) {
            // Problems are grouped by identical text in the order first met. The pointers stay
            // valid because the map is not changed during the build.
            auto it = std::find_if(placedProblems.begin(), placedProblems.end(), [&](const auto& p) { return p.first == why; });
            if (it == placedProblems.end()) placedProblems.push_back({why, {&obj}});
            else it->second.push_back(&obj);
          }
  }
  for (const auto& [why, objs] : placedProblems) {
    if (objs.size() == 1) {
      warn(m, where, objectLabel(*objs[0]) + ": " + why);
      continue;
    }
    // Two doors with the same problem give one warning, starting "2 objects (Door id 4, Door id
    // 9): ".
    std::string list;
    for (const Json* o : objs)
      list += (list.empty() ? "" : ", ") + objectClass(*o) + " id " + std::to_string(o->value("id", 0LL));
    warn(m, where, std::to_string(objs.size()) + " objects (" + list + "): " + why);
  }
  return node;
}

}  // namespace

// Converts a parsed map into the root node. `source` is left as it is; `tiles` may be null, or
// must hold what takeTileData took from the same text. The order matters: tile objects are
// resolved, then the origin is read, then all objects are indexed, and only then are properties
// and layers converted, as they use all three. The level object is the root's first child and the
// layers follow in map order.
Json tiledMapToNode(const Json& source, const std::string& file, const std::string& rootName, const TiledOptions& opt,
                    std::vector<std::string>* warnings, const std::vector<std::vector<uint32_t>>* tiles) {
  MapCtx m{file, opt};
  m.warnings = warnings;
  // The tile data taken out of the text, when the layers name it exactly as takeTileData wrote:
  // each taken array's index once, in layer order (a map cannot name another layer's tiles).
  if (tiles && !tiles->empty() && source.is_object() && source.contains("layers") && source["layers"].is_array()) {
    // Counts the references met so far, so the first must be 0, the next 1 and so on, with none
    // left over at the end. One mismatch leaves m.tiles null, and the layers with references are
    // then refused.
    size_t next = 0;
    bool exact = true;
    for (const Json& layer : source["layers"]) {
      if (!layer.is_object() || !layer.contains("data") || !layer["data"].is_object()) continue;
      const Json& ref = layer["data"];
      auto k = ref.find("$tiles");
      exact = exact && ref.size() == 1 && k != ref.end() && k->is_number_unsigned() && k->get<uint64_t>() == next++;
    }
    if (exact && next == tiles->size()) m.tiles = tiles;
  }
  // Tile objects read as Tiled shows them: with their tile's class and properties.
  const Json map = resolveTileObjects(source, file, warnings);
  if (!map.is_object()) fail(m, "map", "the file is not a Tiled map (a JSON object)");
  if (map.contains("type") && map["type"] != "map") fail(m, "map", "the file is not a Tiled map");
  if (map.value("infinite", false)) fail(m, "map", "infinite maps are not supported");
  if (map.contains("orientation") && map["orientation"] != "orthogonal") fail(m, "map", "only orthogonal maps are supported");
  if (!map.contains("layers") || !map["layers"].is_array()) fail(m, "map", "'layers' must be an array");
  const int mw = static_cast<int>(num(m, map, "width", "map"));
  const int mh = static_cast<int>(num(m, map, "height", "map"));
  m.tileW = static_cast<int>(num(m, map, "tilewidth", "map", 32));
  m.tileH = static_cast<int>(num(m, map, "tileheight", "map", 32));
  if (mw <= 0 || mh <= 0 || m.tileW <= 0 || m.tileH <= 0) fail(m, "map", "width, height and tile size must be positive");
  // Each size may pass on its own and still multiply past the int range (and past any level).
  const double widthPx = static_cast<double>(mw) * m.tileW, heightPx = static_cast<double>(mh) * m.tileH;
  // Computed in double, so the product itself cannot overflow before it is tested.
  if (widthPx > 1e9 || heightPx > 1e9)
    fail(m, "map", "the map's size in pixels is out of range: " + std::to_string(mw) + "x" + std::to_string(mh) +
                       " tiles of " + std::to_string(m.tileW) + "x" + std::to_string(m.tileH));
  m.mapWidthPx = static_cast<float>(widthPx);
  m.mapHeightPx = static_cast<float>(heightPx);
  // Tiled's y grows downwards, so the bottom edge is at the full height. The map properties
  // originX and originY can move the origin, in pixels from the top-left corner.
  m.originY = m.mapHeightPx;  // by default the bottom-left corner
  // A pass of its own ahead of the other properties, since those may hold points that worldPoint
  // converts using the origin.
  for (const auto& prop : propertiesOf(map)) {
    const std::string pn = prop.value("name", std::string());
    if (pn != "originX" && pn != "originY") continue;
    if (!prop.contains("value") || !prop["value"].is_number_integer())
      fail(m, "map property '" + pn + "'", "must be a whole number of pixels");
    (pn == "originX" ? m.originX : m.originY) = static_cast<float>(prop["value"].get<long long>());
  }

  // Index objects first: properties may name objects of later layers.
  for (const auto& layer : map["layers"]) {
    if (!layer.is_object() || layer.value("type", std::string()) != "objectgroup" || !layer.contains("objects") ||
        !layer["objects"].is_array())
      continue;
    const std::string lname = layer.value("name", std::string("objects"));
    // Names need to be unique within their layer only, as paths begin with the layer's name.
    std::set<std::string> used;
    for (const auto& obj : layer["objects"]) {
      if (!obj.is_object()) continue;
      if (!obj.contains("id") || !obj["id"].is_number_integer())
        fail(m, layerWhere(layer), objectLabel(obj) + " has no id");
      const long long id = obj["id"].get<long long>();
      // Ids are unique across the whole map, because a property names its target by id alone and
      // not by layer.
      if (!m.objects.emplace(id, std::make_pair(&obj, lname)).second)
        fail(m, layerWhere(layer), "object id " + std::to_string(id) + " is used twice");
      const std::string cls = objectClass(obj);
      if (cls.empty()) continue;
      std::string n = obj.value("name", std::string());
      // A nameless Door with id 7 becomes "Door_7".
      if (n.empty()) n = cls + "_" + std::to_string(id);
      if (!used.insert(n).second) {
        // A second object named "gate", with id 9, becomes "gate_9", while the first keeps its
        // plain name.
        n += "_" + std::to_string(id);
        used.insert(n);
      }
      m.placedName[id] = n;
    }
  }

  Json root{{"name", rootName}, {"position", {0, 0, 0}}, {"children", Json::array()}};
  // The level object and the map's own values.
  Json level{{"name", opt.levelObject}, {"position", {0, 0, 0}}};
  Json levelComp{{"type", opt.levelClass}};
  // An empty levelClass is allowed: the level object then has no components, and any map property
  // besides the origin is refused below.
  const ClassInfo* levelCls = opt.levelClass.empty() ? nullptr : ClassRegistry::get().find(opt.levelClass);
  if (!opt.levelClass.empty() && !levelCls) fail(m, "map", "unknown class '" + opt.levelClass + "'");
  for (const auto& prop : propertiesOf(map)) {
    std::string pn = prop.value("name", std::string());
    if (pn == "originX" || pn == "originY") continue;  // read above
    if (auto dot = pn.find('.'); dot != std::string::npos) {
      const std::string pc = pn.substr(0, dot);
      // "Class.field" may be used here as on objects, but the class must be the level's own, since
      // no other component sits on the level object.
      if (pc != opt.levelClass) fail(m, "map property '" + pn + "'", "unknown class '" + pc + "'");
      pn = pn.substr(dot + 1);
    }
    if (!levelCls || !levelCls->field(pn))
      fail(m, "map property '" + prop.value("name", std::string()) + "'",
           "unknown field '" + pn + "' of class '" + opt.levelClass + "'");
    // May name any object in the map, whatever its layer, since the index is complete by now.
    levelComp[pn] = propertyValue(m, prop, "map property '" + pn + "'");
  }
  level["components"] = levelCls ? Json::array({levelComp}) : Json::array();
  root["children"].push_back(level);

  std::set<std::string> layerNames;
  for (const auto& layer : map["layers"]) {
    if (!layer.is_object()) fail(m, "map", "a layer must be a JSON object");
    const std::string type = layer.value("type", std::string());
    const std::string lname = layer.value("name", std::string());
    // Image layers are passed over before the name checks, so their names may repeat others.
    if (type == "imagelayer") continue;
    if (lname == opt.levelObject) fail(m, layerWhere(layer), "a layer may not be named like the level object");
    // Layer names are the first part of the paths that object properties turn into, so two layers
    // with one name would make a path ambiguous.
    if (!layerNames.insert(lname).second) fail(m, layerWhere(layer), "two layers have this name");
    if (type == "tilelayer") root["children"].push_back(tileLayerNode(m, layer, map.contains("tilesets") ? map["tilesets"] : Json()));
    else if (type == "objectgroup") root["children"].push_back(objectLayerNode(m, layer));
    else fail(m, layerWhere(layer), "unsupported layer type '" + type + "'");
  }
  return root;
}

// The whole way from a file to its node tree. Unreadable files, malformed JSON and wrongly typed
// values all leave as ReflectError with the path in front.
Json loadTiledMapFile(const std::string& path, const std::string& rootName, const TiledOptions& opt,
                      std::vector<std::string>* warnings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ReflectError(path + ": cannot read the map");
  std::string text;
  // Read in blocks of 64 KiB. The last, shorter read sets the stream's fail state but still
  // delivers bytes, which is why the loop also looks at gcount: a file of 100000 bytes arrives as
  // 65536 and then 34464.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  std::vector<std::vector<uint32_t>> tiles;
  // Done before parsing, so the parser does not have to build a JSON value for every tile of the
  // map.
  text = takeTileData(text, tiles);
  Json map;
  try {
    map = json::parseLimited(text);
  } catch (const nlohmann::json::exception& e) {
    throw ReflectError(path + ": malformed JSON: " + e.what());
  }
  try {
    return tiledMapToNode(map, path, rootName, opt, warnings, &tiles);
  } catch (const nlohmann::json::exception& e) {
    throw ReflectError(path + ": bad value: " + e.what());
  }
}

namespace {
// Marks an engine that already has a level source for a prefix.
struct LevelSourceMark : EngineSystem {
  // Kept as a system of the engine, so the record belongs to that engine and a new one starts with
  // none.
  std::set<std::string> prefixes;
};
}  // namespace

// Lets templates whose name starts with `prefix` come from maps in `folder`: the rest of the name
// plus ".tmj" is the file. Installing the same prefix again on one engine does nothing, so the
// folder and options of the first call stay in force.
void installLevelSource(Engine& engine, const std::string& prefix, const std::string& folder, const TiledOptions& opt) {
  auto* mark = engine.system<LevelSourceMark>();
  if (!mark) mark = engine.ownSystem<LevelSourceMark>();
  if (!mark->prefixes.insert(prefix).second) return;
  // Converted maps by path, for this engine's life (the source is owned by the engine).
  auto cache = std::make_shared<std::unordered_map<std::string, std::shared_ptr<const Json>>>();
  // The lambda outlives this call, so it takes its settings by value and shares the cache through
  // a pointer. `file` is set on every path out, whether or not a map is found.
  engine.addTemplateSource(prefix, [prefix, folder, opt, cache](const std::string& name, std::string& file) -> std::shared_ptr<const Json> {
    const std::string shortName = name.substr(prefix.size());
    file = paths::safeJoin(paths::contentDir() + "/" + folder, shortName + ".tmj");
    // A name with a slash, or one for which safeJoin gives no path, is answered with no template,
    // so levels come from the folder itself and not from folders below it.
    if (file.empty() || shortName.find('/') != std::string::npos) {
      file = name;
      return nullptr;
    }
    // A map changed on disk is not read again while this engine lives.
    if (auto it = cache->find(file); it != cache->end()) return it->second;
    std::error_code ec;
    // A missing file is not remembered, so a map added later is found on the next request.
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::vector<std::string> warnings;
    // If the load throws, nothing enters the cache and the next request tries the file again.
    auto node = std::make_shared<const Json>(loadTiledMapFile(file, shortName, opt, &warnings));
    // Said once: the converted map is kept for the engine's life.
    for (const std::string& w : warnings) log::error("level " + shortName + ": " + w);
    (*cache)[file] = node;
    return node;
  });
}

// Replaces the check for all later conversions in the process; an empty function turns it off.
void setPlacedObjectCheck(PlacedObjectCheck check) { placedObjectCheck() = std::move(check); }

}  // namespace pl
