#pragma once
// Ear-clipping triangulation of a polygon of (x, z) points, either winding.
// Always answers: n >= 3 points give n - 2 triangles, also for an outline
// that is not simple (where no ear is found, the first corner is clipped
// anyway). Each triangle keeps the polygon's winding. Cost grows with n^3 in
// the worst case; callers pass hand-written outlines of a few dozen points.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace kelvview::procgen::fill {

std::vector<std::array<size_t, 3>> triangulate(std::span<const std::array<float, 2>> points);

}  // namespace kelvview::procgen::fill
