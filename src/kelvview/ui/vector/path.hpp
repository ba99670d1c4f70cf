#pragma once
// Point paths for vector shapes: rounded rectangles, arcs, removal of repeated
// points, and the path handed to the tessellator.
//
// Coordinates are canvas units, x to the right and y downwards. Angles are
// radians from +x towards +y, so a growing angle turns clockwise on screen and
// -pi/2 points up.

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelv-sim/fn_ref.hpp"

namespace kelvview::ui::vector {

using Point = std::array<float, 2>;
// RGBA in 0..1, alpha not premultiplied.
using Colour = std::array<float, 4>;

// A non-owning reference to a callable, cheap to pass by value (see fn_ref.hpp).
using kelv_sim::fn_ref::FnRef;

using ColourOf = FnRef<Colour(Point)>;
using ColourAtAngle = FnRef<Colour(float)>;

// The paint of a plain fill: the captured colour at every point.
inline auto solid_paint(Colour colour) {
  return [colour](Point) { return colour; };
}

// The outline of a rectangle with corner arcs: 28 points, four arcs of 7
// points each, starting at the right end of the top edge and running clockwise
// on screen. The radius is limited to half of each side; with radius 0 every
// corner gives 7 equal points (nothing is removed here).
std::vector<Point> rounded_rect(float x, float y, float w, float h, float radius);

// steps + 1 points from angle a0 to a1 inclusive (steps 0 counts as 1).
std::vector<Point> arc(Point centre, float radius, float a0, float a1, unsigned steps);

// Drops each point within 0.001 (in both x and y) of the last kept one, then a
// last point exactly equal to the first.
std::vector<Point> dedup_points(std::span<const Point> points);

// A path of straight segments as the tessellator takes it: from the first
// point through every following one, back to the first when closed.
struct Path {
  std::vector<Point> points;
  bool closed = false;
};
Path build_path(std::span<const Point> points, bool closed);

// Twice the signed area (shoelace sum) of the closed polygon; positive when the
// points run clockwise on screen (y down).
double signed_area2(std::span<const Point> points);

}  // namespace kelvview::ui::vector
