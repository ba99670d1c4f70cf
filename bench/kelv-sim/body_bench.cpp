// The collision routines a race runs every substep, against a 200 x 200 m
// walled arena (fine cells of 2 m): a car hull's seven probe points swept into
// the ground with the impulse response, the car's resting pass, and one prop
// body's free motion plus world collision.

#include <benchmark/benchmark.h>

#include <vector>

#include "kelv-data/col.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/world.hpp"
#include "support/col_writer.hpp"

namespace body = kelv_sim::body;
using kelv_sim::vec::Vec3;
using kelv_sim::world::World;
using kelv_sim::world::WorldHit;

namespace {

const World& arena() {
  static const World w = [] {
    World out;
    const auto bytes = kelv_test::arena_col(200, 200, 4, 2).bytes();
    out.col = *kelv_data::col::Col::parse(bytes);
    out.materials.resize(2);
    out.slots = {0, 1};
    out.gravity = 15.81f;
    return out;
  }();
  return w;
}

// Four hull corners at the centre of mass's height and three roof points.
const std::vector<Vec3> HULL = {{-0.9f, 0.4f, 2.1f},  {0.9f, 0.4f, 2.1f}, {0.9f, 0.4f, -1.9f},
                                {-0.9f, 0.4f, -1.9f}, {0, 1.3f, 1},       {1, 1.3f, -1},
                                {-1, 1.3f, -1}};

void BM_CarSweepIntoGround(benchmark::State& state) {
  const World& w = arena();
  auto cast = [&w](Vec3 a, Vec3 b) { return w.raycast(a, b); };
  auto ignore = [](uint64_t, const WorldHit&, Vec3) {};
  body::SweepShape shape;
  shape.points = HULL;
  shape.centre = {0, 0.4f, 0.1f};
  shape.mass = 1000;
  shape.inertia = {3500, 2000, 1500};
  shape.is_car = true;
  body::Pose prev;
  prev.position = {100, 0.0f, 100};
  int64_t hits = 0;
  for (auto _ : state) {
    body::Pose pose = prev;
    pose.position = {100.5f, -0.45f, 100.3f};
    Vec3 v{0, -2, 15}, w_spin{};
    auto hit = body::sweep(shape, v, w_spin, pose, prev, 1.0f / 60, cast, ignore);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CarSweepIntoGround);

void BM_CarRestingPass(benchmark::State& state) {
  const World& w = arena();
  auto cast = [&w](Vec3 a, Vec3 b) { return w.raycast(a, b); };
  body::Pose prev;
  prev.position = {60, 0.0f, 140};
  int64_t hits = 0;
  for (auto _ : state) {
    body::Pose pose = prev;
    pose.position.y = -0.45f;
    Vec3 v{0, -1, 10};
    auto m = body::resting_pass(HULL, v, pose, prev, 1.0f / 60, cast);
    hits += m.has_value();
    benchmark::DoNotOptimize(m);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CarRestingPass);

void BM_PropStep(benchmark::State& state) {
  const World& w = arena();
  auto cast = [&w](Vec3 a, Vec3 b) { return w.raycast(a, b); };
  const body::PropShape shape =
      body::PropShape::create(20, {-0.3f, 0, -0.3f}, {0.3f, 0.9f, 0.3f}, 0.6f);
  for (auto _ : state) {
    body::Body b;
    b.awake = true;
    b.velocity = {3, -6, 2};
    b.spin = {1, 2, 0.5f};
    body::Pose pose;
    pose.position = {80, 0.05f, 80};
    const body::Pose prev = pose;
    b.integrate(pose, 1.0f / 60, w.gravity);
    body::collide_world(shape, b, pose, prev, 1.0f / 60, cast);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_PropStep);

}  // namespace
