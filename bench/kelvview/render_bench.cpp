// The renderer on llvmpipe: building the Gpu, a 640x400 classic frame (a
// 100k-triangle world in 200 draws, the sky, a menu UI layer), the longest
// step of a scene upload (a race-sized scene, and the sample oval's race
// field step by step), and the CPU cost of one draw through gpu:: beside
// the same GL calls issued directly (compare BM_DirectGlDrawCall with
// BM_GpuDrawCall; the layer's own frame is kelv_gpu_bench's
// BM_Scene100kTriangles200Draws).

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelv-gpu/glsl.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/gl_headless.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvview::mesh::Vertex;
using kelvview::render::Gpu;

// The gpu:: benchmarks share one headless renderer that env() builds on first use, while
// BM_DirectGlDrawCall works on a GL context directly. Upload benchmarks start an upload and call
// upload_scene with a zero budget until it returns true, timing each call together with the GPU
// work it queued. Frame and draw benchmarks record, submit and wait inside the loop, so execution
// is part of their time. The two draw-call benchmarks share shaders, triangles and uniform stride,
// so a change to one side's work needs the same change on the other for the comparison to hold.
constexpr uint32_t W = 640, H = 400;
constexpr uint32_t DRAWS = 200;
// 200 draws of 500 make 100000 triangles. Draw i starts at vertex i * 1500, so the installed world
// must hold at least DRAWS * TRIS_PER_DRAW triangles.
constexpr uint32_t TRIS_PER_DRAW = 500;

struct Env {
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<Gpu> gpu;
};

// The Env is never deleted, so the device outlives every benchmark and is not torn down during
// static destruction.
Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    auto r = kelv_test::open_headless_renderer();
    e->adapter = r.adapter;
    e->device = r.device;
    e->gpu = std::move(r.gpu);
    // Four bytes a texel, all 255: every UV samples the same opaque white.
    std::vector<uint8_t> atlas(size_t(kelvview::render::UI_ATLAS) * kelvview::render::UI_ATLAS * 4,
                               255);
    e->gpu->upload_ui_atlas(atlas);
    return e;
  }();
  return *e;
}

// Small triangles over the view at depths 5..50 m, as the layer's own bench
// spreads them over the screen.
kelvview::scene::Scene world_scene(uint32_t triangles, uint32_t layers, bool textured = true) {
  kelvview::scene::Scene s;
  for (uint32_t l = 0; l < layers; ++l)
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, uint8_t(40 + l)));
  s.world.reserve(size_t(triangles) * 3);
  for (uint32_t i = 0; i < triangles; ++i) {
    // Depth cycles through 97 values, from 5 to 48.2 m, so neighbouring triangles lie at different
    // depths.
    float z = -5.0f - float(i % 97) * 0.45f;
    // x and y scale with depth, so the perspective divide cancels it and the grid stays fixed on
    // screen. At z = -10 the first column has x = -9, and the classic frame's 0.625 scale puts it
    // at -0.5625, as at any other depth. The 400 x 250 grid holds 100000 places; with 300000
    // triangles each place is used three times, at other depths.
    float x = (-0.9f + 1.8f * float(i % 400) / 400.0f) * -z;
    float y = (-0.9f + 1.8f * float((i / 400) % 250) / 250.0f) * -z * 0.625f;
    // The corner offsets also grow with depth, so in the classic frame every triangle covers about
    // 4 x 6 pixels: 0.02 * 0.625 * 320 across and 0.03 * 200 up.
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {0.02f, 0.0f}, {0.0f, 0.03f}}) {
      Vertex v;
      v.pos = {x + dx * -z, y + dy * -z, z};
      v.color = {0.5f, 0.6f, 0.7f, 1};
      // Layers are dealt out in turn, so consecutive triangles differ in texture. The max avoids a
      // modulo by zero when there are no layers; -1 marks an untextured vertex.
      v.layer = textured ? float(i % std::max(layers, 1u)) : -1.0f;
      v.uv = {dx * 20, dy * 20};
      v.normal = {0, 0, 1};
      s.world.push_back(v);
    }
  }
  return s;
}

void BM_GpuCreate(benchmark::State& state) {
  auto& e = env();
  for (auto _ : state) {
    // Only the Gpu is new; the adapter and device are the shared ones. It is destroyed at the end
    // of each iteration, so its teardown is timed too.
    auto g = Gpu::create(e.adapter, e.device, e.device.queue(), gpu::TextureFormat::Rgba8Unorm);
    benchmark::DoNotOptimize(g.get());
  }
}
BENCHMARK(BM_GpuCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ClassicFrame640x400(benchmark::State& state) {
  auto& e = env();
  Gpu& g = *e.gpu;
  // Argument 1: the world textured (the classic look's usual case); 0: plain
  // vertex colours, the nearest match of the layer's own untextured frame.
  static const auto textured = world_scene(DRAWS * TRIS_PER_DRAW, 4, true);
  // Both worlds are static, so they are built once and reused when the library calls this function
  // again for the other argument or to settle the iteration count.
  static const auto plain = world_scene(DRAWS * TRIS_PER_DRAW, 4, false);
  g.install_scene(state.range(0) ? textured : plain);
  kelvview::render::Globals globals;
  // A column-major projection with depth 0 at the near plane and 1 at the far plane: z = -0.1
  // gives 0, and z = -500 gives 500 / 500. The x scale 0.625 is 400 / 640, which keeps the
  // proportions square.
  const float n = 0.1f, f = 500;
  globals.view_proj = {0.625f,          0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0,
                       n * f / (n - f), 0};
  globals.params = {0, f, 1, 1};
  globals.fog = {0.6f, 0.7f, 0.8f, 0};
  globals.sky_geom = {0, 0.5f, 0, 1};
  globals.obj_bright = {1, 1, 1, 0};
  // A menu layer: 300 quads of the atlas.
  std::vector<kelvview::ui::UiVertex> ui;
  std::vector<uint32_t> ui_indices;
  for (int q = 0; q < 300; ++q) {
    // 20 columns of 32 pixels fill the width. q / 20 is an integer division giving rows 0 to 14,
    // so the last row ends at 14 * 26 + 20 = 384, inside the 400 pixels.
    float x = float(q % 20) * 32, y = float(q / 20) * 26;
    auto v = [&](float dx, float dy) {
      return kelvview::ui::UiVertex{{x + dx, y + dy}, {0.01f, 0.01f}, {1, 1, 1, 0.8f}, {}, {}};
    };
    // The quads share no vertices, so the indices simply count from 0 to 1799.
    for (auto c : {v(0, 0), v(24, 0), v(24, 20), v(0, 0), v(24, 20), v(0, 20)}) {
      ui_indices.push_back(uint32_t(ui.size()));
      ui.push_back(c);
    }
  }
  auto colour = e.device
                    .create_texture({.label = "frame",
                                     .size = {W, H, 1},
                                     .format = gpu::TextureFormat::Rgba8Unorm,
                                     .usage = gpu::TextureUsage::RenderAttachment})
                    .create_view();
  auto depth = g.depth_target(W, H);
  const auto& s = *g.scene();
  for (auto _ : state) {
    // Written inside the loop, so the uniform upload is part of the measured frame.
    g.queue.write_buffer(g.globals, 0,
                         {reinterpret_cast<const uint8_t*>(&globals), sizeof globals});
    auto enc = e.device.create_command_encoder({.label = "frame"});
    auto pass = enc.begin_render_pass(
        {.label = "scene",
         .color_attachments = {{.view = colour, .clear_value = {0, 0, 0, 1}}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
    // The sky's three vertices are drawn before any vertex buffer is bound, so its pipeline has to
    // work without one.
    pass.set_pipeline(g.classic.get("sky"));
    pass.set_bind_group(0, s.groups.main);
    pass.draw(3);
    pass.set_pipeline(g.classic.get("tris"));
    pass.set_vertex_buffer(0, s.tris.buffer);
    for (uint32_t i = 0; i < DRAWS; ++i) {
      // The group is the same each time but is set again, so every draw also carries a bind call.
      // The last draw starts at vertex 298500 and ends exactly at the world's 300000.
      pass.set_bind_group(0, s.groups.main);
      pass.draw(TRIS_PER_DRAW * 3, 1, i * TRIS_PER_DRAW * 3);
    }
    pass.end();
    g.queue.submit(enc.finish());
    // The UI goes into a second encoder, submitted after the scene. Waiting for this later index
    // therefore covers both submissions.
    auto ui_enc = e.device.create_command_encoder({.label = "ui"});
    g.upload_ui_verts(ui_enc, colour, W, H, kelvview::ui::MENU, {ui, ui_indices}, std::nullopt,
                      nullptr);
    auto index = g.queue.submit(ui_enc.finish());
    e.device.poll(true, index);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassicFrame640x400)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A race-sized scene (64 texture layers, 300k world triangles, 8 cars) with
// a zero budget: every call runs one step; the counter is the longest.
void BM_LongestUploadStep(benchmark::State& state) {
  auto& e = env();
  Gpu& g = *e.gpu;
  static const auto scene = [] {
    auto s = world_scene(300000, 64);
    // 40 meshes of 6000 vertices add 240000 vertices. All are copies of one vertex, which gives
    // the upload its size without any visible shape.
    for (int c = 0; c < 8 * 5; ++c) s.car_meshes.push_back(std::vector<Vertex>(6000, s.world[0]));
    return s;
  }();
  // The plan depends only on the scene, so it is made once and passed to each upload without being
  // moved from.
  static const auto plan = kelvview::render::scene_upload_plan(scene);
  double longest = 0, steps = 0;
  for (auto _ : state) {
    auto u = g.start_scene_upload(scene, plan);
    bool done = false;
    while (!done) {
      auto t0 = std::chrono::steady_clock::now();
      done = g.upload_scene(u, scene, std::chrono::nanoseconds(0));
      e.device.poll(true);  // count the work the step queued, not only its recording
      double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      longest = std::max(longest, ms);
      steps += 1;
    }
  }
  // The longest step is the maximum over all iterations, while the step count is an average per
  // upload.
  state.counters["longest_step_ms"] = longest;
  state.counters["steps"] = steps / double(state.iterations());
}
BENCHMARK(BM_LongestUploadStep)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The sample oval with a race's field of eight cars, uploaded with a zero
// budget (one step a call), each step timed with the GPU work it queued. The
// counters: the longest step and its kind (0 texture layer, 1 pack layer,
// 2 sky image, 3 sky HDRI level, 4 buffer, 5 final, 6 grass map), the longest
// final step, and the sum of all steps.
void BM_SampleOvalUploadSteps(benchmark::State& state) {
  auto& e = env();
  Gpu& g = *e.gpu;
  // Declared before the scene, whose initialiser writes the game into this folder.
  static const kelv_test::TempDir root;
  static const auto scene = [] {
    if (!kelv_sample::write_sample_game(root.path())) std::abort();
    // The parentheses matter: this is eight entries of car 1, where braces would give the two
    // entries 8 and 1.
    auto s =
        kelvview::scene::Scene::load_with_cars(root.path(), 1, std::vector<uint32_t>(8, 1), {});
    if (!s) std::fprintf(stderr, "sample scene: %s\n", s.error().c_str()), std::abort();
    return std::move(*s);
  }();
  double longest = 0, total = 0, longest_kind = 0, longest_buf = -1, longest_bytes = 0;
  double final_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Planning is paused out of the benchmark's time, and done anew each iteration because the
    // plan is moved into the upload.
    auto plan = kelvview::render::scene_upload_plan(scene);
    state.ResumeTiming();
    auto u = g.start_scene_upload(scene, std::move(plan));
    // Drains what starting the upload queued, so that it is not charged to the first step.
    e.device.poll(true);
    bool done = false;
    while (!done) {
      // Copied before the call, which advances the upload. The clamp keeps the index valid once
      // the cursor has reached the end: with 10 steps, cursor 10 reads step 9. The list must hold
      // at least one step.
      const auto step = u.steps[std::min(u.cursor, u.steps.size() - 1)];
      const bool buffer = step.kind == kelvview::render::UploadStep::Kind::Buffer;
      // The size is worked out before the clock starts, so the lookup does not add to the step's
      // time.
      const double bytes =
          buffer ? double(kelvview::render::upload_slice(step, scene, u.plan).size_bytes()) : 0;
      auto t0 = std::chrono::steady_clock::now();
      done = g.upload_scene(u, scene, std::chrono::nanoseconds(0));
      e.device.poll(true);
      double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total += ms;
      // Kept apart from the overall maximum, which may belong to a step of another kind.
      if (step.kind == kelvview::render::UploadStep::Kind::Final) final_ms = std::max(final_ms, ms);
      // Time, kind, buffer and bytes change together, so the counters describe one and the same
      // step; on a tie the earlier step stays.
      if (ms > longest) {
        longest = ms, longest_kind = double(step.kind);
        longest_buf = buffer ? double(step.buf) : -1, longest_bytes = bytes;
      }
    }
  }
  state.counters["longest_step_ms"] = longest;
  state.counters["longest_kind"] = longest_kind;
  // For a buffer step: its SceneBuf kind (-1 otherwise) and its whole list's bytes.
  state.counters["longest_buf"] = longest_buf;
  state.counters["longest_bytes"] = longest_bytes;
  // The sum is averaged per upload; the other step times are maxima over all uploads.
  state.counters["steps_ms"] = total / double(state.iterations());
  state.counters["final_step_ms"] = final_ms;
}
BENCHMARK(BM_SampleOvalUploadSteps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- the CPU cost of one draw -----------------------------------------------------------------

constexpr uint32_t CALLS = 1000;

// The Draw block is one vec4, 16 bytes: xy moves the triangle and zw gives red and green. Both
// stages read it, so both need binding 0.
const char* VS = R"(#version 450
layout(std140, binding = 0) uniform Draw { vec4 offset_colour; };
layout(location = 0) in vec3 pos;
void main() { gl_Position = vec4(pos.xy + offset_colour.xy, pos.z, 1.0); })";
const char* FS = R"(#version 450
layout(std140, binding = 0) uniform Draw { vec4 offset_colour; };
layout(location = 0) out vec4 o;
void main() { o = vec4(offset_colour.zw, 0.5, 1.0); })";

std::vector<float> tiny_triangles() {
  std::vector<float> v;
  for (uint32_t i = 0; i < CALLS; ++i) {
    // A grid of 40 columns and 25 rows holds exactly the 1000 triangles. Each is 0.01 clip units
    // wide and high, about 3 x 2 pixels, so little of the time goes into filling pixels.
    float x = -0.9f + 1.8f * float(i % 40) / 40.0f, y = -0.9f + 1.8f * float(i / 40) / 25.0f;
    float t[9] = {x, y, 0.5f, x + 0.01f, y, 0.5f, x, y + 0.01f, 0.5f};
    v.insert(v.end(), t, t + 9);
  }
  return v;
}

// Through gpu::: record a bind-group change and a draw per call, submit
// (replay on GL) and wait.
void BM_GpuDrawCall(benchmark::State& state) {
  auto& e = env();
  auto& d = e.device;
  auto bgl = d.create_bind_group_layout(
      {.label = "draw",
       .entries = {{.binding = 0,
                    .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                    .buffer = {.type = gpu::BufferBindingType::Uniform}}}});
  // Ties the shaders' binding 0 to the layout's single uniform entry. The slot is listed for both
  // stages, as both declare the block.
  gpu::GlslSlot slot{.kind = gpu::SlotKind::UniformBuffer, .slot = 0, .resource = {0, 0}};
  auto module = gpu::create_glsl_module(d, "bench",
                                        {{"vs", gpu::ShaderStage::Vertex, VS, {slot}},
                                         {"fs", gpu::ShaderStage::Fragment, FS, {slot}}});
  auto pipeline = d.create_render_pipeline(
      {.label = "draw",
       .layout = d.create_pipeline_layout({.label = "draw", .bind_group_layouts = {bgl}}),
       .vertex = {.module = module,
                  .entry_point = "vs",
                  .buffers = {{.array_stride = 12,
                               .attributes = {{.format = gpu::VertexFormat::Float32x3}}}}},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs",
                                      .targets = {{.format = gpu::TextureFormat::Rgba8Unorm}}}});
  auto v = tiny_triangles();
  auto vb = d.create_buffer_init({.label = "tris", .usage = gpu::BufferUsage::Vertex},
                                 {reinterpret_cast<const uint8_t*>(v.data()), v.size() * 4});
  // 64 floats make 256 bytes a draw, although only the first 16 are read, because uniform offsets
  // must be aligned. The 0.25 serves as offset and colour alike.
  std::vector<float> u(CALLS * 64, 0.25f);
  auto ub = d.create_buffer_init({.label = "draws", .usage = gpu::BufferUsage::Uniform},
                                 {reinterpret_cast<const uint8_t*>(u.data()), u.size() * 4});
  std::vector<gpu::BindGroup> groups;
  // The groups are made before the loop, so it measures switching between them and not their
  // creation. Each has its own offset, group 3 starting at byte 768, so consecutive binds really
  // differ.
  for (uint32_t i = 0; i < CALLS; ++i)
    groups.push_back(d.create_bind_group(
        {.label = "draw",
         .layout = bgl,
         .entries = {{.binding = 0, .buffer = ub, .offset = i * 256ull, .size = 16}}}));
  auto target = d.create_texture({.label = "frame",
                                  .size = {W, H, 1},
                                  .format = gpu::TextureFormat::Rgba8Unorm,
                                  .usage = gpu::TextureUsage::RenderAttachment})
                    .create_view();
  auto queue = d.queue();
  for (auto _ : state) {
    auto enc = d.create_command_encoder({.label = "draws"});
    auto pass = enc.begin_render_pass({.label = "draws", .color_attachments = {{.view = target}}});
    // Pipeline and vertex buffer are set once per pass; only the group change and the draw repeat.
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, vb);
    for (uint32_t i = 0; i < CALLS; ++i) {
      pass.set_bind_group(0, groups[i]);
      pass.draw(3, 1, i * 3);
    }
    pass.end();
    d.poll(true, queue.submit(enc.finish()));
  }
  // The reported time is for a batch of 1000 draws, while the item rate counts single draws.
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
}
BENCHMARK(BM_GpuDrawCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same work as GL calls on a context of its own: a uniform range bind and
// a draw per call, then glFinish.
void BM_DirectGlDrawCall(benchmark::State& state) {
  // Static because the library may call this function several times. The handles are captured
  // once, after shared() has succeeded, and reused by later calls.
  static EGLDisplay display = EGL_NO_DISPLAY;
  static EGLContext context = EGL_NO_CONTEXT;
  if (context == EGL_NO_CONTEXT) {
    if (!kelv_test::GlHeadless::shared()) {
      state.SkipWithError(kelv_test::GlHeadless::shared_error().c_str());
      return;
    }
    display = eglGetCurrentDisplay();
    context = eglGetCurrentContext();
  }
  // Made current on every call, as other benchmarks may have left another context current. No
  // surface is needed, since drawing goes into the framebuffer object below.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  auto prog =
      kelv_test::GlHeadless::shared()->link({{GL_VERTEX_SHADER, VS}, {GL_FRAGMENT_SHADER, FS}});
  // A failed link returns before any buffer, texture or framebuffer exists, so there is nothing to
  // delete.
  if (!prog) {
    state.SkipWithError(prog.error().c_str());
    return;
  }
  auto v = tiny_triangles();
  std::vector<float> u(CALLS * 64, 0.25f);
  GLuint vbo, ubo, vao, tex, fbo;
  glCreateBuffers(1, &vbo);
  // Flags of 0 give immutable storage that the CPU cannot update or map, so all data is in place
  // before timing starts.
  glNamedBufferStorage(vbo, GLsizeiptr(v.size() * 4), v.data(), 0);
  glCreateBuffers(1, &ubo);
  glNamedBufferStorage(ubo, GLsizeiptr(u.size() * 4), u.data(), 0);
  glCreateVertexArrays(1, &vao);
  // Stride 12 is three tightly packed floats, the same layout the gpu:: pipeline declares.
  glVertexArrayVertexBuffer(vao, 0, vbo, 0, 12);
  glEnableVertexArrayAttrib(vao, 0);
  glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vao, 0, 0);
  glCreateTextures(GL_TEXTURE_2D, 1, &tex);
  glTextureStorage2D(tex, 1, GL_RGBA8, W, H);
  glCreateFramebuffers(1, &fbo);
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, tex, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, W, H);
  for (auto _ : state) {
    // Clear, program and vertex array are set once per iteration, so their cost is spread over
    // 1000 draws.
    const float clear[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
    glUseProgram(*prog);
    glBindVertexArray(vao);
    for (uint32_t i = 0; i < CALLS; ++i) {
      // The offset must be a multiple of the driver's uniform alignment, which GL limits to at
      // most 256, so this stride works on any driver.
      glBindBufferRange(GL_UNIFORM_BUFFER, 0, ubo, GLintptr(i) * 256, 16);
      glDrawArrays(GL_TRIANGLES, GLint(i * 3), 3);
    }
    // The counterpart of the poll in BM_GpuDrawCall: without it the loop could end with draws
    // still queued.
    glFinish();
  }
  // The context outlives this call, so objects made for one run must be deleted here or they would
  // pile up over repeated runs.
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ubo);
  glDeleteProgram(*prog);
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
}
BENCHMARK(BM_DirectGlDrawCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
