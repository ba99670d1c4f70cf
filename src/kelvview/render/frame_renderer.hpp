#pragma once
// What the frame renderer keeps between frames: the cached targets (per
// size, look, format and sample count; the classic motion blur's history
// lives there), and the per-frame vertex buffer of the effect and instance
// lists. Gpu::draw_frame (draw_frame.cpp) records one view with it.
//
// Ownership: one FrameState inside the Gpu. Main thread only. The history
// belongs to the main full-window view: views with a viewport (mirror,
// previews) never read or write it. A scene install drops the per-scene
// part (forget_scene). Allocation per frame: the CPU vertex list is reused;
// one bind group for the history when motion blur draws.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/view_objects.hpp"

namespace kelvview::render {

// The old frame's opacity in the classic motion blur (documented in draw_frame.cpp).
extern kelv_tune::tune::F32Cell MOTION_BLUR_ALPHA;

/// Vertices of the per-frame list (props, meshes, shadows, skids, halos,
/// smoke, sparks); a list that no longer fits is dropped.
inline constexpr size_t FRAME_VERTICES = size_t(1) << 17;
/// Radius of a world halo whose record gives no size, metres.
inline constexpr float HALO_RADIUS = 0.6f;

enum class Look : uint8_t { Classic, Remaster };

struct TargetKey {
  uint32_t width = 0, height = 0;
  Look look = Look::Classic;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  uint32_t samples = 1;

  auto operator<=>(const TargetKey&) const = default;
};

struct CachedTarget {
  gpu::Texture texture;
  gpu::TextureView view;
  bool filled = false;  // holds a frame (the history is valid)
};

// The pixel rectangle a view draws in, inside the window.
struct ViewRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool full = true;  // the whole window (no viewport)

  bool operator==(const ViewRect&) const = default;
};

// The view's rectangle: the whole window without a viewport, else the
// viewport rounded to pixels and cut to the window; none when nothing is
// left (a zero-size window or viewport, one wholly outside, or one with a
// size or corner that is not a number).
std::optional<ViewRect> view_rect(const std::optional<Viewport>& viewport, uint32_t width,
                                  uint32_t height);

// The classic sky band (Globals::sky_geom) of a view of width x height
// pixels with focal length `focal`: the image wraps once round the horizon,
// keeps its aspect, and its row at 1 - `horizon` of its height lies on the
// horizon line. No picture: a band of no height on the horizon.
Vec4 sky_band(const Camera& camera, float focal, float width, float height, uint32_t image_width,
              uint32_t image_height, float horizon, bool mirrored);

/// Height of the cloud ceiling above the eye, metres.
inline constexpr float CEILING_HEIGHT = 40.0f;
/// Metres of the cloud ceiling one repeat of its picture covers.
inline constexpr float CEILING_TILE = 60.0f;

// The Globals.hell rows of a cloud-ceiling sky seen through `view_proj` from
// `eye`: quad 0 the whole picture (the gradient, top colour at the top),
// quad 1 the ceiling, a square of half side `far` CEILING_HEIGHT above the
// eye, textured when `textured` (uv from the eye in CEILING_TILE units plus
// the scroll) and tinted halfway down the gradient. Also the sky colours.
void ceiling_rows(Globals& g, const CeilingSky& sky, const Mat4& view_proj,
                  const std::array<float, 3>& eye, float far, bool textured);

// The remaster look's targets of one view size, render size, sample count
// and scene format; the main full-window view keeps its own (it alone has
// history). Made on first use of each.
struct RemasterKey {
  uint32_t width = 0, height = 0, render_width = 0, render_height = 0, samples = 1;
  bool hdr = true;
  bool main = false;

  auto operator<=>(const RemasterKey&) const = default;
};

struct RemasterTargets {
  gpu::Texture scene_ms, depth;  // render size, the sample count (scene_ms only above 1)
  gpu::Texture scene;            // render size, resolved
  gpu::Texture scene_copy;       // render size: what the water sees through its surface
  gpu::Texture down;             // output size: the SSAA downsample
  gpu::Texture ao_a, ao_b;       // half render size
  std::vector<gpu::Texture> bloom;
  gpu::Texture ldr_a, ldr_b;      // output size, the target format
  gpu::Texture frost_a, frost_b;  // half output size, HDR
  gpu::Texture smaa_edges, smaa_weights;
  std::array<gpu::Texture, 2> taa{};  // output size: the history and this frame's
  gpu::Texture taa_out;               // output size: the sharpened resolve
  uint32_t taa_current = 0;           // index of the last frame's resolve
  bool taa_valid = false;
  gpu::Texture velocity, velocity_depth, motion, blurred;  // render size
  gpu::Texture dof_coc, dof_out;                           // output size
  // The views of these, the passes' bind groups over them and their buffers.
  ViewObjects objects;
};

// The car preview's offscreen frame: the multisampled colour (above one
// sample) and depth, and the resolved picture the composite reads. Room for
// one size; a preview of another size makes them anew.
struct StudioTarget {
  uint32_t width = 0, height = 0, samples = 0;
  gpu::Texture colour_ms, depth, resolved;
};

// The frosted hologram's targets of one window size: the hologram alone
// (the target format) and its half-size gaussian (two passes).
struct HoloTargets {
  uint32_t width = 0, height = 0;
  gpu::Texture sharp, blur_a, blur_b;
  // Their views and the frost's group over them, made with them.
  gpu::TextureView sharp_view{}, a_view{}, b_view{};
  gpu::BindGroup frost{};
};

// The hologram rows of a view's Globals: the road fade (spot_n.w), the clip
// mode and gain (myw_n.zw: 3, frosted, when the glass frosts, else 0; the
// glass opacity), the glass shape (sky_geom, sky_top.w, sky_bottom.w) and
// its cards (holo_rects, holo_n). A glass without a shape covers nothing
// but its cards.
void hologram_clip(Globals& g, const GlassView& glass, float road_fade);

struct FrameState {
  std::map<TargetKey, CachedTarget> targets;
  std::map<RemasterKey, RemasterTargets> remaster;
  StudioTarget studio;
  HoloTargets hologram;
  uint32_t post_counter = 0;   // frames through the post pass
  uint32_t jitter_index = 0;   // the next TAA jitter
  bool ssaa_reported = false;  // the lowered SSAA stop was reported
  gpu::Buffer vertices;        // "frame vertices", FRAME_VERTICES
  std::vector<Vertex> staging;
  std::set<std::string, std::less<>> skipped;  // passes reported as skipped
  // The simulation time of the grass trail's last pass (none: the scene's
  // trail has not been drawn yet and starts cleared).
  std::optional<double> trail_time{};

  // Whether pipeline `p` of pass `pass` was built. A pass whose pipeline was
  // not is skipped; the first time each pass is skipped is reported on stderr.
  template <typename Pipeline>
  bool usable(const Pipeline& p, std::string_view pass) {
    if (p.built()) return true;
    report_skipped(pass);
    return false;
  }
  void report_skipped(std::string_view pass);

  // Cached target of that key, made on first use.
  CachedTarget& target(const gpu::Device& device, const TargetKey& key);
  // Drops what belongs to the installed scene (the histories).
  void forget_scene();
};

}  // namespace kelvview::render
