// The device layer on llvmpipe: frames of a 100k-triangle scene in 200 draws at
// 640x400, and the CPU cost of one draw call (recording alone, and recorded,
// replayed on GL and finished).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelv-gpu/glsl.hpp"

namespace {

// Draws a generated scene offscreen to measure whole frames and single draw calls. The device,
// pipeline, buffers and targets are created once, on first use, and shared by the three
// benchmarks. Each iteration records a fresh command buffer from them. Two benchmarks submit it
// and wait for it to finish, while the third drops it, which leaves the cost of recording alone.
struct Scene {
  gpu::Device device;
  gpu::Queue queue;
  gpu::RenderPipeline pipeline;
  gpu::Buffer vertices;
  std::vector<gpu::BindGroup> groups;  // one uniform slice per draw
  gpu::TextureView color, depth;
};

constexpr uint32_t DRAWS = 200;
constexpr uint32_t TRIS_PER_DRAW = 500;  // 100k triangles in all

Scene& scene() {
  // The scene is allocated once and never deleted, so the device and its resources last until the
  // process ends and no destructor runs for them at exit.
  static Scene* s = [] {
    auto* s = new Scene;
    auto adapter = gpu::Instance::create().request_adapter();
    // Nothing can be measured without a device, so a failure here prints the reason and aborts the
    // whole run.
    if (!adapter) std::fprintf(stderr, "no adapter: %s\n", adapter.error().c_str()), std::abort();
    auto device = adapter->request_device({.label = "bench"});
    if (!device) std::fprintf(stderr, "no device: %s\n", device.error().c_str()), std::abort();
    s->device = *device;
    s->queue = device->queue();
    auto& d = s->device;
    // Both stages need to see the one uniform block: the vertex shader takes its xy as an offset,
    // the fragment shader its zw as red and green.
    auto bgl = d.create_bind_group_layout(
        {.label = "draw",
         .entries = {{.binding = 0,
                      .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                      .buffer = {.type = gpu::BufferBindingType::Uniform}}}});
    auto layout = d.create_pipeline_layout({.label = "draw", .bind_group_layouts = {bgl}});
    auto module = gpu::create_glsl_module(
        d, "bench",
        {{"vs",
          gpu::ShaderStage::Vertex,
          R"(#version 450
layout(std140, binding = 0) uniform Draw { vec4 offset_colour; };
layout(location = 0) in vec3 pos;
void main() { gl_Position = vec4(pos.xy + offset_colour.xy, pos.z, 1.0); })",
          {{.kind = gpu::SlotKind::UniformBuffer, .slot = 0, .resource = {0, 0}}}},
         {"fs",
          gpu::ShaderStage::Fragment,
          R"(#version 450
layout(std140, binding = 0) uniform Draw { vec4 offset_colour; };
layout(location = 0) out vec4 o;
void main() { o = vec4(offset_colour.zw, 0.5, 1.0); })",
          {{.kind = gpu::SlotKind::UniformBuffer, .slot = 0, .resource = {0, 0}}}}});
    // The stride of 12 bytes is three packed floats, the position alone; colour comes from the
    // uniform block.
    s->pipeline = d.create_render_pipeline(
        {.label = "scene",
         .layout = layout,
         .vertex = {.module = module,
                    .entry_point = "vs",
                    .buffers = {{.array_stride = 12,
                                 .attributes = {{.format = gpu::VertexFormat::Float32x3}}}}},
         .primitive = {.cull_mode = gpu::CullMode::Back},
         .depth_stencil = gpu::DepthStencilState{.depth_write_enabled = true,
                                                 .depth_compare = gpu::CompareFunction::Less},
         .fragment = gpu::FragmentState{.module = module,
                                        .entry_point = "fs",
                                        .targets = {{.format = gpu::TextureFormat::Rgba8Unorm}}}});
    // Small triangles spread over the screen, each draw a strip of 500.
    std::vector<float> v;
    // The triangles fill a grid of 400 columns and 250 rows, exactly 200 * 500. Columns are 0.0045
    // apart but triangles are 0.02 wide, so neighbours overlap and the depth test has work to do.
    // Depth runs from 0 to 0.96, inside the clip range.
    for (uint32_t i = 0; i < DRAWS * TRIS_PER_DRAW; ++i) {
      float x = -0.9f + 1.8f * float(i % 400) / 400.0f,
            y = -0.9f + 1.8f * float((i / 400) % 250) / 250.0f;
      float z = float(i % 97) / 100.0f;
      // Every triangle has the same winding, counter-clockwise with y up, so back-face culling
      // treats them all alike. Changing the corner order here affects the whole scene.
      float t[9] = {x, y, z, x + 0.02f, y, z, x, y + 0.03f, z};
      v.insert(v.end(), t, t + 9);
    }
    // The size is in bytes: 100000 triangles of 9 floats make 3600000.
    s->vertices = d.create_buffer_init({.label = "scene", .usage = gpu::BufferUsage::Vertex},
                                       {reinterpret_cast<const uint8_t*>(v.data()), v.size() * 4});
    // Each draw gets 64 floats, or 256 bytes, though the shaders read just the first 16 bytes. The
    // padding keeps every slice at a multiple of 256, the default offset alignment for uniform
    // buffers in WebGPU.
    std::vector<float> u(DRAWS * 64, 0.0f);
    for (uint32_t i = 0; i < DRAWS; ++i) {
      // Later draws shift further right, up to 0.199, so some of their triangles pass the right
      // edge and are clipped. The y offset at index 1 stays 0.
      u[i * 64 + 0] = 0.001f * float(i);
      u[i * 64 + 2] = float(i % 7) / 7.0f;
      u[i * 64 + 3] = float(i % 5) / 5.0f;
    }
    auto uniforms =
        d.create_buffer_init({.label = "draws", .usage = gpu::BufferUsage::Uniform},
                             {reinterpret_cast<const uint8_t*>(u.data()), u.size() * 4});
    // The offset must match the layout of the float array above: draw 3 starts at float 192, which
    // is byte 768.
    for (uint32_t i = 0; i < DRAWS; ++i) {
      s->groups.push_back(d.create_bind_group(
          {.label = "draw",
           .layout = bgl,
           .entries = {{.binding = 0, .buffer = uniforms, .offset = i * 256ull, .size = 16}}}));
    }
    using U = gpu::TextureUsage;
    // Colour and depth targets must have the same size to be used in one pass, so change both
    // together.
    s->color = d.create_texture({.label = "frame",
                                 .size = {640, 400, 1},
                                 .format = gpu::TextureFormat::Rgba8Unorm,
                                 .usage = U::RenderAttachment})
                   .create_view();
    s->depth = d.create_texture({.label = "depth",
                                 .size = {640, 400, 1},
                                 .format = gpu::TextureFormat::Depth32Float,
                                 .usage = U::RenderAttachment})
                   .create_view();
    return s;
  }();
  return *s;
}

// Records one frame of `draws` draws of `verts` vertices each.
gpu::CommandBuffer record(Scene& s, uint32_t draws, uint32_t verts) {
  auto enc = s.device.create_command_encoder({.label = "frame"});
  auto pass = enc.begin_render_pass(
      {.label = "scene",
       .color_attachments = {{.view = s.color, .clear_value = {0, 0, 0, 1}}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = s.depth}});
  pass.set_pipeline(s.pipeline);
  pass.set_vertex_buffer(0, s.vertices);
  for (uint32_t i = 0; i < draws; ++i) {
    // There are 200 groups, so longer recordings wrap round: 1000 draws use each group five times.
    // Successive draws never share a group, so each one changes the binding.
    pass.set_bind_group(0, s.groups[i % DRAWS]);
    // Draw 201 wraps to slot 1 and starts at vertex 1500. With verts above 1500 a draw would run
    // into the next slot's triangles, and the last slot would read past the end of the buffer.
    pass.draw(verts, 1, (i % DRAWS) * TRIS_PER_DRAW * 3);
  }
  // The pass has to end before the encoder can finish.
  pass.end();
  return enc.finish();
}

void BM_Scene100kTriangles200Draws(benchmark::State& state) {
  // Fetched before the loop, so building the scene on the first call is not timed.
  auto& s = scene();
  for (auto _ : state) {
    auto index = s.queue.submit(record(s, DRAWS, TRIS_PER_DRAW * 3));
    // Waits for this very submission, so an iteration includes the rendering and frames do not
    // pile up.
    s.device.poll(true, index);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is the right measure because llvmpipe rasterises on worker threads, whose work the
// main thread's CPU time would miss.
BENCHMARK(BM_Scene100kTriangles200Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

// Recording only: the layer's validation and command list, per draw.
void BM_RecordDrawCall(benchmark::State& state) {
  auto& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(record(s, 1000, 3));
  // One item is one draw, so the reported rate is draws per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_RecordDrawCall)->Unit(benchmark::kMicrosecond);

// Recorded, replayed on GL and finished, with a bind group change per draw;
// one triangle each so rasterisation costs next to nothing.
void BM_SubmitDrawCall(benchmark::State& state) {
  auto& s = scene();
  for (auto _ : state) {
    auto index = s.queue.submit(record(s, 1000, 3));
    s.device.poll(true, index);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_SubmitDrawCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
