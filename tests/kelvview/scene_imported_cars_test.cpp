// The scene side of imported car models: one car's model read, fitted,
// painted and given its textures, wheels and lamps, with its messages; and
// the nearest-segment copy that moves a car's halos onto a model's lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "car_model.hpp"
#include "kelvview/procgen/body/carmodel.hpp"
#include "kelvview/scene/imported_cars.hpp"
#include "support/gltf_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
namespace gltf = kelv_test::gltf;

Halo segment(Vec3 a, Vec3 b, uint32_t index) {
  Halo h;
  h.p0 = a;
  h.p1 = b;
  h.index = index;
  return h;
}

// A model of the body box round car 3's classic body (file frame) with the
// given extra primitives in the body mesh.
gltf::Doc body_model(std::vector<gltf::Prim> extra = {}) {
  gltf::Doc d;
  extra.insert(extra.begin(), gltf::box({-0.98f, 0.35f, -2.1f}, {0.98f, 1.4f, 2.1f}));
  d.add_root(d.add_node("", d.add_mesh("", extra)));
  return d;
}

// Car 3 of the sample game: hubs, radius and half-widths; a classic body box
// from x -0.98..0.98, y 0.35..1.4, z -2.1..2.1; head halos at z -2.1, tail
// halos at z 2.1.
struct Car3 {
  Mesh body;
  std::vector<Halo> halos;
  SceneTextures textures;
  ImportInput input(const std::filesystem::path& root) {
    for (const Vec3& p : {Vec3{-0.98f, 0.35f, -2.1f}, Vec3{0.98f, 1.4f, 2.1f}}) {
      Vertex v;
      v.pos = p;
      body.push_back(v);
    }
    for (const float z : {-2.1f, 2.1f})
      for (const float x : {-0.7f, 0.7f}) {
        Halo h;
        h.p0 = {x - 0.1f, 0.8f, z};
        h.p1 = {x + 0.1f, 0.8f, z};
        h.index = uint32_t(halos.size());
        halos.push_back(h);
      }
    ImportInput in;
    in.root = root;
    in.car = 3;
    in.classic_body = &body;
    in.hubs.hubs = {{{-1, 0.3f, -1.4f}, {1, 0.3f, -1.4f}, {1, 0.3f, 1.3f}, {-1, 0.3f, 1.3f}}};
    in.hubs.radius = 0.3f;
    in.widths = {0.12f, 0.12f, 0.12f, 0.12f};
    in.paint.finish = {2, 0, 1};
    in.paint.colour = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    in.classic_halos = &halos;
    in.textures = &textures;
    return in;
  }
};

TEST(SceneImportedCars, SampleModelTakesTheCarsPlace) {
  kelv_test::TempDir dir;
  Car3 car;
  const ImportInput in = car.input(dir.path());
  EXPECT_FALSE(load_imported_car_models(in));
  ASSERT_TRUE(kelv_sample::write_car_model(dir.path()));
  testing::internal::CaptureStderr();
  const auto got = load_imported_car_models(in);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->report.error.empty()) << got->report.error;
  EXPECT_EQ(got->report.kind, "glb");
  EXPECT_EQ(got->report_text, ", hub error 0.0 mm");
  EXPECT_TRUE(got->report.hubs_measured);
  EXPECT_EQ(got->report.lamp_nodes, 4u);
  EXPECT_EQ(got->report.wheels, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(got->report.body_tris * 3, got->body.size());
  EXPECT_EQ(err, "car03: model from " + (dir.path() / "remaster/cars/car03.glb").string() + "\n");
  // Paint slot 1 (the body) takes colour 1 with the pearl finish.
  EXPECT_TRUE(std::any_of(got->body.begin(), got->body.end(), [](const Vertex& v) {
    return v.color == std::array<float, 4>{1, 0, 0, 1} && v.env == 1.75f;
  }));
  // The number plate's picture became a scene layer under its key.
  ASSERT_EQ(car.textures.layers.size(), 1u);
  EXPECT_TRUE(car.textures.index.contains({"glb:car03:0", false}));
  EXPECT_TRUE(std::any_of(got->body.begin(), got->body.end(),
                          [](const Vertex& v) { return v.layer == 0.0f; }));
  // Four lamps, each a copy of the nearest classic halo moved onto a lens.
  ASSERT_EQ(got->lamps.size(), 4u);
  for (const Halo& h : got->lamps) {
    EXPECT_NEAR(h.p1[0] - h.p0[0], 0.2f, 1e-5f);
    EXPECT_NE(h.p0[2], -2.1f);
    EXPECT_EQ(h.p0[2] < 0, car.halos[h.index].p0[2] < 0);
  }
}

TEST(SceneImportedCars, FailuresAndLampNotes) {
  kelv_test::TempDir dir;
  Car3 car;
  ImportInput in = car.input(dir.path());
  dir.write("remaster/cars/car03.gltf", "{not json");
  testing::internal::CaptureStderr();
  auto got = load_imported_car_models(in);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->report.error.empty());
  EXPECT_TRUE(got->body.empty());

  // Lamps at the back of a model whose car has no rear halos; no wheel nodes.
  kelv_test::gltf::Doc d;
  const int lamp = d.add_material("lamp_rear");
  d.add_root(d.add_node(
      "", d.add_mesh("", {kelv_test::gltf::box({-1, 0, -2}, {1, 1, 2}),
                          kelv_test::gltf::box({-1, 0.5f, -2.1f}, {-0.5f, 0.6f, -2}, lamp)})));
  dir.write("remaster/cars/car03.gltf", d.text());
  car.halos.resize(2);  // the head halos only
  testing::internal::CaptureStderr();
  got = load_imported_car_models(in);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->report_text,
            ", fitted to the original body's box, rear lamps without a rear halo of the car's to "
            "copy: the car's own stay");
  EXPECT_TRUE(got->lamps.empty());
  EXPECT_NE(err.find("car03.gltf: rear lamps without a rear halo"), std::string::npos) << err;
}

TEST(SceneImportedCars, RecentreNearestSegment) {
  EXPECT_FALSE(recentre_nearest_segment({}, {0, 0, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Halo> c = {segment({nan, 0, 0}, {1, 0, 0}, 0),
                               segment({2, 0, 0}, {4, 0, 0}, 1),  // midpoint (3, 0, 0)
                               segment({0, 3, 0}, {0, 3, 2}, 2),  // midpoint (0, 3, 1)
                               segment({3, -1, 0}, {3, 1, 0}, 3)};
  struct Case {
    Vec3 at;
    uint32_t index;
  };
  // (0, 0, 0) is 3 from the midpoints of both 1 and 3: the first wins; the
  // NaN segment never does.
  for (const Case k : {Case{{0, 0, 0}, 1}, Case{{0, 2, 1}, 2}, Case{{9, 0, 0}, 1}}) {
    const auto got = recentre_nearest_segment(c, k.at);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->index, k.index);
    // The same length (2), along x, centred on the point.
    EXPECT_EQ(got->p0, (Vec3{k.at[0] - 1, k.at[1], k.at[2]}));
    EXPECT_EQ(got->p1, (Vec3{k.at[0] + 1, k.at[1], k.at[2]}));
  }
}

TEST(SceneImportedCars, GlbIsTakenOverGltf) {
  kelv_test::TempDir dir;
  Car3 car;
  const ImportInput in = car.input(dir.path());
  dir.write("remaster/cars/car03.gltf", "{not json");
  dir.write_bytes("remaster/cars/car03.glb", body_model().glb());
  testing::internal::CaptureStderr();
  const auto got = load_imported_car_models(in);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->report.kind, "glb");
  EXPECT_TRUE(got->report.error.empty()) << got->report.error;
  EXPECT_FALSE(got->body.empty());
}

TEST(SceneImportedCars, ModelLampsCopyTheirNearestHalosAndTheOtherGroupStaysTheCars) {
  kelv_test::TempDir dir;
  Car3 car;
  ImportInput in = car.input(dir.path());
  // Three head halos (x -0.7, 0, 0.7) and the two tail halos.
  car.halos.insert(car.halos.begin() + 2, segment({-0.1f, 0.8f, -2.1f}, {0.1f, 0.8f, -2.1f}, 9));
  gltf::Doc d;
  const int head = d.add_material("lamp_front");
  // Two head lamps near the outer halos; the file's x and z are the car's
  // turned half a turn (a lamp at file x 0.65 sits at car x -0.65).
  d.add_root(d.add_node(
      "", d.add_mesh("", {gltf::box({-0.98f, 0.35f, -2.1f}, {0.98f, 1.4f, 2.1f}),
                          gltf::box({0.55f, 0.75f, 2.1f}, {0.75f, 0.85f, 2.12f}, head),
                          gltf::box({-0.75f, 0.75f, 2.1f}, {-0.55f, 0.85f, 2.12f}, head)})));
  dir.write("remaster/cars/car03.gltf", d.text());
  testing::internal::CaptureStderr();
  const auto got = load_imported_car_models(in);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->report.lamp_nodes, 2u);
  ASSERT_EQ(got->lamps.size(), 4u) << err;
  std::vector<uint32_t> fronts, rears;
  for (const Halo& h : got->lamps) (h.p0[2] < 0 ? fronts : rears).push_back(h.index);
  std::sort(fronts.begin(), fronts.end());
  std::sort(rears.begin(), rears.end());
  EXPECT_EQ(fronts, (std::vector<uint32_t>{0, 1}));  // the outer head halos, not the middle one
  EXPECT_EQ(rears, (std::vector<uint32_t>{2, 3}));   // the car's own tail halos
  for (const Halo& h : got->lamps) {
    EXPECT_NEAR(h.p1[0] - h.p0[0], 0.2f, 1e-5f);
    EXPECT_EQ(h.p0[1], h.p1[1]);
    if (h.p0[2] < 0) {
      EXPECT_NEAR(std::abs(h.p0[0] + h.p1[0]) / 2, 0.65f, 0.01f);
      EXPECT_NE(h.p0[2], -2.1f);  // moved onto the lens
    }
  }
  EXPECT_EQ(got->report_text, ", fitted to the original body's box");
}

TEST(SceneImportedCars, OverTheTriangleBudgetIsStillUsedAndPaintsItsThreeSlots) {
  kelv_test::TempDir dir;
  Car3 car;
  const ImportInput in = car.input(dir.path());
  gltf::Doc d;
  const std::array<int, 3> paint = {d.add_material("paint1"), d.add_material("paint2"),
                                    d.add_material("paint3")};
  // 79,000 body triangles (the box's 12, 78,985 thin slivers under the roof
  // and one triangle of each paint) and four wheels of 500.
  std::vector<gltf::Prim> body = {gltf::box({-0.98f, 0.35f, -2.1f}, {0.98f, 1.4f, 2.1f}),
                                  gltf::Prim{}};
  for (int i = 0; i < 79000 - 12 - 3; ++i) {
    const float x = -0.9f + 1.8f * float(i % 300) / 300, z = -2 + 4 * float(i / 300) / 264;
    body[1].positions.insert(body[1].positions.end(),
                             {{x, 1.3f, z}, {x, 1.3f, z + 0.01f}, {x + 0.005f, 1.3f, z}});
  }
  for (int k = 0; k < 3; ++k)
    body.push_back(gltf::triangle({0, 1, float(k)}, {0.1f, 1, float(k)}, {0, 1.1f, float(k)},
                                  paint[size_t(k)]));
  gltf::Prim tyre;
  for (int i = 0; i < 250; ++i) {
    const float a0 = 6.2831853f * float(i) / 250, a1 = 6.2831853f * float(i + 1) / 250;
    const gltf::F3 p{0.12f, 0.3f * std::cos(a0), 0.3f * std::sin(a0)},
        q{-0.12f, 0.3f * std::cos(a0), 0.3f * std::sin(a0)},
        r{-0.12f, 0.3f * std::cos(a1), 0.3f * std::sin(a1)},
        t{0.12f, 0.3f * std::cos(a1), 0.3f * std::sin(a1)};
    tyre.positions.insert(tyre.positions.end(), {p, q, r, p, r, t});
  }
  const int body_node = d.add_node("", d.add_mesh("", body));
  const int wheel = d.add_mesh("", {tyre});
  const int root = d.add_node("", -1);
  d.add_child(root, body_node);
  // Car 3's hubs in the file's frame.
  const std::array<gltf::F3, 4> hubs = {
      {{1, 0.3f, 1.4f}, {-1, 0.3f, 1.4f}, {-1, 0.3f, -1.3f}, {1, 0.3f, -1.3f}}};
  for (size_t w = 0; w < 4; ++w)
    d.add_child(
        root, d.add_node(std::string(kelvview::procgen::carmodel::WHEEL_NODES[w]), wheel, hubs[w]));
  d.add_root(root);
  dir.write_bytes("remaster/cars/car03.glb", d.glb());
  testing::internal::CaptureStderr();
  const auto got = load_imported_car_models(in);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->report.error.empty()) << got->report.error;
  EXPECT_EQ(got->report.body_tris, 79000u);
  EXPECT_EQ(got->report.wheel_tris, 2000u);
  EXPECT_EQ(got->report.wheels, (std::array<bool, 4>{true, true, true, true}));
  ASSERT_FALSE(got->report.messages.empty());
  EXPECT_EQ(got->report.messages.back(), "over the 80000 triangle budget");
  EXPECT_EQ(got->body.size(), 79000u * 3);  // used all the same
  // Finishes (2, 0, 1): pearl, gloss, metallic on the three paint slots.
  for (size_t k = 0; k < 3; ++k) {
    std::array<float, 4> colour{0, 0, 0, 1};
    colour[k] = 1;
    const float env = std::array<float, 3>{1.75f, 1.0f, 2.0f}[k];
    EXPECT_TRUE(std::any_of(got->body.begin(), got->body.end(), [&](const Vertex& v) {
      return v.color == colour && v.env == env;
    })) << k;
  }
}

}  // namespace
