// Frames read back from the GPU (screenshots, the shot run, the tool sheets)
// and the graphics-mode dissolve.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {
namespace {

using gpu::TextureUsage;

// For failures after which read_capture has no pixels to hand back; it does not return.
[[noreturn]] void stop(const char* message) {
  kelv_data::say::line(stderr, message);
  std::abort();
}

}  // namespace

uint64_t padded_bytes_per_row(uint64_t width) {
  // Texture-to-buffer copies need rows in multiples of 256 bytes, which is 64 pixels of 4 bytes. A
  // width of 100 gives 163 / 64 = 2 blocks, so 512 bytes for 400 bytes of pixels.
  return (width + 63) / 64 * 256;
}

uint64_t capture_bytes(uint32_t width, uint32_t height) {
  return padded_bytes_per_row(width) * height;
}

uint64_t max_capture_bytes() {
  // Works from default limits and so needs no device; capture checks against the real device's
  // limit.
  return requested_limits(gpu::Limits{}).max_buffer_size;
}

double dissolve_weight(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // A smoothstep turned upside down, flat at both ends: progress 0 gives 1, 0.25 gives about
  // 0.844, 0.5 gives 0.5 and 1 gives 0.
  return 1.0 - (3.0 - 2.0 * t) * t * t;
}

kelv_data::Result<Capture> Gpu::capture(
    uint32_t width, uint32_t height,
    const std::function<void(gpu::CommandEncoder&, const gpu::TextureView&,
                             const gpu::TextureView&)>& draw) {
  // Refused before any GPU resource is made, since a texture with a zero or oversized side is
  // invalid.
  if (width == 0 || height == 0 || width > max_texture_2d || height > max_texture_2d) {
    return std::unexpected(
        fmt::format("capture size {}x{} outside 1..{}", width, height, max_texture_2d));
  }
  // A buffer past the device's limit would be invalid: its read fails only
  // after all the drawing.
  if (const uint64_t bytes = capture_bytes(width, height), limit = device.limits().max_buffer_size;
      bytes > limit) {
    return std::unexpected(
        fmt::format("capture size {}x{} needs a read-back buffer of {} bytes, "
                    "over the limit of {} bytes",
                    width, height, bytes, limit));
  }
  uint64_t row = padded_bytes_per_row(width);
  auto shot =
      device.create_texture({.label = "shot",
                             .size = {width, height, 1},
                             .format = format,
                             .usage = TextureUsage::CopySrc | TextureUsage::RenderAttachment});
  // A mappable read-back buffer may have no use besides copy destination, so the picture is drawn
  // into a texture first and then copied here.
  Capture c{.readback = device.create_buffer(
                {.label = "readback",
                 .size = row * height,
                 .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst}),
            .width = width,
            .height = height,
            .padded_row = uint32_t(row)};
  auto depth = depth_target(width, height);
  auto encoder = device.create_command_encoder({.label = "capture"});
  auto view = shot.create_view();
  profile_begin(encoder);
  draw(encoder, view, depth);
  profile_end(encoder, "frame");
  // Recorded after the drawing in the same encoder, so the copy sees the finished picture.
  encoder.copy_texture_to_buffer(
      {.texture = shot},
      {.buffer = c.readback, .layout = {.bytes_per_row = c.padded_row, .rows_per_image = height}},
      {width, height, 1});
  // The index lets read_capture wait for exactly this submission.
  c.index = queue.submit(encoder.finish());
  end_profile_frame();
  // Asked for only after the submit, because a buffer with a pending map may not be used by a
  // submission. The callback drops the status; a failed map shows up in read_capture as an empty
  // range.
  c.readback.map_async(gpu::MapMode::Read, 0, c.readback.size(), [](gpu::MapAsyncStatus) {});
  return c;
}

kelv_data::Result<Capture> Gpu::capture_shot(uint32_t w, uint32_t h, const FrameDraw& draw) {
  return capture(w, h, [&](auto& enc, auto& view, auto& depth) { draw(enc, view, depth, w, h); });
}

kelv_data::Result<Capture> Gpu::capture_bench(uint32_t w, uint32_t h, const FrameDraw& draw) {
  return capture_shot(w, h, draw);
}

kelv_data::Result<Capture> Gpu::capture_window(uint32_t w, uint32_t h, const FrameDraw& draw) {
  return capture_shot(w, h, draw);
}

kelv_data::Result<Capture> Gpu::capture_shot_dissolve(uint32_t w, uint32_t h,
                                                      const FrameDraw& draw) {
  return capture(w, h, [&](auto& enc, auto& view, auto& depth) {
    draw(enc, view, depth, w, h);
    // Drawn last, so that the old picture lies over the complete new frame; without a snapshot the
    // frame stays as drawn.
    if (shot_dissolve) dissolve(enc, view, *shot_dissolve, dissolve_weight(dissolve_progress));
  });
}

kelv_data::Result<Capture> Gpu::capture_font_sheet(uint32_t w, uint32_t h, const ui::Canvas& canvas,
                                                   ui::UiTriangles list,
                                                   const ui::sdf::SdfAtlas& sdf) {
  // The sheet is flat UI triangles on black, so the depth target goes unused.
  return capture(w, h, [&](auto& enc, auto& view, auto&) {
    upload_ui_verts(enc, view, w, h, canvas, list, std::array<float, 3>{0, 0, 0}, &sdf);
  });
}

kelv_data::Result<Capture> Gpu::capture_rev_sheet(uint32_t w, uint32_t h, const ui::Canvas& canvas,
                                                  ui::UiTriangles list,
                                                  const ui::sdf::SdfAtlas& sdf) {
  return capture_font_sheet(w, h, canvas, list, sdf);
}

// Blocks until the pixels have arrived, then returns them as tightly packed rows from the top, in
// the channel order of the Gpu's format. The read-back buffer is destroyed at the end, so a
// capture can be read only once.
std::vector<uint8_t> Gpu::read_capture(Capture c) {
  const auto poll = [&](std::optional<gpu::SubmissionIndex> index) {
    if (auto done = device.poll(true, index); !done)
      stop(fmt::format("device poll: {}", done.error()).c_str());
  };
  poll(c.index);
  auto range = c.readback.get_mapped_range();
  // The map may still be pending when the submission is done, so a second poll without an index
  // gives it another chance before the program stops.
  if (range.empty()) {
    poll(std::nullopt);
    range = c.readback.get_mapped_range();
    if (range.empty()) stop("mapped range");
  }
  // Counts 4 bytes per pixel, as padded_bytes_per_row does; the two must change together if the
  // format's pixel size does.
  const size_t row = size_t(c.width) * 4;
  std::vector<uint8_t> out;
  out.reserve(row * c.height);
  for (uint32_t y = 0; y < c.height; ++y) {
    // Steps by the padded row but copies only the pixels, which drops the padding: at width 100,
    // 400 of every 512 bytes.
    const uint8_t* src = range.data() + size_t(y) * c.padded_row;
    out.insert(out.end(), src, src + row);
  }
  // Unmapping ends the life of the mapped range, so it has to come after the last row is copied.
  c.readback.unmap();
  c.readback.destroy();
  return out;
}

// Reuses the blur shader and the motion blur bind group layout. dissolve_snapshot builds its group
// with that same layout, which is what lets the group be bound to this pipeline.
const gpu::RenderPipeline& Gpu::init_dissolve() {
  return ui_pass.dissolve.get([&] {
    shaders::Source src = shaders::source("blur.wgsl");
    auto module =
        device.create_shader_module({.label = "dissolve shader", .code = std::string(src.view())});
    auto layout = device.create_pipeline_layout(
        {.label = "dissolve", .bind_group_layouts = {motion_blur_layout}});
    using F = gpu::BlendFactor;
    auto comp = [](F s, F d) { return gpu::BlendComponent{.src_factor = s, .dst_factor = d}; };
    // Colour is snapshot x constant + target x (1 - constant), so the weight can change per frame
    // without a new pipeline or a uniform. Alpha is taken from the shader's output alone.
    return device.create_render_pipeline(
        {.label = "dissolve",
         .layout = layout,
         .vertex = {.module = module, .entry_point = "vs_blur"},
         .fragment = gpu::FragmentState{
             .module = module,
             .entry_point = "fs_blur",
             .targets = {{.format = format,
                          .blend = gpu::BlendState{comp(F::Constant, F::OneMinusConstant),
                                                   comp(F::One, F::Zero)}}}}});
  });
}

// Creates the texture, view and bind group but draws nothing; the old picture must be rendered
// into the view before dissolve samples it. The size and format are fixed here.
DissolveSnapshot Gpu::dissolve_snapshot(uint32_t width, uint32_t height) {
  DissolveSnapshot s{.width = width, .height = height};
  s.texture = device.create_texture(
      {.label = "dissolve snapshot",
       .size = {width, height, 1},
       .format = format,
       .usage = TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
  s.view = s.texture.create_view();
  s.group = device.create_bind_group({.label = "dissolve snapshot",
                                      .layout = motion_blur_layout,
                                      .entries = {{.binding = 0, .texture_view = s.view}}});
  return s;
}

void Gpu::dissolve(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                   const DissolveSnapshot& snapshot, double weight) {
  const gpu::RenderPipeline& pipeline = init_dissolve();
  // Load keeps the new frame already in the target; clearing would fade the snapshot against an
  // empty picture.
  auto pass = encoder.begin_render_pass(
      {.label = "dissolve", .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
  pass.set_pipeline(pipeline);
  // The fourth value has no effect, as the alpha factors are One and Zero.
  pass.set_blend_constant({weight, weight, weight, 1.0});
  pass.set_bind_group(0, snapshot.group);
  // No vertex buffer is bound: the vertex shader has to make the one triangle from the vertex
  // index.
  pass.draw(3);
  pass.end();
}

}  // namespace kelvview::render
