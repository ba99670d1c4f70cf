// The remaster sky: sky.cfg's lines, the picture's path and its guards, the
// OpenEXR read (layer choice, size checks before allocation), cleaning, the
// sun, the horizon band, the half-float mip chain and the irradiance terms.
#include <Imath/half.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvview/scene/sky.hpp"
#include "support/exr_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvview::scene::Sky;
namespace sky = kelvview::sky;
constexpr float PI = std::numbers::pi_v<float>;

// Texels are interleaved R, G, B floats, row by row from the top, the layout `sky::build` takes.
std::vector<float> uniform(uint32_t w, uint32_t h, float v) {
  return std::vector<float>(size_t(w) * h * 3, v);
}

// Texel (x, y)'s direction in the picture's frame.
std::array<float, 3> direction(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // The half-texel offset samples texel centres, so no direction falls exactly on a pole. Row 0
  // looks almost straight up (y near 1) and the last row almost straight down.
  const float theta = (float(y) + 0.5f) / float(h) * PI;
  // The middle of the picture is phi 0, which faces -z; columns right of it turn towards +x. In a
  // picture 4 wide, column 2 gives (2.5 / 4 - 0.5) * 2 PI = PI / 4.
  const float phi = ((float(x) + 0.5f) / float(w) - 0.5f) * 2 * PI;
  return {std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi)};
}

// A sky of radiance 1 with a disc of `disc` round (azimuth, elevation).
std::vector<float> disc_sky(uint32_t w, uint32_t h, float az, float el, float disc) {
  std::vector<float> rgb = uniform(w, h, 1);
  // Azimuth and elevation are in radians, azimuth counted from -z towards +x as in `direction`, so
  // the sun tests can compare their inputs directly with the angles `build` finds.
  const std::array<float, 3> s = {std::sin(az) * std::cos(el), std::sin(el),
                                  -std::cos(az) * std::cos(el)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const auto d = direction(x, y, w, h);
      // Both vectors have unit length, so the dot product is the cosine of the angle between them:
      // the disc has a radius of 0.06 rad. At 256 x 128 a row spans PI / 128, about 0.025 rad,
      // which makes the disc about five rows high.
      if (d[0] * s[0] + d[1] * s[1] + d[2] * s[2] > std::cos(0.06f))
        for (size_t c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = disc;
    }
  return rgb;
}

// Reads one value of the mip chain, stored as four half floats per texel (8 bytes), low byte
// first. `texel` counts through the whole chain, not one level: in a 3 x 3 picture, texel 9 is the
// first of level 1.
float half_at(const Sky& s, size_t texel, size_t channel) {
  const size_t i = texel * 8 + channel * 2;
  Imath::half h;
  h.setBits(uint16_t(s.mips[i] | (s.mips[i + 1] << 8)));
  return float(h);
}

// What one `Sky::load` gave: the sky, empty when there is none to use, and everything it wrote to
// stderr meanwhile.
struct Loaded {
  std::optional<Sky> sky;
  std::string err;
};

// The capture has to surround the load and be closed before the next one starts, as GoogleTest
// allows one stderr capture at a time. Every call therefore ends its own.
Loaded load(const kelv_test::TempDir& game, uint32_t track) {
  testing::internal::CaptureStderr();
  Loaded l{Sky::load(game.path(), track), {}};
  l.err = testing::internal::GetCapturedStderr();
  return l;
}

// The `ASSERT_TRUE` inside needs a function returning void and leaves only this helper: after a
// failed write the test is marked failed but its body runs on.
void write(const kelv_test::TempDir& game, const std::string& name, const std::vector<float>& rgb,
           uint32_t w, uint32_t h, const kelv_test::ExrOptions& o = {}) {
  const auto written = kelv_test::write_exr(game.path() / "remaster/sky" / name, rgb, w, h, o);
  ASSERT_TRUE(written) << written.error();
}

// Spells out all four fields; the defaults, written `{}` in the cases, are no file, yaw 0,
// exposure 0 and sun on.
sky::Settings settings(std::optional<std::string> file, float yaw, float exposure, bool sun) {
  return {std::move(file), yaw, exposure, sun};
}

TEST(SkySettings, TrackLinesKeysAndValues) {
  struct Case {
    const char* text;
    uint32_t track;
    sky::Settings want;
    std::vector<std::string> messages;
  };
  // What the cases pin down: case does not matter in `track` and the values, but the file name
  // keeps its own; `track05` and `track5` are one track, while `track12` is neither 1 nor 2. Later
  // lines add to or override earlier ones, so `sun off` then `sun 1` ends on. A bad or absent
  // value leaves the default without a message; an unknown key is reported, its value skipped and
  // the line read on. A no-break space separates words too.
  const Case cases[] = {
      {"", 5, {}, {}},
      {"TRACK5 sun OFF", 5, settings({}, 0, 0, false), {}},
      {"track5 sun off\ntrack05 sun 1", 5, {}, {}},
      {"track5 exposure abc", 5, {}, {}},
      {"track5 yaw", 5, {}, {}},
      {"track5 tint 2 yaw 3", 5, settings({}, 3, 0, true), {"sky.cfg: unknown key tint"}},
      {"track12 file x.exr", 1, {}, {}},
      {"track12 file x.exr", 2, {}, {}},
      {"track+3 sun no", 3, settings({}, 0, 0, false), {}},
      // clang-format off
      {"track03 file dusk.exr yaw 1.2 exposure 0.8 // evening", 3,
       settings("dusk.exr", 1.2f, 0.8f, true), {}},
      {"track3 yaw 1 // exposure 5\r\ntrack3\texposure\u00a02  file Dusk.EXR", 3,
       settings("Dusk.EXR", 1, 2, true), {}},
      // clang-format on
      {"track3x yaw 1\ntrack yaw 1\nsun off", 3, {}, {}},
  };
  for (const Case& c : cases) {
    const auto [got, messages] = sky::parse_settings(c.text, c.track);
    EXPECT_EQ(got, c.want) << c.text;
    EXPECT_EQ(messages, c.messages) << c.text;
  }
}

TEST(SkyLoad, DefaultPictureWithDefaultSettings) {
  kelv_test::TempDir game;
  // There is no sky.cfg here, so the picture is found by its two-digit track number alone.
  write(game, "track05.exr", uniform(8, 4, 0.5f), 8, 4);
  const Loaded l = load(game, 5);
  ASSERT_TRUE(l.sky) << l.err;
  EXPECT_EQ(l.err, "");
  EXPECT_EQ(l.sky->width, 8u);
  EXPECT_EQ(l.sky->yaw, 0);
  EXPECT_EQ(l.sky->exposure, 0);
  EXPECT_TRUE(l.sky->sun);
  EXPECT_FALSE(load(game, 4).sky);  // no picture, nothing said
  EXPECT_EQ(load(game, 4).err, "");
}

TEST(SkyLoad, SettingsNameTheFileInsideTheSkyFolder) {
  kelv_test::TempDir game;
  write(game, "dusk/evening.exr", uniform(4, 4, 1), 4, 4);
  // Track 2's path would lead back to the picture that track 1 loads, yet it is refused: a name
  // that steps out of the folder is turned down even if it returns. Track 3 covers an absolute
  // path.
  game.write("remaster/sky/sky.cfg",
             "track1 file dusk/evening.exr yaw 30 exposure 2 sun off\n"
             "track2 file ../sky/dusk/evening.exr\n"
             "track3 file /etc/passwd\n");
  const Loaded one = load(game, 1);
  ASSERT_TRUE(one.sky) << one.err;
  EXPECT_EQ(one.sky->yaw, 30);
  EXPECT_EQ(one.sky->exposure, 2);
  EXPECT_FALSE(one.sky->sun);
  for (uint32_t track : {2u, 3u}) {
    const Loaded l = load(game, track);
    EXPECT_FALSE(l.sky) << track;
    EXPECT_NE(l.err.find("file name leaves remaster/sky\n"), std::string::npos) << l.err;
    EXPECT_EQ(l.err.rfind("sky: ", 0), 0u) << l.err;
  }
}

TEST(SkyLoad, PicturesThatCannotBeUsed) {
  kelv_test::TempDir game;
  const auto dir = game.path() / "remaster/sky";
  game.write("remaster/sky/track01.exr", "not an exr file");
  // One texel wide is too small even with five rows; the mip test below builds 2 x 2.
  write(game, "track02.exr", uniform(1, 5, 1), 1, 5);
  write(game, "track03.exr", uniform(4, 4, 1), 4, 4,
        {.layer = "", .half = false, .alpha = false, .rgb = false});
  // Headers claiming more than the device holds, without any pixel data:
  // refused from the header alone, before a texel is allocated or read.
  ASSERT_TRUE(kelv_test::write_exr_header_only(dir / "track04.exr", 16385, 4));
  // 8192 is narrower than the 16384 that track06 passes the size checks with, so this header trips
  // the other limit.
  ASSERT_TRUE(kelv_test::write_exr_header_only(dir / "track05.exr", 8192, 4097));
  // 16384 x 2 is within both limits: its missing pixels fail the read.
  ASSERT_TRUE(kelv_test::write_exr_header_only(dir / "track06.exr", 16384, 2));
  struct Case {
    uint32_t track;
    std::string message;  // "" for a reader message of its own
  } cases[] = {{1, ""},
               {2, "image too small"},
               {3, "no layer with R, G and B channels"},
               {4, "image too large"},
               {5, "image too large"},
               {6, ""}};
  for (const Case& c : cases) {
    const Loaded l = load(game, c.track);
    EXPECT_FALSE(l.sky) << c.track;
    const std::string head =
        fmt::format("sky: {}: ", (dir / fmt::format("track{:02}.exr", c.track)).string());
    // Has to stop the test on a mismatch, since `substr` below throws when the message is shorter
    // than `head`.
    ASSERT_EQ(l.err.rfind(head, 0), 0u) << l.err;
    const std::string said = l.err.substr(head.size());
    // The reader's wording belongs to the library, so the test only asks for some text beyond the
    // closing newline.
    if (c.message.empty())
      EXPECT_GT(said.size(), 1u) << c.track;
    else
      EXPECT_EQ(said, c.message + "\n") << c.track;
  }
}

TEST(SkyLoad, FirstLayerWithColourChannelsAlphaIgnored) {
  kelv_test::TempDir game;
  write(game, "track01.exr", uniform(4, 2, 3), 4, 2,
        {.layer = "sky", .half = true, .alpha = true, .rgb = true});
  const Loaded l = load(game, 1);
  ASSERT_TRUE(l.sky) << l.err;
  EXPECT_EQ(half_at(*l.sky, 0, 0), 3.0f);
  // With 4 x 2 texels, texel 5 is the second of the lower row, still in level 0.
  EXPECT_EQ(half_at(*l.sky, 5, 3), 1.0f);  // A is always 1
}

TEST(SkyBuild, CleaningClampsAndZeroes) {
  std::vector<float> rgb = uniform(4, 2, 0.5f);
  rgb[0] = std::nanf("");
  rgb[1] = 1e9f;
  rgb[2] = -3;
  // Infinity becomes 0 like NaN; only finite values above the limit are cut down to it.
  rgb[3] = INFINITY;
  const Sky s = sky::build(rgb, 4, 2, {});
  EXPECT_EQ(half_at(s, 0, 0), 0.0f);
  // Half floats near 60000 lie 32 apart and 60000 = 1875 * 32, so the limit is stored exactly and
  // can be compared with `EXPECT_EQ`.
  EXPECT_EQ(half_at(s, 0, 1), 60000.0f);  // MAX_RADIANCE
  EXPECT_EQ(half_at(s, 0, 2), 0.0f);
  EXPECT_EQ(half_at(s, 1, 0), 0.0f);
  EXPECT_EQ(half_at(s, 2, 0), 0.5f);
}

TEST(SkyBuild, MipChainLevels) {
  struct Case {
    // 300 x 150 halves down 300, 150, 75, 37, 18, 9, 4, 2, 1: nine levels. 2048 x 4 would need
    // twelve to reach 1 x 1 but stops at ten, where its width is still 2048 >> 9 = 4.
    uint32_t w, h, levels;
  } cases[] = {{300, 150, 9}, {2048, 4, 10}, {4, 2, 3}, {2, 2, 2}};
  for (const Case& c : cases) {
    const Sky s = sky::build(uniform(c.w, c.h, 0.25f), c.w, c.h, {});
    EXPECT_EQ(s.levels, c.levels) << c.w << "x" << c.h;
    size_t texels = 0;
    for (uint32_t k = 0; k < s.levels; ++k)
      texels += size_t(std::max(c.w >> k, 1u)) * std::max(c.h >> k, 1u);
    ASSERT_EQ(s.mips.size(), texels * 8) << c.w << "x" << c.h;
    EXPECT_EQ(half_at(s, texels - 1, 1), 0.25f);  // the last 1 x 1 (or 4 x 1) level
  }
  // 3 x 3: the 1 x 1 level's odd column and row take the last ones.
  std::vector<float> rgb(27, 0);
  // Red holds the texel's own index, 0 to 8, so the average shows which texels went into it.
  for (size_t i = 0; i < 9; ++i) rgb[i * 3] = float(i);
  const Sky s = sky::build(rgb, 3, 3, {});
  EXPECT_EQ(s.levels, 2u);
  // Level 1 starts after the nine texels of level 0. Its one texel is the mean of the upper left 2
  // x 2 block, 8 / 4 = 2.
  EXPECT_EQ(half_at(s, 9, 0), (0 + 1 + 3 + 4) / 4.0f);
}

TEST(SkyBuild, UniformWhiteSkyIrradiance) {
  const Sky s = sky::build(uniform(128, 64, 1), 128, 64, {});
  // A surface under uniform radiance 1 receives irradiance PI, all of it in the constant term; the
  // other eight cancel over the sphere. The tolerance covers summing over a finite grid.
  EXPECT_NEAR(s.sh[0][0], PI, 0.01f);
  EXPECT_NEAR(s.sh[0][2], PI, 0.01f);
  for (size_t k = 1; k < 9; ++k) EXPECT_NEAR(s.sh[k][1], 0, 0.01f) << k;
  // The horizon band is white too.
  EXPECT_EQ(s.horizon, (std::array<float, 3>{1, 1, 1}));
}

TEST(SkyBuild, SunDiscDirectionAndItsClippedIrradiance) {
  const uint32_t w = 256, h = 128;
  const Sky bright = sky::build(disc_sky(w, h, 1.0f, 0.5f, 1e4f), w, h, {});
  // A column spans 2 PI / 256, about 0.025 rad, so the tolerance allows an error of roughly one
  // texel.
  EXPECT_NEAR(bright.sun_azimuth, 1.0f, 0.03f);
  EXPECT_NEAR(bright.sun_elevation, 0.5f, 0.03f);
  // The disc counts no more than texels SH_SUN_CLIP (8) times the median (1):
  // a disc of 8 gives the same terms.
  const Sky clipped = sky::build(disc_sky(w, h, 1.0f, 0.5f, 8), w, h, {});
  // The small disc leaves the median at 1, so 1e4 is cut to 8 * 1 = 8 and both skies add up the
  // same light.
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(bright.sh[k][0], clipped.sh[k][0], 1e-4f) << k;
}

TEST(SkyBuild, BlackSky) {
  const Sky s = sky::build(uniform(16, 8, 0), 16, 8, {});
  // With no brightest spot to find, the sun falls back to azimuth 0 and 45 degrees up. The exact
  // comparisons with zero also rule out NaN from dividing by a zero sum, as NaN equals nothing.
  EXPECT_EQ(s.sun_azimuth, 0.0f);
  EXPECT_FLOAT_EQ(s.sun_elevation, PI / 4);
  EXPECT_EQ(s.horizon, (std::array<float, 3>{0, 0, 0}));
  for (const auto& t : s.sh) EXPECT_EQ(t, (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
