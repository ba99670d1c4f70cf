/*
 * Turns a table of fixed per-pass state into render pipelines and keeps them by label.
 * create_pipelines goes through the labels a classic or remaster set needs; for each,
 * pass_descriptor combines the pass's table row with the set's options, and the device builds the
 * pipeline from the result. Motion blur is described by hand, outside the table. Two helpers stand
 * apart: one builds full-screen pipelines, the other works out how many grass shells to draw.
 */
#include "kelvview/render/pipelines.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvview/mesh/vertex.hpp"

namespace kelvview::render {

using mesh::Vertex;

namespace {

using gpu::BlendFactor;
using gpu::CompareFunction;
using gpu::CullMode;

enum class BlendKind : uint8_t { None, Far, Alpha, Multiply, Additive };

// Rows are found by the enum's value, so a new Pass needs its row at the same position and a
// higher PASS_KINDS.
struct PassRow {
  const char* vs;  // nullptr: the look's mesh entry
  const char* fs;  // nullptr: the look's mesh entry; "halo": by look
  bool depth_write;
  CompareFunction compare;
  BlendKind blend;
  CullMode cull;
  // Added to the depth before the test. With LE, -8 lets shadows and skid marks win over the
  // surface they lie on, while WireFill's +2 pushes the fill back so that edges at the same depth
  // stay visible.
  int32_t bias;
  float slope;
};

constexpr CompareFunction LE = CompareFunction::LessEqual;
constexpr CompareFunction ALWAYS = CompareFunction::Always;

// Indexed by Pass.
const PassRow PASSES[PASS_KINDS] = {
    {nullptr, nullptr, true, LE, BlendKind::None, CullMode::None, 0, 0},         // Opaque
    {nullptr, nullptr, true, LE, BlendKind::None, CullMode::Back, 0, 0},         // Mesh
    {nullptr, "fs_far", true, LE, BlendKind::Far, CullMode::Back, 0, 0},         // Far
    {"vs_sky", "fs_sky", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},  // Sky
    {"vs_sky", "fs_sky_cube", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},
    {"vs_sky", "fs_sky_dome", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},
    {"vs_sky", "fs_sky_cube_dome", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},
    {"vs_hell_sky", "fs_hell_sky", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},
    {nullptr, nullptr, false, LE, BlendKind::Alpha, CullMode::None, -8, -1.0f},  // Shadow
    {"vs_skid", "fs_skid", false, LE, BlendKind::Alpha, CullMode::None, -8, -1.0f},
    {"vs_skid", "fs_skid_flat", false, LE, BlendKind::Multiply, CullMode::None, -8, -1.0f},
    {nullptr, "halo", false, LE, BlendKind::Additive, CullMode::None, 0, 0},  // Halo
    {nullptr, "fs_smoke", false, LE, BlendKind::Alpha, CullMode::None, 0, 0},
    {nullptr, "fs_spark", false, LE, BlendKind::Additive, CullMode::None, 0, 0},
    {"vs_skid", "fs_light_wall", false, LE, BlendKind::Additive, CullMode::None, 0, 0},
    {nullptr, nullptr, false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},  // XRay
    {"vs_water", "fs_water", false, LE, BlendKind::Alpha, CullMode::None, 0, 0},
    {"vs_grass", "fs_grass", true, LE, BlendKind::None, CullMode::None, 0, 0},
    {nullptr, "fs_holo", false, ALWAYS, BlendKind::Additive, CullMode::None, 0, 0},
    {nullptr, "fs_holo_fill", false, ALWAYS, BlendKind::Additive, CullMode::None, 0, 0},
    {"vs_ghost", "fs_ghost", false, LE, BlendKind::Additive, CullMode::Back, 0, 0},
    {"vs_flat", "fs_flat", true, LE, BlendKind::None, CullMode::None, 0, 0},
    {"vs_flat", "fs_flat", true, LE, BlendKind::None, CullMode::None, 2, 1.0f},
    {"vs_flat", "fs_flat", false, ALWAYS, BlendKind::None, CullMode::None, 0, 0},
};

gpu::BlendComponent comp(BlendFactor s, BlendFactor d) {
  return {.operation = gpu::BlendOperation::Add, .src_factor = s, .dst_factor = d};
}

// No value means the fragment replaces the target. studio affects only the alpha of Additive.
std::optional<gpu::BlendState> blend_of(BlendKind k, bool studio) {
  using F = BlendFactor;
  switch (k) {
    case BlendKind::None:
      return std::nullopt;
    // Source alpha is the share of the background here: alpha 0.25 gives 0.75 of the fragment plus
    // 0.25 of the target. The target's alpha is kept.
    case BlendKind::Far:
      return gpu::BlendState{comp(F::OneMinusSrcAlpha, F::SrcAlpha), comp(F::Zero, F::One)};
    // The blend multiplies colour by alpha, so the shader must not do so as well. Alpha builds up:
    // 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    case BlendKind::Alpha:
      return gpu::BlendState{comp(F::SrcAlpha, F::OneMinusSrcAlpha),
                             comp(F::One, F::OneMinusSrcAlpha)};
    case BlendKind::Multiply:
      return gpu::BlendState{comp(F::Zero, F::Src), comp(F::Zero, F::One)};
    // Source alpha does not scale the added light, so any fading has to be in the colour already.
    // Over a target with alpha 0, a fragment with alpha 0.4 leaves 0 in a studio set and 0.4
    // otherwise.
    case BlendKind::Additive:
      return gpu::BlendState{comp(F::One, F::One),
                             studio ? comp(F::Zero, F::One) : comp(F::One, F::OneMinusSrcAlpha)};
  }
  return std::nullopt;
}

// Kinds whose fragment stage takes ALPHA_TO_COVERAGE in remaster sets.
bool takes_a2c(Pass k) {
  // Being listed means getting the constant, not having coverage on: pass_descriptor sets it to 1
  // for Mesh and Grass at most, and to 0 for the rest.
  switch (k) {
    case Pass::Opaque:
    case Pass::Mesh:
    case Pass::Far:
    case Pass::Shadow:
    case Pass::Skid:
    case Pass::SkidFlat:
    case Pass::XRay:
    case Pass::Grass:
    case Pass::Ghost:
      return true;
    default:
      return false;
  }
}

// Relies on the sky kinds standing together in the enum; a kind inserted between them would lose
// its vertex buffer in pass_descriptor.
bool is_sky(Pass k) {
  return k >= Pass::Sky && k <= Pass::HellSky;
}

[[noreturn]] void stop(const std::string& message) {
  kelv_data::say::line(stderr, message);
  std::abort();
}

}  // namespace

// Offsets are written out while the stride follows sizeof(Vertex): 12 + 8 + 16 + 4 + 12 + 4 = 56
// bytes. A change to Vertex must be carried over here by hand.
gpu::VertexBufferLayout scene_vertex_layout() {
  using F = gpu::VertexFormat;
  return {.array_stride = sizeof(Vertex),
          .attributes = {{F::Float32x3, 0, 0},
                         {F::Float32x2, 12, 1},
                         {F::Float32x4, 20, 2},
                         {F::Float32, 36, 3},
                         {F::Float32x3, 40, 4},
                         {F::Float32, 52, 5}}};
}

gpu::RenderPipelineDescriptor pass_descriptor(const Layouts& layouts, const SetOptions& set,
                                              gpu::PrimitiveTopology topology,
                                              std::string_view label, Pass kind, bool mirrored) {
  const PassRow& row = PASSES[size_t(kind)];
  const char* mesh_vs = set.remaster ? "vs_remaster" : "vs_main";
  const char* mesh_fs = set.remaster ? "fs_remaster" : "fs_main";
  std::string fs = row.fs ? row.fs : mesh_fs;
  // "halo" in the table is a placeholder, not an entry point, and must be replaced before the
  // descriptor is filled.
  if (fs == "halo") fs = set.remaster ? "fs_halo_remaster" : "fs_halo";

  // Both stages use the module chosen here. Grass needs set.grass filled in, which
  // create_pipelines checks before asking for that kind.
  gpu::ShaderModule module = layouts.shader;
  gpu::PipelineLayout layout = set.remaster ? layouts.remaster : layouts.layout;
  if (kind == Pass::Water && set.water) {
    module = set.water->module;
    layout = set.water->layout;
  } else if (kind == Pass::Grass) {
    module = set.grass;
    layout = layouts.grass;
  }

  std::vector<gpu::ConstantEntry> vs_constants, fs_constants;
  if (!set.remaster && (kind == Pass::Mesh || kind == Pass::Far))
    vs_constants.push_back({"D3D_WORLD", 1.0});
  // One flag drives the shader constant, the multisample state and the write mask, so the three
  // cannot disagree. A single sample has no coverage to spread alpha over. A remaster Mesh at 4
  // samples gets it; the same Mesh in a studio set does not.
  bool a2c = false;
  if (set.remaster && takes_a2c(kind)) {
    a2c = (kind == Pass::Mesh || kind == Pass::Grass) && set.samples >= 2 && !set.studio;
    fs_constants.push_back({"ALPHA_TO_COVERAGE", a2c ? 1.0 : 0.0});
  }

  std::vector<gpu::VertexBufferLayout> buffers;
  if (!is_sky(kind)) buffers.push_back(scene_vertex_layout());
  // Mirroring reverses the winding on screen; as these kinds cull back faces, the front-face rule
  // must flip too or the visible side would vanish.
  bool front_cw = mirrored && (kind == Pass::Mesh || kind == Pass::Far);
  using gpu::ColorWrite;
  // With coverage on, alpha selects samples and is not an opacity to store, so the target's alpha
  // stays untouched.
  ColorWrite mask = a2c ? ColorWrite::Red | ColorWrite::Green | ColorWrite::Blue : ColorWrite::All;
  return {
      .label = std::string(label),
      .layout = layout,
      .vertex = {.module = module,
                 .entry_point = row.vs ? row.vs : mesh_vs,
                 .constants = vs_constants,
                 .buffers = buffers},
      .primitive = {.topology = topology,
                    .front_face = front_cw ? gpu::FrontFace::Cw : gpu::FrontFace::Ccw,
                    .cull_mode = row.cull},
      .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                              .depth_write_enabled = row.depth_write,
                                              .depth_compare = row.compare,
                                              .depth_bias = row.bias,
                                              .depth_bias_slope_scale = row.slope},
      .multisample = {.count = set.samples, .alpha_to_coverage_enabled = a2c},
      .fragment = gpu::FragmentState{.module = module,
                                     .entry_point = fs,
                                     .constants = fs_constants,
                                     .targets = {{.format = set.format,
                                                  .blend = blend_of(row.blend, set.studio),
                                                  .write_mask = mask}}},
  };
}

// The pointer leads into pipelines and lasts only while that vector is unchanged. The earliest
// match wins, so "far silhouettes" gives the counter-clockwise one.
const SetPipeline* PipelineSet::find(std::string_view label) const {
  for (const SetPipeline& p : pipelines)
    if (p.label == label) return &p;
  return nullptr;
}

const gpu::RenderPipeline& PipelineSet::get(std::string_view label) const {
  const SetPipeline* p = find(label);
  if (!p) stop(fmt::format("no pipeline {}", label));
  return p->pipeline;
}

// Depends on create_pipelines adding the counter-clockwise one first. Only classic sets hold the
// pair, so a call on a remaster set aborts.
std::array<gpu::RenderPipeline, 2> PipelineSet::far_silhouettes() const {
  std::array<gpu::RenderPipeline, 2> out;
  size_t n = 0;
  for (const SetPipeline& p : pipelines)
    if (p.label == "far silhouettes" && n < 2) out[n++] = p.pipeline;
  if (n != 2) stop("no pipeline far silhouettes");
  return out;
}

PipelineSet create_pipelines(const gpu::Device& device, const Layouts& layouts,
                             const SetOptions& set) {
  using T = gpu::PrimitiveTopology;
  PipelineSet out;
  auto add = [&](T topology, std::string_view label, Pass kind, bool mirrored) {
    auto desc = pass_descriptor(layouts, set, topology, label, kind, mirrored);
    auto pipeline = device.create_render_pipeline(desc);
    // desc is moved only after the device has built the pipeline from it.
    out.pipelines.push_back({std::string(label), kind, std::move(desc), std::move(pipeline)});
  };
  const bool classic = !set.remaster;
  const bool remaster = set.remaster;
  // Labels added under a condition are missing from other sets, where get aborts on them; find
  // returns null instead.
  if (remaster && set.water) add(T::TriangleList, "water", Pass::Water, false);
  if (remaster && set.grass) add(T::TriangleList, "grass", Pass::Grass, false);
  add(T::TriangleList, "tris", Pass::Mesh, false);
  add(T::TriangleList, "tris mirrored", Pass::Mesh, true);
  add(T::LineList, "lines", Pass::Opaque, false);
  add(T::TriangleList, "sky", Pass::Sky, false);
  add(T::TriangleList, "hell sky", Pass::HellSky, false);
  add(T::TriangleList, "sky cube", Pass::SkyCube, false);
  if (remaster) add(T::TriangleList, "sky dome", Pass::SkyDome, false);
  if (remaster) add(T::TriangleList, "sky cube dome", Pass::SkyCubeDome, false);
  add(T::TriangleList, "shadows", Pass::Shadow, false);
  add(T::TriangleList, "skid marks flat", Pass::SkidFlat, false);
  if (remaster) add(T::TriangleList, "skid marks", Pass::Skid, false);
  if (remaster) add(T::TriangleList, "light walls", Pass::LightWall, false);
  add(T::TriangleList, "halos", Pass::Halo, false);
  add(T::TriangleList, "smoke", Pass::Smoke, false);
  add(T::TriangleList, "sparks", Pass::Spark, false);
  add(T::LineList, "debug x-ray lines", Pass::XRay, false);
  add(T::TriangleList, "debug x-ray solids", Pass::XRay, false);
  add(T::LineList, "wire edges", Pass::WireEdges, false);
  add(T::TriangleList, "wire fill", Pass::WireFill, false);
  add(T::LineList, "wire x-ray edges", Pass::WireXRay, false);
  add(T::LineList, "hologram edges", Pass::HoloEdges, false);
  add(T::TriangleList, "hologram shell", Pass::HoloShell, false);
  if (classic) add(T::TriangleList, "ghost car", Pass::Ghost, false);
  if (classic) {
    // The far silhouettes: the Far kind with counter-clockwise, then clockwise front faces.
    add(T::TriangleList, "far silhouettes", Pass::Far, false);
    add(T::TriangleList, "far silhouettes", Pass::Far, true);
  }

  using F = BlendFactor;
  // Depth is neither tested nor written but still declared, since a pipeline's depth format and
  // sample count must match the render pass it is used in. The blend constant sets the mix at draw
  // time: 0.25 gives a quarter of the source and three quarters of the target. Alpha comes from
  // the source.
  gpu::RenderPipelineDescriptor blur{
      .label = "motion blur",
      .layout = layouts.motion_blur,
      .vertex = {.module = layouts.blur_shader, .entry_point = "vs_blur"},
      .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                              .depth_write_enabled = false,
                                              .depth_compare = CompareFunction::Always},
      .multisample = {.count = set.samples},
      .fragment = gpu::FragmentState{
          .module = layouts.blur_shader,
          .entry_point = "fs_blur",
          .targets = {{.format = set.format,
                       .blend = gpu::BlendState{comp(F::Constant, F::OneMinusConstant),
                                                comp(F::One, F::Zero)}}}}};
  auto pipeline = device.create_render_pipeline(blur);
  out.pipelines.push_back({"motion blur", std::nullopt, std::move(blur), std::move(pipeline)});
  return out;
}

// Makes a new pipeline layout per call, with layout as bind group 0. The vertex entry must derive
// its positions from the vertex index. Without blend, the output overwrites the target.
gpu::RenderPipeline fullscreen_pipeline(const gpu::Device& device, std::string_view label,
                                        const gpu::ShaderModule& module,
                                        const gpu::BindGroupLayout& layout, std::string_view vs,
                                        std::string_view fs, gpu::TextureFormat format,
                                        std::optional<gpu::BlendState> blend) {
  auto pl =
      device.create_pipeline_layout({.label = std::string(label), .bind_group_layouts = {layout}});
  return device.create_render_pipeline(
      {.label = std::string(label),
       .layout = pl,
       .vertex = {.module = module, .entry_point = std::string(vs)},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = std::string(fs),
                                      .targets = {{.format = format, .blend = blend}}}});
}

// No value means not even one whole body, 0 means grass is switched off. The rows are checked
// first, so an empty list gives no value even in Classic.
std::optional<uint32_t> grass_shell_count(std::span<const std::array<float, 4>> rows,
                                          const RemasterView& view) {
  constexpr size_t ROWS = 5;
  if (rows.size() < ROWS) return std::nullopt;
  if (view.graphics_mode == GraphicsMode::Classic || view.grass == GrassLevel::Off) return 0;
  uint32_t most = 0;
  // An incomplete last group is ignored: 12 rows count as two bodies.
  for (size_t b = 0; b + ROWS <= rows.size(); b += ROWS) {
    float shells = rows[b][3];
    // Only Short changes the count; Full and Ultra take it as stored. 5 shells become 2.5, then 3.
    if (view.grass == GrassLevel::Short) shells *= 0.5f;
    // Rounded half away from zero, at least one shell.
    float r = std::round(shells);
    // The cap is the largest float below 2^32, as casting a larger value to uint32_t is undefined.
    // Zero, negative and NaN counts fail the comparison and give 1.
    uint32_t n = r >= 1.0f ? uint32_t(std::min(r, 4294967040.0f)) : 1u;
    // One instance count serves the whole draw, so the largest body decides: 8 and 16 shells give
    // 16.
    most = std::max(most, n);
  }
  return most;
}

}  // namespace kelvview::render
