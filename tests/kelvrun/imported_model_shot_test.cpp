// A car model made in another tool, copied into the sample game's cars folder
// as car 1's: a blue body, green tyre boxes on the wheel nodes it names, no
// lamps. Every car of the race and the car screen's preview then show the
// model's wheel where it has one and the car's own (a neutral dark tyre) where
// it does not, and none of the classic car's lamp glows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/gltf_writer.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kelv_test::Picture;

namespace {

// The sample game without body recipes, car 1 replaced by a model that names
// only its front left wheel.
const fs::path& game_with_model() {
  static const kelv_test::TempDir dir;
  static const bool written = [] {
    auto ok = kelv_sample::write_sample_game(dir.path());
    EXPECT_TRUE(ok) << ok.error();
    kelv_test::remove_body_recipes(dir.path());
    dir.write("remaster/cars/car01.gltf",
              kelv_test::gltf::car_made_elsewhere({true, false, false, false}).text());
    return bool(ok);
  }();
  (void)written;
  return dir.path();
}

Picture shot(const std::string& screen, std::vector<std::string> extra) {
  static const kelv_test::TempDir out;
  const fs::path png = out.path() / (screen + ".png");
  std::vector<std::string> args = {game_with_model().string(),
                                   "--remaster",
                                   "--car",
                                   "1",
                                   "--shot",
                                   screen,
                                   png.string(),
                                   "--size",
                                   "640x400"};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

bool green(std::array<int, 3> p) {
  return p[1] > p[0] + 70 && p[1] > p[2] + 50;
}
// A tyre lit grey; the preview's background is a dark blue.
bool grey_tyre(std::array<int, 3> p) {
  const auto [lo, hi] = std::minmax({p[0], p[1], p[2]});
  return hi - lo < 10 && hi > 30 && hi < 110;
}
bool blue(std::array<int, 3> p) {
  return p[2] > 90 && p[2] > p[0] + 50 && p[2] > p[1] + 30;
}
// The classic car's lamps glow red and pink.
bool lamp_red(std::array<int, 3> p) {
  return p[0] > 150 && p[0] > p[1] + 60 && p[0] > p[2] + 30;
}

}  // namespace

TEST(ImportedModelShot, CarScreenShowsTheModelsWheelAndTheCarsOwn) {
  // The preview disc at 640 x 400 lies round (320, 150); at the first frame the
  // camera sees the car's left side: the model's front wheel and the car's own
  // back wheel.
  const Picture p = shot("car", {});
  ASSERT_EQ(p.w, 640u);
  const uint32_t x0 = 240, x1 = 400, y0 = 100, y1 = 215;
  EXPECT_GT(p.count(x0, y0, x1, y1, blue), 1000) << "the model's body";
  EXPECT_GT(p.count(x0, y0, x1, y1, green), 100) << "the model's front left wheel";
  EXPECT_GT(p.count(x0, y0, x1, y1, grey_tyre), 120) << "the car's own back left wheel";
}

TEST(ImportedModelShot, RaceShowsNoLampsOfTheReplacedCar) {
  // Twelve seconds in, the chase camera behind the player: the field, all of
  // car 1, stands ahead on the grid. Below the horizon nothing glows red.
  const Picture p = shot("race", {"--sim-seconds", "12"});
  ASSERT_EQ(p.w, 640u);
  EXPECT_GT(p.count(0, 170, 640, 300, blue), 2000) << "the model's bodies";
  EXPECT_LT(p.count(0, 170, 640, 300, lamp_red), 40) << "a lamp glow of the classic car";
}
