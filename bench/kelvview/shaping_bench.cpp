// Body shaping: the whole body generation of each sample car (its recipe's
// arches, diffuser, Smooth zones and Refine included), and one Smooth zone of
// about 10,000 vertices remeshed and faired, with and without springs.
#include <benchmark/benchmark.h>

#include "body_bench_env.hpp"
#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"

namespace {

using namespace kelvview::procgen;

void BM_GenerateBodySample(benchmark::State& state) {
  const kelvview::scene::BodyJob job = kelv_bench::sample_body_job(uint32_t(state.range(0)));
  size_t tris = 0;
  for (auto _ : state) {
    kelvview::scene::BodyJob run = job;
    auto body = kelvview::scene::generate_body(run);
    tris = body.vertices.size() / 3;
    benchmark::DoNotOptimize(body);
  }
  state.counters["tris"] = double(tris);
}
BENCHMARK(BM_GenerateBodySample)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

CagePoly quad(std::vector<Vec3> pts) {
  CagePoly f;
  f.colours.assign(pts.size(), {1, 1, 1, 1});
  f.uvs.assign(pts.size(), {0, 0});
  f.points = std::move(pts);
  f.normal = body::unit_or_zero(
      body::cross(body::sub(f.points[1], f.points[0]), body::sub(f.points[2], f.points[0])));
  f.tag = {1, 2, 3};
  return f;
}

// A roof of three panels over 0.8 m, folded 27 degrees at x = +-0.3: about
// 11,000 vertices at a 0.01 m step.
void BM_FairZone10k(benchmark::State& state) {
  const std::vector<CagePoly> faces = {
      quad({{-0.3f, 0.3f, 0}, {-0.3f, 0.3f, 0.8f}, {0.3f, 0.3f, 0.8f}, {0.3f, 0.3f, 0}}),
      quad({{0.3f, 0.3f, 0}, {0.3f, 0.3f, 0.8f}, {0.6f, 0.15f, 0.8f}, {0.6f, 0.15f, 0}}),
      quad({{-0.6f, 0.15f, 0}, {-0.6f, 0.15f, 0.8f}, {-0.3f, 0.3f, 0.8f}, {-0.3f, 0.3f, 0}}),
  };
  bodyfile::Smooth record;
  record.from = {{1, 2, 3}};
  record.step = 0.01f;
  const float round = float(state.range(0)) / 100;
  const std::vector<float> rounds(3, round), degs(3, 40);
  size_t tris = 0;
  for (auto _ : state) {
    auto z = smooth::fair_zone(faces, rounds, degs, record);
    tris = z.faces.size();
    benchmark::DoNotOptimize(z);
  }
  state.counters["tris"] = double(tris);
}
BENCHMARK(BM_FairZone10k)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
