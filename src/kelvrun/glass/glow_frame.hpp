#pragma once
// The orange selection frame with a soft halo round a focused card, and the
// mapping of design records of the 1280 x 720 mockup onto the canvas.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {

// Into the mesh: a halo 14 design px wide at alpha (0.3 + 0.2 pulse) x
// opacity and an outline max(s, pixel) wide at the opacity, both in the
// glass orange, round the rectangle (canvas units) with corners of 12 s.
void draw_glow_frame(kelvview::ui::vector::Mesh& mesh, const menu_modern::MenuLayout& layout,
                     kelvview::ui::Rect rect, float pulse, float opacity);

// Adds records (x, y, a, b) of design values as ((x - 640) s + W / 2,
// (y - 360) s + 240, a s, b s): the optional first one, then the list.
void push_centred_points(std::vector<std::array<float, 4>>& out,
                         const std::optional<std::array<float, 4>>& first,
                         std::span<const std::array<float, 4>> rest,
                         const menu_modern::MenuLayout& layout);

}  // namespace kelvrun::front
