// The modern menus as the shot run draws them on the sample game: the dial
// hubs' needle, face and settings card, the pad prompt glyphs, the track
// screen's compass picture and map sectors, a locked track's compass and the
// shot's repeatability, judged by pixels at 640 x 360 (a 16:9 window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

constexpr uint32_t W = 640, H = 360;

// The sample game (without body recipes) whose Skyline is renamed: no menu
// drive, so the modern menus show the garage car's hologram behind the glass.
const fs::path& garage_game_dir() {
  static const kelv_test::TempDir dir;
  static const bool written = [] {
    EXPECT_TRUE(kelv_sample::write_sample_game(dir.path()));
    kelv_test::remove_body_recipes(dir.path());
    const fs::path sheet = dir.path() / "Game" / "Track7.trk";
    std::string text = kelv_test::slurp(sheet);
    const size_t at = text.find("TrackName Skyline\n");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, 17, "TrackName Night Loop");
    std::ofstream(sheet, std::ios::binary) << text;
    return true;
  }();
  (void)written;
  return dir.path();
}

Picture modern(const std::string& screen, std::vector<std::string> extra = {},
               const fs::path& game = kelv_test::sample_game_without_bodies_dir()) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {
      game.string(), "--remaster", "--size",    std::to_string(W) + "x" + std::to_string(H),
      "--shot",      screen,       png.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

bool orange(std::array<int, 3> p) {
  return p[0] > 200 && p[1] > 60 && p[1] < 190 && p[2] < 100;
}

// Rows [y0, y1) where the two pictures differ.
std::pair<uint32_t, uint32_t> differing_rows(const Picture& a, const Picture& b) {
  uint32_t y0 = a.h, y1 = 0;
  for (uint32_t y = 0; y < a.h; ++y)
    for (uint32_t x = 0; x < a.w; ++x)
      if (a.at(x, y) != b.at(x, y)) {
        y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        break;
      }
  return {y0, y1};
}

double mean_level(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  double sum = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const auto c = p.at(x, y);
      sum += c[0] + c[1] + c[2];
    }
  return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

// The main hub starts on ONE PLAYER, the dial's lower-left label: the orange
// needle points there and not at CREDITS across the dial; two runs write the
// same picture.
TEST(ModernMenuShot, MainNeedlePointsAtTheSelectedItemAndRepeats) {
  const Picture a = modern("main");
  ASSERT_EQ(a.w, W);
  const int toward_selected =
      a.count(W * 36 / 100, H * 60 / 100, W * 46 / 100, H * 72 / 100, orange);
  const int toward_credits =
      a.count(W * 56 / 100, H * 60 / 100, W * 66 / 100, H * 72 / 100, orange);
  EXPECT_GT(toward_selected, 60);
  EXPECT_EQ(toward_credits, 0);
  const Picture b = modern("main");
  EXPECT_EQ(a.rgba, b.rgba);
}

// Every dial hub starts on its lower-left item with the needle there, its
// dark face inside the light metal bezel and the garage car's hologram (the
// sample game has no menu drive track) frosted behind the face's glass;
// single and league show their settings card under the hint row, main and
// options none.
TEST(ModernMenuShot, DialHubsInTheModernLook) {
  struct Case {
    const char* screen;
    bool card;
  };
  for (const Case c : {Case{"single", true}, Case{"options", false}, Case{"league", true}}) {
    const Picture p = modern(c.screen, {}, garage_game_dir());
    ASSERT_EQ(p.w, W) << c.screen;
    EXPECT_GT(p.count(W * 36 / 100, H * 60 / 100, W * 46 / 100, H * 72 / 100, orange), 60)
        << c.screen;
    EXPECT_EQ(p.count(W * 56 / 100, H * 60 / 100, W * 66 / 100, H * 72 / 100, orange), 0)
        << c.screen;
    // The face above the hologram car's roof, and across the car's body.
    const double face = mean_level(p, 300, 110, 360, 125), bezel = mean_level(p, 290, 84, 330, 90);
    EXPECT_LT(face, bezel * 0.6) << c.screen;
    const double hologram = mean_level(p, 300, 140, 400, 200);
    EXPECT_GT(hologram, face * 2) << c.screen << ": the backdrop behind the glass";
    // The settings card's glass (design 327..987 x 615..697) against the
    // backdrop just above it.
    const double card = mean_level(p, 200, 312, 450, 345),
                 above = mean_level(p, 200, 280, 450, 285);
    EXPECT_EQ(card > above + 10, c.card) << c.screen << " " << card << " " << above;
  }
}

// The track screen: the sample oval's green picture inside the compass, and
// its map in the three sector colours.
TEST(ModernMenuShot, TrackCompassPictureAndMapSectors) {
  const Picture p = modern("track");
  ASSERT_EQ(p.w, W);
  auto green = [](std::array<int, 3> c) {
    return c[1] > 100 && c[1] > c[0] + 40 && c[1] > c[2] + 40;
  };
  auto s1 = [](std::array<int, 3> c) {
    return c[2] > 200 && c[1] > 150 && c[1] < 225 && c[0] > 100 && c[0] < 175;
  };
  auto s2 = [](std::array<int, 3> c) {
    return c[0] > 200 && c[1] > 110 && c[1] < 180 && c[2] < 110;
  };
  auto s3 = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 220 && c[2] > 230; };
  EXPECT_GT(p.count(250, 90, 370, 200, green), 1500) << "the compass picture";
  EXPECT_EQ(p.count(450, 80, 570, 210, green), 0) << "the map disc shows no picture";
  for (const auto& [name, n] : {std::pair{"S1", p.count(470, 95, 545, 195, s1)},
                                std::pair{"S2", p.count(470, 95, 545, 195, s2)},
                                std::pair{"S3", p.count(470, 95, 545, 195, s3)}})
    EXPECT_GT(n, 40) << name;
}

// A pad's prompt glyphs change the hint row under the dial and nothing else.
TEST(ModernMenuShot, PadGlyphsChangeOnlyTheHintRow) {
  const Picture keys = modern("main");
  for (const char* family : {"xbox", "playstation"}) {
    const Picture pad = modern("main", {"--glyphs", family});
    ASSERT_EQ(pad.rgba.size(), keys.rgba.size());
    const auto [y0, y1] = differing_rows(keys, pad);
    ASSERT_LT(y0, y1) << family << ": the glyphs changed nothing";
    EXPECT_GE(y0, H * 76 / 100) << family;
    EXPECT_LE(y1, H * 86 / 100) << family;
  }
}

// A locked track darkens the compass disc's picture.
TEST(ModernMenuShot, LockedTrackDarkensTheCompass) {
  const Picture open = modern("track");
  const Picture locked = modern("track", {"--locked", "Oval Park"});
  const uint32_t x0 = W * 39 / 100, x1 = W * 55 / 100, y0 = H * 22 / 100, y1 = H * 50 / 100;
  const double lit = mean_level(open, x0, y0, x1, y1);
  const double dark = mean_level(locked, x0, y0, x1, y1);
  EXPECT_GT(lit, 40);
  EXPECT_LT(dark, lit * 0.6);
}

}  // namespace
