/*
 * Draws the selection halo and outline into a mesh, and appends design records to a caller's list
 * with their positions centred on the canvas. Both work from the MenuLayout they are given and
 * keep nothing between calls.
 */
#include "kelvrun/glass/glow_frame.hpp"

#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::front {

using menu_modern::G_ORANGE;
using menu_modern::with_alpha;

void draw_glow_frame(kelvview::ui::vector::Mesh& mesh, const menu_modern::MenuLayout& layout,
                     kelvview::ui::Rect r, float pulse, float opacity) {
  const float s = layout.scale;
  const auto path = kelvview::ui::vector::rounded_rect(r.x, r.y, r.w, r.h, 12 * s);
  // Only the halo pulses: pulse 0 gives 0.3 of the opacity, pulse 1 gives 0.5. The outline is
  // added after it.
  mesh.shadow(path, 14 * s, with_alpha(G_ORANGE, (0.3f + 0.2f * pulse) * opacity));
  mesh.stroke(path, true, layout.hairline(), true, with_alpha(G_ORANGE, opacity), layout.pixel);
}

void push_centred_points(std::vector<std::array<float, 4>>& out,
                         const std::optional<std::array<float, 4>>& first,
                         std::span<const std::array<float, 4>> rest,
                         const menu_modern::MenuLayout& layout) {
  const float s = layout.scale;
  auto push = [&](const std::array<float, 4>& r) {
    // At scale 2/3 and width 853.333 the design point (0, 0) lands at (0, 0); the last two values
    // get no offset.
    out.push_back(
        {(r[0] - 640) * s + layout.width / 2, (r[1] - 360) * s + 240, r[2] * s, r[3] * s});
  };
  if (first) push(*first);
  for (const auto& r : rest) push(r);
}

}  // namespace kelvrun::front
