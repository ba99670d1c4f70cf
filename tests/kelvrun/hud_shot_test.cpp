// The race HUD in the shot run on the sample game at 640 x 400: hiding or
// switching an element changes the picture only where that element is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// The HUD's checks compare shots with and without an element: the cars'
// generated bodies play no part, so the races load without them.
const fs::path& sample_game() {
  return kelv_test::sample_game_without_bodies_dir();
}

using kelv_test::Picture;

Picture shot(const std::vector<std::string>& extra) {
  static const kelv_test::TempDir out;
  static int n = 0;
  const fs::path png = out.path() / ("hud" + std::to_string(n++) + ".png");
  std::vector<std::string> args = {sample_game().string(), "--shot", "race",
                                   png.string(),           "--size", "640x400"};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

// The box (x0, y0, x1, y1) of the pixels that differ visibly, or nothing.
std::optional<std::array<uint32_t, 4>> changed(const Picture& a, const Picture& b) {
  std::optional<std::array<uint32_t, 4>> box;
  if (a.w != b.w || a.h != b.h || a.rgba.size() != b.rgba.size()) return std::array<uint32_t, 4>{};
  for (uint32_t y = 0; y < a.h; ++y)
    for (uint32_t x = 0; x < a.w; ++x) {
      const size_t i = (size_t(y) * a.w + x) * 4;
      // Differences of a few levels are the far tail of the glow blur.
      int d = 0;
      for (size_t k = 0; k < 4; ++k)
        d = std::max(d, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
      if (d <= 6) continue;
      if (!box) box = std::array<uint32_t, 4>{x, y, x, y};
      auto& bx = *box;
      bx = {std::min(bx[0], x), std::min(bx[1], y), std::max(bx[2], x), std::max(bx[3], y)};
    }
  return box;
}

// One look per test: each shot runs a race, which is slow in the sanitizer
// build, so the looks run side by side.
class HudShotLook : public testing::TestWithParam<bool> {};

TEST_P(HudShotLook, HidingAGroupChangesOnlyItsCorner) {
  const bool remaster = GetParam();
  std::vector<std::string> base = {"--sim-seconds", "14"};
  if (remaster) base.push_back("--remaster");
  auto with = [&](std::vector<std::string> more) {
    auto a = base;
    a.insert(a.end(), more.begin(), more.end());
    return shot(a);
  };
  const Picture all = with({});
  ASSERT_EQ(all.w, 640u);
  const auto cluster = changed(all, with({"--hud-hide", "cluster"}));
  const auto column = changed(all, with({"--hud-hide", "clocks,lap,pos"}));
  ASSERT_TRUE(cluster) << remaster;
  // The glass cluster's soft backdrop reaches further than the sprites.
  EXPECT_LT((*cluster)[2], 640 * (remaster ? 0.5f : 0.25f)) << remaster;
  EXPECT_LT((*cluster)[3], 400 * (remaster ? 0.45f : 0.25f)) << remaster;
  ASSERT_TRUE(column) << remaster;
  EXPECT_GT((*column)[0], 640 * 0.65f) << remaster;
  EXPECT_LT((*column)[3], 400 * 0.5f) << remaster;
}
INSTANTIATE_TEST_SUITE_P(Looks, HudShotLook, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Glass" : "Classic"; });

Picture with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return shot(base);
}

TEST(HudShot, GlassMapChangesOnlyItsDisc) {
  // The map's disc: centre 137 and 135 design px in from the right and bottom
  // edges, its reach (ring and north chip) about 116 design px; 1.2 canvas
  // units a pixel at 640 x 400.
  const float k = 2.0f / 3.0f / 1.2f;
  const float cx = 640 - 137 * k, cy = 400 - 135 * k, reach = 116 * k;
  const std::vector<std::string> glass = {"--remaster", "--sim-seconds", "14"};
  const auto map = changed(with(glass, {}), with(glass, {"--hud-map", "close,rotate"}));
  ASSERT_TRUE(map);
  EXPECT_GT(float((*map)[0]), cx - reach);
  EXPECT_GT(float((*map)[1]), cy - reach);
  EXPECT_LT(float((*map)[2]), cx + reach);
  EXPECT_LT(float((*map)[3]), cy + reach);
}

TEST(HudShot, GlassPlatesHangOverTheCarsAhead) {
  // Plates during the countdown hang over the cars ahead on the grid: above
  // the picture's middle band, clear of the corners.
  const std::vector<std::string> countdown = {"--remaster", "--sim-seconds", "10"};
  const auto plates = changed(with(countdown, {"--name-plates", "off"}),
                              with(countdown, {"--name-plates", "flat"}));
  ASSERT_TRUE(plates);
  EXPECT_GT((*plates)[0], 640 / 4u);
  EXPECT_LT((*plates)[2], 640 * 3 / 4u);
  EXPECT_GT((*plates)[1], 400 / 4u);
  EXPECT_LT((*plates)[3], 400 * 6 / 10u);
}

TEST(HudShot, GlassArrowsOnlyRoundACarWithTheFieldBehind) {
  // Arrows: none on the grid (the human starts last, the field is ahead);
  // placed ahead of the grid, the field behind gets arrows round the car.
  const std::vector<std::string> go = {"--remaster", "--sim-seconds", "12.5"};
  EXPECT_FALSE(changed(with(go, {}), with(go, {"--hud-hide", "proximity"})));
  const std::vector<std::string> ahead = {"--remaster", "--sim-seconds", "12.5", "--place",
                                          "50,150,0"};
  const auto arrows = changed(with(ahead, {}), with(ahead, {"--hud-hide", "proximity"}));
  ASSERT_TRUE(arrows);
  EXPECT_GT((*arrows)[1], 400 / 2u);
}

}  // namespace
