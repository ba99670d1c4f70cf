// The remaster look on llvmpipe: a 640x400 frame through gpu:: (the car
// shadow pass, 4 samples into HDR, SSAO, bloom and post) over the same
// 100k-triangle world as render_bench's BM_ClassicFrame640x400 (compare the
// two); the same frame with the velocity motion and blur and the TAA
// resolve and sharpen added on the HDR scene (compare with the plain
// remaster frame); and the first-use build times of a remaster set and of
// the SSAO, bloom and post sets on a fresh renderer.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/headless_renderer.hpp"
#include "support/remaster_frame.hpp"

namespace {

using kelvview::mesh::Vertex;
using kelvview::render::Gpu;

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

kelv_test::RemasterFrame remaster_frame(Gpu& g) {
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
  return f;
}

void BM_RemasterFrame640x400(benchmark::State& state) {
  auto& e = env();
  Gpu& g = *e.gpu;
  auto f = remaster_frame(g);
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

// The frame above plus the motion target (camera motion of 0.01 clip units
// a frame, from the 4-sample depth), the velocity blur of the resolved HDR
// scene and the TAA resolve and sharpen over it.
void BM_RemasterFrameTaaVelocityBlur640x400(benchmark::State& state) {
  namespace r = kelvview::render;
  auto& e = env();
  Gpu& g = *e.gpu;
  auto f = remaster_frame(g);
  auto t = kelv_test::remaster_targets(g, f);
  using U = gpu::TextureUsage;
  auto hdr = [&](const char* label) {
    return g.device.create_texture({.label = label,
                                    .size = {W, H, 1},
                                    .format = r::HDR,
                                    .usage = U::RenderAttachment | U::TextureBinding});
  };
  auto vel = hdr("velocity"), motion = hdr("motion"), blurred = hdr("blurred");
  auto history = hdr("history"), resolved = hdr("resolved");
  r::VelBlur& v = g.init_velocity();
  r::ShadowMap& car = g.init_car_shadow();
  r::BlurU bu{.prev_view_proj = f.view.view_proj,
              .p = {1.5f, 0.1f * W, f.near, f.far},
              .q = {0, 4, 0.6f, 2.2f},
              .view_proj = f.view.view_proj};
  bu.prev_view_proj[12] = 0.01f;
  g.queue.write_buffer(v.uniform, 0, std::span(reinterpret_cast<const uint8_t*>(&bu), sizeof bu));
  auto blur_group = [&](const gpu::Texture& scene, const gpu::TextureView& motion_view) {
    return g.device.create_bind_group(
        {.layout = v.layout[1],
         .entries = {{.binding = 0, .texture_view = scene.create_view()},
                     {.binding = 1, .sampler = v.sampler},
                     {.binding = 2, .texture_view = t.msaa_depth.create_view()},
                     {.binding = 3, .texture_view = vel.create_view()},
                     {.binding = 4, .buffer = v.uniform},
                     {.binding = 5, .buffer = car.uniform},
                     {.binding = 6, .texture_view = car.view},
                     {.binding = 7, .sampler = car.sampler},
                     {.binding = 8, .texture_view = motion_view}}});
  };
  auto motion_group = blur_group(t.hdr, v.motion_dummy_view);
  auto blur = blur_group(t.hdr, motion.create_view());
  r::TaaPipelines& taa = g.init_taa();
  r::TaaU tu{.sizes = {W, H, W, H}, .p = {0.9f, 0.2f, 1, 1 / 1.5f}, .q = {1, 0, 0, 0}};
  g.queue.write_buffer(taa.uniform, 0, std::span(reinterpret_cast<const uint8_t*>(&tu), sizeof tu));
  auto taa_group = [&](const gpu::Texture& cur, const gpu::Texture& hist) {
    return g.device.create_bind_group(
        {.layout = taa.layout,
         .entries = {{.binding = 0, .texture_view = cur.create_view()},
                     {.binding = 1, .texture_view = hist.create_view()},
                     {.binding = 2, .texture_view = motion.create_view()},
                     {.binding = 3, .sampler = taa.sampler},
                     {.binding = 4, .buffer = taa.uniform}}});
  };
  auto resolve_group = taa_group(blurred, history);
  auto sharpen_group = taa_group(resolved, history);
  const auto& motion_pipeline = g.init_velocity_motion(true);
  const auto& blur_pipeline = g.init_velocity_blur(r::HDR, true);
  auto frame = [&] {
    kelv_test::draw_remaster_frame(g, f, t);
    auto enc = g.device.create_command_encoder({.label = "taa and velocity blur"});
    auto full = [&](const gpu::Texture& dst, const gpu::RenderPipeline& p,
                    const gpu::BindGroup& b) {
      auto pass = enc.begin_render_pass({.color_attachments = {{.view = dst.create_view()}}});
      pass.set_pipeline(p);
      pass.set_bind_group(0, b);
      pass.draw(3);
      pass.end();
    };
    {
      auto pass = enc.begin_render_pass({.color_attachments = {{.view = vel.create_view()}}});
      pass.end();  // no cars: an empty velocity target
    }
    full(motion, motion_pipeline, motion_group);
    full(blurred, blur_pipeline, blur);
    full(resolved, taa.resolve[1], resolve_group);
    full(blurred, taa.sharpen[1], sharpen_group);  // the history stays unsharpened
    g.queue.submit(enc.finish());
  };
  frame();  // fill the cells
  e.device.poll(true);
  for (auto _ : state) {
    frame();
    e.device.poll(true);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemasterFrameTaaVelocityBlur640x400)->Unit(benchmark::kMillisecond)->UseRealTime();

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
