#pragma once
// Geometry shared by the modern screens: one-line polygon clipping, the
// split of a track outline into its three sector polylines, and the
// projection of a track's 3D outline through the installed game's track-map
// camera. Pure functions; each allocates only its result.

#include <array>
#include <span>
#include <vector>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// The part of a closed polygon where side(p) <= 0 (one Sutherland-Hodgman
// pass): a point with side 0 stays and adds no crossing.
std::vector<Point> clip_polygon(std::span<const Point> points,
                                kelvview::ui::vector::FnRef<float(Point)> side);

// The three sector polylines of a closed outline: sector 0 takes the points
// whose lap distance is below boundaries[0], sector 1 those below
// boundaries[1], sector 2 the rest, in outline order; a sector with points
// also gets the point after its last one (wrapping), so each reaches the
// next sector. With fewer distances than points only the common length counts.
std::array<std::vector<Point>, 3> split_sectors(std::span<const float> distances,
                                                std::array<float, 2> boundaries,
                                                std::span<const Point> points);

// The track-map camera of a track (its four TrackMapInfo values, world
// metres and degrees) with the placement of the raw map picture: its point
// `centre` lands at `origin` on the canvas, scaled by `scale`.
struct MapView {
  float camera_x = 0, camera_height = 0, camera_z = 0, angle = 0;
  float centre_x = 0, centre_y = 0;
  float origin_x = 0, origin_y = 0;
  float scale = 1;
};

// World points (x, y up, z) to canvas points, same count and order. A point
// at or above the camera is divided by 1. No fitting: callers project once
// with centre and origin 0 and scale 1 to find the extent.
std::vector<Point> project_track_map(std::span<const std::array<float, 3>> points,
                                     const MapView& view);

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::results_laps {
// A dashed rule (dash 6, gap 4 design px, hairline, G_LINE at 0.45) from the
// design point origin + (x, y), centred anchoring, `length` design px long,
// drawn into its own mesh and appended at once.
void draw_tick(const MenuLayout& layout, Point origin, Batch& batch, float x, float y,
               float length);
}  // namespace kelvrun::menu_modern::results_laps
