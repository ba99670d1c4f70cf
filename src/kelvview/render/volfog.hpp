#pragma once
// The remaster look's volumetric fog: the medium sampled in a camera-aligned
// grid of 160 x 90 x 64 froxels, lit, integrated front to back per column,
// blended with the reprojected previous frames and applied over the opaque
// scene by a full-screen pass (volfog.wgsl). VolFog owns the four volume
// textures, the uniform "fog volume globals", the two compute pipelines with
// their bind groups, the apply pipelines (built on first use) and the
// history state.
//
// Each volumetric frame the frame renderer fills U (with update()'s prev_vp
// and jit), writes it into `globals`, records dispatch(), then draws the
// apply pass after the opaque scene and before the water; it marks the view
// with VOLFOG (Globals.env.w bit 2048) so surfaces draw no fog of their own.
//
// Units: metres, world (scene) space, y up; matrices column-major. Slices
// are exponential in view depth: slice_z(k) = near (far / near)^(k / 64).
// Threads: main thread only. Allocation: none per frame but the caller's
// apply bind group.

#include <array>
#include <cstdint>
#include <optional>

#include "kelv-gpu/device.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::volfog {

using render::Mat4;
using render::Vec4;
using Vec3 = std::array<float, 3>;

/// Grid columns in x and y.
inline constexpr std::array<uint32_t, 2> COLUMNS = {160, 90};
/// Depth slices, exponential from NEAR to the volume's far distance.
inline constexpr uint32_t SLICES = 64;
/// The first slice boundary, metres: nearer than this the fog fades to nothing.
inline constexpr float NEAR = 1.0f;
/// Frames of the jitter sequence (Halton 2, 3, 5).
inline constexpr uint32_t JITTER_FRAMES = 16;
inline constexpr gpu::TextureFormat FORMAT = gpu::TextureFormat::Rgba16Float;
/// Workgroup edge of both compute entry points (8 x 8 x 1).
inline constexpr uint32_t WORKGROUP = 8;
/// The fog shadow map's square: half side and how far ahead of the eye it is
/// centred (metres), the grid its centre snaps to (metres; the map is drawn
/// again only when the snapped centre or the sun changes), and the depth bias
/// of its taps (metres along the sun).
inline constexpr float SHAFT_REACH = 100.0f, SHAFT_AHEAD = 50.0f, SHAFT_SNAP = 16.0f,
                       SHAFT_BIAS = 0.5f;
inline constexpr size_t LAMPS = 16;   // street lamps, 2 rows each
inline constexpr size_t SPOTS = 32;   // headlights, 4 rows each
inline constexpr size_t CLOUDS = 16;  // clouds, 4 rows each

extern kelv_tune::tune::F32Cell HISTORY, HEAD_SCATTER;

// The uniform record "fog volume globals" (volfog.wgsl's U, 4048 bytes,
// std140 without padding). Counts are floats, read rounded.
struct U {
  Mat4 inv_vp = render::IDENTITY;  // clip to world
  Vec4 cam{};                      // camera position
  Vec4 fwd{};                      // unit view forward
  Vec4 fog{};                      // the track's CueColour
  Vec4 sun{};                      // sun colour x intensity (gamma)
  Vec4 sun_dir{};                  // towards the sun
  Vec4 fog2{};    // density per metre at the ground, ground height, 1 / height scale, glow
  Vec4 fog3{};    // x glow anisotropy (Henyey-Greenstein g)
  Vec4 fog4{};    // rgb fog colour (linear), w sky haze
  Vec4 fog5{};    // ramp start, full (m), opacity, curve
  Vec4 proj{};    // proj[0][0], proj[1][1], depth buffer near, far
  Vec4 vol{};     // volume near, volume far, slices, columns in x
  Vec4 scr{};     // output width, height; zw the projection's lens shift in NDC
  Vec4 lamp_n{};  // lamps in use, cos inner and outer cone half angle, scatter gain
  std::array<Vec4, 2 * LAMPS> lamps{};  // (position, range), (rgb, shadow layer)
  Vec4 spot_n{};                        // x headlights in use, w scatter gain
  std::array<Vec4, 4 * SPOTS> spots{};  // (position, range), (rgb, 0), (axis, 0), (up, 0)
  Mat4 prev_vp = render::IDENTITY;      // world to clip of the previous frame, unjittered
  Vec4 jit{};                           // jitter in the froxel (x, y, slice), history weight
  Mat4 shaft_vp = render::IDENTITY;     // world to clip of the fog shadow map
  Vec4 shaft{};  // sun shafts on, depth bias (map units), haze darkening in the sun's shadow
  std::array<Vec4, 4 * CLOUDS> clouds{};  // centre and density, three inverse-axis rows
  Vec4 cloud_n{};                         // x clouds in use
};
static_assert(sizeof(U) == 4048);

// What update() gives this frame's U.
struct Step {
  Mat4 prev_vp = render::IDENTITY;
  Vec4 jit{0.5f, 0.5f, 0.5f, 0.0f};  // jitter x, y, slice; history weight
};

// The history state: the previous frame's unjittered view-projection,
// camera, forward and volume far distance, the history run counter and the
// frame counter (whose parity picks the history written).
struct History {
  bool previous = false;
  Mat4 vp = render::IDENTITY;
  Vec3 cam{}, fwd{};
  float far = 0;
  uint32_t run = 0;
  uint32_t frame = 0;

  // Cuts the history when the camera moved more than CUT_DISTANCE, turned
  // below CUT_COS or the far distance changed (NaN included); then gives
  // the jitter and weight of this frame and stores it as the previous one.
  Step advance(const Mat4& vp, const Vec3& cam, const Vec3& fwd, float far);
};

// What a view gives its fog volume besides its scene globals.
struct ViewInputs {
  Mat4 view_proj = render::IDENTITY;  // world to clip, unjittered
  Mat4 proj = render::IDENTITY;       // view to clip (its [8], [9] the lens shift)
  Vec3 forward{};                     // unit view forward
  float width = 0, height = 0;        // the render's size in pixels
  float near = 0, far = 0;            // the depth buffer's planes; far is also the volume's
  float lamp_gain = 0;                // the fog tune's street lamp scatter gain
};

// This frame's U from the view's scene globals (camera, sun, fog rows,
// street lamps, headlights, clouds), the view's inputs and update()'s step.
// Sun shafts are off (shaft.x 0): the caller that draws the fog shadow map
// sets shaft_vp and shaft.
U frame_u(const render::Globals& g, const ViewInputs& view, const Step& step);

// The radical inverse of n in base b (0 < result < 1 for n >= 1).
float radical_inverse(uint32_t n, uint32_t base);

// The cell of an apply pipeline by the sample count's highest set bit
// (1 -> 0 ... 16 -> 4); 0 or 32 and up stop the program (exit code 101).
size_t apply_cell(uint32_t samples);

class VolFog {
 public:
  // Builds everything but the apply pipelines; the fog shadow map's view
  // and comparison sampler go into the inject group.
  static VolFog create(const gpu::Device& device, const gpu::TextureView& shaft_map,
                       const gpu::Sampler& shaft_sampler);

  // This frame's prev_vp and jit; advances the history state.
  Step update(const Mat4& view_proj, const Vec3& cam, const Vec3& forward, float far) {
    return history.advance(view_proj, cam, forward, far);
  }
  // The inject pass (20 x 12 x 64 workgroups), then the integrate pass (20 x
  // 12 x 1) with group 0 on odd frame counts, 1 on even ones.
  void dispatch(gpu::CommandEncoder& encoder) const;
  // The "fog volume apply" pipeline of that sample count into a colour
  // target of that format (the target format or HDR), built on first use.
  const gpu::RenderPipeline& apply(const gpu::Device& device, uint32_t samples,
                                   gpu::TextureFormat target);
  // The apply pass's group over the view's depth (single- or multisampled).
  gpu::BindGroup apply_group(const gpu::Device& device, const gpu::TextureView& depth,
                             bool multisampled) const;
  // The history texture the next dispatch writes.
  const gpu::Texture& history_written() const { return history_tex[history.frame % 2 ? 1 : 0]; }

  gpu::Texture volume_tex, samples_tex;     // "fog volume", "fog volume samples"
  std::array<gpu::Texture, 2> history_tex;  // "fog volume history 0", "... 1"
  gpu::TextureView volume, samples;         // their default views
  std::array<gpu::TextureView, 2> history_view;
  gpu::Buffer globals;                       // "fog volume globals", U
  gpu::Sampler sampler;                      // "fog volume"
  std::array<gpu::ShaderModule, 2> modules;  // single-, multisampled depth
  gpu::BindGroupLayout inject_layout, integrate_layout;
  std::array<gpu::BindGroupLayout, 2> apply_layout;  // single-, multisampled depth
  gpu::ComputePipeline inject, integrate;
  gpu::BindGroup inject_group;
  std::array<gpu::BindGroup, 2> integrate_group;  // c reads history c, writes 1 - c
  std::array<std::array<render::Cell<gpu::RenderPipeline>, 5>, 2> apply_cells{};  // [target, HDR]
  History history;
  // What the fog shadow map holds: its snapped centre and sun direction
  // (none: not drawn for this scene yet), its world-to-clip and depth range.
  std::optional<std::array<float, 8>> shaft_key{};
  Mat4 shaft_vp = render::IDENTITY;
  float shaft_range = 1;
};

}  // namespace kelvview::volfog

namespace kelvview::render {
// The two "fog volume shader" modules of volfog.wgsl, one per flag
// (multisampled depth or not); callers pass {false, true}.
std::array<gpu::ShaderModule, 2> volfog_shader(const gpu::Device& device, std::array<bool, 2> ms);
}  // namespace kelvview::render
