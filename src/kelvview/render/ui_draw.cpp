// The GPU side of the 2D layer: the UI atlas, the "ui" pass that draws one
// batch, and the glow around a batch's glow sources.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvview/render/bytes.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/revmeter.hpp"
#include "kelvview/ui/sdf/sdf_atlas.hpp"

namespace kelvview::render {
namespace {

using gpu::BlendFactor;
using gpu::BufferUsage;
using gpu::ShaderStage;
using gpu::TextureUsage;

gpu::BlendComponent comp(BlendFactor s, BlendFactor d) {
  return {.operation = gpu::BlendOperation::Add, .src_factor = s, .dst_factor = d};
}

// Ends the program on a caller's size error, so that no upload reads past the end of its span or
// writes outside the atlas.
[[noreturn]] void stop(const std::string& message) {
  kelv_data::say::line(stderr, message);
  std::abort();
}

// The vertex and index buffers of one triangle list, bound and drawn in one
// indexed draw.
struct ListBuffers {
  gpu::Buffer vertices, indices;
  uint32_t count = 0;
};

// Makes new buffers on each call, so several lists recorded into one encoder keep their own data.
// Callers add these two objects to ui_call_objects themselves.
ListBuffers list_buffers(const gpu::Device& d, const char* label, ui::UiTriangles list) {
  return {d.create_buffer_init({.label = label, .usage = BufferUsage::Vertex},
                               bytes_of(list.vertices.data(), list.vertices.size_bytes())),
          d.create_buffer_init({.label = label, .usage = BufferUsage::Index},
                               bytes_of(list.indices.data(), list.indices.size_bytes())),
          uint32_t(list.indices.size())};
}

// The caller must already have set a pipeline and bind group in this pass. Indices are read as
// 32-bit values, so the element type of UiTriangles' indices has to stay that wide.
void draw_list(gpu::RenderPassEncoder& pass, const ListBuffers& b) {
  pass.set_vertex_buffer(0, b.vertices);
  pass.set_index_buffer(b.indices, gpu::IndexFormat::Uint32);
  pass.draw_indexed(b.count);
}

}  // namespace

// Builds the UI pipeline for one target format and one look. A layout passed as existing is
// reused, which lets one bind group serve pipelines of different formats; an empty one makes a new
// layout. A reused layout must come from the same look, since the remaster shader is given two
// more bindings.
std::pair<gpu::RenderPipeline, gpu::BindGroupLayout> ui_pipelines(const gpu::Device& d,
                                                                  gpu::TextureFormat format,
                                                                  bool remaster,
                                                                  gpu::BindGroupLayout existing) {
  // Both texts compile as a single module, so ui.wgsl can use what the spine text declares, and
  // the two must not declare the same name.
  std::string code = revmeter::spine_wgsl();
  code += shaders::source("ui.wgsl").view();
  auto module = d.create_shader_module({.label = "ui shader", .code = std::move(code)});
  gpu::BindGroupLayout layout = existing;
  if (!layout) {
    std::vector<gpu::BindGroupLayoutEntry> entries = {
        {.binding = 0,
         .visibility = ShaderStage::Vertex | ShaderStage::Fragment,
         .buffer = {.type = gpu::BufferBindingType::Uniform}},
        {.binding = 1,
         .visibility = ShaderStage::Fragment,
         .texture = {.sample_type = gpu::TextureSampleType::Float}},
        {.binding = 2,
         .visibility = ShaderStage::Fragment,
         .sampler = {.type = gpu::SamplerBindingType::Filtering}}};
    if (remaster) {
      entries.push_back({.binding = 3,
                         .visibility = ShaderStage::Fragment,
                         .texture = {.sample_type = gpu::TextureSampleType::Float}});
      entries.push_back({.binding = 4,
                         .visibility = ShaderStage::Fragment,
                         .buffer = {.type = gpu::BufferBindingType::Uniform}});
    }
    layout = d.create_bind_group_layout({.label = "ui", .entries = std::move(entries)});
  }
  using VF = gpu::VertexFormat;
  // The stride is the whole UiVertex in both looks. The plain look reads bytes 0 to 47 and steps
  // over the rest; the remaster look also reads the four floats at byte 48.
  gpu::VertexBufferLayout vb{.array_stride = sizeof(ui::UiVertex),
                             .attributes = {{VF::Float32x2, 0, 0},
                                            {VF::Float32x2, 8, 1},
                                            {VF::Float32x4, 16, 2},
                                            {VF::Float32x4, 32, 3}}};
  if (remaster) vb.attributes.push_back({VF::Float32x4, 48, 4});
  auto pl = d.create_pipeline_layout({.label = "ui", .bind_group_layouts = {layout}});
  // Colour is weighted by source alpha while alpha itself is added with factor One. Drawn over
  // transparent black, this leaves premultiplied colour: white at alpha 0.5 becomes 0.5 in all
  // four channels. The glow's blur and composite rely on that form.
  auto pipeline = d.create_render_pipeline(
      {.label = "ui",
       .layout = pl,
       .vertex = {.module = module,
                  .entry_point = remaster ? "vs_ui_remaster" : "vs_ui",
                  .buffers = {vb}},
       .fragment = gpu::FragmentState{
           .module = module,
           .entry_point = remaster ? "fs_ui_remaster" : "fs_ui",
           .targets = {{.format = format,
                        .blend = gpu::BlendState{
                            comp(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha),
                            comp(BlendFactor::One, BlendFactor::OneMinusSrcAlpha)}}}}});
  return {pipeline, layout};
}

UiGlobals ui_transform(const ui::Canvas& canvas, uint32_t width, uint32_t height) {
  auto x = canvas.xform(width, height);  // scale x, offset x, offset y, scale y
  return {.xform = {x[0], x[1], x[2], x[3]}, .screen = {float(width), float(height), 0, 0}};
}

// Replaces the whole atlas with a new texture and rebuilds what refers to it. The input is RGBA,
// four bytes per texel; bytes past the atlas size are ignored and a shorter input stops the
// program. The UI layout and ui_globals must exist by now, as the group is made from them.
void Gpu::upload_ui_atlas(std::span<const uint8_t> pixels) {
  if (pixels.size() < size_t(UI_ATLAS) * UI_ATLAS * 4) stop("ui atlas image too short");
  ui_pass.atlas =
      device.create_texture({.label = "ui atlas",
                             .size = {UI_ATLAS, UI_ATLAS, 1},
                             .format = gpu::TextureFormat::Rgba8Unorm,
                             .usage = TextureUsage::CopyDst | TextureUsage::TextureBinding});
  queue.write_texture({.texture = ui_pass.atlas}, pixels.first(size_t(UI_ATLAS) * UI_ATLAS * 4),
                      {.bytes_per_row = UI_ATLAS * 4, .rows_per_image = UI_ATLAS},
                      {UI_ATLAS, UI_ATLAS, 1});
  ui_pass.atlas_view = ui_pass.atlas.create_view();
  ui_pass.sampler = device.create_sampler({.mag_filter = gpu::FilterMode::Linear,
                                           .min_filter = gpu::FilterMode::Linear,
                                           .mipmap_filter = gpu::MipmapFilterMode::Nearest});
  // A bind group keeps pointing at the view it was made with, so it has to be made again after the
  // new view and sampler.
  ui_pass.group =
      device.create_bind_group({.label = "ui",
                                .layout = ui_pass.layout,
                                .entries = {{.binding = 0, .buffer = ui_globals},
                                            {.binding = 1, .texture_view = ui_pass.atlas_view},
                                            {.binding = 2, .sampler = ui_pass.sampler}}});
  // The remaster group still refers to the old atlas view. Emptying it makes init_ui_pipelines
  // build another on its next call, while the pipelines and fields stay as they are.
  if (UiSharp* s = ui_pass.sharp.peek()) s->group = {};
}

// Updates one rectangle of the atlas in place. The image is the full atlas image, not a packed
// copy of the rectangle, and its rows are UI_ATLAS texels wide. Since the texture stays the same,
// the view and both bind groups remain valid.
void Gpu::write_atlas_rect(std::span<const uint8_t> image, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h) {
  // Before the first upload_ui_atlas there is nothing to update; the full upload has to bring
  // these pixels itself.
  if (!ui_pass.atlas) return;
  constexpr uint64_t ROW = uint64_t(UI_ATLAS) * 4;
  // Widened to 64 bits so that a large x or y cannot wrap around and pass the check.
  if (uint64_t(x) + w > UI_ATLAS || uint64_t(y) + h > UI_ATLAS)
    stop(fmt::format("atlas rectangle {}x{} at ({}, {}) outside the atlas", w, h, x, y));
  // Must come before the end offset is worked out, because h - 1 would wrap to 4294967295 for h =
  // 0.
  if (w == 0 || h == 0) return;
  uint64_t start = ROW * y + 4 * uint64_t(x);
  // The last row counts only up to the rectangle's right edge. A 10x2 rectangle at (3, 5) starts
  // at 5 * ROW + 12 and ends ROW + 40 bytes later.
  uint64_t end = start + ROW * (h - 1) + 4 * uint64_t(w);
  if (end > image.size()) stop("atlas image shorter than its rectangle");
  queue.write_texture({.texture = ui_pass.atlas, .origin = {x, y, 0}},
                      image.subspan(start, end - start),
                      {.bytes_per_row = uint32_t(ROW), .rows_per_image = h}, {w, h, 1});
}

// Gives the remaster pipelines with a bind group that matches the current atlas. The distance
// fields are uploaded once, from the sdf of the first call; later calls do not look at theirs.
UiSharp& Gpu::init_ui_pipelines(const ui::sdf::SdfAtlas& sdf) {
  UiSharp& s = ui_pass.sharp.get([&] {
    UiSharp out;
    out.fields =
        device.create_texture({.label = "ui fields",
                               .size = {sdf.width, sdf.height, 1},
                               .format = gpu::TextureFormat::Rg8Unorm,
                               .usage = TextureUsage::CopyDst | TextureUsage::TextureBinding});
    queue.write_texture({.texture = out.fields}, sdf.texels,
                        {.bytes_per_row = sdf.width * 2, .rows_per_image = sdf.height},
                        {sdf.width, sdf.height, 1});
    out.fields_view = out.fields.create_view();
    std::tie(out.pipeline, out.layout) = ui_pipelines(device, format, true);
    // Sharing out.layout lets a bind group made for one of the two pipelines be used with the
    // other, as draw_glow does with its sources.
    out.pipeline_hdr = ui_pipelines(device, HDR, true, out.layout).first;
    return out;
  });
  // Kept outside the first-use cell because the atlas can arrive later or be replaced. With no
  // atlas yet, the group stays empty and callers must not draw with it.
  if (!s.group && ui_pass.atlas_view) {
    s.group =
        device.create_bind_group({.label = "ui sharp",
                                  .layout = s.layout,
                                  .entries = {{.binding = 0, .buffer = ui_globals},
                                              {.binding = 1, .texture_view = ui_pass.atlas_view},
                                              {.binding = 2, .sampler = ui_pass.sampler},
                                              {.binding = 3, .texture_view = s.fields_view},
                                              {.binding = 4, .buffer = rev_look}}});
  }
  return s;
}

// Returns the guard and not the Glow, so that draw_glow can take it for the whole effect. The
// targets are left unset here, as their size depends on the frame.
Guarded<Glow>& Gpu::init_glow() {
  return ui_pass.glow.get([&] {
    Guarded<Glow> out("glow");
    // Nobody else can hold this new object yet, so it is filled in without taking the guard.
    Glow& gl = out.unguarded();
    shaders::Source src = shaders::source("glow.wgsl");
    auto module = device.create_shader_module({.label = "glow", .code = std::string(src.view())});
    gl.layout = device.create_bind_group_layout(
        {.label = "glow",
         .entries = {{.binding = 0,
                      .visibility = ShaderStage::Fragment,
                      .texture = {.sample_type = gpu::TextureSampleType::Float}},
                     {.binding = 1,
                      .visibility = ShaderStage::Fragment,
                      .sampler = {.type = gpu::SamplerBindingType::Filtering}},
                     {.binding = 2,
                      .visibility = ShaderStage::Fragment,
                      .buffer = {.type = gpu::BufferBindingType::Uniform}}}});
    auto pl = device.create_pipeline_layout({.label = "glow", .bind_group_layouts = {gl.layout}});
    auto make = [&](const char* fs, gpu::TextureFormat f, std::optional<gpu::BlendState> blend) {
      return device.create_render_pipeline(
          {.label = "glow",
           .layout = pl,
           .vertex = {.module = module, .entry_point = "vs_glow"},
           .fragment = gpu::FragmentState{
               .module = module, .entry_point = fs, .targets = {{.format = f, .blend = blend}}}});
    };
    // The blur overwrites its destination, so it has no blend state. The composite puts
    // premultiplied colour over the target, hence factor One for the source.
    gl.blur = make("fs_glow_blur", HDR, std::nullopt);
    auto over = comp(BlendFactor::One, BlendFactor::OneMinusSrcAlpha);
    gl.composite = make("fs_glow_comp", format, gpu::BlendState{over, over});
    gl.sampler = device.create_sampler(
        {.mag_filter = gpu::FilterMode::Linear, .min_filter = gpu::FilterMode::Linear});
    return out;
  });
}

// Records one UI pass into the encoder: the remaster look when sdf is given, the plain look
// otherwise. Until an atlas has been uploaded it returns without recording anything, the clear
// included.
void Gpu::upload_ui_verts(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                          uint32_t width, uint32_t height, const ui::Canvas& canvas,
                          ui::UiTriangles list, std::optional<std::array<float, 3>> clear,
                          const ui::sdf::SdfAtlas* sdf) {
  gpu::RenderPipeline pipeline;
  gpu::BindGroup group;
  if (sdf) {
    if (!ui_pass.atlas) return;
    UiSharp& s = init_ui_pipelines(*sdf);
    pipeline = s.pipeline;
    group = s.group;
  } else {
    if (!ui_pass.group) return;
    pipeline = ui_pass.pipeline;
    group = ui_pass.group;
  }
  UiGlobals u = ui_transform(canvas, width, height);
  queue.write_buffer(ui_globals, 0, bytes_of(&u, sizeof u));
  ListBuffers buffers;
  // An empty list makes no buffers and draws nothing, but the pass below is still recorded because
  // it may have to clear the target.
  if (!list.empty()) {
    buffers = list_buffers(device, "ui verts", list);
    ui_call_objects += 2;
  }
  gpu::RenderPassColorAttachment colour{.view = target, .load_op = gpu::LoadOp::Load};
  // The clear colour carries no alpha of its own; the target becomes fully opaque.
  if (clear) {
    colour.load_op = gpu::LoadOp::Clear;
    colour.clear_value = {(*clear)[0], (*clear)[1], (*clear)[2], 1.0};
  }
  profile_begin(encoder);
  auto pass = encoder.begin_render_pass({.label = "ui", .color_attachments = {colour}});
  if (!list.empty()) {
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    draw_list(pass, buffers);
  }
  pass.end();
  profile_end(encoder, "ui");
}

// Runs one full-screen step of the glow, reading source and writing destination, which must be
// different textures because a pass cannot sample what it renders into. The parameters get a new
// buffer on each call, so the three steps recorded in one encoder do not overwrite each other's
// values.
void Gpu::glow_pass(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline,
                    const gpu::TextureView& source, const Vec4& params,
                    const gpu::TextureView& destination, std::optional<gpu::Color> clear) {
  Glow& gl = init_glow().unguarded();
  auto buf = device.create_buffer_init({.label = "glow", .usage = BufferUsage::Uniform},
                                       bytes_of(params.data(), sizeof params));
  auto group = device.create_bind_group({.label = "glow",
                                         .layout = gl.layout,
                                         .entries = {{.binding = 0, .texture_view = source},
                                                     {.binding = 1, .sampler = gl.sampler},
                                                     {.binding = 2, .buffer = buf}}});
  ui_call_objects += 2;
  gpu::RenderPassColorAttachment colour{.view = destination, .load_op = gpu::LoadOp::Load};
  // Without a clear colour the destination's contents are kept, which the composite step needs to
  // lay the glow over the finished image.
  if (clear) {
    colour.load_op = gpu::LoadOp::Clear;
    colour.clear_value = *clear;
  }
  auto pass = encoder.begin_render_pass({.label = "glow", .color_attachments = {colour}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // Three vertices without a vertex buffer: vs_glow has to derive their positions from the vertex
  // index.
  pass.draw(3);
  pass.end();
}

// Draws the glow sources at half size into target a, blurs them sideways into b and then
// vertically back into a, and lays the result over the target. Only the remaster look has a glow,
// so a null sdf draws nothing.
void Gpu::draw_glow(gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t width,
                    uint32_t height, const ui::Canvas& canvas, ui::UiTriangles sources_list,
                    const ui::sdf::SdfAtlas* sdf) {
  if (!ui_pass.atlas || !sdf) return;
  UiSharp& sharp = init_ui_pipelines(*sdf);
  // Every early return comes before the guard is taken, so the single give_back at the end is
  // enough. A new return further down would have to give it back too.
  if (sources_list.empty()) return;
  Guarded<Glow>& guard = init_glow();
  Glow& gl = guard.take();
  // Halves are rounded up, so a width of 1281 gives 641 and a size of 1 still gives 1, not an
  // empty texture.
  uint32_t hw = width - width / 2, hh = height - height / 2;
  // The two targets are kept between calls and made again only when the half size changes.
  if (!gl.targets || gl.targets->width != hw || gl.targets->height != hh) {
    gl.targets = GlowTargets{hw, hh, colour_target("glow", hw, hh), colour_target("glow", hw, hh)};
  }
  UiGlobals full = ui_transform(canvas, width, height);
  // Scales and offsets are halved together, so the shapes keep their place in the smaller target:
  // a scale of 2 with an offset of 100 becomes 1 and 50.
  UiGlobals half{.xform = {full.xform[0] * 0.5f, full.xform[1] * 0.5f, full.xform[2] * 0.5f,
                           full.xform[3] * 0.5f},
                 .screen = {float(hw), float(hh), 0, 0}};
  // The half-size transform has its own buffer, because writing it to ui_globals would replace the
  // full-size one that the UI pass reads.
  auto ubuf = device.create_buffer_init({.label = "glow", .usage = BufferUsage::Uniform},
                                        bytes_of(&half, sizeof half));
  auto sources =
      device.create_bind_group({.label = "glow sources",
                                .layout = sharp.layout,
                                .entries = {{.binding = 0, .buffer = ubuf},
                                            {.binding = 1, .texture_view = ui_pass.atlas_view},
                                            {.binding = 2, .sampler = ui_pass.sampler},
                                            {.binding = 3, .texture_view = sharp.fields_view},
                                            {.binding = 4, .buffer = rev_look}}});
  const ListBuffers buffers = list_buffers(device, "glow verts", sources_list);
  // The uniform buffer, the bind group and the list's two buffers; glow_pass counts its own
  // objects.
  ui_call_objects += 4;
  profile_begin(encoder);
  {
    auto pass = encoder.begin_render_pass(
        {.label = "glow",
         .color_attachments = {{.view = gl.targets->a, .clear_value = {0, 0, 0, 0}}}});
    pass.set_pipeline(sharp.pipeline_hdr);
    pass.set_bind_group(0, sources);
    draw_list(pass, buffers);
    pass.end();
  }
  float scale = std::min(full.xform[0], full.xform[3]);
  if (std::isnan(full.xform[3])) scale = full.xform[0];
  // Sigma is in half-size pixels, hence the 0.5, and the samples lie a quarter sigma apart. A
  // scale * GLOW_SIGMA of 8 gives sigma 4 and spacing 1; a value of 0.4 hits both floors and gives
  // 0.5 and 0.25, so neither can reach zero on a small canvas.
  float sigma = std::max(scale * GLOW_SIGMA * 0.5f, 0.5f);
  float spacing = std::max(sigma * 0.25f, 0.25f);
  gpu::Color none{0, 0, 0, 0};
  // The passes below reach the glow through glow_pass, which does not take it.
  glow_pass(encoder, gl.blur, gl.targets->a, {1.0f / float(hw), 0, spacing, sigma}, gl.targets->b,
            none);
  // The second direction reads the first one's result, so the order matters; the step is now one
  // texel of the half height. It ends in a, which the composite reads.
  glow_pass(encoder, gl.blur, gl.targets->b, {0, 1.0f / float(hh), spacing, sigma}, gl.targets->a,
            none);
  glow_pass(encoder, gl.composite, gl.targets->a, {0, 0, 0, GLOW_COMPOSITE}, target, std::nullopt);
  profile_end(encoder, "ui glow");
  // Given back only after the last glow_pass, since each of those calls still uses the pipelines
  // and sampler held under this guard.
  guard.give_back();
}

}  // namespace kelvview::render
