#pragma once
// The remaster look's passes of one view (Gpu::draw_remaster, whose file
// lists them in order): the view's context every pass reads and the passes
// fill in as they go, and the helpers they share. The pass groups keep what
// lasts from frame to frame in their own state objects (shadow_pass.hpp,
// effects_pass.hpp, water_pass.hpp, post_pass.hpp, ...), which the renderer
// owns.
//
// Threads: main thread only. One context per view and frame.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/frame_renderer.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::render {

class Gpu;
struct SceneGpu;
struct RemasterPlan;
struct ViewPlan;
struct RemasterView;
struct PipelineSet;
struct GrassPlan;
struct Ssao;

// A texture of one mip level (a size of 0 taken as 1).
gpu::Texture remaster_texture(const gpu::Device& device, const char* label, uint32_t width,
                              uint32_t height, gpu::TextureFormat format, uint32_t samples,
                              gpu::TextureUsage usage);

// The vertices of `r` of a vertex buffer, whole triangles only; nothing
// below one triangle.
void draw_range(gpu::RenderPassEncoder& pass, const gpu::Buffer& buffer, Range r);

struct RemasterPass {
  Gpu& gpu;
  gpu::CommandEncoder& encoder;  // a pass timing run replaces it after each mark
  const gpu::TextureView& target;
  const ViewRect& rect;
  const RemasterPlan& plan;
  const ViewPlan& choices;  // the view's other decisions (grass, fog, shadows)
  const RemasterView& view;
  const Frame& frame;
  const ViewDraws& d;
  const Globals& g;
  const SceneGpu& sg;
  RemasterTargets& t;
  gpu::TextureFormat scene_format;  // HDR, or the target format with HDR off
  size_t fmt = 0;                   // 1 with HDR
  uint32_t rw = 0, rh = 0;          // the render size
  uint32_t ow = 0, oh = 0;          // the output size
  bool ms = false;                  // a multisampled main pass
  size_t kind = 0;                  // 1 when multisampled

  // ---- filled by the passes, in their order ----
  // The shadows: the group the scene shaders read their shadow maps from.
  bool real_shadows = false;
  const gpu::BindGroup* shadow_group = nullptr;
  // The main pass: its pipeline set, the views of the targets for the whole
  // view's passes and the sampler group of the view's anisotropy.
  const PipelineSet* set = nullptr;
  gpu::TextureView scene_view{}, colour_view{}, depth_view{};
  const gpu::BindGroup* aniso = nullptr;
  bool water = false;  // the water draws the scene's water bodies
  // SSAO: the occlusion the effects pass multiplies in (none: off).
  Ssao* ssao = nullptr;
  gpu::Buffer ssao_u{};
  gpu::TextureView ao_view{};
  // The fog volume the water reads (none without the volumetric fog).
  const gpu::TextureView* fog_volume_view = nullptr;
  bool flares = false;  // the lens flares draw
  // The scene picture so far (render size, then output size) and the
  // motion target of the velocity pass.
  gpu::Texture cur{};
  std::optional<gpu::TextureView> motion_view{};
  // The finished picture in the target format, and the other one of the pair.
  gpu::Texture picture{}, spare{};

  // Ends the profile's section `name` and, with `more`, starts the next.
  // With pass timing on, the pass is also submitted and waited for, and its
  // time recorded under its name.
  void mark(const char* name, bool more = true);
  // The view of target `tex`, made at w x h when it has none yet.
  const gpu::TextureView& need(gpu::Texture& tex, const char* label, uint32_t w, uint32_t h,
                               gpu::TextureFormat f,
                               gpu::TextureUsage usage = gpu::TextureUsage::RenderAttachment |
                                                         gpu::TextureUsage::TextureBinding);
  // A full-screen pass of one pipeline and group into `dst`; nothing when
  // the pipeline was not built (the pass that chose it reports that).
  void full(const gpu::TextureView& dst, const gpu::RenderPipeline& p, const gpu::BindGroup& group,
            gpu::LoadOp load = gpu::LoadOp::Clear);
  // The view's objects (ViewObjects, kept with its targets): the whole
  // view of a texture, a bind group, the next uniform or other buffer of
  // the view holding `data`.
  const gpu::TextureView& view_of(const gpu::Texture& tex);
  const gpu::BindGroup& group(const gpu::BindGroupDescriptor& desc);
  const gpu::Buffer& uniform(const char* label, std::span<const uint8_t> data);
  const gpu::Buffer& buffer(const char* label, gpu::BufferUsage usage,
                            std::span<const uint8_t> data);

  std::chrono::steady_clock::time_point last{};  // the last mark, for pass timing
};

// The main pass (main_pass.cpp): at the view's sample count into the scene
// target, the sky, world, fill, props, the caller's meshes, cars, grass
// shells and blades. Sets the context's set, target views and sampler group.
void draw_main_pass(RemasterPass& p, const GrassPlan& grass);

}  // namespace kelvview::render
