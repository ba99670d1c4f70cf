// Ultra grass on llvmpipe: a 50 m square meadow patch (1 m grid, 5000
// triangles, the meadow style's rows) seen from 1.5 m above one edge at
// 640 x 400. The blade placement and the blade draw (into rgba16float with
// depth, one sample) are each submitted and waited for; counters: the blades
// placed, the placement's and the draw's milliseconds. The shells of the same
// patch at Full (16 instances) for comparison.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/blade_args.hpp"
#include "support/headless_renderer.hpp"

namespace {

using namespace kelvview::render;
using kelvview::scene::Scene;

// Two benchmarks draw the same patch from the same camera through one Env that env() builds on
// first use, so they differ in the grass level and in how the geometry reaches the pass. Each
// writes its own Globals into the renderer's one uniform buffer before drawing, because the other
// may have left its level there. For blades, placement must run before draw_pass, whose indirect
// draw takes its arguments from the placement's buffer. Each submit is followed by a blocking
// poll, so the times cover execution as well as submission.
constexpr uint32_t W = 640, H = 400;
constexpr float PATCH = 50;

// The texture repeats every 4 m, so x = 50 gives u = 12.5. Layer 0 is the single texture that
// patch_scene pushes; another index would need another texture there.
Vertex grass_vertex(float x, float z) {
  Vertex v;
  v.pos = {x, 0, z};
  v.uv = {x / 4, z / 4};
  v.color = {0.35f, 0.55f, 0.25f, 10};
  v.layer = 0;
  v.normal = {0, 1, 0};
  v.env = kelvview::mesh::GRASS_ENV;
  return v;
}

Scene patch_scene() {
  Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 160));
  // 50 x 50 cells of two triangles give 15000 unshared vertices, as the grass is drawn without an
  // index buffer. Whole numbers this small are exact in float, so the loops run exactly 50 times.
  for (float x = 0; x < PATCH; ++x)
    for (float z = 0; z < PATCH; ++z)
      for (auto [dx, dz] : {std::pair{0.0f, 0.0f},
                            {1.0f, 0.0f},
                            {1.0f, 1.0f},
                            {0.0f, 0.0f},
                            {1.0f, 1.0f},
                            {0.0f, 1.0f}})
        s.grass.push_back(grass_vertex(x + dx, z + dz));
  // The world is a copy, so clearing env here leaves the grass marks in s.grass intact.
  s.world = s.grass;
  for (Vertex& v : s.world) v.env = 0;
  // The meadow style's rows.
  s.grass_rows.push_back({0.35f, 10,   1.3f, 16,    80,    0.08f, 0.45f, 1,     1,  1,
                          1,     0.6f, 1.1f, 1.12f, 0.85f, 0,     18,    0.03f, 35, 0.5f});
  return s;
}

struct Env {
  std::unique_ptr<Gpu> gpu;
  Scene scene;
  gpu::Texture colour;
  gpu::TextureView colour_view, depth;
};

// The Env is never deleted, so no GPU object is torn down during static destruction.
Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    e->gpu = kelv_test::open_headless_renderer().gpu;
    e->scene = patch_scene();
    e->gpu->install_scene(e->scene);
    Gpu& g = *e->gpu;
    // The format must match the HDR, one-sample pipelines that draw_pass asks for.
    e->colour = g.device.create_texture({.label = "bench grass",
                                         .size = {W, H, 1},
                                         .format = HDR,
                                         .usage = gpu::TextureUsage::RenderAttachment});
    e->colour_view = e->colour.create_view();
    e->depth = g.depth_target(W, H);
    return e;
  }();
  return *e;
}

// The view from 1.5 m above the middle of one edge, across the patch.
Globals patch_view(const Scene& s, GrassLevel level) {
  // The eye stands 1 m outside the z = 0 edge at x = 25, which puts the far edge 51 m away in z.
  const Camera cam = camera_looking({PATCH / 2, 1.5f, -1}, {0, -0.2f, 1});
  const float focal = focal_length(float(W), float(H), 90, cam.zoom);
  Globals g;
  g.view = view_matrix(cam);
  g.view_proj =
      mat_mul(projection_matrix(focal, float(W), float(H), NEAR_PLANE, 300, false), g.view);
  g.cam_pos = {cam.eye[0], cam.eye[1], cam.eye[2], 1};
  g.params = {0, 300, 1, 0};
  g.sun = {1, 1, 1, 0.5f};
  g.sun_dir = {0.3f, 0.9f, 0.3f, 0};
  g.ambient = {0.4f, 0.4f, 0.4f, 0};
  g.gain = {1, 1, 1, 1};
  g.env = {0, 0, 0, float(flag::LINEAR)};
  RemasterView view;
  view.graphics_mode = GraphicsMode::Remaster;
  view.grass = level;
  fill_grass_globals(g, &s, view, Frame{});
  // Set after fill_grass_globals, so nothing that call writes can replace the focal length.
  g.grass_n[3] = focal;
  return g;
}

double wait_ms(Gpu& g, gpu::CommandEncoder& enc) {
  // The clock starts before finish(), so closing the encoder and submitting count, but the
  // caller's recording does not.
  const auto t0 = std::chrono::steady_clock::now();
  g.device.poll(true, g.queue.submit(enc.finish()));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One pass over the patch: the shells of `shells` instances, or the blades.
void draw_pass(Env& e, uint32_t shells, bool blades) {
  Gpu& g = *e.gpu;
  const SceneGpu& sg = *g.scene();
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = e.colour_view}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = e.depth}});
  pass.set_bind_group(0, sg.groups.main);
  pass.set_bind_group(1, g.anisotropic[0]);
  pass.set_bind_group(2, g.init_car_shadow().group);
  // The blade path binds no vertex buffer and ignores `shells`: its counts come from the args
  // buffer.
  if (blades) {
    pass.set_pipeline(g.init_grass_blade_draw(1, HDR));
    pass.set_bind_group(3, g.init_grass_blades().read);
    pass.draw_indirect(g.init_grass_blades().args, 0);
  } else {
    pass.set_pipeline(g.init_pipelines_for(HDR, 1).get("grass"));
    pass.set_bind_group(3, sg.grass_trail.group);
    pass.set_vertex_buffer(0, sg.grass->buffer);
    // The whole patch is repeated per instance: 16 shells of 5000 triangles make 80000.
    pass.draw(sg.grass->count, shells);
  }
  pass.end();
  g.device.poll(true, g.queue.submit(enc.finish()));
}

void BM_UltraGrassPatch640x400(benchmark::State& state) {
  Env& e = env();
  Gpu& g = *e.gpu;
  const Globals view = patch_view(e.scene, GrassLevel::Ultra);
  g.queue.write_buffer(g.globals, 0, {reinterpret_cast<const uint8_t*>(&view), sizeof view});
  BladeGpu& b = g.init_grass_blades();
  const SceneGpu& sg = *g.scene();
  const auto group = blade_group(g.device, g.layouts, sg.grass->buffer, b);
  // The vertex count over three: 15000 / 3 = 5000 source triangles for the placement.
  const uint64_t tris = sg.grass->count / 3;
  auto place = [&] {
    auto enc = g.device.create_command_encoder();
    place_blades(enc, b, sg.groups.main, group, sg.grass_trail.group, tris);
    return wait_ms(g, enc);
  };
  // One untimed round fills the args before the first draw and keeps first-use building out of the
  // loop.
  place();
  draw_pass(e, 0, true);  // pipelines
  double place_total = 0, draw_total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    place_total += place();
    // This clock surrounds the whole of draw_pass, so draw_ms includes recording, whereas place_ms
    // starts after it.
    const auto t0 = std::chrono::steady_clock::now();
    draw_pass(e, 0, true);
    draw_total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  // Read back once after the loop, so the figure is the last placement's and the readback is not
  // timed.
  state.counters["blades"] = double(kelv_test::read_blade_args(g.device, b.args).instance_count);
  // The max keeps the divisor at least 1 if no iteration ran.
  state.counters["place_ms"] = place_total / double(std::max<int64_t>(n, 1));
  state.counters["draw_ms"] = draw_total / double(std::max<int64_t>(n, 1));
}
// Wall time is used because llvmpipe rasterises on its own threads, which the calling thread's CPU
// time would miss.
BENCHMARK(BM_UltraGrassPatch640x400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FullGrassShellsPatch640x400(benchmark::State& state) {
  Env& e = env();
  Gpu& g = *e.gpu;
  const Globals view = patch_view(e.scene, GrassLevel::Full);
  g.queue.write_buffer(g.globals, 0, {reinterpret_cast<const uint8_t*>(&view), sizeof view});
  draw_pass(e, 16, false);  // the pipeline set
  for (auto _ : state) draw_pass(e, 16, false);
}
BENCHMARK(BM_FullGrassShellsPatch640x400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
