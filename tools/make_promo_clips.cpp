// Makes the promotion clips and the more-games record for trying the more-games panel:
//   make_promo_clips OUT_DIR BASE_URL [GAMES]
// writes OUT_DIR/game<i>.mp4 (2 s, 20 fps, 160x160: a bouncing ball of the game's own colour
// over a striped sky) and OUT_DIR/more_games.json, the record whose linkSaveImage is BASE_URL.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/media/Video.h"

namespace {

// At 20 frames a second, 40 frames give the 2 s clip; frame() also divides by kFrames to turn a
// frame index into a position in the clip.
constexpr int kSize = 160, kFps = 20, kFrames = 40;

struct Rgb {
  int r, g, b;
};

// One colour for each game index 0 to 9; main caps the number of games at 10, so no two clips of a
// run share a ball colour.
const Rgb kBalls[] = {{232, 48, 74}, {64, 192, 240}, {255, 200, 58}, {120, 220, 90}, {190, 110, 240},
                      {250, 140, 40}, {240, 240, 240}, {40, 120, 220}, {220, 80, 180}, {90, 200, 180}};

// Pixels outside the picture are dropped, so callers may draw shapes that cross an edge. Rows run
// from the top with four bytes a pixel, so x=3, y=2 starts at byte (2*160+3)*4 = 1292.
void put(std::vector<uint8_t>& px, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
  uint8_t* p = px.data() + (size_t(y) * kSize + x) * 4;
  p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
}

// Paints back to front, sky, ground, then ball, since put() overwrites what is there. t runs from
// 0 to 39/40 and never reaches 1.
std::vector<uint8_t> frame(int game, int i) {
  std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
  const double t = double(i) / kFrames;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Bands are 16 rows high and climb 2 rows a frame: row 0 changes colour at frame 8, when
      // (0+16)/16 becomes 1.
      const bool stripe = ((y + i * 2) / 16) % 2 == 0;
      put(px, x, y, stripe ? Rgb{30, 34, 70} : Rgb{42, 48, 96});
    }
  // Ground and the ball's bounce.
  for (int y = kSize - 24; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) put(px, x, y, ((x / 8 + y / 8) % 2) ? Rgb{70, 150, 60} : Rgb{60, 130, 50});
  const Rgb ball = kBalls[game % 10];
  const double cx = 20 + (kSize - 40) * t;
  // The absolute sine gives two hops a clip. At frame 0 the centre is at 118, so the radius of 18
  // rests on the ground's top row, 136; at frame 10 it peaks at 38.
  const double cy = kSize - 24 - 18 - std::abs(std::sin(t * 3.14159265 * 2)) * 80;
  // The white pixels with x + y below -14 form a highlight at the ball's upper left.
  for (int y = -18; y <= 18; ++y)
    for (int x = -18; x <= 18; ++x)
      if (x * x + y * y <= 18 * 18) put(px, int(cx) + x, int(cy) + y, (x + y < -14) ? Rgb{255, 255, 255} : ball);
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR BASE_URL [GAMES]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1], base = argv[2];
  // Text that is no number reads as 0 and becomes 2, and 99 becomes 10, the size of kBalls.
  const int games = argc > 3 ? std::max(2, std::min(10, std::atoi(argv[3]))) : 4;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);  // the folder is made when missing
  if (ec || !std::filesystem::is_directory(out)) {
    std::fprintf(stderr, "make_promo_clips: cannot make the folder %s: %s\n", out.c_str(), ec ? ec.message().c_str() : "not a folder");
    return 1;
  }
  nlohmann::json list = nlohmann::json::array();
  for (int g = 0; g < games; ++g) {
    const std::string name = "game" + std::to_string(g) + ".mp4";
    pl::VideoWriter w;
    if (!w.open(out + "/" + name, kSize, kSize, kFps)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), w.error().c_str());
      return 1;
    }
    for (int i = 0; i < kFrames; ++i) {
      const auto px = frame(g, i);
      if (!w.write(px.data())) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), w.error().c_str());
        return 1;
      }
    }
    if (!w.finish()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), w.error().c_str());
      return 1;
    }
    // Reached only once finish() succeeds, so the record lists finished clips only. Even games get
    // link_to_appflyer true and odd ones false; with at least two games both cases occur.
    list.push_back({{"version", 1},
                    {"package_name", "com.pocketleap.friend" + std::to_string(g)},
                    {"nameImage", name},
                    {"link_to_appflyer", g % 2 == 0},
                    {"URL", "https://example.org/game" + std::to_string(g)}});
  }
  const nlohmann::json record{{"MoreGame", list},
                              {"linkSaveImage", base},
                              {"levelStartShow_gameover", 2},
                              {"levelStartShow_gamecomplete", 2},
                              {"show_popup", true}};
  std::ofstream file(out + "/more_games.json");
  file << record.dump(1) << "\n";
  // Flushing before the test brings out errors still held in the buffer; a failed open is caught
  // here too.
  if (!file.flush()) {
    std::fprintf(stderr, "make_promo_clips: cannot write %s/more_games.json\n", out.c_str());
    return 1;
  }
  std::printf("wrote %d clips and more_games.json to %s\n", games, out.c_str());
  return 0;
}
