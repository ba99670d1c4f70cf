#pragma once
// The rear-view mirror's geometry: a framed box at the top centre of the race
// canvas, the viewport it takes in the window, and the view angles from the
// driver's look-back direction. Pure functions; the race view fills the
// mirror's view request from them (eye, yaw, pitch, viewport, content).
//
// Units: the box and frame in race-canvas units (480 high), the viewport in
// window pixels, angles in radians (yaw 0 looking along -z, positive towards
// +x; pitch positive up).

#include <array>
#include <cstdint>

#include "kelvview/ui/canvas.hpp"

namespace kelvrun::front {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

/// The mirror box on the race canvas: 200 x 56 units, 6 from the top.
inline constexpr float MIRROR_W = 200.0f, MIRROR_H = 56.0f, MIRROR_TOP = 6.0f;
/// The frame's width and colour around the box.
inline constexpr float MIRROR_FRAME = 2.0f;
inline constexpr std::array<float, 4> MIRROR_FRAME_COLOUR = {0.05f, 0.05f, 0.05f, 1.0f};

// The mouse pointer on the window's race-style canvas.
struct PointerPos {
  float x = 0, y = 0;  // canvas units; negative left of or above the window
  float canvas_w = 0;  // the width of the canvas it was measured on
  bool operator==(const PointerPos&) const = default;
};

// Where a canvas lies in a window: canvas point p is at offset + p x scale.
struct CanvasFit {
  float scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
};
CanvasFit canvas_fit(const kelvview::ui::Canvas& canvas, uint32_t window_w, uint32_t window_h);

struct MirrorGeometry {
  Rect box;                   // canvas units
  std::array<Rect, 4> frame;  // above, below, left, right; canvas units
  Rect viewport;              // window pixels
};
MirrorGeometry mirror_geometry(const kelvview::ui::Canvas& canvas, uint32_t window_w,
                               uint32_t window_h);

// The look-back direction from the eye to the point it looks at, unit length;
// (0, 0, -1) when the two points coincide or lie absurdly far apart.
struct LookAngles {
  std::array<float, 3> dir;
  float yaw, pitch;  // atan2(d.x, -d.z), asin(d.y)
};
LookAngles look_angles(const std::array<float, 3>& eye, const std::array<float, 3>& target);

// The view parameters a mirror view takes: drawn mirrored left to right, at
// zoom 1 and far scale 1, without roll.
struct MirrorView {
  bool mirrored = true;
  float zoom = 1.0f, far_scale = 1.0f, roll = 0.0f;
};
inline constexpr MirrorView MIRROR_VIEW{};
/// The near plane of the race views (m).
inline constexpr float VIEW_NEAR = 0.2f;
// The focal length in pixels of a W x H viewport: min(W / 2, 2H / 3) x zoom /
// tan(fov_x / 2), fov_x in radians.
float view_focal(float width, float height, float zoom, float fov_x);

}  // namespace kelvrun::front
