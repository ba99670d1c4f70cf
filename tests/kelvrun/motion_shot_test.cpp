// The race shot with motion blur on the sample game at 640 x 400: the shot
// draws the race's last frames too, so the blur has the frames before it
// and the road rushing under the camera is smeared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture shot(const std::vector<std::string>& extra) {
  static const kelv_test::TempDir out;
  static int n = 0;
  const fs::path png = out.path() / ("motion" + std::to_string(n++) + ".png");
  std::vector<std::string> args = {kelv_test::sample_game_without_bodies_dir().string(),
                                   "--shot",
                                   "race",
                                   png.string(),
                                   "--size",
                                   "640x400",
                                   "--sim-seconds",
                                   "16",
                                   "--autopilot"};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

// The summed steps between vertically neighbouring pixels of the road below
// the player's car (left of the track map): the detail that a blur along
// the road's rush takes away.
long vertical_detail(const Picture& p) {
  long sum = 0;
  for (uint32_t y = 300; y + 1 < 390; ++y)
    for (uint32_t x = 20; x < 500; ++x) {
      const auto a = p.at(x, y), b = p.at(x, y + 1);
      for (size_t k = 0; k < 3; ++k) sum += std::abs(a[k] - b[k]);
    }
  return sum;
}

// One look per test: each shot runs a race.
class MotionShotLook : public testing::TestWithParam<bool> {};

TEST_P(MotionShotLook, TheRoadUnderTheCameraIsSmeared) {
  const bool remaster = GetParam();
  std::vector<std::string> look;
  if (remaster) look.push_back("--remaster");
  const Picture sharp = shot(look);
  look.push_back("--motion-blur");
  const Picture blurred = shot(look);
  ASSERT_EQ(sharp.w, 640u);
  ASSERT_EQ(blurred.w, 640u);
  // The classic blur lays the previous frame over at a share; the velocity
  // blur streaks each pixel along its motion.
  const double ratio = double(vertical_detail(blurred)) / double(vertical_detail(sharp));
  EXPECT_LT(ratio, remaster ? 0.5 : 0.85) << remaster;
}
INSTANTIATE_TEST_SUITE_P(Looks, MotionShotLook, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Remaster" : "Classic"; });

}  // namespace
