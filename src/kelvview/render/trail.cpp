/*
 * Builds the GPU objects that fade and mark the grass trail texture, and the small uniform that
 * paces the fade. trail_pipelines makes one bind group for both pipelines, so the relax and stamp
 * passes read the same TrailUniform. init_grass_trail runs it on first use and hands back the kept
 * result after that.
 */
#include "kelvview/render/trail.hpp"

#include "kelv-tune/tune.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/set_parts.hpp"

namespace kelvview::render {

// Seconds a flattened grass trail takes to spring back up, in simulation time.
// range: 0.1..60
// area: Graphics/View
KELV_TUNABLE_F32(TRAIL_RELAX, 5.0f);

TrailUniform trail_uniform(const Vec4& map, double dt, double now) {
  // The lower bound keeps both divisions below away from zero. At the default 5 seconds, a dt of
  // 0.05 gives a relax step of 0.01 and a rate of 0.2.
  double relax = std::clamp(double(kelv_tune::tune::load_f32(TRAIL_RELAX)), 0.1, 60.0);
  return {map, {float(dt / relax), float(now), float(1 / relax), 0}};
}

TrailGpu trail_pipelines(const gpu::Device& d) {
  using gpu::BlendFactor;
  using gpu::BlendOperation;
  using gpu::VertexFormat;
  TrailGpu t;
  t.module = set_parts::module(d, "trail.wgsl", "grass trail");
  t.layout =
      d.create_bind_group_layout({.label = "grass trail",
                                  .entries = {set_parts::uniform_entry(
                                      0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment)}});
  auto pl = d.create_pipeline_layout({.label = "grass trail", .bind_group_layouts = {t.layout}});
  t.uniform = set_parts::uniform_buffer(d, "grass trail", sizeof(TrailUniform));
  // Holds at most MAX_GRASS_CARS records, so a pass must cap its footprints at that number before
  // writing them.
  t.stamps = d.create_buffer({.label = "grass trail stamps",
                              .size = MAX_GRASS_CARS * sizeof(TrailStamp),
                              .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  t.group = d.create_bind_group({.label = "grass trail",
                                 .layout = t.layout,
                                 .entries = {{.binding = 0, .buffer = t.uniform}}});
  // Both pipelines blend with factors One. Reverse subtract yields destination minus source, which
  // R8Unorm stops at 0; max keeps the stronger value, so overlapping footprints do not add up.
  auto pipeline = [&](const char* label, const char* vs, const char* fs, BlendOperation op,
                      std::vector<gpu::VertexBufferLayout> buffers) {
    gpu::BlendComponent c{
        .operation = op, .src_factor = BlendFactor::One, .dst_factor = BlendFactor::One};
    return d.create_render_pipeline(
        {.label = label,
         .layout = pl,
         .vertex = {.module = t.module, .entry_point = vs, .buffers = std::move(buffers)},
         .fragment = gpu::FragmentState{.module = t.module,
                                        .entry_point = fs,
                                        .targets = {{.format = gpu::TextureFormat::R8Unorm,
                                                     .blend = gpu::BlendState{c, c},
                                                     .write_mask = gpu::ColorWrite::Red}}}});
  };
  t.relax =
      pipeline("grass trail relax", "vs_relax", "fs_relax", BlendOperation::ReverseSubtract, {});
  // Each instance is one TrailStamp. The five attributes cover bytes 0 to 39, and the 48-byte
  // stride steps over the padding.
  t.stamp = pipeline("grass trail stamp", "vs_stamp", "fs_stamp", BlendOperation::Max,
                     {{.array_stride = sizeof(TrailStamp),
                       .step_mode = gpu::VertexStepMode::Instance,
                       .attributes = {{VertexFormat::Float32x2, 0, 0},
                                      {VertexFormat::Float32x2, 8, 1},
                                      {VertexFormat::Float32x2, 16, 2},
                                      {VertexFormat::Float32x2, 24, 3},
                                      {VertexFormat::Float32x2, 32, 4}}}});
  return t;
}

TrailGpu& Gpu::init_grass_trail() {
  return grass_pass.trail.get([&] { return trail_pipelines(device); });
}

}  // namespace kelvview::render
