// The scene side of imported car models: one car's model read, fitted,
// painted and given its textures, wheels and lamps, with its messages.
#include <gtest/gtest.h>

#include "car_model.hpp"
#include "kelvview/scene/imported_cars.hpp"
#include "support/gltf_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;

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

}  // namespace
