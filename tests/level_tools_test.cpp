// Level tooling: the art files Tiled opens (exported tilesets and object icons, checked against
// the drawn art), PNG files replacing drawn sprites, and the campaign checks of --check-levels.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineTest.h"
#include "app/Art.h"
#include "app/ArtFiles.h"
#include "flow/LevelCheck.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;
using nlohmann::json;
using pl::app::ArtLibrary;
using pl::app::Image;

namespace {

// Tests read the shipped content here and do not write to it. Those that need files of their own
// put them in a TempDir, and CampaignCheck only links to the shipped folders.
const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

// Owns a fresh folder under /tmp for the life of the object: the constructor creates it, the
// destructor deletes it with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal. On failure the path stays empty.
    char pattern[] = "/tmp/pl-leveltools-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    // The error_code overload hands back a file system error instead of throwing it. An exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads the bytes unchanged, so results can be compared exactly. A file that cannot be opened
// gives an empty string, not a failure, which callers then meet as a mismatch or a JSON parse
// error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// Makes the parent folders first, because an ofstream does not create them. An existing file is
// overwritten, which lets a test swap one map for another under the same name.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The first pixel where two images differ, for a readable failure; empty when they are equal.
std::string difference(const Image& a, const Image& b) {
  // Sizes come first because the loops below index both images by the width and height of the
  // first one.
  if (a.w != b.w || a.h != b.h)
    return "size " + std::to_string(a.w) + "x" + std::to_string(a.h) + " vs " + std::to_string(b.w) + "x" + std::to_string(b.h);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.at(x, y) != b.at(x, y)) {
        char buf[96];
        // Pixels are 0xRRGGBBAA, so the eight hex digits read as red, green, blue and alpha.
        std::snprintf(buf, sizeof buf, "pixel (%d, %d): %08x vs %08x", x, y, a.at(x, y), b.at(x, y));
        return buf;
      }
  return {};
}

// Uses EXPECT and not ASSERT, since gtest's ASSERT macros work only in functions returning void.
// After a failed read the test goes on with whatever the image holds, and the failure is already
// recorded.
Image png(const std::string& path) {
  Image img;
  std::string err;
  EXPECT_TRUE(pl::app::readPng(path, img, err)) << path << ": " << err;
  return img;
}

// The art the game draws from the shipped content, without any PNG file replacing a sprite.
const ArtLibrary& drawnArt() {
  // Built once, on first use, and then shared by the tests. The library is never deleted, so the
  // reference stays valid until the program ends.
  static ArtLibrary* lib = [] {
    auto* l = new ArtLibrary;
    l->build(kContent + "/art", false);
    return l;
  }();
  return *lib;
}

// The status stays -1 when the command could not be started or did not exit normally. Any other
// value is its exit code.
struct GameRun {
  int status = -1;
  std::string out;
};
// Runs the game as a separate process and waits for it to end. The arguments go through the shell
// as they are, so callers put single quotes around paths, and 2>&1 mixes error output into the
// captured text.
GameRun runGame(const std::string& args) {
  GameRun r;
  FILE* p = popen((std::string("'") + PL_BINARY + "' " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Reads until the pipe closes, before pclose: a child with more output than the pipe holds would
  // otherwise be cut off while still writing.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int ws = pclose(p);
  // pclose returns a wait status, not an exit code, so the code has to be unpacked, and only a
  // normal exit has one.
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return r;
}

}  // namespace

// ---- PNG files ---------------------------------------------------------------------------------

TEST(ArtPng, WritesAndReadsBackExactPixels) {
  TempDir tmp;
  Image img(3, 2);
  img.set(0, 0, 0xff000080);  // half transparent red
  img.set(1, 0, 0x12345600);  // fully transparent but coloured: kept as is
  img.set(2, 0, 0x00ff00ff);
  img.set(0, 1, 0xffffffff);
  img.set(2, 1, 0x0000ff01);
  std::string err;
  // The folder "sub" does not exist yet, so this also requires writePng to create missing parent
  // folders. Pixel (1, 1) was never set and has to come back with the value a new Image gave it.
  ASSERT_TRUE(pl::app::writePng(tmp.path + "/sub/one.png", img, err)) << err;
  EXPECT_EQ(difference(png(tmp.path + "/sub/one.png"), img), "");
}

TEST(ArtPng, ReadingGarbageOrNothingFailsWithAReason) {
  TempDir tmp;
  writeFile(tmp.path + "/bad.png", "this is not a picture");
  // Two different failures: a file that exists but is no PNG, and a path with no file at all. Both
  // must return false and fill in the error text.
  for (const std::string& f : {tmp.path + "/bad.png", tmp.path + "/none.png"}) {
    Image img;
    std::string err;
    EXPECT_FALSE(pl::app::readPng(f, img, err)) << f;
    EXPECT_FALSE(err.empty()) << f;
  }
}

// ---- pixel-grid scale ------------------------------------------------------------------------------

TEST(ArtText, ScaleEnlargesUpTo32TimesAndRefusesMore) {
  pl::log::setCapture(true);
  pl::log::clearCaptured();
  ArtLibrary lib;
  // Both sprites count towards the expected 2, including the one whose scale is refused. That bad
  // scale stands on the sixth line of the text, counting the blank one, hence the "grid.txt:6"
  // looked for below.
  EXPECT_EQ(lib.loadText("color a ff0000\nscale 20\nsprite wide\na.a\n\nscale 33\nsprite huge\na\n", "grid.txt"), 2);
  ASSERT_NE(lib.image("wide"), nullptr);
  // Three grid characters at scale 20 make 60 pixels across, and the single row makes 20 down.
  EXPECT_EQ(lib.image("wide")->w, 60);
  EXPECT_EQ(lib.image("wide")->h, 20);
  // (59, 19) is the far corner of the third character's block, red and opaque although the colour
  // was given without alpha. (20, 0) is the first pixel of the middle block, the dot, which stays
  // fully transparent.
  EXPECT_EQ(lib.image("wide")->at(59, 19), 0xff0000ffu);
  EXPECT_EQ(lib.image("wide")->at(20, 0), 0u);
  ASSERT_NE(lib.image("huge"), nullptr);
  EXPECT_EQ(lib.image("huge")->w, 1) << "a scale past 32 is refused and the sprite kept at 1";
  EXPECT_NE(pl::log::captured().find("grid.txt:6: bad scale"), std::string::npos) << pl::log::captured();
  // Capturing is a global switch of the log, so it is turned off again for the tests that follow.
  pl::log::setCapture(false);
}

// The shipped art sources read without an error line, and the moving backdrop is drawn at the
// size its template shows it (12.8 x 4.8 units at 100 pixels a unit).
TEST(ArtText, ShippedArtReadsWithoutErrors) {
  pl::log::setCapture(true);
  pl::log::clearCaptured();
  ArtLibrary lib;
  lib.build(kContent + "/art", false);
  EXPECT_EQ(pl::log::captured().find("error"), std::string::npos) << pl::log::captured();
  pl::log::setCapture(false);
  ASSERT_NE(lib.image("objects/backdrop"), nullptr);
  EXPECT_EQ(lib.image("objects/backdrop")->w, 1280);
  EXPECT_EQ(lib.image("objects/backdrop")->h, 480);
}

// ---- PNG files replacing drawn sprites ------------------------------------------------------------

struct OverrideCase {
  const char* name;
  const char* file;    // under the art folder
  const char* sprite;  // the sprite it should reach
  // Replaces needs a sprite the drawn art already has, Adds one it does not have. Garbage,
  // WrongSize and Ignored share one expectation: the drawn sprite comes through unchanged.
  enum Kind { Replaces, Adds, Garbage, WrongSize, Ignored } kind;
  const char* logged;  // part of the log line, "" for none
};

// Log capture starts empty for each case, so a message found in it comes from that case. The art
// folder is a member and therefore new for each case too.
class PngOverride : public ::testing::TestWithParam<OverrideCase> {
 protected:
  void SetUp() override {
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override { pl::log::setCapture(false); }
  TempDir art_;  // no pixel-grid files: the coded art only
};

TEST_P(PngOverride, ReplacesTheDrawnSpriteOrKeepsItWithALogLine) {
  const OverrideCase& c = GetParam();
  ArtLibrary drawn;
  // Built while the folder is still empty and with PNG files switched off, this is the reference
  // for what the sprite looks like without the override.
  drawn.build(art_.path, false);
  const Image* before = drawn.image(c.sprite);
  std::string err;
  // The 5 x 4 size is used only when the drawn art has no such sprite. Otherwise the picture takes
  // the drawn size, because a PNG of another size is refused.
  Image picture(5, 4);
  if (before) picture = Image(before->w, before->h);
  // Each step adds one to red, green and blue: 0x20406080, then 0x21416180, and so on. The step's
  // low byte is zero, so alpha stays 0x80. Neighbouring pixels differ, so a shifted or flipped
  // picture shows up as a difference.
  for (size_t i = 0; i < picture.px.size(); ++i) picture.px[i] = 0x20406080u + uint32_t(i) * 0x01010100u;
  const std::string file = art_.path + "/" + c.file;
  switch (c.kind) {
    // Starts with the first bytes of a real PNG signature and then breaks off, so the file looks
    // like a PNG only at a first glance.
    case OverrideCase::Garbage: writeFile(file, "\x89PNG broken"); break;
    // One pixel too wide is enough: for tiles_C, drawn at 256x64, the file is 257x64.
    case OverrideCase::WrongSize: ASSERT_TRUE(pl::app::writePng(file, Image(picture.w + 1, picture.h), err)) << err; break;
    default: ASSERT_TRUE(pl::app::writePng(file, picture, err)) << err;
  }
  ArtLibrary lib;
  // Here the second argument keeps its default, which lets PNG files in the folder take part. The
  // path is the same as for the reference library above.
  lib.build(art_.path);
  const Image* after = lib.image(c.sprite);
  switch (c.kind) {
    case OverrideCase::Replaces:
    case OverrideCase::Adds:
      ASSERT_NE(after, nullptr) << c.sprite;
      EXPECT_EQ(difference(*after, picture), "") << c.sprite << " shows the PNG";
      // The picture alone cannot tell a replaced sprite from an added one. Whether the drawn
      // library knew the name does.
      if (c.kind == OverrideCase::Replaces) {
        EXPECT_NE(before, nullptr);
      } else {
        EXPECT_EQ(before, nullptr) << "a name the drawn art does not have";
      }
      break;
    // A refused or ignored file must not take the sprite away either: it has to be there before
    // and after, with the same pixels.
    default:
      ASSERT_NE(before, nullptr);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(difference(*after, *before), "") << c.sprite << " keeps the drawn art";
  }
  const std::string log = pl::log::captured();
  // A refused file has to be named in the log along with the reason. Cases without an expected
  // message must log no error at all.
  if (*c.logged) {
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find(c.file), std::string::npos) << "names the file: " << log;
  } else {
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
  }
}

// A file reaches a sprite by its path under the art folder without the extension, as in
// objects/door, or by its bare file name, as with tiles_S. "door" is also a name the drawn art
// answers to, so only the icons folder keeps icons/door.png from replacing it.
INSTANTIATE_TEST_SUITE_P(
    Art, PngOverride,
    ::testing::Values(OverrideCase{"ByItsPath", "objects/door.png", "objects/door", OverrideCase::Replaces, ""},
                      OverrideCase{"ByItsFileName", "tiles/tiles_S.png", "tiles_S", OverrideCase::Replaces, ""},
                      OverrideCase{"NewName", "extra/star.png", "extra/star", OverrideCase::Adds, ""},
                      OverrideCase{"Unreadable", "objects/coin.png", "objects/coin", OverrideCase::Garbage, "cannot read"},
                      OverrideCase{"WrongSize", "tiles/tiles_C.png", "tiles_C", OverrideCase::WrongSize, "but sprite 'tiles_C' is 256x64"},
                      OverrideCase{"IconsAreNoSprites", "icons/door.png", "door", OverrideCase::Ignored, ""}),
    [](const ::testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

// ---- the exported art in content/art ------------------------------------------------------------

// Re-export with: pocketleap --export-art content/art
TEST(CheckedInArt, TilesetsAreTheDrawnTilesets) {
  // Compares pixels, not file bytes, so a PNG compressed differently still passes as long as it
  // shows the same picture.
  for (const std::string& t : pl::app::levelTilesets()) {
    const Image* drawn = drawnArt().image(t);
    ASSERT_NE(drawn, nullptr) << t;
    const std::string file = kContent + "/art/" + pl::app::tilesetFile(t);
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: run pocketleap --export-art content/art";
    EXPECT_EQ(difference(png(file), *drawn), "") << file << " differs from the drawn " << t
                                                 << ": run pocketleap --export-art content/art";
  }
}

TEST(CheckedInArt, EveryMapNamesAnExportedTilesetOfItsSize) {
  int maps = 0;
  for (const auto& e : fs::directory_iterator(kContent + "/levels")) {
    if (e.path().extension() != ".tmj") continue;
    ++maps;
    // With exceptions switched off, a broken map gives a value that is not an object, so the next
    // check fails with the file's name instead of a parse exception without it.
    const json map = json::parse(readFile(e.path().string()), nullptr, false);
    ASSERT_TRUE(map.is_object()) << e.path();
    for (const json& ts : map["tilesets"]) {
      const std::string image = ts.value("image", std::string());
      // The image path in a map is relative to the folder the map is in, not to the working
      // directory.
      const fs::path file = e.path().parent_path() / image;
      ASSERT_TRUE(fs::exists(file)) << e.path().filename() << " names " << image << ", which does not exist";
      const Image img = png(file.string());
      EXPECT_EQ(img.w, ts.value("imagewidth", 0)) << e.path().filename() << " " << image;
      EXPECT_EQ(img.h, ts.value("imageheight", 0)) << e.path().filename() << " " << image;
      // Ties the three together: the size written in the map, the PNG it names and the sprite of
      // the tileset's name must all agree.
      const Image* drawn = drawnArt().image(ts.value("name", std::string()));
      ASSERT_NE(drawn, nullptr) << e.path().filename() << ": tileset " << ts.value("name", std::string()) << " is not drawn";
      EXPECT_EQ(difference(img, *drawn), "") << e.path().filename() << " " << image;
    }
  }
  // Keeps the test from passing without having checked anything, for instance when the folder
  // holds no maps.
  EXPECT_GT(maps, 20);
}

TEST(CheckedInArt, EveryPlacedTemplateHasItsIconInTheIconTileset) {
  const auto templates = pl::app::placedTemplates(kContent + "/levels");
  // A lower bound, so that an empty list of templates cannot make the loops below pass with
  // nothing to compare.
  ASSERT_GT(templates.size(), 30u);
  // There can be more palette tiles than templates, since one template may have several:
  // backGroundMove has one for each theme.
  const auto palette = pl::app::paletteTiles(templates);
  for (const auto& p : palette) {
    const std::string file = kContent + "/art/" + p.image;
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: run pocketleap --export-art content/art";
    EXPECT_EQ(difference(png(file), pl::app::paletteIcon(drawnArt(), kContent + "/templates", p)), "") << file;
  }
  // The tileset is compared as text, so key order and spacing count as well as the values. Any
  // change to how the JSON is written calls for a new export.
  EXPECT_EQ(readFile(kContent + "/art/" + pl::app::kIconTileset),
            pl::app::iconTilesetJson(drawnArt(), kContent + "/templates", templates))
      << "run pocketleap --export-art content/art";
  // The icon tileset names each template as the class (Tiled 1.8's "type") of its tile, every
  // placed template at least once.
  const json ts = json::parse(readFile(kContent + "/art/" + pl::app::kIconTileset));
  // The tile count is checked separately because the set below folds tiles of the same class into
  // one entry.
  ASSERT_EQ(ts["tiles"].size(), palette.size());
  std::set<std::string> classes;
  for (const json& t : ts["tiles"]) {
    classes.insert(t["type"].get<std::string>());
    EXPECT_TRUE(fs::exists(kContent + "/art/" + t["image"].get<std::string>())) << t.dump();
  }
  // Equality works both ways: no placed template lacks a tile, and no tile names a template that
  // is not placed.
  EXPECT_EQ(classes, std::set<std::string>(templates.begin(), templates.end()));
}

// The palette shows every object at a size to pick it by: 32 to 64 pixels on its longer side,
// so Tiled's palette cells (the largest icon) stay that small too.
TEST(CheckedInArt, PaletteIconsAre32To64Pixels) {
  // Checks the files as exported: the PNG's real size against the tileset's entry, and both
  // against the limits.
  const json ts = json::parse(readFile(kContent + "/art/" + pl::app::kIconTileset));
  EXPECT_LE(ts["tilewidth"].get<int>(), 64);
  EXPECT_LE(ts["tileheight"].get<int>(), 64);
  for (const json& t : ts["tiles"]) {
    const Image icon = png(kContent + "/art/" + t["image"].get<std::string>());
    EXPECT_EQ(icon.w, t["imagewidth"].get<int>()) << t["image"];
    EXPECT_EQ(icon.h, t["imageheight"].get<int>()) << t["image"];
    EXPECT_GE(std::max(icon.w, icon.h), 32) << t["image"];
    EXPECT_LE(std::max(icon.w, icon.h), 64) << t["image"];
  }
}

// Small art grows by whole pixels (each source pixel a k x k block), big art is averaged down,
// both keeping their shape.
TEST(PaletteIcon, SmallGrowsByWholePixelsBigShrinks) {
  // The wanted sizes follow the smallest whole factor that fits. 10x6 grows by 4, since 3 would
  // leave 30, below 32. 200x10 shrinks by 4, since 3 would leave more than 64, and its height of
  // 2.5 becomes 2. 36x26 and 64x64 are already in range and keep their size.
  struct Row {
    int w, h, wantW, wantH;
  } rows[] = {{20, 20, 40, 40}, {10, 6, 40, 24}, {12, 5, 36, 15}, {36, 26, 36, 26}, {64, 64, 64, 64},
              {120, 120, 60, 60}, {1280, 480, 64, 24}, {200, 10, 50, 2}};
  for (const Row& r : rows) {
    Image img(r.w, r.h);
    // A checkerboard, so that neighbouring source pixels always differ and a block one pixel off
    // is noticed.
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) img.set(x, y, (x + y) % 2 ? 0xff0000ffu : 0x0000ffffu);
    const Image out = pl::app::paletteSize(img);
    EXPECT_EQ(out.w, r.wantW) << r.w << "x" << r.h;
    EXPECT_EQ(out.h, r.wantH) << r.w << "x" << r.h;
    // Only enlarged images are compared pixel by pixel. An output pixel maps back by whole
    // division: at k = 4, columns 4 to 7 all show source column 1.
    if (out.w > r.w) {
      const int k = out.w / r.w;
      for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) ASSERT_EQ(out.at(x, y), img.at(x / k, y / k)) << x << "," << y;
    }
  }
  // Averaging: a block half red, half blue (opaque) becomes their mean; transparent pixels add
  // no colour, only transparency.
  Image half(128, 2);
  // 128x2 is halved to 64x1, so each output pixel averages a block of two red pixels over two blue
  // ones.
  for (int x = 0; x < 128; ++x) half.set(x, 0, 0xff0000ffu), half.set(x, 1, 0x0000ffffu);
  // Red and blue each average (255 + 0) / 2 = 127.5, which rounds up to 0x80. Alpha stays ff
  // because both rows are opaque.
  EXPECT_EQ(pl::app::paletteSize(half).at(0, 0), 0x800080ffu);
  Image faded(128, 2);
  for (int x = 0; x < 128; ++x) faded.set(x, 0, 0xff0000ffu), faded.set(x, 1, 0x00000000u);
  // The red stays at full ff because colour is weighted by alpha. Only alpha is halved, to 0x80. A
  // plain average of the channels would darken the red to 0x80 as well.
  EXPECT_EQ(pl::app::paletteSize(faded).at(0, 0), 0xff000080u);
}

// The far backdrop is one tile a theme: each sets the backdrop's picture to its theme's and
// shows it.
TEST(CheckedInArt, ThePaletteHasABackdropPerTheme) {
  const json ts = json::parse(readFile(kContent + "/art/" + pl::app::kIconTileset));
  std::set<std::string> sprites;
  int tiles = 0;
  for (const json& t : ts["tiles"]) {
    if (t["type"] != "backGroundMove") continue;
    ++tiles;
    // The meadow's tile leaves the template's own picture.
    std::string sprite = "objects/backdrop";
    if (t.contains("properties")) {
      // A theme's tile may set the picture and nothing else, so placing it changes no other
      // setting of the template.
      ASSERT_EQ(t["properties"].size(), 1u);
      EXPECT_EQ(t["properties"][0]["name"], "SpriteRenderer.sprite");
      sprite = t["properties"][0]["value"];
    }
    sprites.insert(sprite);
    const Image* drawn = drawnArt().image(sprite);
    ASSERT_NE(drawn, nullptr) << sprite;
    EXPECT_EQ(difference(png(kContent + "/art/" + t["image"].get<std::string>()), pl::app::paletteSize(*drawn)), "") << sprite;
  }
  EXPECT_EQ(sprites, (std::set<std::string>{"objects/backdrop", "objects/backdrop_R", "objects/backdrop_S", "objects/backdrop_N",
                                            "objects/backdrop_D", "objects/backdrop_T", "objects/backdrop_H", "objects/backdrop_B"}));
  // Eight tiles for the eight different names above means no theme appears twice, which the set
  // alone would not show.
  EXPECT_EQ(tiles, 8);
}

// An icon is the object's main picture: its largest sprite, never a helper (particles, the ice
// block of a frozen enemy, a video badge), through templates it holds (the player of the start).
TEST(CheckedInArt, IconsShowTheObjectsOwnSprite) {
  const std::string templates = kContent + "/templates";
  struct Row {
    const char* templ;
    const char* sprite;
  } rows[] = {{"door", "objects/door"},          {"spikes", "traps/spikes"},     {"mushroom", "mushroom/run_0"},
              {"checkPoint", "objects/checkpoint"}, {"playerStart", "jack/idle_0"}, {"addHeart", "item_heart"},
              {"chainRotate", "traps/spiked_ball"}, {"rockHead", "rockhead/idle_0"}};
  for (const Row& r : rows) {
    const Image* sprite = drawnArt().image(r.sprite);
    ASSERT_NE(sprite, nullptr) << r.sprite;
    // templateIcon returns the sprite at its drawn size. Scaling to palette size is a separate
    // step, paletteSize, so the comparison here is with the unscaled sprite.
    EXPECT_EQ(difference(pl::app::templateIcon(drawnArt(), templates, r.templ), *sprite), "") << r.templ << " shows " << r.sprite;
  }
  // Nothing draws a turn marker: it gets a marker of its own, not another object's picture.
  const Image marker = pl::app::templateIcon(drawnArt(), templates, "blueBirdTurnLeft");
  EXPECT_EQ(marker.w, 24);
  // The low byte is alpha, so this asks for something visible in the middle of the marker.
  EXPECT_NE(marker.at(12, 12) & 0xFF, 0u);
  // The left and right markers have to look different, or they could not be told apart in the
  // palette.
  EXPECT_NE(difference(marker, pl::app::templateIcon(drawnArt(), templates, "blueBirdTurnRight")), "");
}

TEST(CheckedInArt, TheGameDrawsTheSamePixelsWithTheCheckedInFiles) {
  ArtLibrary loaded;
  // Built with PNG files allowed, unlike drawnArt(), so the checked-in tilesets and other pictures
  // go through the override path.
  loaded.build(kContent + "/art");
  // A PNG whose name matches no drawn sprite would add one and raise the count. With equal counts,
  // looking up the drawn names below covers the whole library.
  ASSERT_EQ(loaded.count(), drawnArt().count()) << "a PNG in content/art names no drawn sprite";
  for (const std::string& name : drawnArt().names()) {
    const Image* l = loaded.image(name);
    ASSERT_NE(l, nullptr) << name;
    EXPECT_EQ(difference(*l, *drawnArt().image(name)), "") << name;
  }
}

TEST(CheckedInArt, TheExportModeWritesWhatIsCheckedIn) {
  TempDir out;
  // The art folder does not exist yet, so the export has to create it. The data folder is also
  // placed in the temporary folder, to be deleted with the rest.
  const GameRun r = runGame("--export-art '" + out.path + "/art' --data-dir '" + out.path + "/data'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("export-art: wrote"), std::string::npos) << r.out;
  // A sample of two tilesets and two icons is compared by pixels, then the whole icon tileset as
  // text. The tests above compare the complete checked-in set with the drawn art.
  for (const std::string& rel : {pl::app::tilesetFile("tiles_C"), pl::app::tilesetFile("tiles_B"), pl::app::iconFile("door"),
                                 pl::app::iconFile("mushroom")})
    EXPECT_EQ(difference(png(out.path + "/art/" + rel), png(kContent + "/art/" + rel)), "") << rel;
  EXPECT_EQ(readFile(out.path + "/art/" + pl::app::kIconTileset), readFile(kContent + "/art/" + pl::app::kIconTileset));
}

// ---- the campaign checks ----------------------------------------------------------------------

namespace {

// A small map: a floor of 8 tiles and the given objects (Tiled JSON object list).
std::string smallMap(const json& objects) {
  json ground = json::array();
  // Cells run row by row, eight to a row: the first eight are empty, the next eight are floor.
  // With firstgid 1, the value 2 means the tileset's second tile.
  for (int i = 0; i < 16; ++i) ground.push_back(i < 8 ? 0 : 2);
  // In these nested braces a list of pairs that start with a string becomes a JSON object. The
  // additional pair of braces around a single object, as for the tileset, makes it an array of
  // one, which the map format needs.
  const json map{{"type", "map"},
                 {"orientation", "orthogonal"},
                 {"infinite", false},
                 {"width", 8},
                 {"height", 2},
                 {"tilewidth", 32},
                 {"tileheight", 32},
                 {"tilesets", {{{"firstgid", 1}, {"name", "tiles_C"}}}},
                 {"layers",
                  {{{"id", 1},
                    {"name", "ground"},
                    {"type", "tilelayer"},
                    {"width", 8},
                    {"height", 2},
                    {"data", ground},
                    {"properties",
                     {{{"name", "tag"}, {"type", "string"}, {"value", "boderDown"}},
                      {{"name", "layer"}, {"type", "int"}, {"value", 16}}}}},
                   {{"id", 2}, {"name", "objects"}, {"type", "objectgroup"}, {"objects", objects}}}}};
  return map.dump();
}
// Puts a point object at y = 32, the top of the floor row. Keys in extra are added or replace the
// defaults, so a case can hide a door or give a boss its properties.
json object(int id, const std::string& cls, int x, json extra = json::object()) {
  json o{{"id", id}, {"name", ""}, {"type", cls}, {"x", x}, {"y", 32}, {"point", true}};
  o.update(extra);
  return o;
}
json start() { return object(1, "playerStart", 16); }
// The id 2 matters: the boss cases point their "dorr" property at it, so changing it here would
// leave their hidden doors without a guard.
json door(json extra = json::object()) { return object(2, "door", 224, extra); }
json checkpoint() { return object(3, "checkPoint", 120); }

// An engine fixture whose content folder is the game's scenes and templates with levels of its own.
class CampaignCheck : public EngineTest {
 protected:
  std::string contentDir() const override { return content_.path; }
  void SetUp() override {
    // Links instead of copies, so the checks use the real templates. Deleting the temporary folder
    // removes the links without following them into the shipped content. The levels folder is a
    // real one, so maps written there stay out of the shipped levels.
    for (const char* d : {"templates", "scenes", "art"}) fs::create_directory_symlink(kContent + "/" + d, content_.path + "/" + d);
    fs::create_directories(content_.path + "/levels");
    // The base fixture is set up last, when the folder that contentDir() names already has its
    // links and its levels folder.
    EngineTest::SetUp();
  }
  void level(const std::string& name, const std::string& text) { writeFile(content_.path + "/levels/" + name + ".tmj", text); }
  // Returns how many levels failed and replaces out with the whole report. The days argument is
  // the number of daily levels expected, day_1 upwards, and 0 leaves them out.
  int check(const std::vector<std::string>& order, int days, std::string& out) {
    std::ostringstream os;
    const int failed = levelCheck::checkCampaign(os, order, days);
    out = os.str();
    return failed;
  }
  TempDir content_;
};

struct BadMap {
  const char* name;
  std::string text;
  const char* reason;  // part of the report line, "" for a map that passes
};

// Adds only the parameter interface, because CampaignCheck already brings the gtest fixture base
// with it. TestWithParam would bring in a second one.
class CampaignMap : public CampaignCheck, public ::testing::WithParamInterface<BadMap> {};

TEST_P(CampaignMap, IsReportedWithItsReason) {
  const BadMap& m = GetParam();
  // The case's map is the only level in the order and no daily levels are asked for, so the
  // report's counts depend on this map alone.
  level("C00", m.text);
  std::string out;
  const int failed = check({"C00"}, 0, out);
  if (*m.reason) {
    EXPECT_EQ(failed, 1) << out;
    EXPECT_NE(out.find("C00.tmj: "), std::string::npos) << "names the map: " << out;
    EXPECT_NE(out.find(m.reason), std::string::npos) << out;
  } else {
    EXPECT_EQ(failed, 0) << out;
    // A passing map must not have a line of its own in the report. The summary line is checked in
    // both outcomes.
    EXPECT_EQ(out.find("C00.tmj: "), std::string::npos) << out;
  }
  EXPECT_NE(out.find("campaign: 1 level(s) checked, " + std::to_string(failed) + " failed"), std::string::npos) << out;
}

// The boss stands at x = 180 and a tile is 32 pixels, so the limit is tested from both sides: 32
// tiles before it, x = -844, passes, and 33 tiles, x = -876, fails. These positions lie outside
// the 8-tile map, as only the distance matters. A checkpoint at x = 200 is close but past the
// boss, so it does not count.
INSTANTIATE_TEST_SUITE_P(
    Levels, CampaignMap,
    ::testing::Values(
        BadMap{"Complete", smallMap({start(), door(), checkpoint()}), ""},
        BadMap{"NoPlayerStart", smallMap({door(), checkpoint()}), "has no player start"},
        BadMap{"NoDoor", smallMap({start(), checkpoint()}), "has no door"},
        BadMap{"NoCheckpoint", smallMap({start(), door()}), "has no checkpoint"},
        BadMap{"HiddenDoorNobodyGuards", smallMap({start(), door({{"visible", false}}), checkpoint()}), "no boss guards it"},
        BadMap{"HiddenDoorABossGuards",
               smallMap({start(), door({{"visible", false}}), checkpoint(),
                         object(4, "boss", 180, {{"properties", {{{"name", "dorr"}, {"type", "object"}, {"value", 2}}}}})}),
               ""},
        // A boss fight starts again near its arena: a checkpoint at most 32 tiles before the boss.
        BadMap{"BossWithACheckpointBeforeIt",
               smallMap({start(), door({{"visible", false}}), object(3, "checkPoint", 180 - 32 * 32),
                         object(4, "boss", 180, {{"properties", {{{"name", "dorr"}, {"type", "object"}, {"value", 2}}}}})}),
               ""},
        BadMap{"BossFarFromTheCheckpoint",
               smallMap({start(), door({{"visible", false}}), object(3, "checkPoint", 180 - 33 * 32),
                         object(4, "boss", 180, {{"properties", {{{"name", "dorr"}, {"type", "object"}, {"value", 2}}}}})}),
               "its boss has no checkpoint in the 32 tiles before it"},
        BadMap{"BossCheckpointOnlyAfterIt",
               smallMap({start(), door({{"visible", false}}), object(3, "checkPoint", 200),
                         object(4, "boss", 180, {{"properties", {{{"name", "dorr"}, {"type", "object"}, {"value", 2}}}}})}),
               "its boss has no checkpoint in the 32 tiles before it"},
        BadMap{"UnknownTemplate", smallMap({start(), door(), checkpoint(), object(5, "noSuchThing", 60)}),
               "places 'noSuchThing', which has no template"},
        BadMap{"Malformed", "{\"type\": \"map\", \"layers\": [", "would play the L00 fallback"}),
    [](const ::testing::TestParamInfo<BadMap>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(CampaignCheck, EveryNameOfTheOrderNeedsAMap) {
  level("C00", smallMap({start(), door(), checkpoint()}));
  std::string out;
  // Two of three names have no file. They count as failed and as without a map but not as checked,
  // so the summary says 1 checked and 2 failed. A malformed map, in contrast, does count as
  // checked.
  EXPECT_EQ(check({"C00", "C01", "C02"}, 0, out), 2) << out;
  EXPECT_NE(out.find("C01.tmj: no map: C01 would play the L00 fallback"), std::string::npos) << out;
  EXPECT_NE(out.find("C02.tmj: no map: C02 would play the L00 fallback"), std::string::npos) << out;
  EXPECT_EQ(out.find("C00.tmj: "), std::string::npos) << out;
  EXPECT_NE(out.find("campaign: 1 level(s) checked, 2 failed, 2 without a map"), std::string::npos) << out;
}

TEST_F(CampaignCheck, EveryDailyLevelNeedsAMap) {
  level("C00", smallMap({start(), door(), checkpoint()}));
  level("day_1", smallMap({start(), door(), checkpoint()}));
  level("day_2", smallMap({start(), door()}));
  std::string out;
  // The two failures have different causes: day_2 has a map without a checkpoint, day_3 has no map
  // at all. C00 and day_1 are complete.
  EXPECT_EQ(check({"C00"}, 3, out), 2) << out;
  EXPECT_NE(out.find("day_2.tmj: has no checkpoint"), std::string::npos) << out;
  EXPECT_NE(out.find("day_3.tmj: no map: day_3 would play the L00 fallback"), std::string::npos) << out;
  EXPECT_EQ(out.find("day_1.tmj: "), std::string::npos) << out;
}

TEST_F(CampaignCheck, TheCommandNamesTheFailingMapAndExitsNonZero) {
  // Gives every name of the built-in order a passing map first, then overwrites C01 with one
  // lacking a door. The 80 campaign levels and 7 daily ones make the 87 in the summary.
  for (const std::string& name : levelCheck::builtInMapOrder()) level(name, smallMap({start(), door(), checkpoint()}));
  level("C01", smallMap({start(), checkpoint()}));
  for (int d = 1; d <= 7; ++d) level("day_" + std::to_string(d), smallMap({start(), door(), checkpoint()}));
  TempDir data;
  GameRun r = runGame("--check-levels --content '" + content_.path + "' --data-dir '" + data.path + "'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("C01.tmj: has no door"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("campaign: 87 level(s) checked, 1 failed, 0 without a map"), std::string::npos) << r.out;

  // Only C01 changes between the two runs, so the exit code going from 1 to 0 is down to that one
  // map.
  level("C01", smallMap({start(), door(), checkpoint()}));
  r = runGame("--check-levels --content '" + content_.path + "' --data-dir '" + data.path + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(CampaignOrder, IsTheEightThemesOfTenLevels) {
  const auto order = levelCheck::builtInMapOrder();
  ASSERT_EQ(order.size(), 80u);
  // The first name, the first of the second group of ten and the last one pin down the order
  // without listing all 80 names.
  EXPECT_EQ(order.front(), "C00");
  EXPECT_EQ(order[10], "R00");
  EXPECT_EQ(order.back(), "B09");
}

// ---- the overview scripts -----------------------------------------------------------------------

namespace {
// The command opens a single quote before the script's path and leaves it open, so args must start
// with the script's name followed by the closing quote, as in contact_sheet.py' --out. Output is
// appended to out, and -1 means the command did not start or did not exit normally.
int runScript(const std::string& args, std::string& out) {
  FILE* p = popen(("python3 '" + std::string(PL_SOURCE_DIR) + "/tools/" + args + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int ws = pclose(p);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}
}  // namespace

// The contact sheet draws each whole map from the exported art, labelled, in a grid.
TEST(OverviewScripts, ContactSheetDrawsEachMapInItsCell) {
  TempDir tmp;
  std::string out;
  ASSERT_EQ(runScript("contact_sheet.py' --out '" + tmp.path + "/sheet.png' --width 200 --columns 2 C00 L00 R00", out), 0) << out;
  const Image sheet = png(tmp.path + "/sheet.png");
  // A gap of 4 pixels comes first and after each cell: 4 + 2 * 204 = 412.
  EXPECT_EQ(sheet.w, 4 + 2 * (200 + 4)) << "two cells of 200 across";
  // The first map's cell: a label bar, then the map, whose bottom row is ground, not the sheet.
  const json c00 = json::parse(readFile(kContent + "/levels/C00.tmj"));
  // The map is scaled to the cell's width and keeps its shape, so its height is 200 times height
  // over width, rounded. A map 100 tiles by 12 would be 24 pixels high.
  const int mapH = int(std::lround(200.0 * c00["height"].get<int>() / c00["width"].get<int>()));
  const uint32_t background = 0x202028ffu;
  // The 4 pixel gap and the 22 pixel label bar come before the map, so this is the middle of the
  // map's bottom row of pixels.
  EXPECT_NE(sheet.at(100, 4 + 22 + mapH - 1), background);
  EXPECT_NE(sheet.at(100, 4 + 22 + 2), background) << "the map's sky";
  EXPECT_NE(sheet.at(8, 8), sheet.at(100, 4 + 22 + 2)) << "the label bar above it";
  // A third map starts a second row.
  EXPECT_GT(sheet.h, 2 * (22 + 4) + mapH);
}

// A level laid out with terrain shows how high its ground goes and its optional route with the
// cache on it; the fallback level, flat and without terrain, shows neither.
TEST(OverviewScripts, LevelTableGivesEachLevelsHeightAndRoutes) {
  TempDir tmp;
  std::string out;
  ASSERT_EQ(runScript("level_table.py' --no-play --out '" + tmp.path + "/levels.md'", out), 0) << out;
  const std::string table = readFile(tmp.path + "/levels.md");
  // Returns a level's table row without its line break, or an empty string if there is none, so
  // that the checks on it fail. Searching for the line break and the bars around the name keeps a
  // mention elsewhere in the table from matching.
  auto line = [&](const std::string& name) {
    const size_t row = table.find("\n| " + name + " | ");
    return row == std::string::npos ? std::string() : table.substr(row + 1, table.find('\n', row + 1) - row - 1);
  };
  // C01's meadow dell: ground three tiles up, the stepping stones over the dell and its fruit;
  // C03's brook: banks one tile up and the log ledge past it, two tiles over the floor.
  EXPECT_NE(line("C01").find("| 0 to 3 |"), std::string::npos) << line("C01");
  EXPECT_NE(line("C01").find("stepping stones over a dell"), std::string::npos) << line("C01");
  EXPECT_NE(line("C03").find("| 0 to 2 |"), std::string::npos) << line("C03");
  EXPECT_NE(line("C03").find("a log ledge past the brook's far bank"), std::string::npos) << line("C03");
  // The empty cell after the height is the routes column: the fallback level has none.
  EXPECT_NE(line("L00").find("| 0 to 0 |  |"), std::string::npos) << line("L00");
  EXPECT_NE(table.find("## How the level check judges jumps"), std::string::npos);
}

TEST(OverviewScripts, LevelTableListsEveryMapWithItsKindsAndPar) {
  TempDir tmp;
  std::string out;
  ASSERT_EQ(runScript("level_table.py' --no-play --out '" + tmp.path + "/levels.md'", out), 0) << out;
  const std::string table = readFile(tmp.path + "/levels.md");
  for (const auto& e : fs::directory_iterator(kContent + "/levels"))
    if (e.path().extension() == ".tmj") {
      EXPECT_NE(table.find("\n| " + e.path().stem().string() + " | "), std::string::npos) << e.path().stem() << "\n" << table;
    }
  // C00's row names a kind the map places and the length of its replay.
  std::string kind;
  const json c00 = json::parse(readFile(kContent + "/levels/C00.tmj"));
  // Tile layers have no "objects" key, so a missing list counts as empty. The first class outside
  // the usual ones is kept, and the later ones are passed over.
  for (const json& layer : c00["layers"])
    for (const json& o : layer.value("objects", json::array())) {
      const std::string cls = o.value("type", std::string());
      if (kind.empty() && !cls.empty() && cls != "playerStart" && cls != "door" && cls != "checkPoint" && cls != "fruit" &&
          cls != "coin" && cls != "backGroundMove")
        kind = cls;
    }
  // Without such a kind the search below would look for an empty string, which is found in any
  // row.
  ASSERT_FALSE(kind.empty()) << "C00 places nothing but the usual";
  const size_t row = table.find("\n| C00 | ");
  ASSERT_NE(row, std::string::npos);
  const std::string line = table.substr(row + 1, table.find('\n', row + 1) - row - 1);
  EXPECT_NE(line.find(kind), std::string::npos) << line;
  EXPECT_EQ(line.find("playerStart"), std::string::npos) << "what every level has is left out: " << line;
  // The script writes "no replay" for a level that lacks one, and C00 is expected to have its
  // replay.
  EXPECT_EQ(line.find("no replay"), std::string::npos) << line;
}
