#pragma once
// The pipeline sets that move or soften the remaster picture: the velocity
// motion blur (the cars' velocity pass, the per-pixel motion target that the
// TAA reads too, the reconstruction blur and the late spark streaks) and the
// depth of field of the cine captures (circle of confusion, golden-angle
// gather). Built on first use into cells of the Gpu; the frame renderer
// makes the targets and bind groups, writes the uniforms and records the
// passes: "car velocity", "velocity motion", "velocity blur", "late sparks".

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::render {

// One draw of the velocity pass, indexed by its instance index: world to
// clip this frame and the previous one.
struct CarVel {
  Mat4 cur = IDENTITY;
  Mat4 prev = IDENTITY;
};
static_assert(sizeof(CarVel) == 128);

// "velocity blur globals" (vblur.wgsl's BlurU).
struct BlurU {
  Mat4 inv_view_proj = IDENTITY;   // clip to world, this frame
  Mat4 prev_view_proj = IDENTITY;  // world to clip, previous frame, jitter cancelled
  Vec4 p{};                        // shutter (frames), longest blur (px), near, far
  Vec4 q{};                   // frame number, depth samples, car shadow strength, target exponent
  Mat4 view_proj = IDENTITY;  // world to clip, this frame (late sparks)
};
static_assert(sizeof(BlurU) == 224);

// Index of a depth kind: 0 single-sampled, 1 multisampled.
inline size_t depth_kind(bool multisampled) {
  return multisampled ? 1 : 0;
}

struct VelBlur {
  std::array<gpu::ShaderModule, 2> modules;    // "velocity blur shader", by depth kind
  std::array<gpu::BindGroupLayout, 2> layout;  // "velocity blur", by depth kind
  gpu::Buffer car_matrices;                    // "car velocity matrices", VEL_MAX CarVel
  gpu::BindGroupLayout car_layout;             // "car velocity"
  gpu::BindGroup car_group;                    // "car velocity"
  gpu::RenderPipeline car_velocity;            // "car velocity"
  gpu::Texture motion_dummy;                   // "velocity motion dummy"
  gpu::TextureView motion_dummy_view;
  gpu::Buffer uniform;   // "velocity blur globals"
  gpu::Sampler sampler;  // "velocity blur"
  // Cells filled per key: [depth kind], [scene target: 0 the target format,
  // 1 HDR][depth kind].
  std::array<Cell<gpu::RenderPipeline>, 2> motion{};
  std::array<std::array<Cell<gpu::RenderPipeline>, 2>, 2> blur{};
  std::array<std::array<Cell<gpu::RenderPipeline>, 2>, 2> sparks{};
};

// "dof globals" (dof.wgsl's DofU).
struct DofU {
  Vec4 a{};  // k (px at infinity), focus distance (m), largest radius (px), near
  Vec4 b{};  // far, colour exponent, spiral step (px), 0
};
static_assert(sizeof(DofU) == 32);

struct DofPipelines {
  std::array<gpu::ShaderModule, 2> modules;        // "dof shader", by depth kind
  std::array<gpu::BindGroupLayout, 2> coc_layout;  // "dof coc", by depth kind
  gpu::BindGroupLayout gather_layout;              // "dof gather"
  std::array<gpu::RenderPipeline, 2> coc;          // by depth kind, into HDR
  std::array<gpu::RenderPipeline, 2> gather;       // the target format, HDR
  gpu::Buffer uniform;                             // "dof globals"
};

// The DOF uniform's k: the blur diameter in pixels of a point at infinity
// for a lens of that horizontal field of view (radians) on a sensor of that
// width (mm), with that f-number (at least 0.1) focused at `focus` metres
// (at least 1.01 focal lengths), on an image `image_width` pixels wide.
float dof_scale(float fov_x, float sensor_mm, float f_number, float focus, float image_width);

// "dof globals" for an image `image_width` pixels wide seen with a
// horizontal field of view of `fov_x_deg` degrees, focused at `focus`
// metres, with the depth buffer's near and far planes, the colour in linear
// light (`hdr`) or gamma; the lens, the largest radius and the spiral step
// from the depth of field tunables.
DofU dof_uniform(float fov_x_deg, float focus, float image_width, float near, float far, bool hdr);

std::array<gpu::ShaderModule, 2> vblur_shader(const gpu::Device& device);
std::array<gpu::ShaderModule, 2> dof_shader(const gpu::Device& device);
VelBlur velocity_pipelines(const gpu::Device& device);
gpu::RenderPipeline velocity_motion_pipeline(const gpu::Device& device, const VelBlur& set,
                                             size_t depth_kind);
gpu::RenderPipeline velocity_blur_pipeline(const gpu::Device& device, const VelBlur& set,
                                           gpu::TextureFormat scene, size_t depth_kind);
gpu::RenderPipeline late_spark_pipeline(const gpu::Device& device, const gpu::ShaderModule& module,
                                        const gpu::BindGroupLayout& layout,
                                        gpu::TextureFormat format);
DofPipelines dof_pipelines(const gpu::Device& device, gpu::TextureFormat format);

}  // namespace kelvview::render
