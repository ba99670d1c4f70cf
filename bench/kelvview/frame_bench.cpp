// A full classic race frame of the sample game on llvmpipe through gpu::: the
// oval with eight cars (five meshes each, the first followed), the track's
// halos (flaring in the remaster look), 64 smoke puffs,
// 32 sparks, blob shadows and skid marks at 640 x 400, drawn with
// Gpu::draw_frame and waited for. Counters: frames per second, and the
// recording (CPU, draw_frame's own time) against the whole frame. The
// remaster frame with each pass's share, and the same over a wide world
// (the sample track with 120k more triangles over a 3 km square) with the
// environment probe drawing the whole world or only what lies within its
// reach.
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "kelv-tune/tune.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/options.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"

namespace kelvview::render {
extern ::kelv_tune::tune::F32Cell PROBE_REACH;  // env_probe.cpp
}

namespace {

namespace fs = std::filesystem;
using namespace kelvview::render;
using kelvview::scene::Scene;

constexpr uint32_t W = 640, H = 400;

struct Env {
  gpu::Device device;
  std::unique_ptr<Gpu> gpu;
  Scene scene;
};

Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    auto r = kelv_test::open_headless_renderer();
    e->device = r.device;
    e->gpu = std::move(r.gpu);
    fs::path root = fs::temp_directory_path() / fmt::format("kelv-bench-frame-{}", ::getpid());
    fs::remove_all(root);
    fs::create_directories(root);
    if (!kelv_sample::write_sample_game(root)) std::abort();
    auto s = Scene::load_with_cars(root, 1, {1, 2, 3, 1, 2, 3, 1, 2}, {});
    if (!s) std::fprintf(stderr, "%s\n", s.error().c_str()), std::abort();
    e->scene = std::move(*s);
    e->gpu->install_scene(e->scene);
    fs::remove_all(root);
    return e;
  }();
  return *e;
}

Vertex corner(std::array<float, 3> p, std::array<float, 2> uv, std::array<float, 4> c,
              float layer) {
  Vertex v;
  v.pos = p;
  v.uv = uv;
  v.color = c;
  v.layer = layer;
  v.normal = {-100, 0, 0};
  return v;
}

// A flat quad at height y around (x, z), half size r.
void ground_quad(std::vector<Vertex>& out, float x, float y, float z, float r,
                 std::array<float, 4> c, float layer = -1) {
  const Vertex a = corner({x - r, y, z - r}, {0, 0}, c, layer),
               b = corner({x + r, y, z - r}, {1, 0}, c, layer),
               d = corner({x + r, y, z + r}, {1, 1}, c, layer),
               e = corner({x - r, y, z + r}, {0, 1}, c, layer);
  for (const Vertex& v : {a, b, d, a, d, e}) out.push_back(v);
}

Frame race_frame(const Scene& s) {
  Frame f;
  f.scene = &s;
  const auto& p = s.start_pos;
  const auto& d = s.start_dir;
  const float smoke_layer = s.effect_textures.smoke.empty() ? 0 : float(s.effect_textures.smoke[0]);
  for (uint32_t c = 0; c < 8; ++c) {
    const float along = 6.0f + 7.0f * float(c / 2), side = (c % 2 ? 2.0f : -2.0f);
    const float x = p[0] + d[0] * along - d[2] * side, z = p[2] + d[2] * along + d[0] * side;
    for (uint32_t k = 0; k < kelvview::scene::CAR_MESHES; ++k) {
      Instance i;
      i.model = c * uint32_t(kelvview::scene::CAR_MESHES) + k;
      i.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, p[1], z, 1};
      i.followed = c == 0;  // the environment probe stands over it
      f.cars.push_back(i);
      if (i.followed) f.followed_car.push_back(i);
    }
    // Two headlights and two tail lights a car, as the race view gives them.
    for (const float across : {-0.6f, 0.6f}) {
      const float lx = x - d[2] * across, lz = z + d[0] * across;
      f.car_lamps.push_back({.position = {lx + d[0] * 2, p[1] + 0.7f, lz + d[2] * 2},
                             .range = 32,
                             .colour = {1.2f, 1.2f, 1.1f},
                             .kind = 0,
                             .axis = {d[0], d[1], d[2]},
                             .up = {0, 1, 0}});
      f.car_lamps.push_back({.position = {lx - d[0] * 2, p[1] + 0.7f, lz - d[2] * 2},
                             .range = 4,
                             .colour = {0.35f, 0.04f, 0.03f},
                             .kind = 1,
                             .axis = {-d[0], -d[1], -d[2]},
                             .up = {0, 1, 0}});
    }
    ground_quad(f.shadows, x, p[1] + 0.02f, z, 1.2f, {0, 0, 0, 0.5f});
    ground_quad(f.skids, x, p[1] + 0.01f, z - 3, 0.3f, {0.3f, 0.3f, 0.3f, 1});
  }
  for (uint32_t i = 0; i < 64; ++i)
    ground_quad(f.smoke, p[0] + d[0] * float(10 + i % 16), p[1] + 0.5f + float(i / 16),
                p[2] + d[2] * float(10 + i % 16), 0.8f, {0.8f, 0.8f, 0.8f, 0.6f}, smoke_layer);
  for (uint32_t i = 0; i < 32; ++i)
    ground_quad(f.sparks, p[0] + d[0] * float(8 + i % 8), p[1] + 0.3f,
                p[2] + d[2] * float(8 + i % 8), 0.1f, {1, 0.8f, 0.3f, 1});
  return f;
}

// The camera behind the grid, looking along the start.
Camera race_camera(const Scene& s) {
  return camera_looking({s.start_pos[0] - s.start_dir[0] * 6, s.start_pos[1] + 2.5f,
                         s.start_pos[2] - s.start_dir[2] * 6},
                        s.start_dir);
}

// The W x H target the frames are drawn into, with its depth.
struct Target {
  gpu::Texture texture;
  gpu::TextureView view, depth;
};

Target target(Gpu& g, uint32_t w = W, uint32_t h = H) {
  using U = gpu::TextureUsage;
  Target t;
  t.texture = g.device.create_texture({.label = "bench target",
                                       .size = {w, h, 1},
                                       .format = gpu::TextureFormat::Rgba8Unorm,
                                       .usage = U::RenderAttachment | U::CopySrc});
  t.view = t.texture.create_view();
  t.depth = g.depth_target(w, h);
  return t;
}

void BM_ClassicRaceFrame640x400(benchmark::State& state) {
  Env& e = env();
  Gpu& g = *e.gpu;
  const Frame frame = race_frame(e.scene);
  const Camera cam = race_camera(e.scene);
  const RemasterView view{};
  const Target t = target(g);
  {  // the first frame compiles the shaders on the device: not timed
    auto enc = g.device.create_command_encoder();
    g.draw_frame(enc, t.view, t.depth, W, H, cam, view, frame);
    g.device.poll(true, g.queue.submit(enc.finish()));
  }
  double recording = 0;
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto enc = g.device.create_command_encoder();
    const auto t0 = std::chrono::steady_clock::now();
    g.draw_frame(enc, t.view, t.depth, W, H, cam, view, frame);
    recording += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto index = g.queue.submit(enc.finish());
    g.device.poll(true, index);
    ++frames;
  }
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = double(frames) / total;
  state.counters["recording_share"] = recording / total;
  state.counters["recording_ms"] = 1000 * recording / double(std::max<int64_t>(frames, 1));
  state.counters["world_tris"] = double(e.scene.world.size() / 3);
}
BENCHMARK(BM_ClassicRaceFrame640x400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same race frame in the remaster look with the default settings (HDR,
// SSAO 50 %, bloom 50 %, the car shadow map; one sample on llvmpipe), drawn
// once untimed to build the pipelines, then with every pass submitted and
// waited for alone: counters give each pass's milliseconds and share. With
// volumetric:1 the fog is the volumetric style (its passes under
// "volumetric fog").
void BM_RemasterRaceFrame640x400(benchmark::State& state) {
  Env& e = env();
  Gpu& g = *e.gpu;
  const Frame frame = race_frame(e.scene);
  const Camera cam = race_camera(e.scene);
  RemasterView view{};
  view.graphics_mode = GraphicsMode::Remaster;
  if (state.range(0) != 0) view.fog_style = kelvview::render::FogStyle::Volumetric;
  const Target t = target(g);
  auto draw = [&] {
    auto enc = g.device.create_command_encoder();
    g.draw_frame(enc, t.view, t.depth, W, H, cam, view, frame);
    auto index = g.queue.submit(enc.finish());
    g.device.poll(true, index);
  };
  draw();  // pipelines and targets
  std::map<std::string, double> passes;
  double total = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    g.pass_times.emplace();
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& [name, ms] : *g.pass_times) passes[name] += ms;
    ++frames;
  }
  g.pass_times.reset();
  const double n = double(std::max<int64_t>(frames, 1));
  state.counters["frame_ms"] = total / n;
  for (const auto& [name, ms] : passes) {
    state.counters[name + "_ms"] = ms / n;
    state.counters[name + "_share"] = ms / std::max(total, 1e-9);
  }
}
BENCHMARK(BM_RemasterRaceFrame640x400)
    ->ArgName("volumetric")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The race frame at 1280 x 720 with the pass profile on (GPU timestamps
// read back after the frames; nothing waits per pass): arg 0 the classic
// look, 1 the remaster look at its default settings, 2 the remaster look
// with the heavy options (volumetric fog, TAA, Ultra grass, 4x SSAA), so
// they stand side by side in one run. Counters: the frame's wall milliseconds and each
// pass's mean GPU and host milliseconds ("<pass>_gpu_ms", "<pass>_host_ms").
void BM_RacePassProfile1280x720(benchmark::State& state) {
  Env& e = env();
  Gpu& g = *e.gpu;
  const Frame frame = race_frame(e.scene);
  const Camera cam = race_camera(e.scene);
  RemasterView view{};
  if (state.range(0) != 0) view.graphics_mode = GraphicsMode::Remaster;
  if (state.range(0) == 2) {
    view.fog_style = kelvview::render::FogStyle::Volumetric;
    view.post_aa = kelvview::render::PostAaKind::Taa;
    view.grass = kelvview::render::GrassLevel::Ultra;
    view.render_aa = kelvview::render::RenderAaKind::Ssaa;
    view.render_aa_strength = AA_STOP_STRENGTH[1];
  }
  const Target t = target(g, 1280, 720);
  auto draw = [&] {
    auto enc = g.device.create_command_encoder();
    g.profile_begin(enc);
    g.draw_frame(enc, t.view, t.depth, 1280, 720, cam, view, frame);
    g.profile_end(enc, "frame");
    auto index = g.queue.submit(enc.finish());
    g.end_profile_frame();
    g.device.poll(true, index);
  };
  draw();  // pipelines, targets and the probe's six faces: not profiled
  g.profile.emplace(g.device);
  double total = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  state.counters["frame_ms"] = total / double(std::max<int64_t>(frames, 1));
  for (const auto& [name, ms] : profile_counters(g.finish_profile())) state.counters[name] = ms;
}
BENCHMARK(BM_RacePassProfile1280x720)
    ->ArgName("look")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

// The sample scene with `extra` small ground triangles spread over a 3 km
// square round the start.
Scene wide_world(const Scene& s, uint32_t extra) {
  Scene w = s;
  const auto& p = s.start_pos;
  for (uint32_t i = 0; i < extra; ++i) {
    const float x = p[0] - 1500 + 3000 * float(i % 347) / 347 + float(i % 7),
                z = p[2] - 1500 + 3000 * float((i / 347) % 347) / 347 + float(i % 5);
    for (auto [dx, dz] : {std::pair{0.0f, 0.0f}, {0.0f, 2.0f}, {2.0f, 0.0f}})
      w.world.push_back(
          corner({x + dx, p[1] - 0.05f, z + dz}, {dx, dz}, {0.4f, 0.5f, 0.3f, 1}, -1));
  }
  return w;
}

// The remaster race frame over the wide world; arg 0: the probe draws the
// whole world, 1: within its reach (the default). Counters: the frame, the
// env probe's milliseconds and share.
void BM_RemasterWideWorldProbe640x400(benchmark::State& state) {
  namespace tune = kelv_tune::tune;
  Env& e = env();
  Gpu& g = *e.gpu;
  static const Scene wide = wide_world(e.scene, 120000);
  g.install_scene(wide);
  const float reach = tune::load_f32(PROBE_REACH);
  if (state.range(0) == 0) tune::store_f32(PROBE_REACH, 1e6f);
  const Frame frame = race_frame(wide);
  const Camera cam = race_camera(wide);
  RemasterView view{};
  view.graphics_mode = GraphicsMode::Remaster;
  const Target t = target(g);
  auto draw = [&] {
    auto enc = g.device.create_command_encoder();
    g.draw_frame(enc, t.view, t.depth, W, H, cam, view, frame);
    auto index = g.queue.submit(enc.finish());
    g.device.poll(true, index);
  };
  draw();  // pipelines, targets and all six faces
  double total = 0, probe = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    g.pass_times.emplace();
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& [name, ms] : *g.pass_times)
      if (name == "env probe") probe += ms;
    ++frames;
  }
  g.pass_times.reset();
  tune::store_f32(PROBE_REACH, reach);
  g.install_scene(e.scene);
  const double n = double(std::max<int64_t>(frames, 1));
  state.counters["frame_ms"] = total / n;
  state.counters["env_probe_ms"] = probe / n;
  state.counters["env_probe_share"] = probe / std::max(total, 1e-9);
  state.counters["world_tris"] = double(wide.world.size() / 3);
}
BENCHMARK(BM_RemasterWideWorldProbe640x400)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
