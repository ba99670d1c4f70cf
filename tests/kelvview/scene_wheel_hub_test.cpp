// The classic wheel's hub measure, the tyre picture's mean and the sample
// cars' generated wheels.
#include <gtest/gtest.h>

#include "kelvview/procgen/wheels/wheel.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/materials.hpp"
#include "kelvview/scene/wheel_hub.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
namespace procgen = kelvview::procgen;
using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

// Red and blue differ and green is equal, so a mean shows the mix: 33 LEFT and 31 RIGHT samples
// give red 122.5 and blue 117.5 before the tint.
constexpr std::array<uint8_t, 3> LEFT = {200, 40, 40}, RIGHT = {40, 40, 200};

// Texture columns up to 129 LEFT, from 130 RIGHT.
SceneTextures split_texture() {
  SceneTextures t;
  Layer layer(LAYER_BYTES);
  for (uint32_t y = 0; y < TEX; ++y)
    for (uint32_t x = 0; x < TEX; ++x) {
      // The hub's centre texel 32 has its middle at 32.5 / 64 of the width, which is 130 of 256
      // columns, exactly the border between the two colours.
      const auto& c = x <= 129 ? LEFT : RIGHT;
      std::copy(c.begin(), c.end(), layer.begin() + (y * TEX + x) * 4);
      layer[(y * TEX + x) * 4 + 3] = 255;
    }
  t.layers.push_back(std::move(layer));
  // The size is that of the source picture, not of the layer: texels are divided by 64 to get a
  // uv. With this entry in place the name resolves without any pack.
  t.index[{"rim.iff", false}] = LayerInfo{0, 64, 64};
  return t;
}

// A wheel of radius 0.3 whose textured triangles map texel = 32 + 100 (y, z)
// on the faces at the given x positions.
Myo wheel(std::vector<float> faces) {
  Myo m;
  m.texture_table = {0};
  m.texture_names = {"rim.iff"};
  // Four rim points as (y, z); each face is a fan of four triangles from the centre, and the
  // modulo joins the last rim point to the first.
  const std::array<std::array<float, 2>, 4> ring = {{{0.3f, 0}, {0, 0.3f}, {-0.3f, 0}, {0, -0.3f}}};
  for (size_t i = 0; i < 4; ++i)
    for (float x : faces) {
      MyoPoly p;
      p.kind = 2;
      p.texture_ref = 0;
      // Must be taken before this polygon's texels are pushed, so that it points at its own first
      // byte. With two bytes per corner the offsets run 0, 6, 12 and so on.
      p.texel_offset = uint16_t(m.texels.size());
      p.colours = {{200, 100, 50, 0}};
      const std::array<std::array<float, 2>, 3> corners = {{{0, 0}, ring[i], ring[(i + 1) % 4]}};
      for (const auto& c : corners) {
        p.corners.push_back(uint16_t(m.vertices.size()));
        m.vertices.push_back({x, c[0], c[1]});
        // At radius 0.3 the values run from 2 to 62, inside both the 64-texel picture and a byte.
        m.texels.push_back(uint8_t(std::lround(32 + 100 * c[0])));
        m.texels.push_back(uint8_t(std::lround(32 + 100 * c[1])));
      }
      m.polygons.push_back(p);
    }
  return m;
}

TEST(WheelHub, SideAndRimColour) {
  SceneTextures t = split_texture();
  const Myo both = wheel({-0.1f, 0.1f});
  // With a face on both sides the wheel's number decides: 0 and 3 look to -x, 1 and 2 to +x.
  const std::array<float, 4> sides = {-1, 1, 1, -1};
  for (size_t n = 0; n < 4; ++n)
    EXPECT_EQ(measure_wheel_hub(both, t, {}, {1, 0.5f, 1}, n).side, sides[n]) << n;
  // A single face overrides the number: wheel 0 turns to +x here, and wheel 1 to -x below.
  EXPECT_EQ(measure_wheel_hub(wheel({0.1f}), t, {}, {1, 1, 1}, 0).side, 1);
  EXPECT_EQ(measure_wheel_hub(wheel({-0.1f}), t, {}, {1, 1, 1}, 1).side, -1);

  const HubSample hub = measure_wheel_hub(both, t, {}, {1, 0.5f, 1}, 0);
  ASSERT_EQ(hub.present, 1u);
  // The polygon colour times the brightness: green is 100 x 0.5 = 50, red and blue stay as they
  // are.
  const procgen::Vec4 colour{200 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(hub.colour[k], colour[k], 1e-6f);
  EXPECT_NEAR(hub.uv[0], 100.0f / 64, 1e-3f);
  EXPECT_NEAR(hub.uv[2], 32.5f / 64, 1e-4f);
  // 33 of the 64 rim samples (y = 0 twice, y < 0 31 times) read LEFT.
  for (size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(hub.rim_colour[k], (33 * LEFT[k] + 31 * RIGHT[k]) / 64.0f / 255.0f * colour[k],
                1e-5f);
  // No textured polygon: nothing measured, only the side.
  Myo plain = both;
  // The geometry stays and only the texture references go, so the side again comes from the
  // number: wheel 3 gives -1.
  for (MyoPoly& p : plain.polygons) p.texture_ref.reset();
  const HubSample none = measure_wheel_hub(plain, t, {}, {1, 1, 1}, 3);
  EXPECT_EQ(none.present, 0u);
  EXPECT_EQ(none.side, -1);
  EXPECT_FALSE(build_wheels(plain, t, {}, {1, 1, 1}, 3).alloy);
}

TEST(WheelHub, TyrePictureAveragesTheTreadMean) {
  SceneTextures t;
  const MaterialPair tyre = material_pair(Material::Tyre);
  const auto layer = asset_layers(t, "tyre", tyre.colour, tyre.normal);
  ASSERT_TRUE(layer);
  const Layer& px = t.layers[size_t(*layer)];
  std::array<double, 3> sum{};
  for (size_t i = 0; i < px.size(); i += 4)
    for (size_t k = 0; k < 3; ++k) sum[k] += px[i + k];
  // Each colour channel must match the one constant to a quarter of an 8-bit step, so a new tyre
  // picture needs TYRE_TEX_MEAN updated with it. Alpha is left out of the sum.
  for (size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(sum[k] / double(TEX * TEX) / 255.0, procgen::TYRE_TEX_MEAN, 0.25 / 255.0);
}

TEST(WheelHub, SampleCarsGetGeneratedWheels) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  for (uint32_t car : {1u, 2u}) {
    SceneTextures textures;
    std::vector<Halo> halos;
    // The capture has to end before the assertion below, which leaves the test on failure; a
    // capture still open would break the next one.
    testing::internal::CaptureStderr();
    auto built = build_car(dir.path(), car, textures, {}, {1, 1, 1}, {}, false, halos);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(built) << built.error();
    for (size_t w = 0; w < 4; ++w) {
      const auto& v = built->generated_wheels[w];
      ASSERT_FALSE(v.empty());
      const bool caliper = std::any_of(v.begin(), v.end(), [](const procgen::Vertex& x) {
        return x.env == procgen::CALIPER_ENV;
      });
      // Car 1 has a rim file; car 2 keeps the default dished wheels.
      EXPECT_EQ(caliper, car == 1) << car << " " << w;
      // The left wheels (0 and 3) are mirrored: their outer face looks to -x.
      float xmin = 0, xmax = 0;
      for (const auto& x : v) {
        // Picks the textured vertices that are not tyre. Together with the metal ones they give
        // the reach in x; the rest, such as the tyre, is skipped because it says nothing about the
        // outer face.
        const bool alloy_face = x.layer >= 0 && x.env != procgen::TYRE_ENV;
        if (x.env != procgen::METAL_ENV && !alloy_face) continue;
        xmin = std::min(xmin, x.pos[0]);
        xmax = std::max(xmax, x.pos[0]);
      }
      // Both extents start at 0, so this compares reach: -0.1 against 0.05 means the wheel looks
      // to -x.
      EXPECT_EQ(w == 0 || w == 3, -xmin > xmax) << car << " " << w;
    }
  }
}

}  // namespace
