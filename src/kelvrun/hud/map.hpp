#pragma once
// The glass track map (bottom right): a metal bezel with a tick ring and a
// north chip, a dark glass face, the track in its three sector colours
// clipped to the face, the start line, a dot per car (the player's larger,
// rimmed and glowing, ghosts pale, a marked car as the marker sprite's
// pixels), place numbers and the letter N. Circuit mode fits the whole track
// with north up; Close mode centres on the player at a span in metres and
// may turn with the car.
//
// Units: design px of the 1280 x 720 glass page times GlassScale::s; world
// points in simulation metres. Stateless, main thread; it allocates the
// projected track and the meshes it appends.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-sim/track.hpp"
#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

inline constexpr float MAP_REACH = 100;
inline constexpr float MAP_R = 82;
inline constexpr float MAP_FACE = MAP_R - 10;
inline constexpr float MAP_RING = MAP_R + 8;
inline constexpr float MAP_NR_CAP = 6;  // canvas units, not scaled
inline constexpr float DOT = 2.4f;
inline constexpr float DOT_ME = 3.8f;
inline constexpr float NINJA_H = 14;
// The disc's centre, measured from the canvas's right and bottom edges.
inline constexpr float MAP_FROM_RIGHT = 137, MAP_FROM_BOTTOM = 135;

// The close map's span (m) by the player's speed, and its easing.
inline constexpr float MAP_ZOOM_MIN = 250, MAP_ZOOM_MAX = 500;
inline constexpr float MAP_ZOOM_SLOW = 100, MAP_ZOOM_FAST = 250;  // km/h
inline constexpr float MAP_ZOOM_EASE = 0.5f;                      // s
float map_span_target(float speed_kmh);
float ease_map_span(float span, float speed_kmh, float dt);

// The track map picture's plane: x0, camera height, z0, rotation (degrees).
using TrackMapInfo = std::array<float, 4>;

struct MapView {
  bool close = false;
  std::array<float, 3> player{};
  float span = MAP_ZOOM_MIN;  // m across the face (close mode)
  float heading = 0;          // rad the map is turned (close mode with rotation)
};

struct MapDot {
  std::optional<uint32_t> place;
  std::array<float, 3> position{};
  bool me = false;
  bool ghost = false;
  bool marker = false;
  std::array<uint8_t, 3> colour{255, 255, 255};
};

// The atlas key of the marker sprite.
inline constexpr std::string_view MARKER_SPRITE = "h:ninja";

// A world point on the map plane (before fitting).
Point map_plane(const TrackMapInfo& info, const std::array<float, 3>& p);

// World points to the face of a map centred at c with face radius r.
class MapProjection {
 public:
  MapProjection(const TrackMapInfo& info, std::span<const kelv_sim::vec::Vec3> centreline,
                const MapView& view, Point c, float r);
  Point operator()(const std::array<float, 3>& p) const;

 private:
  TrackMapInfo info_;
  bool close_;
  Point c_, mid_{}, mp_{};
  float k_ = 1, ch_ = 1, sh_ = 0;
};

// The disc's centre on a canvas of width w.
inline Point map_centre(const GlassScale& scale) {
  return {scale.w - MAP_FROM_RIGHT * scale.s, 480 - MAP_FROM_BOTTOM * scale.s};
}

// The parts of a polyline inside the circle (c, r), as pieces; a segment
// that only touches the circle adds nothing.
std::vector<std::vector<Point>> clip_to_circle(std::span<const Point> run, Point c, float r);

// A dot's fade for its distance from the centre in face radii: 1 up to 0.75,
// 0 at 1; dots beyond 0.95 are not drawn at all.
float dot_fade(float q);

// Draws the map; nothing when the track has fewer than two centreline points.
void draw_map(Batch& batch, const GlassScale& scale, const TrackMapInfo& info,
              const kelv_sim::race::TrackAnalysis& track, const MapView& view,
              std::span<const MapDot> dots);

}  // namespace kelvrun::hud::glass
