// The remaster look through Gpu::draw_frame: the view plan and the uniform
// fills against their rules, then small hand-made scenes drawn at 64 x 64
// on llvmpipe: a lower car detail gives up the generated body nearer the
// eye, the car shadow darkens the ground under a box, a street
// lamp's layer throws the box's shadow beside it, the scene frost blurs
// inside its card only, a car preview shows the car alone over what lay
// under it, a pond shows the ground behind it and keeps still, a lamp's
// flare shows in the open and not behind a wall and a far one in daylight
// is small and dim, the followed car's lamps glow from behind it but not
// from inside it, a focus blurs what lies away from it, the hologram adds its
// edges and frosts them inside the glass, each anti-aliasing kind softens
// a hard edge, bloom spreads a bright lamp, SSAA past the device's limit is
// lowered, and a table of option sets draws two frames each without a
// device error or a non-finite scene texel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kelv-tune/tune.hpp"
#include "kelvview/render/camera.hpp"
#include "kelvview/render/flares.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {

extern kelv_tune::tune::F32Cell DOF_F_NUMBER, DOF_MAX;

namespace {

using render_test::gpu;
using render_test::px;
using render_test::Px;

constexpr uint32_t N = 64;

// ---- the plan and the uniforms ----

TEST(RemasterView, CloudRowsFollowTheirWorkedCases) {
  struct Case {
    float yaw;
    std::array<float, 3> size;
    Vec4 row1, row3;
  };
  const Case cases[] = {{0, {2, 4, 8}, {0.5f, 0, 0, 0}, {0, 0, -0.125f, 0}},
                        {90, {2, 4, 8}, {0, 0, 0.5f, 0}, {0.125f, 0, 0, 0}},
                        {30, {2, 4, 8}, {0.433f, 0, 0.25f, 0}, {0.0625f, 0, -0.1083f, 0}}};
  for (const Case& c : cases) {
    scene::Cloud cloud{{1, 2, 3}, c.size, c.yaw, 40};
    const auto rows = cloud_rows(cloud, 1.5f);
    EXPECT_EQ(rows[0], (Vec4{1, 2, -3, 0.6f})) << c.yaw;
    EXPECT_EQ(rows[2], (Vec4{0, 0.25f, 0, 0}));
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(rows[1][i], c.row1[i], 1e-3) << c.yaw;
      EXPECT_NEAR(rows[3][i], c.row3[i], 1e-3) << c.yaw;
    }
  }
}

TEST(RemasterView, PlanTakesTheSupportedStopsAndKeepsHistoryToTheMainView) {
  const std::vector<uint32_t> counts = {1, 4};
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  // MSAA 8x (the default strength) on an adapter that stops at 4.
  RemasterPlan p = plan_remaster(v, 200, 100, counts, 8192, true, false, false);
  EXPECT_EQ(p.samples, 4u);
  EXPECT_EQ(p.render_width, 200u);
  v.render_aa_strength = 12;  // 2x: not offered, one sample
  EXPECT_EQ(plan_remaster(v, 200, 100, counts, 8192, true, false, false).samples, 1u);
  // SSAA 16x: a scale of 4 per axis, lowered until it fits the device.
  v.render_aa = RenderAaKind::Ssaa;
  v.render_aa_strength = 87;
  p = plan_remaster(v, 200, 100, counts, 8192, true, false, false);
  EXPECT_EQ(p.render_width, 800u);
  EXPECT_FALSE(p.ssaa_lowered);
  p = plan_remaster(v, 200, 100, counts, 500, true, false, false);
  EXPECT_TRUE(p.ssaa_lowered);
  EXPECT_EQ(p.ssaa_stop, 1u);  // 4x: a scale of 2
  EXPECT_EQ(p.render_width, 400u);
  EXPECT_EQ(p.samples, 1u);
  p = plan_remaster(v, 200, 100, counts, 150, true, false, false);  // not even 2x fits
  EXPECT_EQ(p.render_width, 200u);
  EXPECT_FLOAT_EQ(p.ssaa, 1);
  // TAA and the velocity blur only in the main full-window view.
  v.post_aa = PostAaKind::Taa;
  v.motion_blur = true;
  EXPECT_TRUE(plan_remaster(v, 64, 64, counts, 8192, true, false, false).taa);
  EXPECT_TRUE(plan_remaster(v, 64, 64, counts, 8192, true, false, false).velocity);
  EXPECT_FALSE(plan_remaster(v, 64, 64, counts, 8192, false, false, false).taa);
  EXPECT_FALSE(plan_remaster(v, 64, 64, counts, 8192, false, false, false).velocity);
  // Bloom needs the HDR scene.
  v.hdr = false;
  EXPECT_FALSE(plan_remaster(v, 64, 64, counts, 8192, true, false, false).bloom);
}

TEST(RemasterView, FlagsAndTheLocalRow) {
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  const uint32_t f = view_flags(v, true, false);
  for (uint32_t bit : {flag::PIXEL_LIGHT, flag::PIXEL_FOG, flag::CLEAR_COAT, flag::LINEAR,
                       flag::SMOOTH_HALOS, flag::HALO_BLOOM, flag::SHADOW, flag::REMASTER_FOG})
    EXPECT_TRUE(f & bit) << bit;
  EXPECT_FALSE(f & (flag::VOLFOG | flag::TEXTURE_PACK | flag::TRON | flag::SPOT));
  EXPECT_FALSE(view_flags(v, false, false) & (flag::LINEAR | flag::HALO_BLOOM));
  v.real_shadows = false;
  EXPECT_FALSE(view_flags(v, true, false) & flag::SHADOW);

  v.bounce_gain = 0.7f, v.occlusion_strength = 0.4f;
  EXPECT_EQ(local_row(v, true, 0.25f), (Vec4{0.25f, 0.7f, 0.4f, 0}));
  EXPECT_EQ(local_row(v, false, 0.25f), (Vec4{0, 0.7f, 0.4f, 0}));
  v.local_light = false;
  EXPECT_EQ(local_row(v, true, 1), (Vec4{0, 0.7f, 0.4f, 0}));
  v.local_light = true;
  v.graphics_mode = GraphicsMode::Classic;
  EXPECT_EQ(local_row(v, true, 1)[0], 0);
}

TEST(RemasterView, ListsAreFilledNearestFirstAndCutAtTheirRoom) {
  scene::Scene s;
  for (int i = 0; i < 20; ++i) s.lamp_lights.push_back({{float(20 - i), 0, 0}, 10, {1, 1, 1}});
  for (int i = 0; i < 20; ++i)  // the first ten beyond the reach
    s.clouds.push_back({{float(i < 10 ? 500 + i : i), 0, 0}, {1, 1, 1}, 0, 50});
  Frame f;
  for (int i = 0; i < 40; ++i) f.car_lamps.push_back({{0, 0, float(40 - i)}, 5, {1, 0, 0}, 1});
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  v.fog_strength = 200;
  Globals g;
  fill_remaster_globals(g, &s, v, f, {0, 0, 0}, 100, true);
  EXPECT_EQ(g.lamp_n[0], float(MAX_LAMPS));
  EXPECT_EQ(g.lamps[0][0], 1);  // the nearest lamp first
  EXPECT_EQ(g.lamps[2][0], 2);
  EXPECT_EQ(g.spot_n[0], float(MAX_SPOTS));
  EXPECT_EQ(g.spots[0][2], 1);
  EXPECT_EQ(g.spots[1][3], 1);   // kind: tail light
  EXPECT_EQ(g.spots[3][3], -1);  // no lamp shadow layer
  EXPECT_EQ(g.cloud_n[0], 10);   // only those within reach
  EXPECT_EQ(g.clouds[0][0], 10);
  EXPECT_FLOAT_EQ(g.clouds[0][3], 0.5f * 2);  // density 50 % at fog strength 200 %
  // Classic fog style: no clouds and no distance ramp.
  v.fog_style = FogStyle::Classic;
  fill_remaster_globals(g, &s, v, f, {0, 0, 0}, 100, true);
  EXPECT_EQ(g.cloud_n[0], 0);
  EXPECT_EQ(g.fog5[2], 0);
}

TEST(RemasterView, WaterRowsAndThePassModeFollowTheView) {
  scene::Scene s;
  for (int b = 0; b < 5; ++b) {
    scene::ShaderRow112 rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = float(100 * b + int(i));
    s.water_rows.push_back(rows);
  }
  struct Case {
    bool water, reflections;
    float mode;
    size_t bodies;
  };
  const Case cases[] = {{true, true, 2, 4}, {true, false, 1, 4}, {false, true, 0, 0}};
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = GraphicsMode::Remaster;
    v.water = c.water;
    v.water_reflections = c.reflections;
    Globals g;
    g.water_t = {7, 0, 0.5f, 300};
    g.water[0] = {9, 9, 9, 9};
    fill_remaster_globals(g, &s, v, Frame{}, {0, 0, 0}, 100, true);
    EXPECT_EQ(g.water_t, (Vec4{7, c.mode, 0.5f, 300})) << c.water << c.reflections;
    for (size_t b = 0; b < MAX_WATER; ++b) {
      // Body b's row 2 starts at its float 8.
      const float want = b < c.bodies ? float(100 * b + 8) : 0.0f;
      EXPECT_EQ(g.water[b * WATER_ROWS + 2][0], want) << b;
      EXPECT_EQ(g.water[b * WATER_ROWS + 6][3], b < c.bodies ? float(100 * b + 27) : 0.0f);
    }
  }
}

TEST(RemasterView, GrassRowsCarsAndTheMapFollowTheView) {
  scene::Scene s;
  for (int b = 0; b < 5; ++b) {
    scene::ShaderRow80 rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = float(100 * b + int(i) + 1);
    s.grass_rows.push_back(rows);
  }
  s.grass_edges = scene::GrassEdges{.texels = std::vector<uint8_t>(40 * 20, 255),
                                    .width = 40,
                                    .height = 20,
                                    .texel = 0.5f,
                                    .origin = {-10, 4},
                                    .scale = 2};
  Frame f;
  for (int i = 0; i < 9; ++i)
    f.grass_cars.push_back({.position = {float(i), 1, 2},
                            .half_length = 2.5f,
                            .half_width = 1,
                            .forward = {0.6f, 0.8f},
                            .velocity = {3, -4}});
  struct Case {
    GraphicsMode mode;
    GrassLevel level;
    uint32_t range;
    bool on;
    float ultra;
  };
  const Case cases[] = {{GraphicsMode::Remaster, GrassLevel::Full, 100, true, 0},
                        {GraphicsMode::Remaster, GrassLevel::Ultra, 200, true, 1},
                        {GraphicsMode::Remaster, GrassLevel::Short, 30, true, 0},  // held to 50
                        {GraphicsMode::Remaster, GrassLevel::Off, 100, false, 0},
                        {GraphicsMode::Classic, GrassLevel::Full, 100, false, 0}};
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = c.mode;
    v.grass = c.level;
    v.grass_range = c.range;
    Globals g;
    g.grass_n = {9, 9, 9, 9};
    fill_grass_globals(g, &s, v, f);
    if (!c.on) {
      EXPECT_EQ(g.grass_n, (Vec4{})) << int(c.level);
      EXPECT_EQ(g.grass[0], (Vec4{})) << int(c.level);
      continue;
    }
    const float k = float(std::max(c.range, 50u)) / 100;
    for (size_t b = 0; b < MAX_GRASS; ++b) {
      const float at = float(100 * b + 1);
      EXPECT_EQ(g.grass[b * GRASS_ROWS][0], at) << b;
      EXPECT_EQ(g.grass[b * GRASS_ROWS + 1][0], (at + 4) * k) << "shell reach " << b;
      EXPECT_EQ(g.grass[b * GRASS_ROWS + 4][2], (at + 18) * k) << "blade reach " << b;
      EXPECT_EQ(g.grass[b * GRASS_ROWS + 4][3], at + 19) << b;
    }
    EXPECT_EQ(g.grass_n, (Vec4{8, 2, c.ultra, 0}));
    EXPECT_EQ(g.grass_cars[3 * 7], (Vec4{7, 1, 2, 2.5f}));
    EXPECT_EQ(g.grass_cars[3 * 7 + 1], (Vec4{0.6f, 0.8f, 1, 0}));
    EXPECT_EQ(g.grass_cars[3 * 7 + 2], (Vec4{3, -4, 0, 0}));
    EXPECT_EQ(g.grass_map, (Vec4{-10, 4, 1.0f / 20, 1.0f / 10}));
  }
}

TEST(RemasterView, TheProbeDrawsTheWorldChunksWithinItsReach) {
  // Three full chunks at x 0, 1000 and 10, a short one at 2000, and one
  // vertex of a partial triangle.
  std::vector<Vertex> world;
  for (float x : {0.0f, 1000.0f, 10.0f})
    for (uint32_t i = 0; i < WORLD_CHUNK; ++i) world.push_back({.pos = {x + float(i % 3), 0, 0}});
  for (uint32_t i = 0; i < 7; ++i) world.push_back({.pos = {2000, 0, 0}});
  const auto chunks = world_chunks(world);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[3].first, 3 * WORLD_CHUNK);
  EXPECT_EQ(chunks[3].count, 6u);
  EXPECT_EQ(chunks[2].lo, (std::array<float, 3>{10, 0, 0}));
  EXPECT_EQ(chunks[2].hi, (std::array<float, 3>{12, 0, 0}));

  struct Case {
    Range range;
    std::array<float, 3> centre;
    float reach;
    std::vector<std::pair<uint32_t, uint32_t>> want;
  };
  const uint32_t all = 3 * WORLD_CHUNK + 6, C = WORLD_CHUNK;
  const Case cases[] = {{{0, all}, {0, 0, 0}, 50, {{0, C}, {2 * C, C}}},
                        {{0, all}, {5, 30, 0}, 29, {}},  // every box farther than the reach
                        {{0, all}, {500, 0, 0}, 1500, {{0, all}}},      // neighbours joined
                        {{300, 600}, {0, 0, 0}, 50, {{300, C - 300}}},  // cut to the range
                        {{C, C}, {0, 0, 0}, 50, {}}};
  for (const Case& c : cases) {
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (Range r : chunks_within(chunks, c.range, c.centre, c.reach))
      got.emplace_back(r.first, r.count);
    EXPECT_EQ(got, c.want) << c.range.first << " " << c.reach;
  }
}

TEST(RemasterView, LampShadowLayersGoToTheNearestLampsAndHeadlights) {
  scene::Scene s;
  for (int i = 0; i < 6; ++i) s.lamp_lights.push_back({{float(10 + i), 5, 0}, 20, {1, 1, 1}});
  Frame f;
  // Nearest first: a tail light, then headlights and tail lights in turn.
  for (int i = 0; i < 6; ++i)
    f.car_lamps.push_back({{0, 1, float(i + 1)}, 15, {1, 1, 1}, uint8_t(i % 2 == 0 ? 1 : 0)});
  struct Case {
    LightShadows light;
    bool real;
    std::array<float, 6> lamps, spots;
    bool spot_flag;
  };
  const Case cases[] = {
      {LightShadows::All, true, {0, 1, 2, 3, -1, -1}, {-1, 4, -1, 5, -1, -1}, true},
      {LightShadows::Headlights, true, {-1, -1, -1, -1, -1, -1}, {-1, 4, -1, 5, -1, -1}, true},
      {LightShadows::Off, true, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, false},
      {LightShadows::All, false, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, false}};
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = GraphicsMode::Remaster;
    v.light_shadows = c.light;
    v.real_shadows = c.real;
    Globals g;
    fill_remaster_globals(g, &s, v, f, {0, 0, 0}, 100, true);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(g.lamps[2 * i + 1][3], c.lamps[i]) << int(c.light) << " lamp " << i;
      EXPECT_EQ(g.spots[4 * i + 3][3], c.spots[i]) << int(c.light) << " spot " << i;
    }
    EXPECT_EQ((uint32_t(g.env[3]) & flag::SPOT) != 0, c.spot_flag) << int(c.light);
    // The atlas record: the layers in use fade fully in, the rest not at all.
    const SpotU su = spot_records(g, 512, 1);
    for (size_t k = 0; k < SPOT_LAYERS; ++k) {
      const bool used = std::find(c.lamps.begin(), c.lamps.end(), float(k)) != c.lamps.end() ||
                        std::find(c.spots.begin(), c.spots.end(), float(k)) != c.spots.end();
      EXPECT_EQ(su.p[k][0], used ? 1.0f : 0.0f) << k;
    }
    if (c.spot_flag) {
      EXPECT_EQ(su.light[4], (Vec4{0, 1, 2, 15}));  // the nearest headlight
      EXPECT_FLOAT_EQ(su.p[4][2], 1.0f / 512);
    }
  }
}

TEST(RemasterView, LampShadowLayersComeFromTheFrameAlone) {
  // The layers are handed out afresh for every view from its own lights, so
  // nothing of a scene's lamp shadows carries over into the next scene.
  scene::Scene lit;
  for (int i = 0; i < 6; ++i) lit.lamp_lights.push_back({{float(10 + i), 5, 0}, 20, {1, 1, 1}});
  Frame with_cars;
  for (int i = 0; i < 3; ++i)
    with_cars.car_lamps.push_back({{0, 1, float(i + 1)}, 15, {1, 1, 1}, 0});
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  v.light_shadows = LightShadows::All;
  v.real_shadows = true;
  Globals g;
  fill_remaster_globals(g, &lit, v, with_cars, {0, 0, 0}, 100, true);
  ASSERT_NE(uint32_t(g.env[3]) & flag::SPOT, 0u);
  const scene::Scene dark;
  fill_remaster_globals(g, &dark, v, Frame{}, {0, 0, 0}, 100, true);
  EXPECT_EQ(uint32_t(g.env[3]) & flag::SPOT, 0u);
  for (size_t i = 0; i < MAX_LAMPS; ++i) EXPECT_EQ(g.lamps[2 * i + 1][3], -1) << i;
  for (size_t i = 0; i < MAX_SPOTS; ++i) EXPECT_EQ(g.spots[4 * i + 3][3], -1) << i;
  const SpotU su = spot_records(g, 512, 1);
  for (size_t k = 0; k < SPOT_LAYERS; ++k) EXPECT_EQ(su.p[k][0], 0.0f) << k;
}

TEST(RemasterView, SpotViewMapsItsConeAndDepthRange) {
  struct Case {
    std::array<float, 3> pos, axis, up;
  };
  const Case cases[] = {{{5, 8, 0}, {0, -1, 0}, {0, 0, 1}},  // a street lamp
                        {{1, 0.7f, 3}, {0, 0, -1}, {0, 1, 0}},
                        {{0, 1, 0}, {0.6f, 0, 0.8f}, {0, 1, 0}}};
  for (const Case& c : cases) {
    const float t = 0.8f, near = 0.1f, far = 20;
    const Mat4 m = spot_view(c.pos, c.axis, c.up, t, near, far);
    auto ndc = [&](float along, float right_tan) {
      // A point `along` metres down the axis, right_tan x along to the side
      // (the side: axis x up).
      const auto& a = c.axis;
      const std::array<float, 3> side = {a[1] * c.up[2] - a[2] * c.up[1],
                                         a[2] * c.up[0] - a[0] * c.up[2],
                                         a[0] * c.up[1] - a[1] * c.up[0]};
      const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
      std::array<float, 4> p = {0, 0, 0, 1};
      for (size_t i = 0; i < 3; ++i)
        p[i] = c.pos[i] + a[i] * along + side[i] / sl * along * right_tan;
      std::array<float, 4> o{};
      for (size_t i = 0; i < 4; ++i)
        o[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i] * p[3];
      return std::array<float, 3>{o[0] / o[3], o[1] / o[3], o[2] / o[3]};
    };
    EXPECT_NEAR(ndc(near, 0)[2], 0, 1e-4);
    EXPECT_NEAR(ndc(far, 0)[2], 1, 1e-4);
    EXPECT_NEAR(ndc(5, 0)[0], 0, 1e-5);
    EXPECT_NEAR(ndc(5, t)[0], 1, 1e-4);  // the cone's edge at the side
    EXPECT_NEAR(ndc(5, -t / 2)[0], -0.5f, 1e-4);
    EXPECT_NEAR(ndc(5, t)[1], 0, 1e-4);
  }
}

TEST(RemasterView, ShadowFitMapsTheSquareAndTheDepthRange) {
  const std::array<float, 3> c = {10, 0, -5};
  const float r = 20;
  const ShadowU u = shadow_fit(c, r, {0, 2, 0});
  auto apply = [&](std::array<float, 3> p) {
    std::array<float, 3> o{};
    for (size_t i = 0; i < 3; ++i)
      o[i] = u.vp[i] * p[0] + u.vp[4 + i] * p[1] + u.vp[8 + i] * p[2] + u.vp[12 + i];
    return o;
  };
  const auto centre = apply(c);
  EXPECT_NEAR(centre[0], 0, 1e-5);
  EXPECT_NEAR(centre[1], 0, 1e-5);
  EXPECT_NEAR(centre[2], 0.5, 1e-5);
  EXPECT_NEAR(apply({c[0], c[1] + r + 8, c[2]})[2], 0, 1e-5);  // the top of the range
  const auto corner = apply({c[0] + r, 0, c[2] + r});
  EXPECT_NEAR(std::abs(corner[0]), 1, 1e-5);
  EXPECT_NEAR(std::abs(corner[1]), 1, 1e-5);
  EXPECT_FLOAT_EQ(u.p[0], 2 * r + 16);
  EXPECT_FLOAT_EQ(u.p[1], 1.0f / SHADOW_SIZE);
}

TEST(RemasterView, JitterShiftsTheProjectionByPixels) {
  const Mat4 proj = projection_matrix(50, 100, 80, 0.2f, 100, false);
  const Mat4 j = jittered(proj, {0.5f, -0.25f}, 100, 80);
  const std::array<float, 4> p = {1, 2, -10, 1};
  auto clip = [&](const Mat4& m) {
    std::array<float, 4> o{};
    for (size_t i = 0; i < 4; ++i)
      o[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i] * p[3];
    return o;
  };
  const auto a = clip(proj), b = clip(j);
  // Half a pixel right and a quarter pixel up (y runs down the picture).
  EXPECT_NEAR((b[0] / b[3] - a[0] / a[3]) * 50, 0.5f, 1e-4);
  EXPECT_NEAR((b[1] / b[3] - a[1] / a[3]) * -40, -0.25f, 1e-4);
  EXPECT_NEAR(mat_mul(proj, mat_inverse(proj))[5], 1, 1e-5);
}

// ---- frames on the GPU ----

Vertex vtx(float x, float y, float z, std::array<float, 4> c, std::array<float, 3> n = {0, 1, 0}) {
  Vertex v;
  v.pos = {x, y, z};
  v.color = c;
  v.layer = -1;
  v.normal = n;
  return v;
}

// A square facing up at height y, counter-clockwise from above.
std::vector<Vertex> up_square(float x0, float z0, float x1, float z1, float y,
                              std::array<float, 4> c) {
  auto v = [&](float x, float z) { return vtx(x, y, z, c); };
  return {v(x0, z1), v(x1, z1), v(x1, z0), v(x0, z1), v(x1, z0), v(x0, z0)};
}

// A grey ground with a second patch of red, a white sky, the sun overhead,
// and one car: a flat box roof 2 m above the ground.
scene::Scene ground_scene() {
  scene::Scene s;
  s.textures.assign(1, std::vector<uint8_t>(256 * 256 * 4, 255));
  s.world = up_square(-20, -20, 20, 20, 0, {0.6f, 0.6f, 0.6f, 1});
  const auto red = up_square(4, -2, 8, 2, 0.01f, {0.9f, 0.1f, 0.1f, 1});
  s.world.insert(s.world.end(), red.begin(), red.end());
  s.light_dir = {0, 1, 0};
  s.light_colour = {1, 1, 1};
  s.object_ambient = {0.3f, 0.3f, 0.3f};
  s.sky_top = s.sky_bottom = {1, 1, 1};
  s.view_distance = 200;
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    s.car_meshes.push_back(k == 0 ? up_square(-2, -2, 2, 2, 2, {0.2f, 0.2f, 0.8f, 1})
                                  : scene::Mesh{});
  return s;
}

struct Shot {
  RemasterView view{};
  Frame frame{};
  Camera camera{};
};

// Straight down from 12 m over the origin.
Camera overhead() {
  Camera c;
  c.eye = {0, 12, 0};
  c.pitch = -std::numbers::pi_v<float> / 2 + 0.001f;
  return c;
}

struct Picture {
  std::vector<uint8_t> pixels;
  Px at(uint32_t x, uint32_t y) const { return px(pixels, N, x, y); }
};

Picture draw(const Shot& s, uint32_t frames = 1) {
  Gpu& g = gpu();
  gpu::Texture tex = render_test::target(N, N);
  auto depth = g.depth_target(N, N);
  for (uint32_t i = 0; i < frames; ++i) {
    auto enc = g.device.create_command_encoder();
    g.draw_frame(enc, tex.create_view(), depth, N, N, s.camera, s.view, s.frame);
    render_test::submit(enc);
  }
  return {render_test::read_rgba8(tex)};
}

int luma(Px p) {
  return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

Shot ground_shot(const scene::Scene& sc, bool car) {
  Shot s;
  s.view.graphics_mode = GraphicsMode::Remaster;
  s.view.fog = false;
  s.view.ssao = 0;
  s.view.bloom = 0;
  s.frame.scene = &sc;
  s.camera = overhead();
  if (car) s.frame.cars.push_back({.model = 0, .matrix = IDENTITY});
  return s;
}

// The shot drawn as it is, then again with the view switch `off` cleared.
std::pair<Picture, Picture> with_and_without(Shot s, bool RemasterView::*off) {
  Picture with = draw(s);
  s.view.*off = false;
  return {std::move(with), draw(s)};
}

// Scene `sc` installed and seen from 3 m up, 12 m back from the origin,
// looking down -z, with its lens flares and without (halos drawn or not).
std::pair<Picture, Picture> flare_pair(const scene::Scene& sc, bool halos) {
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);
  s.view.halos = halos;
  s.camera.eye = {0, 3, 12};
  s.camera.pitch = 0;
  return with_and_without(s, &RemasterView::lens_flares);
}

TEST(RemasterView, LowerCarDetailGivesUpTheGeneratedBodyNearerTheEye) {
  // The classic body is a blue roof, the generated one a green roof of the
  // same size; the eye is 20 m straight above the car. At the car detail
  // distance's 100 % High draws the generated body out to 60 m, Medium to
  // 30 m and Low to 15 m.
  scene::Scene sc = ground_scene();
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    sc.car_generated.push_back(k == 0 ? up_square(-2, -2, 2, 2, 2, {0.1f, 0.8f, 0.1f, 1})
                                      : scene::Mesh{});
  gpu().install_scene(sc);
  struct Case {
    CarDetail detail;
    uint32_t percent;
    bool generated;
  };
  const Case cases[] = {
      {CarDetail::High, 100, true},   {CarDetail::High, 25, false}, {CarDetail::Medium, 100, true},
      {CarDetail::Medium, 50, false}, {CarDetail::Low, 100, false}, {CarDetail::Low, 150, true},
  };
  for (const Case& c : cases) {
    Shot s = ground_shot(sc, true);
    s.camera.eye = {0, 20, 0};
    s.view.car_detail = c.detail;
    s.view.car_lod_distance = c.percent;
    const Px p = draw(s).at(N / 2, N / 2);
    const bool green = p[1] > p[2];
    EXPECT_EQ(green, c.generated) << "detail " << int(c.detail) << " at " << c.percent
                                  << " %: " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
  }
}

// Car 0's mesh `mesh` (0 its body, 1 its wheels) made a ceiling over the
// eye in `colour`, facing down at it, that stands for the back of a part
// inside the nose. Looking straight up from under it (the eye in the car)
// it is left out when the car is followed; the same car followed from
// outside (the eye below the ground, which faces away), or not followed,
// shows it. In both looks.
void expect_hidden_only_from_inside_the_followed_car(size_t mesh, std::array<float, 4> colour) {
  scene::Scene sc = ground_scene();
  if (mesh != 0) sc.car_meshes[0].clear();
  sc.car_meshes[mesh] = up_square(-2, -2, 2, 2, 2, colour);
  for (auto& v : sc.car_meshes[mesh]) v.normal = {0, -1, 0};
  std::swap(sc.car_meshes[mesh][1], sc.car_meshes[mesh][2]);  // wound to face down
  std::swap(sc.car_meshes[mesh][4], sc.car_meshes[mesh][5]);
  sc.wheel_hubs.assign(
      1, {{{{-1, 0.3f, -1.5f}, {1, 0.3f, -1.5f}, {1, 0.3f, 1.5f}, {-1, 0.3f, 1.5f}}}, 0.3f});
  gpu().install_scene(sc);
  // The colour's strongest channel leads the other two in the picture.
  const size_t lead = size_t(std::max_element(colour.begin(), colour.begin() + 3) - colour.begin());
  struct Case {
    bool followed;
    float eye_y;
    bool drawn;
  };
  for (const GraphicsMode look : {GraphicsMode::Classic, GraphicsMode::Remaster})
    for (const Case c :
         {Case{true, 1.0f, false}, Case{false, 1.0f, true}, Case{true, -4.0f, true}}) {
      Shot s = ground_shot(sc, false);
      s.view.graphics_mode = look;
      for (uint32_t m = 0; m <= mesh; ++m)
        s.frame.cars.push_back({.model = m, .matrix = IDENTITY, .followed = c.followed});
      s.camera.eye = {0, c.eye_y, 0};
      s.camera.pitch = std::numbers::pi_v<float> / 2 - 0.001f;
      const Px p = draw(s).at(N / 2, N / 2);
      const bool seen = p[lead] > p[(lead + 1) % 3] + 25 && p[lead] > p[(lead + 2) % 3] + 25;
      EXPECT_EQ(seen, c.drawn) << "mesh " << mesh << " look " << int(look) << " followed "
                               << c.followed << " eye " << c.eye_y << ": " << int(p[0]) << ","
                               << int(p[1]) << "," << int(p[2]);
    }
}

// The eye inside the car it follows (the in-car view) sees none of the
// car's body.
TEST(RemasterView, TheFollowedCarsBodyIsNotDrawnFromInsideIt) {
  expect_hidden_only_from_inside_the_followed_car(0, {0.2f, 0.2f, 0.8f, 1});
}

// Its wheels go with its body: alone they would stand round the eye.
TEST(RemasterView, TheFollowedCarsWheelsAreNotDrawnFromInsideIt) {
  expect_hidden_only_from_inside_the_followed_car(1, {0.8f, 0.2f, 0.2f, 1});
}

TEST(RemasterView, TheCarShadowDarkensTheGroundUnderTheBox) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  // The box covers x in [-2, 2]; seen from 12 m straight down, the ground
  // beside it (x = 3) is lit. Without the car the ground under it is lit too.
  Shot s = ground_shot(sc, true);
  s.camera.eye = {2.5f, 12, 0};  // the box's right edge in the picture's left half
  const Picture with = draw(s);
  Shot none = s;
  none.frame.cars.clear();
  const Picture without = draw(none);
  // A ground pixel just right of the box's edge is not shadowed (the sun is
  // overhead); the ground at the box's own place is hidden by the roof, so
  // look at the red patch's pixel inside the shadow in a tilted sun.
  EXPECT_NEAR(luma(with.at(N - 4, N / 2)), luma(without.at(N - 4, N / 2)), 6);

  scene::Scene tilted = sc;
  tilted.light_dir = {std::sqrt(0.5f), std::sqrt(0.5f), 0};  // from +x, 45 degrees up
  gpu().install_scene(tilted);
  Shot t = ground_shot(tilted, true);
  t.camera.eye = {-2, 12, 0};
  const Picture lit_side = draw(t);
  // The roof at y 2 throws its shadow 2 m towards -x: ground x in [-4, -2].
  Shot t0 = t;
  t0.frame.cars.clear();
  const Picture bare = draw(t0);
  // Pixel of x = -3 (left of the eye by 1 m): focal at 64 px and 90 degrees is 32 px per 12 m.
  const uint32_t x = uint32_t(N / 2 - 32.0f / 12.0f * 1.0f);
  EXPECT_LT(luma(lit_side.at(x, N / 2)), luma(bare.at(x, N / 2)) * 0.85) << "shadowed";
  // Far right of the shadow (x = +4.5, beyond the box) stays as lit.
  const uint32_t far_x = uint32_t(N / 2 + 32.0f / 12.0f * 6.5f);
  EXPECT_NEAR(luma(lit_side.at(far_x, N / 2)), luma(bare.at(far_x, N / 2)), 6);
}

TEST(RemasterView, AStreetLampThrowsTheBoxsShadowBesideIt) {
  // The sun overhead hides the box's sun shadow under its roof; a lamp 8 m
  // up at x = 5 throws the roof's shadow onto the ground at x -4.3..-2.
  scene::Scene sc = ground_scene();
  sc.lamp_lights.push_back({{5, 8, 0}, 30, {1, 0.9f, 0.7f}});
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, true);
  s.view.shadow_quality = ShadowQuality::Low;
  s.camera.eye = {-3, 12, 0};
  const Picture with = draw(s);
  Shot none = s;
  none.frame.cars.clear();
  const Picture without = draw(none);
  Shot off = s;
  off.view.light_shadows = LightShadows::Off;
  const Picture unshadowed = draw(off);
  // x = -3.3 and x = -5.5 (beyond the shadow's end) on the middle row.
  const uint32_t in = N / 2 - 1, beyond = uint32_t(N / 2 - 32.0f / 12.0f * 2.5f);
  EXPECT_LT(luma(with.at(in, N / 2)), luma(without.at(in, N / 2)) * 0.85) << "shadowed";
  EXPECT_NEAR(luma(with.at(beyond, N / 2)), luma(without.at(beyond, N / 2)), 4);
  EXPECT_NEAR(luma(unshadowed.at(in, N / 2)), luma(without.at(in, N / 2)), 4)
      << "light shadows off";
  ASSERT_TRUE(render_test::env().errors.empty());
}

TEST(RemasterView, AHeadlightLightsTheGroundAheadOfItsLamp) {
  // A dim sun; a headlight 0.7 m up at the origin beams towards -z.
  scene::Scene sc = ground_scene();
  sc.light_colour = {0.1f, 0.1f, 0.1f};
  sc.object_ambient = {0.1f, 0.1f, 0.1f};
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);
  s.view.shadows = false;
  const Picture dark = draw(s);
  // clang-format off
  s.frame.car_lamps.push_back(
      {.position = {0, 0.7f, 0}, .range = 20, .colour = {1, 1, 1}, .kind = 0,
       .axis = {0, 0, -1}, .up = {0, 1, 0}});
  // clang-format on
  const Picture lit = draw(s);
  // Ground 4 m ahead of the lamp (the picture's top half: -z is up) and 4 m
  // behind it; 32 px per 12 m.
  const uint32_t ahead = uint32_t(N / 2 - 32.0f / 12.0f * 4),
                 behind = uint32_t(N / 2 + 32.0f / 12.0f * 4);
  EXPECT_GT(luma(lit.at(N / 2, ahead)), luma(dark.at(N / 2, ahead)) + 20) << "the beam";
  EXPECT_NEAR(luma(lit.at(N / 2, behind)), luma(dark.at(N / 2, behind)), 3) << "behind the lamp";
  // A tail light glows only near its lamp.
  Shot t = s;
  t.frame.car_lamps[0].kind = 1;
  t.frame.car_lamps[0].range = 2;
  const Picture tail = draw(t);
  EXPECT_NEAR(luma(tail.at(N / 2, ahead)), luma(dark.at(N / 2, ahead)), 3);
  // Dynamic lights off: no beam.
  Shot off = s;
  off.view.dynamic_lights = false;
  EXPECT_NEAR(luma(draw(off).at(N / 2, ahead)), luma(dark.at(N / 2, ahead)), 3);
  ASSERT_TRUE(render_test::env().errors.empty());
}

// Linear RGBA of face `face` of the env probe, PROBE_SIZE square.
std::vector<float> probe_face(uint32_t face) {
  Gpu& g = gpu();
  using U = gpu::TextureUsage;
  gpu::Texture t = g.device.create_texture({.label = "probe face",
                                            .size = {PROBE_SIZE, PROBE_SIZE, 1},
                                            .format = HDR,
                                            .usage = U::CopyDst | U::CopySrc});
  auto enc = g.device.create_command_encoder();
  enc.copy_texture_to_texture({.texture = g.probe_pass.textures.texture, .origin = {0, 0, face}},
                              {.texture = t}, {PROBE_SIZE, PROBE_SIZE, 1});
  render_test::submit(enc);
  return render_test::read_halves(t, 4);
}

TEST(RemasterView, TheEnvProbeHoldsTheSkyAndTheWorldWhereTheCubeLooks) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);  // the probe at the eye, 12 m over the origin
  draw(s);
  auto texel = [](const std::vector<float>& f, uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * PROBE_SIZE + x) * 4;
    return std::array<float, 3>{f[i], f[i + 1], f[i + 2]};
  };
  const auto up = probe_face(2), down = probe_face(3), side = probe_face(4);
  for (const auto* f : {&up, &down, &side})
    for (float v : *f) ASSERT_TRUE(std::isfinite(v));
  // Straight up: the white sky; straight down: the grey ground.
  const auto sky = texel(up, 64, 64), ground = texel(down, 32, 64);
  EXPECT_GT(sky[1], ground[1] * 1.5f) << sky[1] << " " << ground[1];
  EXPECT_GT(ground[1], 0.05f);
  // Direction (6, -12, 0) is the red patch: face -y at s 0.75, t 0.5; the
  // mirrored place (-6, -12, 0) is grey.
  const auto red = texel(down, 96, 64), grey = texel(down, 32, 64);
  EXPECT_GT(red[0], red[1] * 2) << "red patch";
  EXPECT_NEAR(grey[0], grey[1], 0.02f) << "grey ground";
  // Face +z: its first rows look up at the sky, its last rows down at the ground.
  EXPECT_GT(texel(side, 64, 8)[1], texel(side, 64, 120)[1] * 1.5f);
  ASSERT_TRUE(render_test::env().errors.empty());
}

TEST(RemasterView, FrostBlursInsideItsCardOnly) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);
  s.camera.eye = {6, 12, 0};  // the red patch's edges in the middle of the picture
  const Picture sharp = draw(s);
  Shot f = s;
  // A card over the left half of the picture (window pixels).
  f.frame.frost.cards.push_back({16, 32, 16, 32});
  f.frame.frost.radius = 2;
  f.frame.frost.blur = 6;
  const Picture frosted = draw(f);
  int inside = 0, outside = 0;
  for (uint32_t y = 4; y < N - 4; ++y)
    for (uint32_t x = 2; x < N - 2; ++x) {
      const int d = std::abs(luma(frosted.at(x, y)) - luma(sharp.at(x, y)));
      if (x < 30) inside = std::max(inside, d);
      if (x > 34) outside = std::max(outside, d);
    }
  EXPECT_GT(inside, 20) << "the red patch's edge is blurred inside the card";
  EXPECT_LE(outside, 1) << "nothing changes outside it";
}

// The picture of `s` drawn over a target first cleared to `under`.
Picture draw_over(const Shot& s, std::array<double, 3> under) {
  Gpu& g = gpu();
  gpu::Texture tex = render_test::target(N, N);
  auto depth = g.depth_target(N, N);
  auto enc = g.device.create_command_encoder();
  auto clear = enc.begin_render_pass(
      {.color_attachments = {
           {.view = tex.create_view(), .clear_value = {under[0], under[1], under[2], 1}}}});
  clear.end();
  g.draw_frame(enc, tex.create_view(), depth, N, N, s.camera, s.view, s.frame);
  render_test::submit(enc);
  return {render_test::read_rgba8(tex)};
}

// The flare chain of the lights nearest the eye that land in the picture:
// at most MAX_FLARES, each element on the line from the light through the
// picture's centre.
TEST(RemasterView, FlaresGoToTheNearestLightsInThePicture) {
  Camera cam;
  cam.eye = {0, 1, 0};
  FlareView v{
      .eye = cam.eye, .axes = camera_axes(cam), .focal = 32, .width = 64, .height = 64, .far = 500};
  v.view_proj = mat_mul(projection_matrix(32, 64, 64, NEAR_PLANE, 500, false), view_matrix(cam));
  std::vector<FlareSource> sources;
  sources.push_back({{0, 1, 10}, {1, 1, 1}});     // behind the eye
  sources.push_back({{-50, 1, -10}, {1, 1, 1}});  // outside the picture
  for (int i = 0; i < 30; ++i) sources.push_back({{2, 3, -5 - float(i)}, {1, 0.5f, 0}});
  const FlareElements e = flare_elements(sources, v);
  ASSERT_EQ(e.lights.size(), MAX_FLARES);
  ASSERT_EQ(e.vertices.size(), MAX_FLARES * FLARE_ELEMENTS * 6);
  EXPECT_NEAR(e.lights[0].p[2], 5, 1e-4) << "the nearest light first";
  EXPECT_NEAR(e.lights[1].p[2], 6, 1e-4);
  EXPECT_EQ(e.lights[1].v[0], FLARE_ELEMENTS * 6);
  EXPECT_EQ(e.lights[1].v[1], FLARE_ELEMENTS * 6);
  // The first light at (2, 3, -5): uv (0.5 + 2/5/2, 0.5 - 2/5/2).
  EXPECT_NEAR(e.lights[0].p[0], 0.7f, 1e-4);
  EXPECT_NEAR(e.lights[0].p[1], 0.3f, 1e-4);
  // Each element's centre projects onto the line through the light's pixel
  // and the centre; its kind is in the colour's alpha, its colour white.
  const auto light = project_point(cam, 90, 64, 64, {2, 3, -5});
  ASSERT_TRUE(light);
  for (size_t k = 0; k < FLARE_ELEMENTS; ++k) {
    std::array<float, 3> c{};
    for (size_t q = 0; q < 6; ++q)
      for (size_t i = 0; i < 3; ++i) c[i] += e.vertices[k * 6 + q].pos[i] / 6;
    const auto at = project_point(cam, 90, 64, 64, c);
    ASSERT_TRUE(at);
    const float dx = (*light)[0] - 32, dy = (*light)[1] - 32;
    const float cross = ((*at)[0] - 32) * dy - ((*at)[1] - 32) * dx;
    EXPECT_NEAR(cross, 0, 0.05f) << "element " << k;
    EXPECT_LT(e.vertices[k * 6].color[3], -0.5f);
    EXPECT_EQ(e.vertices[k * 6].color[0], 1);
  }
  EXPECT_NEAR(e.vertices[0].normal[2], 0, 1e-6) << "the light's colour tints it";
}

// A car's lamps flare from where its matrix puts them, at the car flare's
// gain, from its generated body when that is drawn; the followed car's and
// a see-through car's lamps do not flare.
TEST(RemasterView, CarLampsFlareButNotTheFollowedCarsNorAGhosts) {
  auto halo = [](scene::Vec3 p0, scene::Vec3 p1, scene::Vec3 colour) {
    scene::Halo h;
    h.p0 = p0, h.p1 = p1, h.colour = colour;
    return h;
  };
  scene::Scene sc;
  sc.car_halos.resize(6);
  sc.car_halos[0] = {halo({1, 0, 2}, {3, 0, 2}, {1, 0.5f, 0.2f})};
  sc.car_halos[5] = {halo({0, 0, 0}, {0, 0, 0}, {1, 1, 1}), halo({0, 1, 0}, {0, 1, 0}, {1, 1, 1})};
  sc.car_generated_halos.resize(1);
  sc.car_generated_halos[0] = {halo({0, 1, -2}, {0, 1, -2}, {1, 1, 1})};
  struct Pick {
    uint32_t model;
    bool generated;
    size_t lamps;
    float first_y;
  };
  for (const Pick& c : {Pick{0, false, 1, 0}, Pick{0, true, 1, 1}, Pick{5, true, 2, 0},
                        Pick{5, false, 2, 0}, Pick{99, true, 0, 0}}) {
    const auto lamps = car_lamps(sc, c.model, c.generated);
    ASSERT_EQ(lamps.size(), c.lamps) << c.model << c.generated;
    if (!lamps.empty()) {
      EXPECT_EQ(lamps[0].p0[1], c.first_y) << c.model << c.generated;
    }
  }
  // A quarter turn about the vertical, then 10 m along x.
  const Mat4 m = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1};
  std::vector<FlareSource> out;
  add_car_flare_sources(out, car_lamps(sc, 0, false), m, false, false);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].position, (std::array<float, 3>{12, 0, -2})) << "the segment's middle, placed";
  EXPECT_EQ(out[0].colour, (std::array<float, 3>{CAR_FLARE, 0.5f * CAR_FLARE, 0.2f * CAR_FLARE}));
  out.clear();
  add_car_flare_sources(out, car_lamps(sc, 0, false), m, true, false);
  add_car_flare_sources(out, car_lamps(sc, 0, false), m, false, true);
  EXPECT_TRUE(out.empty()) << "the followed car and a ghost do not flare";
}

// A street lamp's flare shows where the lamp is in the open and vanishes
// when a wall covers the lamp: the flare visibility pass dims the elements
// of a covered light to nothing.
TEST(RemasterView, AFlareShowsForAnOpenLampAndNotForACoveredOne) {
  scene::Scene open = ground_scene();
  open.sky_top = open.sky_bottom = {0, 0, 0};
  open.light_colour = {0.2f, 0.2f, 0.2f};
  scene::Halo lamp;
  lamp.p0 = lamp.p1 = {3, 4, -10};
  lamp.colour = {1, 0.9f, 0.7f};
  lamp.size = 0.3f;
  open.halos.push_back(lamp);
  scene::Scene covered = open;
  // A wall at z -5 between the eye and the lamp, facing the eye.
  for (const auto& [x, y] : std::initializer_list<std::pair<float, float>>{
           {0.5f, 1}, {6, 1}, {6, 7}, {0.5f, 1}, {6, 7}, {0.5f, 7}})
    covered.world.push_back(vtx(x, y, -5, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 1}));
  auto flare_gain = [&](const scene::Scene& sc) {
    const auto [with, without] = flare_pair(sc, true);
    int most = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x)
        most = std::max(most, luma(with.at(x, y)) - luma(without.at(x, y)));
    return most;
  };
  EXPECT_GT(flare_gain(open), 10) << "the open lamp flares";
  EXPECT_LE(flare_gain(covered), 1) << "the covered lamp does not";
  ASSERT_TRUE(render_test::env().errors.empty());
}

// A lamp partly hidden (a wall covers three of the five columns of its
// depth taps: visibility 0.4) makes a smaller flare, not only a dimmer one:
// the light its flare adds round it falls by more than the dimming alone
// gives (0.41 of the open lamp's when only dimmed, 0.20 when also shrunk).
TEST(RemasterView, APartlyHiddenLampMakesASmallerFlare) {
  auto light_round_lamp = [&](bool wall) {
    scene::Scene sc = ground_scene();
    sc.sky_top = sc.sky_bottom = {0, 0, 0};
    sc.light_colour = sc.object_ambient = {0.1f, 0.1f, 0.1f};
    scene::Halo lamp;
    lamp.p0 = lamp.p1 = {4, 5, 2};  // 10 m ahead of the eye, at pixel (44.8, 25.6)
    lamp.colour = {1, 0.9f, 0.7f};
    sc.halos.push_back(lamp);
    // 5 m ahead, its edge at pixel x 45.1: tap columns 42 to 44 lie behind it.
    if (wall)
      for (const auto& [x, y] : std::initializer_list<std::pair<float, float>>{
               {-10, -2}, {2.05f, -2}, {2.05f, 12}, {-10, -2}, {2.05f, 12}, {-10, 12}})
        sc.world.push_back(vtx(x, y, 7, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 1}));
    const auto [with, without] = flare_pair(sc, false);
    int light = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x) {
        const float dx = float(x) + 0.5f - 44.8f, dy = float(y) + 0.5f - 25.6f;
        if (dx * dx + dy * dy < 81)
          light += std::max(luma(with.at(x, y)) - luma(without.at(x, y)), 0);
      }
    return light;
  };
  const int open = light_round_lamp(false), hidden = light_round_lamp(true);
  EXPECT_GT(hidden, 0) << "a partly hidden lamp still flares";
  EXPECT_LT(hidden * 100, open * 30) << "open " << open << ", partly hidden " << hidden;
  ASSERT_TRUE(render_test::env().errors.empty());
}

// A far lamp in daylight makes a small, dim flare: at 60 m in a sunlit
// scene its flare brightens only a few pixels round the lamp, while the same
// lamp 10 m off in the dark flares over a wide patch.
TEST(RemasterView, AFarLampInDaylightMakesASmallDimFlare) {
  auto lit_pixels = [&](float distance, bool day) {
    scene::Scene sc = ground_scene();
    sc.sky_top = sc.sky_bottom =
        day ? std::array<float, 3>{0.6f, 0.7f, 0.9f} : std::array<float, 3>{0, 0, 0};
    sc.light_colour = day ? std::array<float, 3>{1, 1, 1} : std::array<float, 3>{0.1f, 0.1f, 0.1f};
    sc.object_ambient =
        day ? std::array<float, 3>{0.4f, 0.4f, 0.4f} : std::array<float, 3>{0.1f, 0.1f, 0.1f};
    sc.world = up_square(-20, -120, 20, 20, 0, {0.6f, 0.6f, 0.6f, 1});
    scene::Halo lamp;
    lamp.p0 = lamp.p1 = {1, 3, 12 - distance};
    lamp.colour = {1, 0.2f, 0.1f};
    sc.halos.push_back(lamp);
    const auto [with, without] = flare_pair(sc, false);  // the flare alone
    int lit = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x)
        for (size_t c = 0; c < 3; ++c)
          if (with.at(x, y)[c] > without.at(x, y)[c] + 3) {
            ++lit;
            break;
          }
    return lit;
  };
  EXPECT_GT(lit_pixels(10, false), 100) << "a near lamp in the dark flares wide";
  EXPECT_LE(lit_pixels(60, true), 6) << "a far lamp in daylight";
  ASSERT_TRUE(render_test::env().errors.empty());
}

// The followed car's own lamps draw no halos while the eye sits inside the
// car (the in-car view): its headlights would glare over the road ahead.
// From the chase view behind it, its tail lamps still glow.
TEST(RemasterView, TheFollowedCarsLampsGlowFromOutsideButNotFromInside) {
  scene::Scene sc = ground_scene();
  sc.sky_top = sc.sky_bottom = {0, 0, 0};
  sc.light_colour = {0.1f, 0.1f, 0.1f};
  sc.car_meshes[0] = up_square(-0.9f, -2.2f, 0.9f, 2.2f, 0.2f, {0.2f, 0.2f, 0.8f, 1});
  sc.wheel_hubs = {
      {{{{-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, 1.3f}}},
       0.35f}};
  auto lamp = [](float x, float y, float z, scene::Vec3 colour) {
    scene::Halo h;
    h.p0 = {x - 0.1f, y, z};
    h.p1 = {x + 0.1f, y, z};
    h.colour = colour;
    h.size = 0.3f;
    return h;
  };
  sc.car_halos.assign(scene::CAR_MESHES, {});
  sc.car_halos[0] = {lamp(-0.6f, 0.6f, -2.2f, {1, 1, 1}), lamp(0.6f, 0.6f, -2.2f, {1, 1, 1}),
                     lamp(-0.6f, 0.7f, 2.2f, {1, 0, 0}), lamp(0.6f, 0.7f, 2.2f, {1, 0, 0})};
  gpu().install_scene(sc);
  auto glow = [&](std::array<float, 3> eye, float pitch) {
    Shot s = ground_shot(sc, true);
    s.frame.cars[0].followed = true;
    s.view.lens_flares = false;
    s.camera.eye = eye;
    s.camera.pitch = pitch;
    const auto [with, without] = with_and_without(s, &RemasterView::halos);
    int lit = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x)
        if (luma(with.at(x, y)) > luma(without.at(x, y)) + 8) ++lit;
    return lit;
  };
  EXPECT_EQ(glow({0, 1.0f, 0.1f}, -0.15f), 0) << "in the car";
  EXPECT_GT(glow({0, 2.5f, 8}, -0.2f), 4) << "behind it";
  ASSERT_TRUE(render_test::env().errors.empty());
}

// A frame given a focus distance blurs what lies away from it and leaves
// what lies at it: a striped wall 1 m ahead (in focus) keeps every pixel,
// a striped wall 40 m off loses its hard stripe edges. A wide aperture and
// the largest blur radius make the blur show at 64 x 64.
TEST(RemasterView, AFocusBlursOutsideItsBandOnly) {
  scene::Scene sc = ground_scene();
  sc.sky_top = sc.sky_bottom = {0, 0, 0};
  sc.world.clear();
  // Vertical stripes `w` m wide on the plane z, from x0 to x1, y0 to y1.
  auto stripes = [&](float z, float x0, float x1, float y0, float y1, float w) {
    int k = 0;
    for (float x = x0; x < x1 - 1e-4f; x += w, ++k) {
      const float c = k % 2 ? 0.95f : 0.05f;
      const std::array<float, 4> col{c, c, c, 1};
      const float xe = std::min(x + w, x1);
      for (const auto& [a, b] : std::initializer_list<std::pair<float, float>>{
               {x, y0}, {xe, y0}, {xe, y1}, {x, y0}, {xe, y1}, {x, y1}})
        sc.world.push_back(vtx(a, b, z, col, {0, 0, 1}));
    }
  };
  stripes(-1, -1.2f, 0, -0.2f, 2.2f, 0.125f);  // the left half, 1 m ahead
  stripes(-40, 0, 48, -30, 40, 5);             // the right half, 40 m ahead
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);
  s.view.lens_flares = false;
  s.camera.eye = {0, 1, 0};
  s.camera.pitch = 0;
  const float f_number = kelv_tune::tune::load_f32(DOF_F_NUMBER),
              largest = kelv_tune::tune::load_f32(DOF_MAX);
  kelv_tune::tune::store_f32(DOF_F_NUMBER, 0.1f);
  kelv_tune::tune::store_f32(DOF_MAX, 0.04f);
  const Picture sharp = draw(s);
  s.frame.focus = 1.0f;
  const Picture focused = draw(s);
  kelv_tune::tune::store_f32(DOF_F_NUMBER, f_number);
  kelv_tune::tune::store_f32(DOF_MAX, largest);
  ASSERT_TRUE(render_test::env().errors.empty());
  int near_change = 0, far_change = 0;
  for (uint32_t y = 8; y < N - 8; ++y) {
    for (uint32_t x = 4; x < N / 2 - 4; ++x)
      near_change = std::max(near_change, std::abs(luma(focused.at(x, y)) - luma(sharp.at(x, y))));
    for (uint32_t x = N / 2 + 4; x < N - 4; ++x)
      far_change = std::max(far_change, std::abs(luma(focused.at(x, y)) - luma(sharp.at(x, y))));
  }
  EXPECT_LE(near_change, 2) << "the wall at the focus";
  EXPECT_GE(far_change, 40) << "the far wall";
}

// A hologram frame adds the car's glowing edges and shell over what the
// target held and draws nothing else, in both looks; in the remaster look
// a glass card frosts it inside the card only.
TEST(RemasterView, AHologramAddsTheCarsEdgesAndFrostsThemInsideTheGlass) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  const std::array<double, 3> under = {0.1, 0.1, 0.1};
  const Px grey = {26, 26, 26, 255};
  auto shot = [&](GraphicsMode mode) {
    Shot s = ground_shot(sc, true);
    s.view.graphics_mode = mode;
    s.camera.eye = {0, 6, 0};  // the roof's 4 m square spans pixels 16..48
    s.frame.hologram = true;
    return s;
  };
  for (GraphicsMode mode : {GraphicsMode::Classic, GraphicsMode::Remaster}) {
    const Picture p = draw_over(shot(mode), under);
    ASSERT_TRUE(render_test::env().errors.empty());
    EXPECT_EQ(p.at(4, 4), grey) << "no sky, world or ground is drawn";
    EXPECT_EQ(p.at(60, 32), grey);
    // The roof's left edge (x = -2 at pixel 16) glows blue over the grey.
    int lit = 0;
    for (uint32_t x = 14; x < 19; ++x) {
      const Px e = p.at(x, N / 2);
      lit = std::max(lit, e[2] - grey[2]);
      EXPECT_GE(e[2], e[0]) << "blue, not red, at " << x;
    }
    EXPECT_GT(lit, 20) << int(mode) << ": the edge";
  }
  // The left half frosted: the edge spreads there; the right half is as sharp.
  Shot f = shot(GraphicsMode::Remaster);
  const Picture sharp = draw_over(f, under);
  f.frame.glass.cards.push_back({16, 32, 16, 32});
  f.frame.glass.blur = 6;
  const Picture frosted = draw_over(f, under);
  ASSERT_TRUE(render_test::env().errors.empty());
  int inside = 0, outside = 0;
  for (uint32_t y = 4; y < N - 4; ++y)
    for (uint32_t x = 2; x < N - 2; ++x) {
      const int d = std::abs(frosted.at(x, y)[2] - sharp.at(x, y)[2]);
      if (x < 28) inside = std::max(inside, d);
      if (x > 36) outside = std::max(outside, d);
    }
  EXPECT_GT(inside, 8) << "the edge is blurred inside the card";
  EXPECT_LE(outside, 1) << "nothing changes outside it";
}

// The road fade and the glass fill the view's hologram rows.
TEST(RemasterView, HologramClipRows) {
  Globals g;
  GlassView glass;
  glass.cards = {{10, 20, 5, 6}, {30, 40, 7, 8}};
  glass.radius = 3;
  glass.blur = 2;
  glass.opacity = 0.5f;
  glass.shape = GlassShape{true, {100, 50, 40, 20}, 10};
  hologram_clip(g, glass, 30);
  EXPECT_EQ(g.spot_n[3], 30);
  EXPECT_EQ(g.myw_n[2], 3) << "frosted";
  EXPECT_EQ(g.myw_n[3], 0.5f);
  EXPECT_EQ(g.sky_bottom[3], 1);
  EXPECT_EQ(g.sky_geom, (Vec4{100, 50, 40, 20}));
  EXPECT_EQ(g.sky_top[3], 10);
  EXPECT_EQ(g.holo_n, (Vec4{3, 2, 0, 0}));
  EXPECT_EQ(g.holo_rects[1], (Vec4{30, 40, 7, 8}));
  // The dial face; then no glass at all: drawn plain, covering nothing.
  glass.shape = GlassShape{false, {100, 50, 40, 70}, 0};
  hologram_clip(g, glass, 0);
  EXPECT_EQ(g.sky_bottom[3], 0);
  EXPECT_EQ(g.sky_geom, (Vec4{100, 50, 40, 70}));
  hologram_clip(g, GlassView{}, 0);
  EXPECT_EQ(g.myw_n[2], 0);
  EXPECT_EQ(g.holo_n[1], 0);
  EXPECT_LT(g.sky_geom[2], 0);
  // More cards than the rows hold: the first HOLO_RECTS.
  glass.cards.assign(20, {1, 2, 3, 4});
  hologram_clip(g, glass, 0);
  EXPECT_EQ(g.holo_n[1], float(HOLO_RECTS));
}

TEST(RemasterView, ACarPreviewShowsTheCarAloneOverWhatLiesUnderIt) {
  // The box's roof (4 m square, blue) seen from 4 m above it through a
  // 32-pixel viewport in the middle of the window: 16 pixels across.
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  const std::array<double, 3> under = {0.2, 0.8, 0.3};
  const Px green = {51, 204, 76, 255};
  struct Case {
    const char* name;
    GraphicsMode mode;
    bool studio;
  };
  const Case cases[] = {{"remaster", GraphicsMode::Remaster, true},
                        {"classic", GraphicsMode::Classic, true},
                        {"remaster, not a preview", GraphicsMode::Remaster, false}};
  for (const Case& c : cases) {
    Shot s = ground_shot(sc, true);
    s.view.graphics_mode = c.mode;
    s.camera.eye = {0, 6, 0};
    s.frame.viewport = Viewport{16, 16, 32, 32};
    s.frame.studio = c.studio;
    const Picture p = draw_over(s, under);
    ASSERT_TRUE(render_test::env().errors.empty()) << c.name;
    // The car in the middle, distinct from what lay under it.
    const Px car = p.at(N / 2, N / 2);
    EXPECT_GT(car[2] - car[1], green[2] - green[1] + 100) << c.name << ": the blue roof";
    // Outside the viewport the window is untouched.
    EXPECT_EQ(p.at(4, 4), green) << c.name;
    EXPECT_EQ(p.at(60, 40), green) << c.name;
    // Inside the viewport, off the car (the roof spans x, y 24..40): the
    // preview keeps what lay under it; a scene view draws the ground there.
    for (auto [x, y] : {std::pair{18u, 18u}, {45u, 20u}, {20u, 44u}, {44u, 44u}}) {
      if (c.studio)
        EXPECT_EQ(p.at(x, y), green) << c.name << " at " << x << "," << y;
      else
        EXPECT_NE(p.at(x, y), green) << c.name << " at " << x << "," << y;
    }
  }

  // Multisampled, the roof's slanted edges blend with what lies under them.
  if (gpu().studio_samples() > 1) {
    Shot s = ground_shot(sc, true);
    s.camera.eye = {0, 6, 0};
    s.frame.viewport = Viewport{16, 16, 32, 32};
    s.frame.studio = true;
    const float a = 0.5f;  // radians about y
    s.frame.cars[0].matrix = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0,
                              std::sin(a), 0, std::cos(a),  0, 0, 0, 0, 1};
    const Picture p = draw_over(s, under);
    const int roof = p.at(N / 2, N / 2)[2];
    int blended = 0;
    for (uint32_t y = 16; y < 48; ++y)
      for (uint32_t x = 16; x < 48; ++x) {
        // Between the green and the roof in blue.
        const int b = p.at(x, y)[2];
        blended += b > green[2] + 16 && b < roof - 16;
      }
    EXPECT_GT(blended, 4) << "anti-aliased edge pixels";
  }
}

// A still pond 0.5 m above the ground's red patch and the grey round it:
// deep blue, clear (the body rows of the water tests).
scene::Scene pond_scene() {
  scene::Scene s = ground_scene();
  s.water = up_square(2, -3, 10, 3, 0.5f, {1, 1, 1, 1});
  for (Vertex& v : s.water) v.env = 16, v.layer = -1;
  scene::ShaderRow112 rows{};
  const std::array<Vec4, WATER_ROWS> r = {{{0.1f, 0.3f, 0.5f, 1},
                                           {0.2f, 0.6f, 0.6f, 0},
                                           {4, 1, 0.3f, 1},
                                           {0, 0, 0, 0.5f},
                                           {0.5f, 0.5f, 0.4f, 2},
                                           {1, 1, 1, 0},
                                           {0, 0, 0, 0}}};
  for (size_t i = 0; i < WATER_ROWS; ++i)
    for (size_t k = 0; k < 4; ++k) rows[4 * i + k] = r[i][k];
  s.water_rows.push_back(rows);
  return s;
}

TEST(RemasterView, WaterShowsWhatLiesBehindItAndStillWaterStaysFlat) {
  const scene::Scene sc = pond_scene();
  gpu().install_scene(sc);
  Gpu& g = gpu();
  Shot s = ground_shot(sc, false);
  s.camera.eye = {6, 12, 0};  // the pond over the picture's middle, the red patch under it
  s.view.water_reflections = false;
  g.shot_time = 0.0f;
  const Picture early = draw(s);
  g.shot_time = 3.0f;
  const Picture late = draw(s);
  Shot dry = s;
  dry.view.water = false;
  const Picture bare = draw(dry);
  g.shot_time.reset();
  ASSERT_TRUE(render_test::env().errors.empty());
  // The pond spans x 2..10 (pixels 21..43 of 64 at 32 px per 12 m), z -3..3.
  // Over the red patch (x 4..8) the water is redder than over the grey.
  const Px over_red = early.at(N / 2, N / 2), over_grey = early.at(24, N / 2);
  EXPECT_NE(over_red, bare.at(N / 2, N / 2)) << "the water is drawn";
  EXPECT_GT(over_red[0] - over_red[2], over_grey[0] - over_grey[2] + 20)
      << "the red patch shows through the water";
  // Still water: its outline does not move; beyond it nothing changes.
  for (uint32_t y = 0; y < N; ++y)
    for (uint32_t x = 0; x < N; ++x) {
      const bool wet_early = early.at(x, y) != bare.at(x, y);
      const bool wet_late = late.at(x, y) != bare.at(x, y);
      ASSERT_EQ(wet_early, wet_late) << x << "," << y;
    }
}

// The ground scene with a 20 m grass square over its middle: one body of
// 8 shells, 0.3 m high, two cells a metre, still (no sway), far from its
// outline on the edge map (so the scene has a trail).
scene::Scene grass_scene() {
  scene::Scene s = ground_scene();
  s.car_meshes.clear();
  s.grass = up_square(-10, -10, 10, 10, 0, {0.3f, 0.6f, 0.2f, 10});
  for (Vertex& v : s.grass) v.env = mesh::GRASS_ENV;
  s.grass_rows.push_back({0.3f, 2,    1.3f, 8,     80,    0, 0.45f, 1,     1,  1,
                          1,    0.6f, 1.1f, 1.12f, 0.85f, 0, 18,    0.03f, 35, 0.5f});
  s.grass_edges = scene::GrassEdges{.texels = std::vector<uint8_t>(40 * 40, 255),
                                    .width = 40,
                                    .height = 40,
                                    .texel = 0.5f,
                                    .origin = {-10, -10},
                                    .scale = 2};
  return s;
}

TEST(RemasterView, ACarPressesTheGrassAndItsTrailSpringsBack) {
  const scene::Scene sc = grass_scene();
  gpu().install_scene(sc);
  Gpu& g = gpu();
  ASSERT_TRUE(g.scene()->grass_trail.trail);
  g.shot_time = 0.0f;
  Shot s = ground_shot(sc, false);
  s.camera.eye = {0, 3, 0};  // 3 m over the grass: about 10 px a metre
  auto at = [&](std::optional<double> time, bool car) {
    s.frame.sim_time = time;
    s.frame.grass_cars.clear();
    if (car)
      s.frame.grass_cars.push_back(
          {.position = {0, 0, 0}, .half_length = 1.5f, .half_width = 0.8f, .forward = {0, 1}});
    return draw(s);
  };
  const Picture bare = at(std::nullopt, false);
  const Picture pressed = at(10.0, true);
  const Picture trail = at(10.1, false);   // the car gone, its footprint kept
  const Picture sprung = at(16.0, false);  // later than TRAIL_RELAX (5 s)
  g.shot_time.reset();
  ASSERT_TRUE(render_test::env().errors.empty());
  // Pixels that differ from the bare grass near the footprint's middle and
  // at the picture's left and right edges (beyond 1.5 x the half width).
  auto changed = [&](const Picture& p, uint32_t x0, uint32_t x1) {
    int n = 0;
    for (uint32_t y = 16; y < 48; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += std::abs(luma(p.at(x, y)) - luma(bare.at(x, y))) > 8;
    return n;
  };
  EXPECT_GT(changed(pressed, 26, 38), 60) << "the car flattens the grass under it";
  EXPECT_GT(changed(trail, 26, 38), 60) << "the trail keeps it flat";
  EXPECT_EQ(changed(pressed, 0, 6) + changed(pressed, 58, 64), 0) << "beside the car";
  EXPECT_EQ(changed(sprung, 0, 64), 0) << "sprung back";
}

TEST(RemasterView, APassWhosePipelineWasNotBuiltIsSkippedWithOneMessage) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  Gpu& g = gpu();
  struct Case {
    const char* message;
    gpu::RenderPipeline& (*slot)(Gpu&);
  };
  const Case cases[] = {
      {"post skipped", [](Gpu& g) -> gpu::RenderPipeline& { return g.init_post().post; }},
      {"bloom skipped", [](Gpu& g) -> gpu::RenderPipeline& { return g.init_bloom().prefilter; }},
      {"car shadow skipped",
       [](Gpu& g) -> gpu::RenderPipeline& { return g.init_car_shadow().caster; }}};
  for (const Case& c : cases) {
    gpu::RenderPipeline& slot = c.slot(g);
    const gpu::RenderPipeline kept = slot;
    slot = gpu::RenderPipeline{};  // as if building it had failed
    Shot s = ground_shot(sc, true);
    s.view.bloom = 50;
    testing::internal::CaptureStderr();
    draw(s, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    slot = kept;
    EXPECT_TRUE(render_test::env().errors.empty()) << c.message;
    const size_t at = err.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.message << ": " << err;
    EXPECT_EQ(err.find(c.message, at + 1), std::string::npos) << "reported once: " << err;
  }
  const Picture p = draw(ground_shot(sc, true));
  EXPECT_GT(luma(p.at(2, 2)), 40) << "drawn again once the pipelines are back";
}

// Each anti-aliasing kind softens the red patch's hard edge (turned
// diagonal in the picture): pixels between the red and the grey appear
// that the view without anti-aliasing does not have.
TEST(RemasterView, EachAntiAliasingKindSoftensAHardEdge) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  Gpu& g = gpu();
  const uint32_t cap = g.msaa_cap;
  g.msaa_cap = 16;
  auto between = [&](void (*set)(Shot&), uint32_t frames) {
    Shot s = ground_shot(sc, false);
    s.camera.eye = {6, 12, 0};
    s.camera.yaw = 0.4f;  // the patch's edges run slanted across the picture
    s.view.render_aa = RenderAaKind::Off;
    s.view.post_aa = PostAaKind::Off;
    set(s);
    g.frames.remaster.clear();
    const Picture p = draw(s, frames);
    int n = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x) {
        const Px c = p.at(x, y);
        // Redder than the grey ground, less red than the patch.
        const int red = c[0] - c[1];
        n += red > 20 && red < 110;
      }
    return n;
  };
  const int off = between([](Shot&) {}, 1);
  struct Case {
    const char* name;
    void (*set)(Shot&);
    uint32_t frames;
  };
  const Case cases[] = {
      {"msaa 4x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Msaa, s.view.render_aa_strength = 37; }, 1},
      {"ssaa 4x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Ssaa, s.view.render_aa_strength = 37; }, 1},
      {"fxaa", [](Shot& s) { s.view.post_aa = PostAaKind::Fxaa; }, 1},
      {"smaa", [](Shot& s) { s.view.post_aa = PostAaKind::Smaa; }, 1},
      {"taa", [](Shot& s) { s.view.post_aa = PostAaKind::Taa; }, 8},
  };
  for (const Case& c : cases) {
    const int n = between(c.set, c.frames);
    EXPECT_GT(n, off + 3) << c.name << " vs " << off;
  }
  g.msaa_cap = cap;
  ASSERT_TRUE(render_test::env().errors.empty());
}

// Bloom spreads a bright lamp's light beyond the lamp's own glow.
TEST(RemasterView, BloomSpreadsABrightLamp) {
  scene::Scene sc = ground_scene();
  scene::Halo lamp;
  lamp.p0 = lamp.p1 = {0, 1, 0};
  lamp.colour = {1, 1, 1};
  lamp.tint = {30, 30, 30};  // far over the bloom threshold
  lamp.size = 1.0f;
  sc.halos.push_back(lamp);
  gpu().install_scene(sc);
  Shot s = ground_shot(sc, false);
  s.view.lens_flares = false;
  s.view.bloom = 100;
  const Picture bloomed = draw(s);
  s.view.bloom = 0;
  const Picture plain = draw(s);
  // The glow's quad reaches 1 m from the lamp, 3 pixels at 11 m; six
  // pixels off it only the bloom reaches.
  int gain = 0;
  for (auto [x, y] : {std::pair{N / 2 + 6, N / 2}, {N / 2 - 6, N / 2}, {N / 2, N / 2 + 6}})
    gain = std::max(gain, luma(bloomed.at(x, y)) - luma(plain.at(x, y)));
  EXPECT_GT(gain, 6);
  EXPECT_LE(luma(bloomed.at(2, 2)) - luma(plain.at(2, 2)), 2) << "far from the lamp";
  ASSERT_TRUE(render_test::env().errors.empty());
}

// SSAA that would ask for a target beyond the device's size limit draws at
// the stop that fits and says so once on stderr.
TEST(RemasterView, SsaaBeyondTheDeviceLimitIsLoweredAndReportedOnce) {
  const scene::Scene sc = ground_scene();
  gpu().install_scene(sc);
  Gpu& g = gpu();
  const uint32_t limit = g.max_texture_2d;
  g.max_texture_2d = 100;  // 64 x 64 at 4x would be 128 x 128
  g.frames.ssaa_reported = false;
  Shot s = ground_shot(sc, true);
  s.view.render_aa = RenderAaKind::Ssaa;
  s.view.render_aa_strength = 37;
  g.frames.remaster.clear();
  testing::internal::CaptureStderr();
  draw(s, 2);
  const std::string err = testing::internal::GetCapturedStderr();
  g.max_texture_2d = limit;
  ASSERT_TRUE(render_test::env().errors.empty());
  const std::string message = "SSAA lowered to 2x";
  const size_t at = err.find(message);
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(message, at + 1), std::string::npos) << "once: " << err;
  for (const auto& [key, t] : g.frames.remaster) EXPECT_LE(key.render_width, 100u);
}

TEST(RemasterView, OptionSetsDrawWithoutErrorsOrNonFiniteTexels) {
  scene::Scene sc = ground_scene();
  // A street lamp in view: its halo and its flare, measured on the main
  // depth of every sample count.
  scene::Halo lamp;
  lamp.p0 = lamp.p1 = {2, 4, -6};
  lamp.colour = {1, 0.9f, 0.7f};
  lamp.size = 0.3f;
  sc.halos.push_back(lamp);
  gpu().install_scene(sc);
  Gpu& g = gpu();
  const uint32_t cap = g.msaa_cap;
  g.msaa_cap = 16;  // the tiny scene is cheap enough to multisample on llvmpipe
  struct Case {
    const char* name;
    void (*set)(Shot&);
  };
  const Case cases[] = {
      {"defaults", [](Shot&) {}},
      {"msaa 2x", [](Shot& s) { s.view.render_aa_strength = 12; }},
      {"msaa 4x", [](Shot& s) { s.view.render_aa_strength = 37; }},
      {"msaa 8x", [](Shot& s) { s.view.render_aa_strength = 62; }},
      {"msaa 16x", [](Shot& s) { s.view.render_aa_strength = 87; }},
      {"ssaa 2x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Ssaa, s.view.render_aa_strength = 12; }},
      {"ssaa 4x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Ssaa, s.view.render_aa_strength = 37; }},
      {"ssaa 8x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Ssaa, s.view.render_aa_strength = 62; }},
      {"ssaa 16x",
       [](Shot& s) { s.view.render_aa = RenderAaKind::Ssaa, s.view.render_aa_strength = 87; }},
      {"taa", [](Shot& s) { s.view.post_aa = PostAaKind::Taa; }},
      {"smaa", [](Shot& s) { s.view.post_aa = PostAaKind::Smaa; }},
      {"fxaa", [](Shot& s) { s.view.post_aa = PostAaKind::Fxaa; }},
      {"ssao and bloom off", [](Shot& s) { s.view.ssao = 0, s.view.bloom = 0; }},
      {"dof", [](Shot& s) { s.frame.focus = 8.0f; }},
      {"velocity blur and taa",
       [](Shot& s) { s.view.motion_blur = true, s.view.post_aa = PostAaKind::Taa; }},
      {"hdr off", [](Shot& s) { s.view.hdr = false, s.view.render_aa = RenderAaKind::Off; }},
      {"hdr off, msaa and smaa",
       [](Shot& s) { s.view.hdr = false, s.view.post_aa = PostAaKind::Smaa; }},
      {"mirror viewport", [](Shot& s) {
         s.frame.viewport = Viewport{8, 4, 40, 20};
         s.frame.mirrored = true;
       }}};
  for (const Case& c : cases) {
    Shot s;
    s.view.graphics_mode = GraphicsMode::Remaster;
    s.frame.scene = &sc;
    s.camera.eye = {0, 3, 12};
    s.camera.pitch = -0.2f;
    s.frame.cars.push_back({.model = 0, .matrix = IDENTITY});
    c.set(s);
    g.frames.remaster.clear();
    const Picture p = draw(s, 2);  // the second frame has history
    ASSERT_TRUE(render_test::env().errors.empty()) << c.name;
    // The scene textures hold finite values only.
    for (auto& [key, t] : g.frames.remaster) {
      if (!key.hdr) continue;
      for (float v : render_test::read_halves(t.scene, 4)) ASSERT_TRUE(std::isfinite(v)) << c.name;
    }
    // Something lit was drawn: the picture is neither black nor one colour.
    int lo = 255, hi = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x)
        lo = std::min(lo, luma(p.at(x, y))), hi = std::max(hi, luma(p.at(x, y)));
    EXPECT_GT(hi, 40) << c.name;
    EXPECT_GT(hi - lo, 10) << c.name;
  }
  g.msaa_cap = cap;
}

}  // namespace
}  // namespace kelvview::render
