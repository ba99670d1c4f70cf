// Scene::load over small track folders written here: the errors that end a
// load, the stages it reports, cancelling, the hologram scene, the cars and
// the hooks of the steps other subsystems fill.
#include <gtest/gtest.h>

#include <atomic>

#include <fmt/format.h>

#include "kelv-data/myw.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/scene/hooks.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/ai_line_writer.hpp"
#include "support/gltf_writer.hpp"
#include "support/ilbm_writer.hpp"
#include "support/myo_writer.hpp"
#include "support/myw_writer.hpp"
#include "support/pdi_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
using kelv_data::myo::MyoPoly;
using kelvview::loading::LoadProgress;
using kelvview::loading::Stage;

// The kind decides how many colours the polygon gets: four for kinds 5 and 7, three for 4 and 6,
// one for the rest. Kinds 8 and 9 also get normal index 0 at each corner, so a model that uses
// them needs at least one entry in its normals list, as car_model has. Kinds up to 7 get a trailer
// instead.
MyoPoly poly(uint8_t kind, std::vector<uint16_t> corners, std::array<uint8_t, 4> colour,
             uint8_t flags = 0) {
  MyoPoly p;
  p.kind = kind;
  p.flags = flags;
  p.corners = std::move(corners);
  p.colours.assign(kind == 5 ? 4 : (kind == 4 || kind == 6) ? 3 : kind == 7 ? 4 : 1, colour);
  if (kind == 8 || kind == 9) p.corner_normals.assign(p.corners.size(), 0);
  if (kind <= 7) p.trailer = 0;
  return p;
}

// Two cells: a textured road quad ("road.iff") and a flat triangle in cell 0,
// nothing in cell 1; one halo lamp 5 m up.
kelv_data::myw::Myw world() {
  // The expected values of several tests are worked out from these numbers: the quad gives two
  // triangles and the flat polygon one, so 3 triangles and 9 scene vertices. Another polygon here
  // changes the report text, the cell ranges and the per-triangle lists.
  kelv_data::myw::Myw w;
  w.grid = {2, 1};
  w.step = {64, 64};
  // Cell 0 draws object 0; the -1 in cell 1 means no object, so its triangle range comes out
  // empty.
  w.cells = {{0, -1, {0, 0}}, {-1, -1, {0, 0}}};
  w.cell_lights = {{}, {}};
  kelv_data::myw::MywObject o;
  // The fifth vertex, (5, 1, 5), is a corner of the flat triangle and lies right under the lamp at
  // height 6. That leaves 5 m between lamp and ground, the height the lamp's range is worked out
  // from.
  o.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {5, 1, 5}};
  o.planes = {{0, 1, 0, 0}};
  // Four coordinate pairs, one per corner of the road quad, read from texel_offset 0.
  o.texels = {0, 0, 63, 0, 63, 63, 0, 63};
  MyoPoly road = poly(3, {0, 1, 2, 3}, {200, 200, 200, 0});
  road.texture_ref = 12;
  road.texel_offset = 0;
  o.polygons = {road, poly(0, {0, 4, 1}, {10, 20, 30, 0})};
  w.objects = {o};
  w.texture_table = {1, 0};
  // The first and last names differ only in case. The table {1, 0} lists name 1 before name 0, the
  // order in which the loaded scene's texture keys are expected: Grass.iff, then road.iff.
  w.texture_names = {"road.iff", "Grass.iff", "ROAD.iff"};
  w.halos = {{0x02, 0, {5, 6, 5}, {5.2f, 6, 5}, {255, 255, 255}}};
  w.sun_rgb = {255, 255, 255};
  w.sun_intensity = 1;
  w.sun_dir = {0, 1, 0};
  return w;
}

std::vector<uint8_t> ilbm(uint8_t index) {
  // A 4 x 4 picture of one palette entry. Two planes address four colours: 0 is black, 1 white, 2
  // (200, 50, 0) and 3 blue, so ilbm(2) is an orange road and ilbm(1) a white halo.
  kelv_test::IlbmFile f{
      .width = 4,
      .height = 4,
      .planes = 2,
      .indexes = std::vector<uint8_t>(16, index),
      .cmap = std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 200, 50, 0, 0, 0, 255}};
  return kelv_test::write_ilbm(f);
}

// A car model: a paint quad of Colour1 and a plain triangle; one halo lamp.
std::vector<uint8_t> car_model() {
  kelv_data::myo::Myo m;
  m.version = 2;
  m.vertices = {{-1, 0.5f, -2}, {1, 0.5f, -2}, {1, 0.5f, 2}, {-1, 0.5f, 2}};
  m.planes = {{0, 1, 0, 0}};
  m.normals = {{0, 1, 0}};
  // The quad has the same 200, 0, 0 that the car sheets give as Colour1, which is what lets a look
  // override repaint it. Its flag 0x20 is what the tests later see as env 1. Quad and triangle
  // together make the 9 vertices expected of a body mesh.
  m.polygons = {poly(9, {0, 1, 2, 3}, {200, 0, 0, 0}, 0x20), poly(0, {0, 1, 2}, {50, 50, 50, 0})};
  m.halos = {{0x02, 0, {0.5f, 0.6f, 2}, {0.7f, 0.6f, 2}, {255, 255, 200}}};
  return kelv_test::myo_file(m);
}

std::vector<uint8_t> wheel_model() {
  kelv_data::myo::Myo m;
  // The extents matter: y and z reach 0.3, the expected wheel radius, and x reaches 0.12 on its
  // wider side, the expected wheel width. The single triangle makes a classic wheel easy to tell
  // by its 3 vertices.
  m.vertices = {{-0.1f, -0.3f, -0.3f}, {0.12f, 0.3f, -0.3f}, {0.1f, 0.3f, 0.3f}};
  m.planes = {{1, 0, 0, 0}};
  m.polygons = {poly(0, {0, 1, 2}, {20, 20, 20, 0})};
  return kelv_test::myo_file(m);
}

struct Track {
  kelv_test::TempDir dir;
  // The extra text is appended to the track sheet, so it must consist of whole lines. The hardware
  // switch picks which of two folders gets the world file; the sheet reads the same in both cases.
  explicit Track(std::string extra = "", bool hardware = true) {
    // BasePath is written with a backslash and a second word on purpose: the load has to turn it
    // into the folder Tracks/T.
    dir.write(
        "Game/Track1.trk",
        "TrackName  Test   Loop\nBasePath Tracks\\T extra\nFileName w.myw\nHalo Data/halo.iff\n"
        "BottomColour 160 160 160\n" +
            extra);
    dir.write_bytes(hardware ? "Tracks/T/Hardware/w.myw" : "Tracks/T/w.myw",
                    kelv_test::myw_file(world()).bytes);
    // Only road.iff gets a picture. Grass.iff is named by the world but has none here, and the
    // report still expects 0 missing.
    dir.write_bytes("Tracks/T/Packed/tex1.pdi",
                    kelv_test::PdiWriter().add("road.iff", ilbm(2)).bytes());
    dir.write_bytes("Data/halo.iff", ilbm(1));
    // Sheets exist for cars 1 to 3, so a test that wants a car without a sheet must use another
    // number, such as 7. The sheets name wheels 1 and 4 and the hubs FL and BL; the two right
    // wheels are left out, and the expected empty meshes and wheel counts depend on that.
    for (uint32_t c = 1; c <= 3; ++c) {
      dir.write(
          fmt::format("Game/car{:02}.car", c),
          fmt::format("CarName Car {}\nFileName Cars\\c{}\nColour1 200 0 0\nColour2 1 2 3\n"
                      "Colour3 4 5 6\nHalo Data/halo.iff\nWheel1 Cars\\wheel\nWheel4 Cars\\wheel\n"
                      "PhyWheelFL -0.8 0.5 1.4\nPhyWheelBL -0.8 0.5 -1.3\n",
                      c, c));
      // The sheet says Cars\c1 while the file is c10.MYO: a 0 and the extension follow the name
      // from the sheet. The wheel model is stored in the same way.
      dir.write_bytes(fmt::format("Cars/c{}0.MYO", c), car_model());
    }
    dir.write_bytes("Cars/wheel0.MYO", wheel_model());
  }
  const std::filesystem::path& root() const { return dir.path(); }
};

TEST(SceneLoad, ErrorsThatEndTheLoad) {
  struct Case {
    std::string what, sheet, want;
    bool world_in_base = false;
    // Replaces the world file with 300 bytes of value 1, so the file is found but cannot be
    // parsed.
    bool broken_world = false;
  } cases[] = {
      {"no BasePath", "FileName w.myw\n", "Game/Track1.trk: config key BasePath missing"},
      {"BasePath without value", "BasePath\nFileName w.myw\n",
       "Game/Track1.trk: config key BasePath missing"},
      {"no FileName", "BasePath Tracks/T\n", "Game/Track1.trk: config key FileName missing"},
      // A sheet cut short before its FileName line.
      {"truncated", "BasePath Tracks/T\nFileNa", "Game/Track1.trk: config key FileName missing"},
      {"world nowhere", "BasePath Tracks/T\nFileName none.myw\n", "missing Tracks/T/none.myw"},
      {"broken world", "BasePath Tracks/T\nFileName w.myw\n", "w.myw: not a MYW world", false,
       true},
  };
  for (const Case& c : cases) {
    kelv_test::TempDir dir;
    dir.write("Game/Track1.trk", c.sheet);
    // A world file is written for the sheet errors too, so that a case fails for its own reason
    // and not for want of a world.
    dir.write_bytes("Tracks/T/Hardware/w.myw", c.broken_world ? std::vector<uint8_t>(300, 1)
                                                              : kelv_test::myw_file(world()).bytes);
    const auto s = Scene::load_with_cars(dir.path(), 1, {}, {});
    // This has to be an ASSERT: the next line reads the error, which exists only when the load has
    // failed.
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.error(), c.want) << c.what;
  }
  // In an empty folder the track sheet itself is the first thing missing. The track number is not
  // padded in the name, unlike the two digits of a car sheet.
  kelv_test::TempDir empty;
  EXPECT_EQ(Scene::load_with_cars(empty.path(), 4, {}, {}).error(), "missing Game/Track4.trk");
  // A BasePath of two words takes the first; a world directly in BasePath loads.
  Track base_only("", false);
  EXPECT_TRUE(Scene::load_with_cars(base_only.root(), 1, {}, {}));
}

TEST(SceneLoad, WholeSceneAndReport) {
  Track t;
  kelv_data::ai_line::AiLineFile ai;
  // Two points give the 2 AI nodes of the report and the four entries expected in ai_line.
  ai.points = {{1, 1, 2, 2, 0, 0, 2, 0, 0}, {4, 1, 2, 2, 0, 0, 2, 0, 0}};
  t.dir.write_bytes("Tracks/T/AI/ai.dat", kelv_test::ai_line_bytes(ai));
  // The capture must begin before the load and be collected before the first assertion that can
  // end the test, or it would stay open for the tests after it.
  testing::internal::CaptureStderr();
  const auto s = Scene::load_with_cars(t.root(), 1, {1, 7}, {});
  // A car that is not shown says why, once.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("car07 not shown: missing Game/car07.car\n"), std::string::npos) << err;
  ASSERT_TRUE(s) << s.error();
  // The text is compared as a whole, so a change to its wording or order shows here. The counts
  // 17348 and 2944 come from the body and wheel generators behind the default hooks; a change to
  // their triangulation alters these numbers and those of the other tests that quote them.
  EXPECT_EQ(
      s->report,
      "track 1 'Test Loop': 2 cells, 3 world tris, 0 scene objects, 4 textures (0 missing), 2 AI "
      "nodes; car01 'Car 1' (generated body 17348 tris, wheels 2944), car07 not shown: missing "
      "Game/car07.car; grass 1 bodies (0 tris, "
      "meadow grass drawn)");
  // World: the quad textured, the triangle not.
  ASSERT_EQ(s->world.size(), 9u);
  // One entry per triangle, not per vertex: the two halves of the road share texture 0, and
  // UINT32_MAX marks the untextured triangle.
  EXPECT_EQ(s->world_tri_texture, (std::vector<uint32_t>{0, 0, UINT32_MAX}));
  EXPECT_EQ(s->world_cells[0], (WorldCell{0, 3, 236 + 24 * 2}));
  // The first two numbers are the start and end of a triangle range. Cell 0 covers 0 to 3; the
  // empty cell starts and ends at 3, and UINT64_MAX takes the place of the offset it does not
  // have.
  EXPECT_EQ(s->world_cells[1], (WorldCell{3, 3, UINT64_MAX}));
  EXPECT_EQ(s->world_texture_keys, (std::vector<std::string>{"Grass.iff", "road.iff"}));
  EXPECT_GE(s->world[0].layer, 0);
  EXPECT_EQ(s->world[8].layer, -1);
  // Lamps, AI line, props.
  ASSERT_EQ(s->halos.size(), 1u);
  ASSERT_EQ(s->lamp_lights.size(), 1u);
  // The lamp hangs 5 m above the ground point below it and the range is 2.5 times that height:
  // 12.5.
  EXPECT_FLOAT_EQ(s->lamp_lights[0].range, 12.5f);
  EXPECT_EQ(s->ai_line.size(), 4u);
  // Scene coordinates mirror the z of the files, hence the -1. The same change of sign shows in
  // the halos and wheel hubs below.
  EXPECT_EQ(s->start_pos, (Vec3{1, 0.3f, -1}));
  EXPECT_EQ(s->start_dir, (Vec3{0, 0, -1}));
  // The sheet names no props, yet three slots with these names exist and their meshes are empty.
  EXPECT_EQ(s->prop_names, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(s->props.size(), 3u);
  EXPECT_TRUE(s->props[0].empty());
  EXPECT_EQ(s->ground_level, 0);
  // The sun's z of 0 turns into -0.0 when mirrored. The comparison treats both zeros as equal.
  EXPECT_EQ(s->light_dir, (Vec3{0, 1, -0.0f}));
  EXPECT_TRUE(s->tyre_layer);
  // The scene's four, then the tree pack's.
  EXPECT_EQ(s->tree_pack_layer, 4u);
  EXPECT_EQ(s->textures.size(), 4u + kelvview::procgen::trees::pack()->layers.size());
  // Cars: the built one and the one without a sheet.
  EXPECT_EQ(s->car_labels, (std::vector<std::string>{"01 Car 1", "07"}));
  EXPECT_EQ(s->car_colours[0], (std::array<uint8_t, 9>{200, 0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s->car_colours[1], (std::array<uint8_t, 9>{}));
  // Five meshes per slot, the body and then the wheels FL, FR, BR and BL, so two cars make 10.
  // Mesh 1 is the front left wheel, mesh 2 is empty because the sheet has no Wheel2, and mesh 4 is
  // the back left wheel.
  ASSERT_EQ(s->car_meshes.size(), 10u);
  EXPECT_EQ(s->car_meshes[0].size(), 9u);
  EXPECT_EQ(s->car_meshes[0][0].env, 1.0f);
  EXPECT_EQ(s->car_meshes[1].size(), 3u);
  EXPECT_TRUE(s->car_meshes[2].empty());
  EXPECT_EQ(s->car_meshes[4].size(), 3u);
  EXPECT_EQ(s->car_halos[0].size(), 1u);
  EXPECT_EQ(s->car_halos[0][0].p0, (Vec3{0.5f, 0.6f, -2}));
  // The sheet's PhyWheelFL is -0.8 0.5 1.4. The hub is expected 0.2 further out, at x -1.0, and
  // with z mirrored to -1.4.
  EXPECT_FLOAT_EQ(s->wheel_hubs[0].hubs[0][0], -1.0f);
  EXPECT_FLOAT_EQ(s->wheel_hubs[0].hubs[0][2], -1.4f);
  EXPECT_FLOAT_EQ(s->wheel_hubs[0].radius, 0.3f);
  EXPECT_FLOAT_EQ(s->wheel_widths[0][0], 0.12f);
  // The front right wheel has no model to measure, so its width is the fallback of 0.15.
  EXPECT_EQ(s->wheel_widths[0][1], 0.15f);
  EXPECT_EQ(s->wheel_hubs[1], WheelHubs{});
  EXPECT_EQ(s->car_levels.size(), 2u);
  EXPECT_EQ(s->car_imports.size(), 2u);
}

TEST(SceneLoad, PaintFinishesOfALookOverride) {
  Track t;
  CarPaint blue;
  blue.finish = {1, 0, 0};
  blue.colour[0] = {0, 0, 200};
  // The key of the look override is the slot and not the car number: both slots drive car 1, and
  // only the second turns blue. Its body is mesh 5, the first mesh after the five of slot 0.
  const auto s = Scene::load_with_cars(t.root(), 1, {1, 1}, {{1, blue}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->car_meshes[0][0].env, 1.0f);
  EXPECT_FLOAT_EQ(s->car_meshes[0][0].color[0], 200 / 255.0f);
  // The first finish value of 1 raises env from 1 to 2 on the paint, while the slot without an
  // override stays at 1.
  EXPECT_EQ(s->car_meshes[5][0].env, 2.0f);
  EXPECT_FLOAT_EQ(s->car_meshes[5][0].color[2], 200 / 255.0f);
  EXPECT_EQ(s->car_meshes[5][0].color[0], 0);
}

TEST(SceneLoad, StagesCancelAndHologram) {
  Track t;
  auto progress = std::make_shared<LoadProgress>();
  std::vector<float> fractions;
  SceneHooks hooks = default_hooks();
  // The hook doubles as a probe: it runs once for each car and notes how far the stage has come at
  // that moment. Returning an empty optional means there is no imported model, so the car is built
  // in the usual way. The vector has no lock, so these calls must not overlap.
  hooks.imported_car = [&](const ImportInput&) {
    fractions.push_back(progress->stage_fraction());
    return std::optional<ImportedCar>();
  };
  const auto s = load_scene(t.root(), 1, {1, 2, 3}, {}, false, {}, progress, hooks);
  ASSERT_TRUE(s) << s.error();
  // The fraction is the share of cars already finished: with three cars, 0 before the first, then
  // 1/3 and 2/3.
  EXPECT_EQ(fractions, (std::vector<float>{0, 1 / 3.0f, 2 / 3.0f}));
  std::vector<Stage> stages;
  for (const auto& e : progress->log()) stages.push_back(e.stage);
  EXPECT_EQ(stages, (std::vector<Stage>{Stage::World, Stage::Cars, Stage::Scene, Stage::Remaster}));
  // The fraction is left at the last value reported in the Remaster stage; the load does not raise
  // it to 1 at the end.
  EXPECT_EQ(progress->stage_fraction(), 0.7f);

  // Cancelled during the car loop: the next report ends the load.
  auto cancelled = std::make_shared<LoadProgress>();
  hooks.imported_car = [&](const ImportInput& in) {
    // Cancelling inside the hook does not interrupt the car in hand. Car 2 of 3 is chosen so that
    // a report still follows within the loop.
    if (in.car == 2) cancelled->cancel();
    return std::optional<ImportedCar>();
  };
  EXPECT_EQ(load_scene(t.root(), 1, {1, 2, 3}, {}, false, {}, cancelled, hooks).error(),
            "cancelled");

  const auto h = Scene::load_track_only(t.root(), 1, {1});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->report.ends_with(
      "; car01 'Car 1' (generated body 17348 tris, wheels 2944); hologram scene"))
      << h->report;
  EXPECT_TRUE(h->props.empty());
  EXPECT_EQ(h->prop_names, (std::vector<std::string>{"first", "second", "third"}));
  // The hologram scene keeps the texture index of each triangle, although the vertices themselves
  // have layer -1 and are drawn without a texture.
  EXPECT_EQ(h->world_tri_texture, (std::vector<uint32_t>{0, 0, UINT32_MAX}));
  for (const Vertex& v : h->world) EXPECT_EQ(v.layer, -1);
  EXPECT_TRUE(h->halos.empty());
  EXPECT_TRUE(h->ai_line.empty());
  EXPECT_FALSE(h->effect_textures.hex);
  EXPECT_EQ(h->car_meshes.size(), 5u);
  EXPECT_EQ(h->textures.size(), 3u);  // placeholder and the tyre pair
}

TEST(SceneLoad, GeneratedBodiesAndRemasterSteps) {
  // The scene file named here does not exist. This must not end the load; the report mentions it
  // instead.
  Track t("SceneName Tracks/T/none.lws\n");
  SceneHooks hooks = default_hooks();
  // Imported model for car 2 only.
  hooks.imported_car = [](const ImportInput& in) -> std::optional<ImportedCar> {
    if (in.car != 2) return std::nullopt;
    ImportedCar c;
    // Three vertices per triangle: 79500 for the body and 600 for the front right wheel. The
    // classic FL and BL wheels add one triangle each, hence "wheels 602" and a total of 80102,
    // over the 80000 budget.
    c.body.assign(79500 * 3, Vertex{});
    c.wheels[1] = std::vector<Vertex>(600 * 3);
    c.report_text = ", hub error 1.5 mm";
    c.lamps = {Halo{}};
    return c;
  };
  hooks.parallelism = [] { return 8u; };
  // Cars 1 and 3 have body recipes; the body of car 3 names its classic lamp.
  hooks.body_job = [](const std::filesystem::path&, uint32_t car) {
    BodyJob job;
    job.recipe.drop = 0.1f;
    job.model_halos = {{Vec3{0.5f, 0.6f, 2}, Vec3{0.7f, 0.6f, 2}}};
    // The three fixes also serve as the mark by which run_body_job below tells car 3 from car 1,
    // since the job does not hold the car number.
    if (car == 3) job.fixes.resize(3);
    return std::optional(job);
  };
  hooks.run_body_job = [](BodyJob& job) {
    GeneratedBody b;
    if (!job.fixes.empty()) {
      // One stale fix, 3 in the file and 2 applied, which the report words as "fixes 2 of 3, 1
      // stale". The 12 vertices below become its 4 triangles.
      job.fix_report = kelvview::procgen::FixReport{{kelvview::procgen::BodyFix{}}, 3, 2};
      b.vertices.assign(12, Vertex{});
      b.lights = {{0, {Vec3{0.5f, 0.7f, 2.1f}, Vec3{0.7f, 0.7f, 2.1f}}, 0.5f, 7}};
    }
    return b;
  };
  WorldFill fill;
  // The second vector is the full size: 4, 6, 8 gives the expected half of 2, 3, 4. The other
  // cloud has a width of 0 and is dropped from the scene's clouds, while the report still counts
  // both as fill pieces.
  fill.pieces = {{"", kelvview::procgen::fill::Cloud{{1, 2, 3}, {4, 6, 8}, 30, 50}},
                 {"", kelvview::procgen::fill::Cloud{{}, {0, 1, 1}, 0, 10}}};
  hooks.load_fill = [&](const std::filesystem::path&, uint32_t) { return fill; };
  hooks.build_fill = [](const WorldFill&, const Scene&) { return Mesh(6); };
  hooks.replace_cards = [](const Scene& s) {
    // The vector holds one flag per world triangle, and three vertices make a triangle. One card
    // is found, but with the tree pack unused there is no model to replace it, so it is reported
    // as kept and tree_cards stays empty.
    return TreeCards{{TreeRecord{}}, std::vector<bool>(s.world.size() / 3)};
  };
  hooks.tree_pack_layers = [] { return std::vector<Layer>(600, Layer{}); };  // too many: unused
  const auto s = load_scene(t.root(), 1, {1, 2, 3}, {}, false, {}, nullptr, hooks);
  ASSERT_TRUE(s) << s.error();
  // Car 1's body came out empty: its builder's line stays; car 3's is generated.
  EXPECT_NE(s->report.find("; car01 'Car 1', car02 'Car 2' (imported"), std::string::npos)
      << s->report;
  EXPECT_NE(
      s->report.find(
          "budget), car03 'Car 3' (generated body 4 tris, wheels 2944, fixes 2 of 3, 1 stale)"),
      std::string::npos)
      << s->report;
  EXPECT_TRUE(s->car_generated[0].empty());
  EXPECT_EQ(s->car_generated_halos[0].size(), 1u);
  // The recipe's drop of 0.1 lowers the lamps along with the body: 0.6 becomes 0.5.
  EXPECT_FLOAT_EQ(s->car_generated_halos[0][0].p0[1], 0.5f);
  // Car 3 is in slot 2, so its body has index 2 * 5 = 10. It shows the classic lamp (kind 2) and
  // the light of the generated body (kind 1, lamp 7). That light was given at y 0.7 and z 2.1 and
  // ends up at 0.6 and -2.1, after the drop and the mirroring.
  ASSERT_EQ(s->car_generated_halos[10].size(), 2u);
  EXPECT_EQ(s->car_generated_halos[10][0].kind, 2);
  EXPECT_EQ(s->car_generated_halos[10][1].kind, 1);
  EXPECT_EQ(s->car_generated_halos[10][1].lamp, 7);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(s->car_generated_halos[10][1].p0[size_t(i)], (Vec3{0.5f, 0.6f, -2.1f})[size_t(i)],
                1e-6);
  EXPECT_EQ(s->car_generated[10].size(), 12u);
  EXPECT_NE(s->report.find("car02 'Car 2' (imported body 79500 tris, wheels 602 (FR from the "
                           "file), hub error 1.5 mm, "
                           "over the 80000 triangle budget)"),
            std::string::npos)
      << s->report;
  EXPECT_NE(s->report.find(", scene not loaded: missing Tracks/T/none.lws; 1 clouds"),
            std::string::npos)
      << s->report;
  EXPECT_NE(s->report.find("; 1 tree cards kept (no models); world fill 2 pieces, 2 tris"),
            std::string::npos);
  EXPECT_EQ(s->clouds.size(), 1u);
  EXPECT_EQ(s->clouds[0].half, (Vec3{2, 3, 4}));
  EXPECT_FALSE(s->tree_pack_layer);
  EXPECT_TRUE(s->tree_cards.empty());
  EXPECT_EQ(s->car_generated_halos[5].size(), 1u);
}

}  // namespace

namespace {

TEST(SceneLoad, CarsOfOneModelAndPaintShareTheirBuildAndBodyJob) {
  // Slots 0, 1 and 3 drive car 1, slot 3 in its own paint; slot 2 drives car 3.
  Track t("SceneName Tracks/T/none.lws\n");
  // Car 1's recipe and fixes (one of them stale) are told once for the load,
  // not once for each of its two builds.
  t.dir.write("remaster/cars/car01.body",
              "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
              "arch_clearance=0.035 arch_lip=0.02 drop=0\n");
  // The first line stands for a fix that applies and the second for the stale one: run_body_job
  // below reports the point 4, 5, 6 as not applied.
  t.dir.write("remaster/cars/car01.fix", "at=1,2,3 by=0,0,0\nat=4,5,6 by=0,0,0\n");
  SceneHooks hooks = default_hooks();
  hooks.parallelism = [] { return 4u; };
  hooks.body_job = [](const std::filesystem::path&, uint32_t car) {
    BodyJob job;
    // The drop is used as a tag that carries the car number into run_body_job, which turns it into
    // a body of that many triangles: 1 for car 1 and 3 for car 3.
    job.recipe.drop = float(car);
    return std::optional(job);
  };
  // Body jobs may run on up to four threads at once, so the counter has to be atomic.
  std::atomic<int> runs{0};
  hooks.run_body_job = [&](BodyJob& job) {
    ++runs;
    GeneratedBody b;
    b.vertices.assign(size_t(job.recipe.drop) * 3, Vertex{});
    if (job.recipe.drop == 1)
      job.fix_report = kelvview::procgen::FixReport{{kelvview::procgen::BodyFix{{4, 5, 6}}}, 2, 1};
    return b;
  };
  CarPaint blue;
  blue.finish = {1, 0, 0};
  blue.colour[0] = {0, 0, 200};
  testing::internal::CaptureStderr();
  const auto s = load_scene(t.root(), 1, {1, 1, 3, 1}, {{3, blue}}, false, {}, nullptr, hooks);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s) << s.error();
  for (const std::string_view line : {"car01: body recipe from ", "car01: 2 body fixes from ",
                                      "car01 'Car 1': stale body fix "}) {
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << line << " in " << said;
    // The second search starts just after the first hit. If the line was not found at all, at + 1
    // wraps round to 0 and this search finds nothing either, so only the check above fails.
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << line << " twice in " << said;
  }
  EXPECT_EQ(runs, 3);  // car 1 plain, car 3, car 1 in blue
  const size_t per_car = 5;
  for (const size_t slot : {0u, 1u, 3u})
    EXPECT_EQ(s->car_generated[per_car * slot].size(), 3u) << slot;
  EXPECT_EQ(s->car_generated[per_car * 2].size(), 9u);
  // Slots of the same car and paint get equal meshes, while a different paint needs a build of its
  // own.
  EXPECT_EQ(s->car_meshes[per_car * 1], s->car_meshes[per_car * 0]);
  EXPECT_NE(s->car_meshes[per_car * 3], s->car_meshes[per_car * 0]);  // repainted
  EXPECT_EQ(s->car_halos[per_car * 1].size(), s->car_halos[per_car * 0].size());
  // Every slot keeps its own report line.
  size_t lines = 0;
  // Counts the hits by moving one character past each. Slots 0, 1 and 3 must give three lines,
  // though only two builds stand behind them.
  for (size_t at = 0;
       (at = s->report.find("car01 'Car 1' (generated body 1 tris", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 3u) << s->report;
}

TEST(SceneLoad, HooksOfSkyPackWaterGrassAndTron) {
  Track t;
  SceneHooks hooks = default_hooks();
  std::vector<uint32_t> sky_tracks;
  hooks.sky = [&](const std::filesystem::path&, uint32_t track) {
    sky_tracks.push_back(track);
    Sky s;
    s.width = 64;
    s.height = 32;
    // Angles are in radians here and in whole degrees in the report: 0.5 is 28.6, shown as 29, and
    // 0.25 is 14.3, shown as 14.
    s.sun_azimuth = 0.5f;
    s.sun_elevation = 0.25f;
    return std::optional<Sky>(s);
  };
  hooks.texture_pack = [](const SceneTextures& tx) {
    TexturePack p;
    p.side = 512;
    p.layers.resize(2);
    p.colour_count = 1;
    p.normal_count = 1;
    p.warnings = {"a.png: too small", "b.png: not RGBA"};
    // One id for each layer of the scene. The roughness count is left at its default, which the
    // report shows as 0.
    p.ids.resize(tx.layers.size());
    return p;
  };
  hooks.load_fill = [](const std::filesystem::path&, uint32_t) {
    WorldFill f;
    f.water = {kelvview::procgen::fill::WaterSpec{}};
    return f;
  };
  hooks.build_water = [](const WorldFill&, const Scene& s) {
    // Vertices are turned into triangles for the report: 6 make the 2 water triangles, 3 the
    // single one of the bed. The flags in between need one entry per world triangle, and water_tri
    // is checked for that size, 3.
    return WaterBuild{Mesh(6), {ShaderRow112{}}, std::vector<bool>(s.world.size() / 3), Mesh(3)};
  };
  hooks.grass_bodies = [](const WorldFill&, const std::vector<std::string>& names) {
    // The hook gets the world's full list of names, the two spellings of the road included.
    EXPECT_EQ(names.size(), 3u);
    return std::vector<GrassBody>{{"meadow grass.iff", {}, {}}, {"verge road.iff", {}, {}}};
  };
  hooks.build_grass = [](const std::vector<GrassBody>&, const Scene&, const Mesh&) {
    return GrassBuild{Mesh(9), {ShaderRow80{}, ShaderRow80{}}, GrassEdges{{}, 128, 64, 0.5f, {}}};
  };
  const auto s =
      load_scene(t.root(), 1, {}, {}, false, {.brightness = {}, .tron = true}, nullptr, hooks);
  ASSERT_TRUE(s) << s.error();
  // Track 1 is loaded, yet the sky hook is asked for track 8, and just once: a Tron scene takes
  // its sky from there.
  EXPECT_EQ(sky_tracks, (std::vector<uint32_t>{8}));
  // The light points straight up (z -0): the track's sun has azimuth atan2(0, 0).
  EXPECT_TRUE(s->report.ends_with(
      "; texture pack 512px: 1 colour, 1 normal, 0 roughness (a.png: too small, b.png: not RGBA)"
      "; sky HDRI 64x32, its sun az 29 el 14 deg, the track's sun az 0 el 90 deg"
      "; water 1 bodies, 2 tris, bed 1 tris"
      "; grass 2 bodies (3 tris, meadow grass.iff, verge road.iff drawn, edge map 128x64 at 0.5 "
      "m)"))
      << s->report;
  // Tron: world polygons carry alpha codes.
  EXPECT_GE(s->world[0].color[3], 2.0f);
  EXPECT_EQ(s->water_tri.size(), 3u);
  EXPECT_TRUE(s->grass_edges);
}

TEST(SceneLoad, ImportedCarTriangleBudget) {
  struct Case {
    size_t body, wheel;
    // The limit itself is allowed: 79500 + 600 = 80100 is over, 79000 + 1000 = 80000 is not.
    bool over;
  } cases[] = {{79500, 600, true}, {79000, 1000, false}};
  Track t;
  for (const Case& c : cases) {
    SceneHooks hooks = default_hooks();
    hooks.imported_car = [&](const ImportInput&) {
      ImportedCar car;
      car.body.resize(c.body * 3);
      // Both classic wheels (FL and BL, a triangle each) are replaced.
      car.wheels[0] = Mesh((c.wheel / 2) * 3);
      car.wheels[3] = Mesh((c.wheel / 2) * 3);
      return std::optional<ImportedCar>(car);
    };
    const auto s = load_scene(t.root(), 1, {1}, {}, false, {}, nullptr, hooks);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->report.find("over the 80000 triangle budget") != std::string::npos, c.over)
        << s->report;
    EXPECT_NE(s->report.find("(FL BL from the file)"), std::string::npos);
  }
}

TEST(SceneLoad, HologramReportsNoRemasterStage) {
  Track t;
  auto progress = std::make_shared<LoadProgress>();
  ASSERT_TRUE(load_scene(t.root(), 1, {1}, {}, true, {}, progress, default_hooks()));
  std::vector<Stage> stages;
  for (const auto& e : progress->log()) stages.push_back(e.stage);
  EXPECT_EQ(stages, (std::vector<Stage>{Stage::World, Stage::Cars, Stage::Scene}));
}

}  // namespace

// A model made elsewhere that names only the left wheels and has no lamps,
// driven by two cars of one number in two paints: each car draws the model's
// wheel where it has one and its own elsewhere (in both looks: the generated
// wheel of a replaced place is gone too), shows no lamps of the classic car,
// and the model's messages are printed once for the load.
TEST(SceneLoad, ImportedModelWithTheLeftWheelsOnlyAndNoLamps) {
  Track t;
  // Replaces the sheet that Track wrote with one that names all four wheels, so that the
  // right-hand places have a classic wheel to fall back on.
  t.dir.write("Game/car01.car",
              "CarName Car 1\nFileName Cars\\c1\nColour1 200 0 0\nColour2 1 2 3\nColour3 4 5 6\n"
              "Halo Data/halo.iff\nWheel1 Cars\\wheel\nWheel2 Cars\\wheel\nWheel3 Cars\\wheel\n"
              "Wheel4 Cars\\wheel\nPhyWheelFL -0.8 0.5 1.4\nPhyWheelFR 0.8 0.5 1.4\n"
              "PhyWheelBR 0.8 0.5 -1.3\nPhyWheelBL -0.8 0.5 -1.3\n");
  t.dir.write("remaster/cars/car01.gltf",
              kelv_test::gltf::car_made_elsewhere({true, false, false, true}).text());
  CarPaint blue;
  blue.colour[0] = {0, 0, 200};
  testing::internal::CaptureStderr();
  const auto s = Scene::load_with_cars(t.root(), 1, {1, 1}, {{1, blue}});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s) << s.error();
  size_t told = 0;
  for (size_t at = err.find("car01: model from"); at != std::string::npos;
       at = err.find("car01: model from", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << err;
  // The model's tyres are boxes (12 triangles); the car's own wheel is the
  // classic triangle, with a generated wheel beside it.
  const auto white = [](const Mesh& m) { return m.size() == 36; };
  // Twelve triangles are 36 vertices, which cannot be mistaken for the 3 of the classic wheel.
  for (size_t car = 0; car < 2; ++car) {
    SCOPED_TRACE(car);
    const size_t b = car * CAR_MESHES;
    ASSERT_TRUE(s->draws_imported_model(car));
    for (size_t w : {1u, 4u}) {  // FL, BL: the model's
      EXPECT_TRUE(white(s->car_meshes[b + w])) << w;
      EXPECT_TRUE(s->car_generated[b + w].empty()) << w;
    }
    for (size_t w : {2u, 3u}) {  // FR, BR: the car's own
      EXPECT_EQ(s->car_meshes[b + w].size(), 3u) << w;
      EXPECT_FALSE(s->car_generated[b + w].empty()) << w;
    }
    // The classic car has a lamp; the model has none, so the body shows none.
    EXPECT_EQ(s->car_halos[b].size(), 1u);
    EXPECT_TRUE(s->body_lamps(car, false).empty());
    EXPECT_TRUE(s->body_lamps(car, true).empty());
  }
  EXPECT_NE(s->report.find("(FL BL from the file)"), std::string::npos) << s->report;
}

// Which lamps a car's body shows: the generated body's only when it is the
// body drawn and has lamps, the classic car's otherwise.
TEST(SceneLoad, BodyLampsOfClassicAndGeneratedBodies) {
  Scene s;
  Halo classic, generated;
  classic.index = 1;
  generated.index = 2;
  // Ten entries are two cars of five meshes, and a car's lamps are read from its body entry, 0 or
  // 5. Both cars have a classic lamp there; a generated one exists for car 0 alone.
  s.car_halos = {{classic}, {}, {}, {}, {}, {classic}, {}, {}, {}, {}};
  s.car_generated_halos = {{generated}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  s.car_imports.resize(2);
  EXPECT_EQ(s.body_lamps(0, true)[0].index, 2u);
  EXPECT_EQ(s.body_lamps(0, false)[0].index, 1u);
  EXPECT_EQ(s.body_lamps(1, true)[0].index, 1u);  // no generated lamps: the classic car's
  EXPECT_TRUE(s.body_lamps(2, true).empty());     // no such car
  // An imported model in use: its own lamps, here none.
  ImportReport r;
  // A report with body triangles and no error makes the model count as in use. Setting the error
  // further down is enough to undo this, even though body_tris still says 12.
  r.body_tris = 12;
  s.car_imports[1] = r;
  EXPECT_TRUE(s.body_lamps(1, false).empty());
  // A model that did not import leaves the car as it was.
  r.error = "not a glTF file";
  s.car_imports[1] = r;
  EXPECT_EQ(s.body_lamps(1, false)[0].index, 1u);
}
