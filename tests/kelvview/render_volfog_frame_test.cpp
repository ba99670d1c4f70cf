// The volumetric fog in the remaster frame (Gpu::draw_frame at 64 x 64 on
// llvmpipe): the plan runs it in the main view of the volumetric style only;
// a long grey ground under a blue fog keeps its near ground and turns to the
// fog's colour far away, the volume's haze fogs the ground before the
// distance ramp starts, at one and four samples and with HDR off, without a
// device error; a new scene restarts the volume's history; a roof between
// the sun and the haze darkens the haze under it (the fog shadow map), and a
// wall of the world fill casts a light shaft with the sun low ahead.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::Px;

constexpr uint32_t N = 64;

TEST(VolFogFrame, PlanRunsTheVolumeInTheMainViewOfTheVolumetricStyleOnly) {
  struct Case {
    FogStyle style;
    bool fog, main_view, volume;
  };
  const Case cases[] = {
      {FogStyle::Volumetric, true, true, true},   {FogStyle::Volumetric, true, false, false},
      {FogStyle::Volumetric, false, true, false}, {FogStyle::Enhanced, true, true, false},
      {FogStyle::Classic, true, true, false},
  };
  const uint32_t counts[] = {1, 4};
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = GraphicsMode::Remaster;
    v.fog_style = c.style;
    v.fog = c.fog;
    const RemasterPlan p = plan_remaster(v, 64, 64, counts, 8192, c.main_view, false, false);
    EXPECT_EQ(p.volfog, c.volume) << int(c.style) << c.fog << c.main_view;
  }
}

Vertex vtx(float x, float y, float z, std::array<float, 4> c) {
  Vertex v;
  v.pos = {x, y, z};
  v.color = c;
  v.layer = -1;
  v.normal = {0, 1, 0};
  return v;
}

// A grey ground 400 m long ahead of the origin (looking down -z), a white
// sky, the sun overhead, and a blue fog whose ramp runs from `start` to
// `full` metres over a haze of `density`.
scene::Scene long_ground(float start, float full, float density) {
  scene::Scene s;
  s.textures.assign(1, std::vector<uint8_t>(256 * 256 * 4, 255));
  const std::array<float, 4> grey{0.6f, 0.6f, 0.6f, 1};
  auto v = [&](float x, float z) { return vtx(x, 0, z, grey); };
  s.world = {v(-200, 10), v(200, 10), v(200, -400), v(-200, 10), v(200, -400), v(-200, -400)};
  s.light_dir = {0, 1, 0};
  s.light_colour = {1, 1, 1};
  s.object_ambient = {0.3f, 0.3f, 0.3f};
  s.sky_top = s.sky_bottom = {1, 1, 1};
  s.view_distance = 300;
  s.fog.start = start;
  s.fog.full = full;
  s.fog.density = density;
  s.fog.glow = 0;
  s.fog.colour = {.kind = scene::FogColour::Kind::Rgb, .rgb = {0.1f, 0.3f, 0.9f}};
  return s;
}

struct Look {
  const char* name;
  uint32_t msaa_strength;  // 0: no MSAA
  bool hdr;
};

struct Picture {
  std::vector<uint8_t> pixels;
  Px at(const std::array<float, 2>& p) const {
    return render_test::px(pixels, N, uint32_t(p[0]), uint32_t(p[1]));
  }
};

// Two frames (the second with the volume's history) of the camera 2 m above
// the origin looking along the ground.
Picture draw(const scene::Scene& sc, const Look& look, bool fog, FogStyle style) {
  RemasterView view;
  view.graphics_mode = GraphicsMode::Remaster;
  view.fog = fog;
  view.fog_style = style;
  view.ssao = 0;
  view.bloom = 0;
  view.hdr = look.hdr;
  view.render_aa = look.msaa_strength ? RenderAaKind::Msaa : RenderAaKind::Off;
  view.render_aa_strength = look.msaa_strength;
  Frame frame;
  frame.scene = &sc;
  Camera camera;
  camera.eye = {0, 2, 0};
  Gpu& g = gpu();
  gpu::Texture tex = render_test::target(N, N);
  auto depth = g.depth_target(N, N);
  for (int i = 0; i < 2; ++i) {
    auto enc = g.device.create_command_encoder();
    g.draw_frame(enc, tex.create_view(), depth, N, N, camera, view, frame);
    render_test::submit(enc);
  }
  return {render_test::read_rgba8(tex)};
}

// The pixel of the ground `d` metres ahead.
std::array<float, 2> ground_at(float d) {
  Camera camera;
  camera.eye = {0, 2, 0};
  const auto p = project_point(camera, RemasterView{}.fov_x, float(N), float(N), {0, 0, -d});
  EXPECT_TRUE(p.has_value());
  return p.value_or(std::array<float, 2>{0, 0});
}

const Look LOOKS[] = {{"one sample", 0, true}, {"4x msaa", 37, true}, {"hdr off", 0, false}};

TEST(VolFogFrame, TheVolumeFogsFarGroundAndLeavesNearGround) {
  const scene::Scene sc = long_ground(8, 40, 0);
  gpu().install_scene(sc);
  const auto near_px = ground_at(3), far_px = ground_at(120);
  for (const Look& look : LOOKS) {
    const volfog::History& history = gpu().init_volfog().history;
    const uint32_t before = history.frame;
    const Picture clear = draw(sc, look, false, FogStyle::Volumetric);
    EXPECT_EQ(history.frame, before) << look.name << ": no volume without fog";
    const Picture fogged = draw(sc, look, true, FogStyle::Volumetric);
    EXPECT_EQ(history.frame, before + 2) << look.name << ": the volume drawn in both frames";
    ASSERT_TRUE(render_test::env().errors.empty()) << look.name;
    const Px near_clear = clear.at(near_px), near_fog = fogged.at(near_px);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(near_fog[c], near_clear[c], 10) << look.name << c;
    const Px far_clear = clear.at(far_px), far_fog = fogged.at(far_px);
    EXPECT_NEAR(far_clear[2], far_clear[0], 12) << look.name << ": grey without fog";
    EXPECT_GT(far_fog[2], far_fog[0] + 80) << look.name << ": the fog's blue far away";
  }
}

TEST(VolFogFrame, ANewSceneRestartsTheVolumesHistory) {
  const scene::Scene sc = long_ground(8, 40, 0);
  gpu().install_scene(sc);
  const volfog::History& history = gpu().init_volfog().history;
  (void)draw(sc, LOOKS[0], true, FogStyle::Volumetric);
  EXPECT_EQ(history.run, 2u);  // the second frame blended the first
  gpu().install_scene(sc);
  EXPECT_FALSE(history.previous);
  (void)draw(sc, LOOKS[0], true, FogStyle::Volumetric);
  EXPECT_EQ(history.run, 2u);  // restarted, not 4
}

TEST(VolFogFrame, TheVolumesHazeFogsTheGroundBeforeTheRampStarts) {
  // The ramp starts beyond the far plane: only the volume's haze fogs.
  const scene::Scene thin = long_ground(400, 500, 0), haze = long_ground(400, 500, 40);
  const auto px = ground_at(12);
  for (const Look& look : LOOKS) {
    gpu().install_scene(thin);
    const Picture a = draw(thin, look, true, FogStyle::Volumetric);
    gpu().install_scene(haze);
    const Picture b = draw(haze, look, true, FogStyle::Volumetric);
    ASSERT_TRUE(render_test::env().errors.empty()) << look.name;
    const Px clear = a.at(px), hazy = b.at(px);
    EXPECT_NEAR(clear[2], clear[0], 12) << look.name << ": grey without haze";
    EXPECT_GT(hazy[2], hazy[0] + 40) << look.name << ": the haze's blue";
  }
}

TEST(VolFogFrame, ARoofCutsTheSunsLightOutOfTheHazeUnderIt) {
  // A dense haze lit only by the fog colour, darkened fully in the sun's
  // shadow; the sun overhead and a roof 6 m up over the camera and the
  // ground ahead.
  scene::Scene open = long_ground(400, 500, 20);
  open.fog.shafts = 1;
  scene::Scene roofed = open;
  const std::array<float, 4> white{1, 1, 1, 1};
  auto v = [&](float x, float z) { return vtx(x, 6, z, white); };
  const std::vector<Vertex> roof = {v(-10, 10), v(10, 10),  v(10, -60),
                                    v(-10, 10), v(10, -60), v(-10, -60)};
  roofed.world.insert(roofed.world.end(), roof.begin(), roof.end());
  const auto px = ground_at(20);
  gpu().install_scene(open);
  const Picture lit = draw(open, LOOKS[0], true, FogStyle::Volumetric);
  gpu().install_scene(roofed);
  const Picture shaded = draw(roofed, LOOKS[0], true, FogStyle::Volumetric);
  ASSERT_TRUE(render_test::env().errors.empty());
  EXPECT_GT(lit.at(px)[2], 150) << "the haze's blue in the sun";
  EXPECT_LT(shaded.at(px)[2], lit.at(px)[2] - 80) << "the haze under the roof";
}

// With the sun low ahead and the track's own haze and glow (the defaults a
// track starts from), a wall of the world fill off to the left (a building
// beside the track) casts a light shaft: the air in its shadow, between the
// eye and the wall, lacks the sun's glow, so the ground seen through it is
// darker than the ground seen through the lit air on the right. The
// enhanced fog, which has no shafts, shows both alike.
TEST(VolFogFrame, AWallCastsALightShaftWithTheSunLowAhead) {
  scene::Scene sc = long_ground(36, 180, scene::FogTune::BASE.density);
  sc.fog.glow = scene::FogTune::BASE.glow;
  sc.fog.anisotropy = scene::FogTune::BASE.anisotropy;
  sc.fog.shafts = scene::FogTune::BASE.shafts;
  sc.fog.colour = {.kind = scene::FogColour::Kind::Rgb, .rgb = {0.7f, 0.75f, 0.8f}};
  const float len = std::sqrt(1 + 0.25f * 0.25f);
  sc.light_dir = {0, 0.25f / len, -1 / len};
  sc.light_colour = {1, 0.95f, 0.85f};
  const std::array<float, 4> dark{0.2f, 0.2f, 0.2f, 1};
  auto w = [&](float x, float y) { return vtx(x, y, -40, dark); };
  const std::vector<Vertex> wall = {w(-40, 0), w(-1, 0),  w(-1, 30),
                                    w(-40, 0), w(-1, 30), w(-40, 30)};
  sc.fill = wall;
  gpu().install_scene(sc);
  Camera camera;
  camera.eye = {0, 2, 0};
  auto at = [&](float x, float d) {
    const auto p = project_point(camera, RemasterView{}.fov_x, float(N), float(N), {x, 0, -d});
    EXPECT_TRUE(p.has_value());
    return p.value_or(std::array<float, 2>{0, 0});
  };
  auto luma = [](Px p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; };
  for (FogStyle style : {FogStyle::Volumetric, FogStyle::Enhanced}) {
    const Picture pic = draw(sc, LOOKS[0], true, style);
    ASSERT_TRUE(render_test::env().errors.empty());
    // Through more air the shaft stands out more.
    for (const auto& [d, least] : {std::pair{12.0f, 2}, std::pair{24.0f, 6}}) {
      const int shaft = luma(pic.at(at(8, d))) - luma(pic.at(at(-8, d)));
      if (style == FogStyle::Volumetric)
        EXPECT_GE(shaft, least) << "the lit air against the wall's shadow, " << d << " m ahead";
      else
        EXPECT_LE(std::abs(shaft), 2) << "no shafts in the enhanced fog, " << d << " m ahead";
    }
  }
}

}  // namespace
}  // namespace kelvview::render
