// Body jobs: the cage made from a classic model, duplicate faces, and the
// jobs the car build makes for the sample game's cars.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <variant>

#include "car_cage.hpp"
#include "kelvview/procgen/body/body_mesh.hpp"
#include "kelvview/procgen/body/bodyfix.hpp"
#include "kelvview/scene/car_model.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "sample_game.hpp"
#include "support/mesh_checks.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

// Colours and uvs are sized from f.points, so the points have to be moved in first; all three
// lists then run in parallel, one entry a corner.
CagePoly face(std::vector<Vec3> pts) {
  CagePoly f;
  f.points = std::move(pts);
  f.colours.assign(f.points.size(), {1, 1, 1, 1});
  f.uvs.assign(f.points.size(), {0, 0});
  return f;
}

// Two faces are the same when their corners, rounded to the millimetre, make the same loop in the
// same direction, whatever corner it starts at. The first of them stays.
TEST(BodyJobCage, DuplicateFaces) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};
  struct Case {
    const char* what;
    std::vector<CagePoly> cage;
    std::vector<size_t> kept;  // indexes of the faces that stay
  };
  // Rounding is to the nearest millimetre: 0.0001 and 0.0004 both give 0, while 0.0006 gives 1. In
  // the last case face 2 (b, c, a) is face 0 turned by one corner and face 4 (c, d, b) is face 1
  // turned, which leaves 0, 1 and 3 in their old order.
  const Case cases[] = {
      {"same loop from another corner", {face({a, b, c, d}), face({c, d, a, b})}, {0}},
      {"back face stays", {face({a, b, c}), face({c, b, a})}, {0, 1}},
      {"same millimetre", {face({{0.0001f, 0, 0}, b, c}), face({{0.0004f, 0, 0}, b, c})}, {0}},
      {"next millimetre", {face({{0.0004f, 0, 0}, b, c}), face({{0.0006f, 0, 0}, b, c})}, {0, 1}},
      {"order kept",
       {face({a, b, c}), face({b, c, d}), face({b, c, a}), face({a, c, d}), face({c, d, b})},
       {0, 1, 3}},
  };
  for (const Case& t : cases) {
    auto cage = t.cage;
    // The env field carries each face's index through the call, so the survivors can be named
    // afterwards. This works because env takes no part in the comparison.
    for (size_t i = 0; i < cage.size(); ++i) cage[i].env = float(i);
    dedup_faces(cage);
    std::vector<size_t> kept;
    for (const CagePoly& f : cage) kept.push_back(size_t(f.env));
    EXPECT_EQ(kept, t.kept) << t.what;
  }
}

// Kinds from 8 up get flag 0x20 and one normal index a corner. Those indexes are all 0, so the
// model needs at least one normal.
MyoPoly poly(uint8_t kind, std::vector<uint16_t> corners,
             std::vector<std::array<uint8_t, 4>> colours, uint16_t plane) {
  MyoPoly p;
  p.kind = kind;
  p.flags = kind >= 8 ? 0x20 : 0;
  p.corners = std::move(corners);
  p.colours = std::move(colours);
  p.plane = plane;
  if (kind >= 8) p.corner_normals.assign(p.corners.size(), 0);
  return p;
}

// Four polygons go in and three faces come out, since the one with corner 9 is dropped. Tags and
// finishes are looked up by polygon number, not by face number: cage[2] is polygon 3 and so has
// tag (6, 6, 6) and finish 2.
TEST(BodyJobCage, FacesOfTheModel) {
  Myo m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.planes = {{0, 0, 1, 0}};
  m.normals = {{0, 0, 1}};
  m.polygons = {poly(9, {0, 1, 2, 3}, {{255, 0, 51, 7}}, 0),
                poly(4, {0, 2, 3}, {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}}, 5),
                poly(0, {0, 1, 9}, {{1, 1, 1, 0}}, 0),  // a corner outside the points
                poly(8, {0, 1, 2}, {{1, 2, 3, 0}}, 0)};
  SceneTextures textures;
  const std::vector<Rgb> tags = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
  const std::vector<uint8_t> finishes = {1, 0, 0, 2};
  const auto cage = car_mesh_list(m, tags, {1, 0.5f, 2}, textures, {}, &finishes);
  ASSERT_EQ(cage.size(), 3u);
  EXPECT_EQ(cage[0].points, m.vertices);
  // A polygon with a single colour gives it to all its corners. Each channel is divided by 255 and
  // multiplied by the light: blue is 51 / 255 * 2 = 0.4, and the stored fourth byte, 7, is
  // replaced by an alpha of 1.
  EXPECT_EQ(cage[0].colours[3], (std::array<float, 4>{1, 0, 0.4f, 1}));
  EXPECT_EQ(cage[0].uvs, (std::vector<std::array<float, 2>>(4, {0, 0})));
  EXPECT_EQ(cage[0].normal, (Vec3{0, 0, 1}));
  EXPECT_EQ(cage[0].layer, -1);
  EXPECT_EQ(cage[0].env, METALLIC_ENV);
  EXPECT_EQ(cage[0].tag, (Rgb{9, 9, 9}));
  // Here each corner has its own colour, and corner 2 takes the third one. The light scales each
  // channel by its own factor.
  EXPECT_EQ(cage[1].colours[2],
            (std::array<float, 4>{70 / 255.0f, 80 / 255.0f * 0.5f, 90 / 255.0f * 2, 1}));
  EXPECT_EQ(cage[1].normal, (Vec3{0, 1, 0}));  // plane index out of range
  EXPECT_EQ(cage[1].env, 0);
  EXPECT_EQ(cage[1].tag, (Rgb{8, 8, 8}));
  EXPECT_EQ(cage[2].env, PEARL_ENV);
  EXPECT_EQ(cage[2].tag, (Rgb{6, 6, 6}));
  // Without a finish list an env-mapped polygon gets plain env 1; the METALLIC_ENV above came from
  // finish 1 of the same polygon.
  EXPECT_EQ(car_mesh_list(m, tags, {1, 1, 1}, textures, {}, nullptr)[0].env, 1.0f);
}

// Each test gets its own copy of the sample game in a temporary folder, so a test may edit sheets
// and add recipe files without touching another. A failed write in SetUp is fatal and keeps the
// test body from running. The textures are shared by all builds within one test.
class SampleCars : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kelv_sample::write_sample_game(dir_.path())); }

  // Builds with white light and keeps what the build printed to stderr in err_, replacing the text
  // of the build before. The capture must be ended before another starts, since gtest allows one
  // at a time; the halos are dropped.
  kelv_data::Result<CarBuild> build(uint32_t car, const CarPaint& paint = {}) {
    std::vector<Halo> halos;
    testing::internal::CaptureStderr();
    auto r = build_car(dir_.path(), car, textures_, {}, {1, 1, 1}, paint, false, halos);
    err_ = testing::internal::GetCapturedStderr();
    return r;
  }

  // Replaces the first occurrence only, and the text must match to the character. A text that
  // isn't found fails the test, but the assertion leaves only this helper, so the caller goes on
  // with the file unchanged.
  void edit(const std::string& rel, const std::string& from, const std::string& to) {
    const auto path = dir_.path() / rel;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    dir_.write(rel, text);
  }

  kelv_test::TempDir dir_;
  SceneTextures textures_;
  std::string err_;
};

TEST_F(SampleCars, EveryCarCarriesAJob) {
  for (uint32_t car = 1; car <= 3; ++car) {
    const auto b = build(car);
    ASSERT_TRUE(b) << b.error();
    ASSERT_TRUE(b->job) << car;
    const BodyJob& job = *b->job;
    EXPECT_FALSE(job.cage.empty());
    EXPECT_EQ(job.wheels.size(), 4u);
    EXPECT_FLOAT_EQ(job.tyre_radius, b->hubs.radius);
    EXPECT_EQ(job.halos.size(), job.model_halos.size());
    EXPECT_FALSE(job.halos.empty());
    EXPECT_FALSE(job.fix_report);
    for (const CagePoly& f : job.cage) {
      // Points, colours and uvs are parallel lists, so a length that differs would pair corners
      // with the wrong data.
      EXPECT_EQ(f.points.size(), f.colours.size());
      EXPECT_EQ(f.points.size(), f.uvs.size());
    }
    // The cage frame: the hubs' z back to the sheet's sign, x less the centre.
    for (size_t w = 0; w < 4; ++w) {
      EXPECT_FLOAT_EQ(job.wheels[w][0], b->hubs.hubs[w][0] - job.recipe.centre);
      // A sheet z of -1.3 is 1.3 in the hubs and -1.3 again in the job.
      EXPECT_FLOAT_EQ(job.wheels[w][2], -b->hubs.hubs[w][2]);
    }
  }
}

// Builds car 2 three times, each time from the folder as the steps before left it: one wheel line
// cut short, then recipe and fix files added, then no wheel lines at all. The order matters, as
// later steps count on earlier edits.
TEST_F(SampleCars, MissingWheelAndRecipeFile) {
  // Car 2 keeps its built-in recipe; a recipe file with a centre and a
  // Carbon line shifts the cage and loads the carbon weave.
  edit("Game/car02.car", "PhyWheelBR 0.8 0.52 -1.3", "PhyWheelBR 0.8 0.52");
  auto b = build(2);
  ASSERT_TRUE(b && b->job);
  // A wheel line with two numbers counts as no wheel. The job leaves it out and holds three, while
  // the hubs keep all four slots, with slot 2 at zero and at the default width.
  EXPECT_EQ(b->job->wheels.size(), 3u);
  EXPECT_EQ(b->hubs.hubs[2], (Vec3{0, 0, 0}));
  EXPECT_EQ(b->widths[2], DEFAULT_WHEEL_HALF_WIDTH);
  EXPECT_FALSE(b->job->carbon_layer);
  EXPECT_EQ(b->job->recipe.centre, 0);
  // Copied before the recipe file exists, so that the shifted cage below can be compared with it.
  const auto plain = b->job->cage;

  dir_.write("remaster/cars/car02.body",
             "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
             "arch_clearance=0.035 arch_lip=0.02 drop=0 centre=0.25\n"
             "Carbon from=20,20,20 lo=0,0,-3 hi=1,0.5,3\n");
  dir_.write("remaster/cars/car02.fix", "at=0.9,0.35,2.1 by=0,0.01,0\n");
  b = build(2);
  ASSERT_TRUE(b && b->job);
  EXPECT_NE(err_.find("car02: body recipe from "), std::string::npos) << err_;
  EXPECT_NE(err_.find("car02: 1 body fixes from "), std::string::npos) << err_;
  // One line in the fix file makes one fix in the job.
  EXPECT_EQ(b->job->fixes.size(), 1u);
  EXPECT_TRUE(b->job->carbon_layer);
  ASSERT_EQ(b->job->cage.size(), plain.size());
  // A centre of 0.25 takes 0.25 off each x, so a corner at 0.8 would move to 0.55. The job's halos
  // move with the cage, while model_halos keep the model's own positions.
  EXPECT_FLOAT_EQ(b->job->cage[0].points[0][0], plain[0].points[0][0] - 0.25f);
  EXPECT_FLOAT_EQ(b->job->halos[0].start[0], b->job->model_halos[0][0][0] - 0.25f);

  // A car without wheels: the default tyre radius and no wheels in the job.
  for (const char* key :
       {"PhyWheelFL -0.8 0.52 1.4", "PhyWheelFR 0.8 0.52 1.4", "PhyWheelBL -0.8 0.52 -1.3"})
    edit("Game/car02.car", key, "");
  // All four wheel lines are unusable now: the loop removed three, and the fourth was cut short at
  // the start.
  b = build(2);
  ASSERT_TRUE(b && b->job);
  EXPECT_TRUE(b->job->wheels.empty());
  EXPECT_EQ(b->job->tyre_radius, DEFAULT_TYRE_RADIUS);
}

// Builds car 1 with and without a player's paint and compares the two cages face by face. That
// works because paint changes colours and env but not the number or order of the faces.
TEST_F(SampleCars, PlayerFinishOnTheCage) {
  CarPaint paint;
  paint.finish = {1, 2, 0};
  paint.colour = {Rgb{10, 20, 30}, Rgb{40, 50, 60}, Rgb{70, 80, 90}};
  const auto classic = build(1);
  const auto b = build(1, paint);
  ASSERT_TRUE(b && b->job && classic && classic->job);
  ASSERT_EQ(b->job->cage.size(), classic->job->cage.size());
  size_t metallic = 0, pearl = 0;
  for (size_t i = 0; i < b->job->cage.size(); ++i) {
    const CagePoly& f = b->job->cage[i];
    // Repainting first would put the player's colours into the tags, and recipe lines that pick
    // faces by the sheet's colours would no longer find them.
    EXPECT_EQ(f.tag, classic->job->cage[i].tag);  // tags are taken before the repaint
    metallic += f.env == METALLIC_ENV;
    pearl += f.env == PEARL_ENV;
    // Only slot 1 has finish 1, so each metallic face must wear that slot's colour. The light is
    // white, so red stays at 10 / 255.
    if (f.env == METALLIC_ENV) {
      EXPECT_FLOAT_EQ(f.colours[0][0], 10 / 255.0f);
    }
  }
  EXPECT_GT(metallic, 0u);
  EXPECT_GT(pearl, 0u);
}

// Checks the sample models themselves, before any recipe shapes them: no open edges, left and
// right alike, and the colours present by which recipes find glass, lamps, grille and arches.
TEST_F(SampleCars, CagesAreClosedSymmetricAndTagged) {
  using kelvview::procgen::body::grid_key;
  using kelvview::procgen::body::GridKey;
  for (uint32_t car = 1; car <= 3; ++car) {
    const auto loaded = load_car_model(dir_.path(), car);
    ASSERT_TRUE(loaded) << loaded.error();
    const Myo& m = loaded->model;
    const auto colours = read_rgb3(loaded->sheet, "Colour1", "Colour2", "Colour3");
    // Counts edges by direction. Ends are grid positions rather than vertex indexes, so faces that
    // meet at a place through separate vertices still share the edge.
    std::map<std::pair<GridKey, GridKey>, int> edges;
    // A face is its corner positions, sorted, with its tag. Sorting drops the starting corner and
    // the winding, which mirroring reverses. Multisets are used so that a face present twice needs
    // two mirror images.
    std::multiset<std::pair<std::vector<GridKey>, Rgb>> faces, mirrored;
    std::set<Rgb> tags;
    for (const MyoPoly& p : m.polygons) {
      const Rgb tag = {p.colours[0][0], p.colours[0][1], p.colours[0][2]};
      tags.insert(tag);
      std::vector<GridKey> keys, back;
      for (size_t k = 0; k < p.corners.size(); ++k) {
        const Vec3 a = m.vertices[p.corners[k]];
        const Vec3 b = m.vertices[p.corners[(k + 1) % p.corners.size()]];
        ++edges[{grid_key(a), grid_key(b)}];
        keys.push_back(grid_key(a));
        back.push_back(grid_key({-a[0], a[1], a[2]}));
      }
      std::sort(keys.begin(), keys.end());
      std::sort(back.begin(), back.end());
      faces.insert({keys, tag});
      mirrored.insert({back, tag});
      // Car 1 has only its left wing mirror; its recipe's Mirror line makes the right one.
      if (car == 1 && std::all_of(keys.begin(), keys.end(), [](const GridKey& k) {
            return k.x <= -890 && k.y >= 850 && k.y <= 1010 && k.z >= 490 && k.z <= 670;
          })) {
        // Adds the missing right-hand face to one set and its mirror image, the left-hand face, to
        // the other, so that both sets stay balanced for the comparison below.
        faces.insert({back, tag});
        mirrored.insert({keys, tag});
      }
      // The first and third paint colours must sit on flagged polygons of kind 8 or 9. The second
      // colour is only checked for being present, further down.
      if (tag == colours[0] || tag == colours[2]) {
        EXPECT_TRUE((p.kind == 8 || p.kind == 9) && (p.flags & 0x20)) << car;
      }
      if (tag == kelv_sample::UNDERSIDE) {
        for (uint16_t c : p.corners) EXPECT_EQ(m.vertices[c][1], kelv_sample::CAGE_FLOOR);
      }
      // Unpainted faces are glass, lenses and dark trim: under the sun a pale
      // one beside the dark cabin reads as a skin-coloured box (the wing
      // mirrors' glass was near white). Only the head lenses are light.
      if (!(p.flags & 0x20) && tag != kelv_sample::HEAD_LENS) {
        // Brightness with weights 3, 6 and 1, which add up to 10, hence the limit of 150 * 10. A
        // grey of 149 gives 1490 and passes; 150 gives 1500 and fails.
        EXPECT_LT(tag[0] * 3 + tag[1] * 6 + tag[2], 150 * 10)
            << car << ": a pale unpainted face " << int(tag[0]) << "," << int(tag[1]) << ","
            << int(tag[2]);
      }
    }
    // On a closed surface with consistent winding, each edge from a to b is met by a neighbour's
    // edge from b to a, equally often. A hole or a flipped face breaks the balance.
    for (const auto& [e, n] : edges) {
      const auto it = edges.find({e.second, e.first});
      ASSERT_TRUE(it != edges.end() && it->second == n) << "open edge on car " << car;
    }
    EXPECT_EQ(faces, mirrored) << car;
    for (const Rgb t : {kelv_sample::GLASS, kelv_sample::MIRROR_GLASS, kelv_sample::HEAD_LENS,
                        kelv_sample::TAIL_LENS, kelv_sample::GRILLE, kelv_sample::ARCH,
                        kelv_sample::UNDERSIDE, colours[0], colours[1], colours[2]})
      EXPECT_TRUE(tags.contains(t)) << car;
    // The wing colour must be there on car 1 and must be absent on the other two.
    EXPECT_EQ(tags.contains(kelv_sample::WING), car == 1);
    // A lens face right behind each halo record.
    ASSERT_EQ(m.halos.size(), 4u);
    for (const auto& h : m.halos) {
      const Rgb lens = h.pos[2] > 0 ? kelv_sample::HEAD_LENS : kelv_sample::TAIL_LENS;
      // The halo's middle: x halfway between pos and aux, y and z from pos. A positive z is the
      // front of the model, which is why the sign picks the lens colour above.
      const Vec3 mid = {(h.pos[0] + h.aux[0]) / 2, h.pos[1], h.pos[2]};
      bool found = false;
      for (const MyoPoly& p : m.polygons) {
        if (Rgb{p.colours[0][0], p.colours[0][1], p.colours[0][2]} != lens) continue;
        Vec3 c{0, 0, 0};
        for (uint16_t k : p.corners)
          for (size_t i = 0; i < 3; ++i) c[i] += m.vertices[k][i] / float(p.corners.size());
        // One lens face is enough. The mean of its corners has to lie within 2 cm of the halo's
        // middle sideways and in height, and within 1 cm along the car.
        found |= std::fabs(c[0] - mid[0]) < 0.02f && std::fabs(c[1] - mid[1]) < 0.02f &&
                 std::fabs(c[2] - mid[2]) < 0.01f;
      }
      EXPECT_TRUE(found) << car << " halo at " << mid[0] << " " << mid[2];
    }
    // An arch face over every hub.
    const auto b = build(car);
    ASSERT_TRUE(b);
    for (const Vec3& hub : b->hubs.hubs) {
      bool over = false;
      for (const MyoPoly& p : m.polygons) {
        if (Rgb{p.colours[0][0], p.colours[0][1], p.colours[0][2]} != kelv_sample::ARCH) continue;
        for (uint16_t k : p.corners) {
          const Vec3& v = m.vertices[k];
          // The model's z has the opposite sign to the hubs', so the two match when their sum is
          // near zero: a hub at -1.4 belongs to an arch at 1.4. The arch corner must also be more
          // than 0.3 above the hub. The x values are compared without their signs.
          over |= std::fabs(v[2] + hub[2]) < 0.05f && v[1] > hub[1] + 0.3f &&
                  std::fabs(std::fabs(v[0]) - std::fabs(hub[0])) < 0.25f;
        }
      }
      EXPECT_TRUE(over) << car;
    }
  }
}

TEST_F(SampleCars, GeneratedBodiesAreClosedAndSymmetric) {
  // Cars 2 and 3: closed cages through every shaping step (car 1's wing
  // foil leaves its cage open where the old wing was).
  for (uint32_t car = 2; car <= 3; ++car) {
    SCOPED_TRACE(car);
    auto b = build(car);
    ASSERT_TRUE(b && b->job);
    BodyJob job = std::move(*b->job);
    // The body mesh of the cage as the shaping steps leave it.
    GeneratedBody body = generate_body(job);
    // Reads the cage after generate_body, which takes the job by reference and reshapes its cage.
    // Building this mesh first would test the unshaped cage.
    const auto mesh = kelvview::procgen::body::build(job.cage, job.recipe);
    // One triangle for each cage face would give exactly three vertices a face, so the mesh must
    // hold more than that.
    EXPECT_GT(mesh.vertices.size(), 3 * job.cage.size());
    EXPECT_TRUE(kelv_test::closed_mesh(mesh.vertices, false));
    // Mirror images agree to the merge distance, except where a corner patch
    // picks one of two nearly equal crease pairs by float noise (a few mm).
    EXPECT_TRUE(kelv_test::mirror_symmetric(mesh.vertices, 0, 0.005f));
    // The finished body holds at least as many vertices as the bare body mesh.
    EXPECT_GE(body.vertices.size(), mesh.vertices.size());
  }
}

// Guards the sample's coverage: a record dropped from the recipe files would leave its code unused
// by every test that builds these cars.
TEST_F(SampleCars, CarRecipesUseEveryRecordVentAndLampKind) {
  std::string err;
  testing::internal::CaptureStderr();
  // All three loads run inside one capture, so err holds the messages for both cars.
  const auto r = kelvview::procgen::bodyfile::load(dir_.path(), 1);
  const auto fixes = kelvview::procgen::bodyfix::load(dir_.path(), 1);
  const auto two = kelvview::procgen::bodyfile::load(dir_.path(), 2);
  err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << err;
  EXPECT_NE(err.find("car01: body recipe from "), std::string::npos) << err;
  // The order of the conditions matters: thickens must be known not to be empty before its first
  // entry is read, and there must be two lamps before lamps[1] is.
  EXPECT_TRUE(r->refine.seams && !r->pushes.empty() && !r->warps.empty() && !r->slices.empty() &&
              !r->mirrors.empty() && !r->thickens.empty() && !r->thickens[0].splits.empty() &&
              !r->smooth.empty() && !r->paints.empty() && !r->carbon.empty() &&
              !r->panels.empty() && !r->chamfers.empty() && !r->diffusers.empty() &&
              !r->foils.empty() && !r->flat_glass.empty() && r->glass && r->mirror_glass &&
              r->lamps.size() == 2 && !r->lamps[0].leds.empty() && !r->lamps[1].leds.empty() &&
              !r->vents.empty() && r->splitter && r->wing && r->fins && r->exhaust);
  EXPECT_EQ(fixes.size(), 1u);
  // Car 2's recipe file holds the vent and lamp kinds car 1 leaves out: the
  // two together use every kind.
  ASSERT_TRUE(two);
  EXPECT_NE(err.find("car02: body recipe from "), std::string::npos) << err;
  // Collects the variant index of each lamp and vent over both recipes. As many different indexes
  // as the variant has alternatives means that each one is in use, so a newly added kind fails
  // here until a sample recipe has it.
  std::set<size_t> lamp_kinds, vent_kinds;
  for (const auto* recipe : {&*r, &*two}) {
    for (const auto& l : recipe->lamps) {
      lamp_kinds.insert(l.kind.index());
      EXPECT_FALSE(l.leds.empty());
    }
    for (const auto& v : recipe->vents) vent_kinds.insert(v.kind.index());
  }
  EXPECT_EQ(lamp_kinds.size(), std::variant_size_v<kelvview::procgen::bodyfile::LampKind>);
  EXPECT_EQ(vent_kinds.size(), std::variant_size_v<kelvview::procgen::bodyfile::VentKind>);
  // The same records must also reach the job: the Carbon line as a carbon layer and the fix file
  // as one fix.
  const auto b = build(1);
  ASSERT_TRUE(b && b->job);
  EXPECT_TRUE(b->job->carbon_layer);
  EXPECT_EQ(b->job->fixes.size(), 1u);
}

}  // namespace
