// The remaster sky and the volumetric fog: Sky::load of a 4096 x 2048 HDRI
// (read, cleaning, sun, horizon, ten half-float mips and the irradiance
// terms; CPU time), and one volumetric fog frame on llvmpipe at 640 x 400:
// the inject and integrate passes over the fixed 160 x 90 x 64 grid, then the
// apply pass over a 640 x 400 HDR scene (compare with
// BM_RemasterFrame640x400 of remaster_bench).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/volfog.hpp"
#include "kelvview/scene/sky.hpp"
#include "support/exr_writer.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvview::render::Gpu;
namespace volfog = kelvview::volfog;

// A sky gradient with a sun disc 30 degrees up.
std::vector<float> sky_picture(uint32_t w, uint32_t h) {
  std::vector<float> rgb(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const float up = 1.0f - float(y) / float(h);
      const float dx = float(x) - 0.5f * float(w), dy = float(y) - float(h) / 3.0f;
      const bool sun = dx * dx + dy * dy < 100.0f;
      float* p = &rgb[(size_t(y) * w + x) * 3];
      p[0] = sun ? 5000.0f : 0.3f + 0.4f * up;
      p[1] = sun ? 4800.0f : 0.4f + 0.4f * up;
      p[2] = sun ? 4500.0f : 0.6f + 0.4f * up;
    }
  return rgb;
}

void BM_SkyLoad4096x2048(benchmark::State& state) {
  static const kelv_test::TempDir game;
  static const bool written = [] {
    const auto r = kelv_test::write_exr(game.path() / "remaster/sky/track01.exr",
                                        sky_picture(4096, 2048), 4096, 2048);
    if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
    return bool(r);
  }();
  if (!written) {
    state.SkipWithError("no sky picture");
    return;
  }
  for (auto _ : state) {
    auto sky = kelvview::scene::Sky::load(game.path(), 1);
    if (!sky) state.SkipWithError("no sky");
    benchmark::DoNotOptimize(sky);
  }
}
BENCHMARK(BM_SkyLoad4096x2048)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr uint32_t W = 640, H = 400;

// Uniform fog with a height falloff, the sun's glow, shafts off, four street
// lamps and two headlights in view.
volfog::U fog_frame(const kelvview::render::Mat4& proj, const volfog::Step& step) {
  volfog::U u;
  u.inv_vp = kelvview::render::mat_inverse(proj);
  u.cam = {0, 1.5f, 0, 1};
  u.fwd = {0, 0, -1, 0};
  u.sun = {1, 0.9f, 0.8f, 0};
  u.sun_dir = {0.3f, 0.5f, -0.8f, 0};
  u.fog2 = {0.02f, 0, 0.05f, 0.8f};
  u.fog3 = {0.5f, 0, 0, 0};
  u.fog4 = {0.5f, 0.55f, 0.6f, 0.6f};
  u.fog5 = {36, 180, 1, 1};
  u.proj = {proj[0], proj[5], 0.1f, 500};
  u.vol = {volfog::NEAR, 500, float(volfog::SLICES), float(volfog::COLUMNS[0])};
  u.scr = {float(W), float(H), 0, 0};
  u.lamp_n = {4, 0.9f, 0.5f, 5};
  for (int i = 0; i < 4; ++i) {
    u.lamps[2 * i] = {float(i % 2 ? 6 : -6), 8, -10.0f - 20.0f * float(i), 25};
    u.lamps[2 * i + 1] = {1, 0.8f, 0.6f, -1};
  }
  u.spot_n = {2, 0, 0, 0.75f};
  for (int i = 0; i < 2; ++i) {
    u.spots[4 * i] = {float(i) - 0.5f, 0.7f, -3, 60};
    u.spots[4 * i + 1] = {1, 1, 0.9f, 0};
    u.spots[4 * i + 2] = {0, 0, -1, 0};
    u.spots[4 * i + 3] = {0, 1, 0, -1};
  }
  u.prev_vp = step.prev_vp;
  u.jit = step.jit;
  return u;
}

void BM_VolFogFrame640x400(benchmark::State& state) {
  static auto r = kelv_test::open_headless_renderer();
  Gpu& g = *r.gpu;
  volfog::VolFog& v = g.init_volfog();
  const auto proj =
      kelvview::render::projection_matrix(kelvview::render::focal_length(float(W), float(H), 75, 1),
                                          float(W), float(H), 0.1f, 500, false);
  using T = gpu::TextureUsage;
  auto scene = g.device.create_texture({.label = "bench scene",
                                        .size = {W, H, 1},
                                        .format = kelvview::render::HDR,
                                        .usage = T::RenderAttachment});
  auto depth = g.device.create_texture({.label = "bench depth",
                                        .size = {W, H, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = T::RenderAttachment | T::TextureBinding});
  const auto scene_view = scene.create_view(), depth_view = depth.create_view();
  {
    // The whole picture at depth 0.999 (about 83 m away).
    auto enc = g.device.create_command_encoder();
    auto pass =
        enc.begin_render_pass({.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                   .view = depth_view, .depth_clear_value = 0.999f}});
    pass.end();
    g.queue.submit(enc.finish());
  }
  const auto group = v.apply_group(g.device, depth_view, false);
  const auto& pipeline = v.apply(g.device, 1, kelvview::render::HDR);
  auto frame = [&] {
    const auto step = v.update(proj, {0, 1.5f, 0}, {0, 0, -1}, 500);
    const auto u = fog_frame(proj, step);
    g.queue.write_buffer(v.globals, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    auto enc = g.device.create_command_encoder();
    v.dispatch(enc);
    auto pass = enc.begin_render_pass(
        {.color_attachments = {{.view = scene_view, .load_op = gpu::LoadOp::Load}}});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
    g.device.poll(true, g.queue.submit(enc.finish()));
  };
  frame();  // the first frame has no history; the timed ones blend it
  for (auto _ : state) frame();
}
BENCHMARK(BM_VolFogFrame640x400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
