/*
 * Checks the menu paints by calling each one at chosen points and comparing the colour, mostly its
 * alpha in channel 3, with values worked out by hand. Every test builds its paints from literal
 * geometry, so the tests share no state and can run in any order. Samples sit at the ends of a
 * ramp, at its middle or beyond it, which pins both the slope and the clamping. Changing a stop,
 * an alpha or the order of a paint's constructor arguments means reworking the numbers here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvrun/front/paints.hpp"
#include "kelvrun/glass/paints.hpp"

using namespace kelvrun::menu_modern;
namespace front = kelvrun::front;

namespace {

void expect_colour(const Colour& got, const Colour& want, const char* what) {
  // EXPECT rather than ASSERT, so one call reports every channel that differs.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " channel " << i;
}

TEST(BezelPaint, StopsAndSeam) {
  expect_colour(bezel_colour(0), rgb(0x9db6c8), "t 0");
  expect_colour(bezel_colour(0.33f), rgb(0xd8ecf8), "t 0.33");
  expect_colour(bezel_colour(1), rgb(0x9db6c8), "t 1");
  // Halfway between 0.33 and 0.48.
  const Colour a = rgb(0xd8ecf8), b = rgb(0x26384b);
  expect_colour(bezel_colour(0.405f), {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 1},
                "mid");
  // The gradient starts at 120 degrees (below left of the centre) and the
  // top of the ring sits at 0.4167.
  const float deg = std::numbers::pi_v<float> / 180;
  expect_colour(bezel_hue(120 * deg), rgb(0x9db6c8), "start");
  expect_colour(bezel_hue(-90 * deg), bezel_colour(150.0f / 360), "top");
  // The same angle one full turn on must give the same colour, so callers need not normalise it.
  expect_colour(bezel_hue(-90 * deg + 2 * std::numbers::pi_v<float>), bezel_colour(150.0f / 360),
                "turn");
  const front::DialBezelPaint dial{{10, 10}};
  // y grows downwards, so (10, 0) is straight above the centre (10, 10), at -90 degrees.
  expect_colour(dial({10, 0}), bezel_hue(-90 * deg), "dial bezel");
}

TEST(GlossPaints, ClampAtTheirEdges) {
  struct Case {
    float y, plate, key, button, tile;
  };
  // Plates 100..150; the tile over s x k = 0.5 x 36 = 18 units.
  const Case cases[] = {
      {50, 0.28f, 0.12f, 0.14f, 0.10f},   {100, 0.28f, 0.12f, 0.14f, 0.10f},
      {125, 0.18f, 0.075f, 0.09f, 0.02f}, {150, 0.08f, 0.03f, 0.04f, 0.02f},
      {400, 0.08f, 0.03f, 0.04f, 0.02f},
  };
  // The third argument scales the alpha: at y 125 plate gives 0.18 and half 0.09.
  const PlateGlossPaint plate{100, 50, 1}, half{100, 50, 0.5f};
  const front::KeyboardKeyPaint key{100, 50};
  const requester::ButtonGlossPaint button{100, 50};
  const league_load::TileGlossPaint tile{100, 0.5f, 36};
  for (const auto& c : cases) {
    const Point p{0, c.y};
    EXPECT_NEAR(plate(p)[3], c.plate, 1e-6) << c.y;
    EXPECT_NEAR(half(p)[3], c.plate / 2, 1e-6) << c.y;
    EXPECT_NEAR(key(p)[3], c.key, 1e-6) << c.y;
    EXPECT_NEAR(button(p)[3], c.button, 1e-6) << c.y;
    EXPECT_NEAR(tile(p)[3], c.y >= 118 ? 0.02f : c.tile, 1e-6) << c.y;
  }
  // The ramp starts at the top of the face, 100 - 50 = 50, and ends at 125.
  const front::DialFacePaint face{{0, 100}, 50, 125};
  EXPECT_NEAR(face({0, 0})[3], 0.10f, 1e-6);
  EXPECT_NEAR(face({0, 50})[3], 0.10f, 1e-6);
  EXPECT_NEAR(face({0, 125})[3], 0.03f, 1e-6);
}

TEST(GlowPaints, CentresAndEllipses) {
  // Centre is (-80 + 560 / 2, -110 + 360 / 2) = (200, 70), with radii 280 and 180.
  const CornerGlowPaint corner{-80, 560, -110, 360};
  EXPECT_NEAR(corner({200, 70})[3], 0.2f, 1e-6);
  EXPECT_NEAR(corner({480, 70})[3], 0, 1e-6);    // on the inscribed ellipse
  EXPECT_NEAR(corner({200, -110})[3], 0, 1e-6);  // its top
  EXPECT_NEAR(corner({-80, -110})[3], 0, 1e-6);  // outside
  const BackdropVignettePaint v{100, 50, 200, 20};
  EXPECT_EQ(v({100, 200})[3], 0);
  // Still fully clear at 0.58 of the radius 50, at x 129; the alpha reaches 0.55 at x 150.
  EXPECT_EQ(v({100 + 0.58f * 50, 200})[3], 0);
  EXPECT_NEAR(v({150, 200})[3], 0.55f, 1e-6);
  EXPECT_NEAR(v({100, 260})[3], 0.55f, 1e-6);
  const LeftGlowPaint left{1000};
  EXPECT_NEAR(left({0, 0})[3], 0.18f, 1e-6);
  EXPECT_NEAR(left({120, 0})[3], 0.09f, 1e-6);
  EXPECT_EQ(left({500, 0})[3], 0);
  const TitleRulePaint rule{62, 380};
  EXPECT_EQ(rule({0, 0})[3], 1);
  // The middle of the fade: 62 + 380 / 2 = 252.
  EXPECT_NEAR(rule({252, 0})[3], 0.5f, 1e-6);
  EXPECT_EQ(rule({500, 0})[3], 0);
}

TEST(DiscPaints, GlossAndVignette) {
  const Point c{100, 100};
  const DiscGlossPaint g{c, {0.6427876f, 0.7660444f}, 2 * 50 * 1.4088321f, 0.28f, 0.36f};
  EXPECT_NEAR(g(c)[3], 0, 1e-6);  // u = 0.5 is beyond the reach 0.36
  // The lit edge, a radius from the centre against the direction.
  const float u = 0.5f - 50 / (2 * 50 * 1.4088321f);
  // u is about 0.145 here, so the alpha is 0.28 * (1 - 0.145 / 0.36), about 0.167.
  EXPECT_NEAR(g({c[0] - 50 * 0.6427876f, c[1] - 50 * 0.7660444f})[3], 0.28f * (1 - u / 0.36f),
              1e-5);
  const DiscVignettePaint v{0.45f, 0.62f, c, 50 * std::numbers::sqrt2_v<float>};
  EXPECT_EQ(v(c)[3], 0);
  EXPECT_NEAR(v({c[0] + 50 * std::numbers::sqrt2_v<float>, c[1]})[3], 0.45f, 1e-5);
}

TEST(DialPaints, GlowEdgeAndShade) {
  const front::DialGlowPaint glow{100, 200, 50, 10, 20, 0.8f, 100};
  const float r0 = glow({150, 50 + 10})[3];
  EXPECT_NEAR(r0, 0.8f * (1 - std::pow(10.0f / 100, 4.0f)), 1e-6);
  EXPECT_NEAR(glow({150, 50})[3], 0.8f, 1e-6);
  // 30 from the base is 20 past the core of 10, one falloff length, hence exp(-1); the fade over
  // the height 100 then takes off 0.3^4, leaving about 0.292.
  EXPECT_NEAR(glow({150, 50 + 30})[3], 0.8f * std::exp(-1.0f) * (1 - std::pow(0.3f, 4.0f)), 1e-6);
  EXPECT_EQ(glow({150, 50 + 100})[3], 0);
  EXPECT_EQ(glow({350, 50})[3], 0);
  const front::DialGlossEdge edge{{0, 0}, {0.6427876f, 0.7660444f}, 100};
  EXPECT_NEAR(edge({0, 0}), 0.16f, 1e-6);
  const front::DialGlossPaint gloss{{0, 0}, {0.6427876f, 0.7660444f}, 100};
  EXPECT_EQ(gloss({0, 0})[3], 0);
  // Half the length 100 against the direction is where the gloss starts, at its full 0.16; it has
  // run out by the centre.
  EXPECT_NEAR(gloss({-50 * 0.6427876f, -50 * 0.7660444f})[3], 0.16f, 1e-5);
  EXPECT_EQ(front::clear_paint({1, 2}), (Colour{0, 0, 0, 0}));
  EXPECT_EQ(front::edge_shade_paint({1, 2}), (Colour{0, 0, 0, 0.45f}));
  EXPECT_EQ(kelvview::ui::vector::solid_paint(G_DARK)({5, 5}), G_DARK);
}

}  // namespace
