// Cars in the scene: repaint and finishes, wheel points, the body workers and
// the finishing of generated bodies.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "kelvview/scene/cars.hpp"

namespace {

using namespace kelvview::scene;
using kelv_data::myo::MyoPoly;

// The defaults, kind 9 with flag 0x20, make a polygon that repainting acts on; a caller changes
// one of them to get a polygon that must be left alone. A mesh using it needs at least three
// vertices and one normal, since its corners are 0, 1, 2 and share normal 0.
MyoPoly paint_poly(Rgb c, uint8_t kind = 9, uint8_t flags = 0x20) {
  MyoPoly p;
  p.kind = kind;
  p.flags = flags;
  p.corners = {0, 1, 2};
  p.corner_normals = {0, 0, 0};
  p.colours = {{c[0], c[1], c[2], 0}};
  return p;
}

CarPaint request(std::array<uint8_t, 3> finish, std::array<Rgb, 3> colours) {
  CarPaint p;
  p.finish = finish;
  p.colour = colours;
  return p;
}

TEST(SceneCars, RepaintAndFinishes) {
  struct Case {
    const char* what;
    Rgb model;
    std::array<Rgb, 3> sheet;
    CarPaint paint;
    Rgb want;
    uint8_t finish;
  } cases[] = {
      {"metallic blue",
       {200, 0, 0},
       {{{200, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
       request({1, 0, 0}, {{{0, 0, 200}, {}, {}}}),
       {0, 0, 200},
       1},
      {"pearl",
       {200, 0, 0},
       {{{200, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
       request({2, 0, 0}, {{{0, 0, 200}, {}, {}}}),
       {0, 0, 200},
       2},
      {"gloss",
       {200, 0, 0},
       {{{200, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
       request({0, 0, 0}, {{{0, 0, 200}, {}, {}}}),
       {0, 0, 200},
       0},
      // Each slot's test sees the colour the previous one left.
      {"chained slots",
       {10, 10, 10},
       {{{10, 10, 10}, {20, 20, 20}, {9, 9, 9}}},
       request({1, 2, 0}, {{{20, 20, 20}, {30, 30, 30}, {}}}),
       {30, 30, 30},
       2},
      {"no slot matches",
       {5, 5, 5},
       {{{10, 10, 10}, {20, 20, 20}, {9, 9, 9}}},
       request({1, 2, 1}, {{{20, 20, 20}, {30, 30, 30}, {}}}),
       {5, 5, 5},
       0},
  };
  // In "chained slots", 10,10,10 equals sheet colour 0 and becomes 20,20,20. That equals sheet
  // colour 1 and becomes 30,30,30 with that slot's finish, 2. Sheet colour 2 is 9,9,9, so the
  // third slot changes nothing.
  for (const Case& c : cases) {
    kelv_data::myo::Myo m;
    // All three have the model's colour, but the second lacks flag 0x20 and the third is not kind
    // 9. A matching colour alone must give neither a finish nor a repaint.
    m.polygons = {paint_poly(c.model), paint_poly(c.model, 9, 0x10), paint_poly(c.model, 1, 0x20)};
    // Finishes have to be read before the repaint: they are found by matching the sheet's old
    // colours, which recolour_paint overwrites.
    const auto finishes = polygon_flags(m.polygons, c.sheet, c.paint);
    EXPECT_EQ(finishes, (std::vector<uint8_t>{c.finish, 0, 0})) << c.what;
    recolour_paint(m, c.sheet, c.paint.colour);
    EXPECT_EQ(polygon_colours(m.polygons), (std::vector<Rgb>{c.want, c.model, c.model})) << c.what;
  }
}

TEST(SceneCars, MeshFinishesBecomeEnvCodes) {
  kelv_data::myo::Myo m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  m.normals = {{0, 1, 0}};
  m.polygons = {paint_poly({1, 1, 1}), paint_poly({1, 1, 1}), paint_poly({1, 1, 1})};
  SceneTextures t;
  const std::vector<uint8_t> finishes = {0, 1, 2};
  // Each polygon is a triangle of three vertices, so finish i shows from vertex 3 * i on: finish 0
  // gives env 1, finish 1 gives 2 and finish 2 gives 1.75.
  const auto mesh = car_part_meshes({2, 2, 2}, false, t, {}, m, &finishes);
  ASSERT_EQ(mesh.size(), 9u);
  EXPECT_EQ(mesh[0].env, 1.0f);
  EXPECT_EQ(mesh[3].env, 2.0f);
  EXPECT_EQ(mesh[6].env, 1.75f);
  EXPECT_EQ(car_part_meshes({1, 1, 1}, false, t, {}, m, nullptr)[3].env, 1.0f);
}

TEST(SceneCars, WheelPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The all-zero point is left out. The next loses 0.5 in x and has its z negated. A NaN does not
  // compare equal to zero, so the third point is kept.
  const auto p = car_points({{0, 0, 0}, {1, 2, 3}, {nan, 0, 0}}, 0.5f);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (Vec3{0.5f, 2, -3}));
  EXPECT_TRUE(std::isnan(p[1][0]));
}

TEST(SceneCars, WorkerCounts) {
  // The wanted counts are parallelism less one, at most the number of jobs and at least one. A
  // parallelism of 0 counts as 4, so 5 jobs get 3 workers.
  struct Case {
    unsigned parallelism;
    size_t jobs;
    unsigned want;
  } cases[] = {{8, 1, 1}, {8, 3, 3}, {8, 20, 7}, {1, 5, 1}, {0, 5, 3},  {0, 2, 2},
               {2, 5, 1}, {8, 0, 1}, {8, 10, 7}, {2, 3, 1}, {16, 3, 3}, {0, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(body_worker_count(c.parallelism, c.jobs), c.want) << c.parallelism << " " << c.jobs;
}

TEST(SceneCars, EveryJobRunsOnceInJobOrder) {
  for (const unsigned parallelism : {1u, 8u}) {
    std::vector<BodyJob> jobs(5);
    // The radius carries the job's index, which lets the checks below tell which job each result
    // came from, whatever order the threads finish in.
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].tyre_radius = float(i);
    std::atomic<int> runs{0};
    std::mutex m;
    std::set<std::thread::id> threads;
    const auto out = build_cars(
        std::move(jobs),
        [&](BodyJob& j) {
          ++runs;
          {
            // Several workers may insert at once, and std::set has no locking of its own.
            std::lock_guard g(m);
            threads.insert(std::this_thread::get_id());
          }
          GeneratedBody b;
          b.vertices.resize(size_t(j.tyre_radius) * 3);
          return b;
        },
        parallelism);
    EXPECT_EQ(runs, 5);
    ASSERT_EQ(out.size(), 5u);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].first.tyre_radius, float(i));
      EXPECT_EQ(out[i].second.vertices.size(), i * 3);
    }
    // With a parallelism of 1 the jobs run on the calling thread; otherwise they run on other
    // threads and the caller takes none.
    if (parallelism == 1)
      EXPECT_EQ(threads, (std::set{std::this_thread::get_id()}));
    else
      EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  }
}

TEST(SceneCars, GeneratedLampsReplaceTheirClassicHalos) {
  Scene s;
  s.car_halos.resize(5);
  s.car_generated.resize(5);
  s.car_generated_halos.resize(5);
  Halo a, b;
  a.p0 = {1, 2, -3};
  a.p1 = {1.5f, 2, -3};
  b.p0 = {-1, 2, -3};
  b.p1 = {-1.5f, 2, -3};
  a.texture = 4;
  s.car_halos[0] = {a, b};
  BodyJob job;
  job.recipe.drop = 0.5f;
  // The first two are the car's halos a and b in the cage frame, where z has the opposite sign.
  // Each light's first field is an index into this list, so light 2 leads to the segment at 9,9,9,
  // which the car does not have.
  job.model_halos = {{Vec3{1, 2, 3}, Vec3{1.5f, 2, 3}},
                     {Vec3{-1, 2, 3}, Vec3{-1.5f, 2, 3}},
                     {Vec3{9, 9, 9}, Vec3{9, 9, 9}}};
  GeneratedBody body;
  body.vertices.resize(6);
  body.lights = {{0, {Vec3{1, 2.5f, 3.5f}, Vec3{1.5f, 2.5f, 3.5f}}, 0.25f, 3},
                 {1, {Vec3{-1, 2.5f, 3.5f}, Vec3{-1.5f, 2.5f, 3.5f}}, 0.5f, 4},
                 {2, {Vec3{}, Vec3{}}, 1, 5}};  // matches no halo: adds none
  finish_generated_body(s, 0, job, body);
  const auto& h = s.car_generated_halos[0];
  // The two classic halos come first, as kind 2, then one halo of kind 1 for each light that found
  // its classic halo.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].kind, 2);
  EXPECT_EQ(h[0].p0, (Vec3{1, 1.5f, -3}));
  EXPECT_EQ(h[1].kind, 2);
  EXPECT_EQ(h[2].kind, 1);
  EXPECT_EQ(h[2].lamp, 3);
  EXPECT_EQ(h[2].lamp_value, 0.25f);
  EXPECT_EQ(h[2].texture, 4);
  // The place is the light's own, lowered by the drop (2.5 - 0.5 = 2) and with z negated, while
  // the texture above comes from the matched classic halo.
  EXPECT_EQ(h[2].p0, (Vec3{1, 2, -3.5f}));
  EXPECT_EQ(h[3].lamp, 4);
  EXPECT_EQ(s.car_generated[0].size(), 6u);
  EXPECT_EQ(s.car_halos[0][0].kind, 0);  // the classic list stays as it was
}

TEST(SceneCars, WarpsMoveTheCopiedClassicHalos) {
  Scene s;
  s.car_halos.resize(5);
  s.car_generated.resize(5);
  s.car_generated_halos.resize(5);
  Halo a, b;
  a.p0 = {1.2f, 1, -2};  // scene frame: z negated
  a.p1 = {0.2f, 1, -2};
  b.p0 = {1.2f, 1, 2};
  b.p1 = {-0.8f, 1, -2};
  s.car_halos[0] = {a, b};
  BodyJob job;
  job.recipe.drop = 0.5f;
  // Cage x is scene x less this centre, so a.p0 at x 1.2 lies at cage x 1.
  job.recipe.centre = 0.2f;
  kelvview::procgen::bodyfile::Warp w;
  w.by = {0.1f, 0.2f, 0.3f};
  w.z = {{1, 0}, {2, 1}};  // the front only (cage z >= 2 at full weight)
  job.recipe.warps = {w};
  // A body without lights adds no halos, so the result holds just the two moved copies.
  finish_generated_body(s, 0, job, GeneratedBody{});
  const auto& h = s.car_generated_halos[0];
  ASSERT_EQ(h.size(), 2u);
  // The moves go through several float sums, so exact equality is not expected. For a.p0, cage (1,
  // 1, 2) plus the warp is (1.1, 1.2, 2.3); adding the centre, taking off the drop and negating z
  // gives (1.3, 0.7, -2.3).
  const auto near = [](const Vec3& a, const Vec3& b) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6f) << k;
  };
  // Cage frame (1, 1, 2): full weight, x to the right of the centre moves out.
  near(h[0].p0, {1.3f, 0.7f, -2.3f});
  // (-1, 1, 2) about the centre: x moves out to the left.
  near(h[1].p1, {-0.9f, 0.7f, -2.3f});
  // Cage z = -2 has weight 0: only the drop.
  near(h[1].p0, {1.2f, 0.5f, 2});
}

}  // namespace
