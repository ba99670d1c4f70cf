// The sample game's track loads whole: its report header, its stages and
// the pieces the scene load finds in it.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelv-data/text.hpp"
#include "kelv-sim/world.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/scene/holo_road.hpp"
#include "kelvview/scene/hooks.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
using kelvview::loading::LoadProgress;
using kelvview::loading::Stage;

TEST(SceneSample, OvalLoadsWhole) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto progress = std::make_shared<LoadProgress>();
  std::vector<float> car_stages;
  SceneHooks hooks = default_hooks();
  hooks.imported_car = [&](const ImportInput&) {
    car_stages.push_back(progress->stage_fraction());
    return std::optional<ImportedCar>();
  };
  testing::internal::CaptureStderr();
  const auto s = load_scene(dir.path(), 1, {1, 2, 3}, {}, false, {}, progress, hooks);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s) << s.error();
  // The sample's own files load without a warning: only the lines that say
  // where the recipes and fixes came from.
  for (const kelv_data::text::Line& line : kelv_data::text::lines(said))
    EXPECT_TRUE(line.text.find(" body recipe from ") != std::string_view::npos ||
                line.text.find(" body fixes from ") != std::string_view::npos)
        << line.text;
  EXPECT_EQ(
      s->report,
      "track 1 'Oval Park': 35 cells, 856 world tris, 6 scene objects, 44 textures (0 missing), "
      "554 AI nodes; car01 'Red Arrow' (generated body 70466 tris, wheels 24032, fixes 1 of 1), "
      "car02 'Blue Comet' (generated body 55786 tris, wheels 5888), car03 'Green Hornet' "
      "(generated body 43724 tris, wheels 5888); texture pack 512px: 2 colour, 1 normal, 1 "
      "roughness; sky HDRI 512x256, its sun az 31 el 54 deg, the track's sun az 31 el 54 deg; "
      "water 2 "
      "bodies, 32780 tris, bed 33038 tris; 2 clouds; trees 3 as models (92 tris); world fill 21 "
      "pieces, 1789 tris; grass 2 "
      "bodies (1623 tris, meadow grass.iff, verge gras1 drawn, edge map 1802x1802 at 0.5 m)");
  EXPECT_EQ(car_stages, (std::vector<float>{0, 1 / 3.0f, 2 / 3.0f}));
  std::vector<Stage> stages;
  for (const auto& e : progress->log()) stages.push_back(e.stage);
  EXPECT_EQ(stages, (std::vector<Stage>{Stage::World, Stage::Cars, Stage::Scene, Stage::Remaster}));

  // Ten lamp posts, each its halo and light; the sign's faces reflect.
  EXPECT_EQ(s->halos.size(), 10u);
  EXPECT_EQ(s->lamp_lights.size(), 10u);
  for (const LampLight& l : s->lamp_lights) EXPECT_FLOAT_EQ(l.range, 19.5f);
  EXPECT_TRUE(
      std::any_of(s->world.begin(), s->world.end(), [](const Vertex& v) { return v.env == 8.0f; }));
  // The remaster folder's fog file (version 1) over track 1's defaults.
  EXPECT_EQ(s->fog.start, 30.0f);
  EXPECT_NEAR(s->fog.density, 0.2f, 1e-6f);
  EXPECT_EQ(s->fog.full, fog::TABLE[0].full);
  // The remaster folder's pack: the road (track folder, with its normal and
  // roughness) and the wall (shared folder), each on its classic layer.
  const auto layer_of = [&](std::string_view name) {
    const auto it = std::find(s->world_texture_names.begin(), s->world_texture_names.end(), name);
    EXPECT_NE(it, s->world_texture_names.end()) << name;
    for (const Vertex& v : s->world)
      if (v.layer >= 0 && s->world_tri_texture[size_t(&v - s->world.data()) / 3] ==
                              uint32_t(it - s->world_texture_names.begin()))
        return size_t(v.layer);
    return size_t(0);
  };
  ASSERT_EQ(s->texture_pack.ids.size(), 44u);  // the layers the report counts
  EXPECT_EQ(s->texture_pack.ids[layer_of("road.iff")], (std::array<int32_t, 2>{1, 2}));
  EXPECT_EQ(s->texture_pack.ids[layer_of("wall.iff")], (std::array<int32_t, 2>{0, -1}));
  // The sky: the sample's picture, its sun where the track's light comes from.
  ASSERT_TRUE(s->sky);
  EXPECT_EQ(s->sky->levels, 10u);
  EXPECT_EQ(s->sky->yaw, 10.0f);
  EXPECT_EQ(s->sky->exposure, 1.0f);
  EXPECT_TRUE(s->env_layer);
  ASSERT_TRUE(s->background);
  EXPECT_EQ(s->background->width, 256u);
  EXPECT_EQ(s->effect_textures.smoke.size(), 9u);
  EXPECT_EQ(s->effect_textures.sparks.size(), 6u);
  EXPECT_EQ(s->props.size(), 9u);
  EXPECT_EQ(s->props[0].size(), 30u);  // a cone: four sides and a top, which the fill copies
  EXPECT_FALSE(s->props[6].empty());   // the winner's emblem
  EXPECT_EQ(s->prop_names[7], "second");
  // Cars: painted bodies with four lamps, four textured wheels.
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_FALSE(s->car_meshes[5 * c].empty());
    EXPECT_EQ(s->car_halos[5 * c].size(), 4u);
    for (size_t w = 1; w < 5; ++w) EXPECT_FALSE(s->car_meshes[5 * c + w].empty());
    EXPECT_FLOAT_EQ(s->wheel_hubs[c].radius, 0.3f);
    EXPECT_FLOAT_EQ(s->wheel_widths[c][0], 0.12f);
  }
  EXPECT_EQ(s->car_colours[1], (std::array<uint8_t, 9>{40, 70, 200, 30, 30, 30, 220, 220, 220}));
}

// The infield pond's ground is open under the water, so the bed the
// remaster sinks below it is what shows through; only the island keeps its
// ground (3 cm under the water that fills over it).
TEST(SceneSample, PondBedIsNotCoveredByTheGround) {
  const auto s = load_scene(kelv_test::sample_game_without_bodies_dir(), 1, {}, {}, false, {},
                            nullptr, default_hooks());
  ASSERT_TRUE(s) << s.error();
  ASSERT_EQ(s->water_tri.size(), s->world.size() / 3);
  const auto covers = [&](size_t t, float x, float z) {
    const Vertex* v = &s->world[3 * t];
    const auto side = [&](const Vertex& a, const Vertex& b) {
      return (b.pos[0] - a.pos[0]) * (z - a.pos[2]) - (b.pos[2] - a.pos[2]) * (x - a.pos[0]);
    };
    const float d0 = side(v[0], v[1]), d1 = side(v[1], v[2]), d2 = side(v[2], v[0]);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
  };
  size_t taken = 0;
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};  // the pond's extent in x and z
  for (size_t t = 0; t < s->water_tri.size(); ++t) {
    if (!s->water_tri[t]) continue;
    ++taken;
    const Vertex* v = &s->world[3 * t];
    for (size_t k = 0; k < 3; ++k)
      for (size_t a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], v[k].pos[2 * a]);
        hi[a] = std::max(hi[a], v[k].pos[2 * a]);
      }
    const float x = (v[0].pos[0] + v[1].pos[0] + v[2].pos[0]) / 3,
                z = (v[0].pos[2] + v[1].pos[2] + v[2].pos[2]) / 3;
    for (size_t u = 0; u < s->water_tri.size(); ++u)
      if (!s->water_tri[u]) {
        EXPECT_FALSE(covers(u, x, z)) << "world tri " << u << " over water tri " << t;
      }
  }
  EXPECT_GT(taken, 0u);
  float deepest = 0;
  for (const Vertex& v : s->water_bed)
    if (v.pos[0] >= lo[0] && v.pos[0] <= hi[0] && v.pos[2] >= lo[1] && v.pos[2] <= hi[1])
      deepest = std::min(deepest, v.pos[1]);
  EXPECT_LT(deepest, -0.5f);  // BedDepth 1 below the pond's 3 cm level
}

TEST(SceneSample, OvalHologramRoad) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  const auto s = Scene::load_track_only(dir.path(), 1, {1});
  ASSERT_TRUE(s) << s.error();
  EXPECT_TRUE(s->report.ends_with(
      "; car01 'Red Arrow' (generated body 70466 tris, wheels 24032, fixes 1 of 1); "
      "hologram "
      "scene"))
      << s->report;
  const auto world = kelv_sim::world::World::load(dir.path(), 1);
  ASSERT_TRUE(world) << world.error();
  const auto lines = build_holo_road(s->world, *world);
  EXPECT_GT(lines.size(), 1000u);
  // Lines lie on the ground (the road 2 cm over it), never on walls or lamps.
  for (const Vertex& v : lines) EXPECT_LE(v.pos[1], 0.05f);
}

}  // namespace
