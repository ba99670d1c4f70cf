// The remaster look on llvmpipe: a 640x400 frame through gpu:: (the car
// shadow pass, 4 samples into HDR, SSAO, bloom and post) over the same
// 100k-triangle world as render_bench's BM_ClassicFrame640x400 (compare the
// two), and the first-use build times of a remaster set and of the SSAO,
// bloom and post sets on a fresh renderer.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/remaster_frame.hpp"
#include "support/headless_renderer.hpp"

namespace {

using kelvview::render::Gpu;
using kelvview::render::Vertex;

constexpr uint32_t W = 640, H = 400;
constexpr uint32_t TRIANGLES = 100000;

struct Env {
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<Gpu> gpu;
};

Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    auto r = kelv_test::open_headless_renderer();
    e->adapter = r.adapter;
    e->device = r.device;
    e->gpu = std::move(r.gpu);
    return e;
  }();
  return *e;
}

// Small textured triangles over the view at depths 5..50 m (as render_bench
// lays out its classic world).
kelvview::scene::Scene world_scene() {
  kelvview::scene::Scene s;
  for (uint32_t l = 0; l < 4; ++l)
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, uint8_t(40 + l)));
  for (uint32_t i = 0; i < TRIANGLES; ++i) {
    float z = -5.0f - float(i % 97) * 0.45f;
    float x = (-0.9f + 1.8f * float(i % 400) / 400.0f) * -z;
    float y = (-0.9f + 1.8f * float((i / 400) % 250) / 250.0f) * -z * 0.625f;
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {0.02f, 0.0f}, {0.0f, 0.03f}}) {
      Vertex v;
      v.pos = {x + dx * -z, y + dy * -z, z};
      v.color = {0.5f, 0.6f, 0.7f, 1};
      v.layer = float(i % 4);
      v.uv = {dx * 20, dy * 20};
      v.normal = {0, 0, 1};
      s.world.push_back(v);
    }
  }
  return s;
}

void BM_RemasterFrame640x400(benchmark::State& state) {
  auto& e = env();
  Gpu& g = *e.gpu;
  static const auto scene = world_scene();
  g.install_scene(scene);
  const auto& s = *g.scene();
  kelv_test::RemasterFrame f;
  f.width = W;
  f.height = H;
  f.samples = 4;
  f.far = 500;
  auto& w = f.view;
  const float n = 0.1f, fa = 500;
  w.view_proj = {0.625f, 0, 0, 0, 0, 1, 0, 0, 0, 0, fa / (n - fa), -1, 0, 0, n * fa / (n - fa), 0};
  w.sky_inv = kelvview::render::IDENTITY;
  w.params = {0, fa, 1, 1};
  w.fog = {0.6f, 0.7f, 0.8f, 0};
  w.sun = {1, 1, 1, 0.5f};
  w.sun_dir = {0.3f, 0.9f, 0.3f, 0};
  w.ambient = {0.3f, 0.3f, 0.3f, 0};
  w.obj_bright = {1, 1, 1, 0};
  w.gain = {1, 1, 1, 1};
  w.fog3 = {0, 0, 1, 0};
  using namespace kelvview::render::flag;
  w.env = {2, 0, 0, float(PIXEL_LIGHT | PIXEL_FOG | LINEAR | SHADOW)};
  f.lit = w;
  f.shadow.vp = {0.1f, 0, 0, 0, 0, 0, -0.02f, 0, 0, 0.1f, 0, 0, 0, 0, 0.5f, 1};
  f.shadow.p = {50, 1.0f / kelvview::render::SHADOW_SIZE, 0.001f, 0};
  f.casters = &s.tris;  // the whole world into the car shadow map
  f.draws = {{&s.tris, false}};
  auto targets = kelv_test::remaster_targets(g, f);
  kelv_test::draw_remaster_frame(g, f, targets);  // fill the cells
  e.device.poll(true);
  for (auto _ : state) {
    kelv_test::draw_remaster_frame(g, f, targets);
    e.device.poll(true);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemasterFrame640x400)->Unit(benchmark::kMillisecond)->UseRealTime();

// First use on a fresh renderer: 0 a remaster set (HDR, 4 samples), 1 the
// SSAO set, 2 the bloom set, 3 the post set.
void BM_FirstUse(benchmark::State& state) {
  auto& e = env();
  for (auto _ : state) {
    state.PauseTiming();
    auto g = Gpu::create(e.adapter, e.device, e.device.queue(), gpu::TextureFormat::Rgba8Unorm);
    e.device.poll(true);
    state.ResumeTiming();
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(&g->init_pipelines_for(kelvview::render::HDR, 4));
        break;
      case 1:
        benchmark::DoNotOptimize(&g->init_ssao());
        break;
      case 2:
        benchmark::DoNotOptimize(&g->init_bloom());
        break;
      default:
        benchmark::DoNotOptimize(&g->init_post());
        break;
    }
    e.device.poll(true);
  }
}
BENCHMARK(BM_FirstUse)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
