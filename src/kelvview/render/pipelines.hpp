#pragma once
// The scene pipelines: the Pass kinds (entry points, depth, blending,
// culling, depth bias, override constants), the pipeline sets built from
// them, the full-screen pipeline builder of the post passes and the per-frame
// grass shell count. Sets are immutable once built. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/options.hpp"
#include "kelvview/render/remaster_view.hpp"

namespace kelvview::render {

inline constexpr gpu::TextureFormat DEPTH = gpu::TextureFormat::Depth32Float;
inline constexpr gpu::TextureFormat HDR = gpu::TextureFormat::Rgba16Float;

enum class Pass : uint8_t {
  Opaque,
  Mesh,
  Far,
  Sky,
  SkyCube,
  SkyDome,
  SkyCubeDome,
  HellSky,
  Shadow,
  Skid,
  SkidFlat,
  Halo,
  Smoke,
  Spark,
  LightWall,
  XRay,
  Water,
  Grass,
  HoloEdges,
  HoloShell,
  Ghost,
  WireEdges,
  WireFill,
  WireXRay,
};
inline constexpr size_t PASS_KINDS = 24;

// The scene Vertex as a vertex buffer layout (stride 56, locations 0-5).
gpu::VertexBufferLayout scene_vertex_layout();

// The layouts every scene pipeline builder reads (built by Gpu::create).
struct Layouts {
  gpu::ShaderModule shader;                           // "shader"
  gpu::PipelineLayout layout;                         // "layout": [globals]
  gpu::PipelineLayout remaster;                       // "remaster layout"
  gpu::PipelineLayout shadow_caster;                  // "shadow caster layout"
  gpu::ShaderModule blur_shader;                      // "motion blur shader"
  gpu::PipelineLayout motion_blur;                    // "motion blur"
  std::array<gpu::BindGroupLayout, 2> water{};        // single-, multisampled depth
  std::array<gpu::PipelineLayout, 2> water_layout{};  // same order
  gpu::BindGroupLayout grass_edge;
  gpu::PipelineLayout grass;  // "grass layout"
  gpu::BindGroupLayout grass_blades, grass_blades_read;
  gpu::PipelineLayout blade_placement, blade;
};

struct WaterModule {
  gpu::ShaderModule module;
  gpu::PipelineLayout layout;
};

struct SetPipeline {
  std::string label;
  std::optional<Pass> kind;  // none for "motion blur"
  gpu::RenderPipelineDescriptor desc;
  gpu::RenderPipeline pipeline;
};

struct PipelineSet {
  std::vector<SetPipeline> pipelines;  // in the order of creation
  // The first pipeline of that label; a label the set lacks is a broken
  // invariant (the program stops with it).
  const gpu::RenderPipeline& get(std::string_view label) const;
  const SetPipeline* find(std::string_view label) const;
  // "far silhouettes": counter-clockwise, clockwise front faces.
  std::array<gpu::RenderPipeline, 2> far_silhouettes() const;
};

struct SetOptions {
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  uint32_t samples = 1;
  bool remaster = false;
  std::optional<WaterModule> water{};
  gpu::ShaderModule grass{};  // empty: no "grass"
  bool studio = false;
};

// The descriptor of one pipeline of kind `kind` in a set.
gpu::RenderPipelineDescriptor pass_descriptor(const Layouts& layouts, const SetOptions& set,
                                              gpu::PrimitiveTopology topology,
                                              std::string_view label, Pass kind, bool mirrored);

PipelineSet create_pipelines(const gpu::Device& device, const Layouts& layouts,
                             const SetOptions& set);

// A pipeline with one bind group layout and no vertex buffer, drawing one
// target without depth (the post passes' full-screen triangle).
gpu::RenderPipeline fullscreen_pipeline(const gpu::Device& device, std::string_view label,
                                        const gpu::ShaderModule& module,
                                        const gpu::BindGroupLayout& layout, std::string_view vs,
                                        std::string_view fs, gpu::TextureFormat format,
                                        std::optional<gpu::BlendState> blend);

// The instance count of the grass draw (rows 5 vec4 per body, row 0 w the
// body's shell count), or none for no bodies.
std::optional<uint32_t> grass_shell_count(std::span<const std::array<float, 4>> rows,
                                          const RemasterView& view);

}  // namespace kelvview::render
