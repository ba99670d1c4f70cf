// The glass rev meter (one quad; the shading draws the tube from the spine)
// and glass glyphs (a glyph's field warped through a grid of projected
// points).

#include <algorithm>

#include "kelvview/revmeter.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvview::ui {

// Each value in look is a whole number of hundredths, so 135 stands for 1.35. The first four fill
// the colour slot and the last four the clip slot, which means this quad carries no clip ellipse.
void Batch::rev_meter(float x, float y, float width, float fill,
                      const std::array<uint32_t, 8>& look, float dim, float red_edge) {
  if (!sdf) return;
  using namespace revmeter;
  // One scale serves both axes, so the height follows from the width and the meter keeps its
  // proportions.
  const float k = width / BOUNDS_W;
  Colour a{float(look[0]) / 100, float(look[1]) / 100, float(look[2]) / 100, float(look[3]) / 100};
  std::array<float, 4> b{float(look[4]) / 100, float(look[5]) / 100, float(look[6]) / 100,
                         float(look[7]) / 100};
  // Room for the halo, and for a tube thicker than 100 %.
  const float m = std::max(b[1] - 1, 0.0f) + 1.35f;
  // With b[1] at 1.2, m is 0.2 + 1.35 = 1.55 and the quad starts 1.55 * k left of x and above y.
  // At 1 or less m stays 1.35.
  const float left = x - m * k, top = y - m * k;
  const float right = x + (BOUNDS_W + m) * k, bottom = y + (BOUNDS_H + m) * k;
  // The same margin in the meter's own units, so enlarging the quad doesn't scale the tube.
  const float mx0 = BOUNDS[0] - m, mx1 = BOUNDS[2] + m, my0 = BOUNDS[1] - m, my1 = BOUNDS[3] + m;
  const std::array<float, 4> aux{cut_x(fill), dim, red_edge, effect::REV_METER};
  auto v = [&](float px, float py, float u, float w) {
    return UiVertex{{px, py}, {u, w}, a, b, aux};
  };
  const Mark first = mark();
  // The top corners take my1 and the bottom ones my0: the meter's y axis points up while the
  // canvas's points down.
  quad({v(left, top, mx0, my1), v(right, top, mx1, my1), v(right, bottom, mx1, my0),
        v(left, bottom, mx0, my0)});
  note_box(BoxKind::Meter, {}, first);
}

void Batch::rev_meter_sheet_cell(float x, float y, float fill,
                                 const std::array<uint32_t, 8>& look) {
  rev_meter(x, y, revmeter::WIDTH, fill, look, 0, 0);
}

void Batch::glass_glyph(font::HudFont font, char32_t ch, const Projector& project, uint32_t cells,
                        float ramp, float alpha, float layer, std::array<float, 3> view,
                        bool label) {
  // Zero cells would divide 0 by 0 in the grid fractions below.
  if (!sdf || cells == 0) return;
  const auto* tile = sdf->glyph_tile(uint8_t(font), ch);
  if (!tile) return;
  const auto& glyphs = font::font(font).glyphs;
  auto it = glyphs.find(ch);
  if (it == glyphs.end() || !it->second.bounds) return;
  auto [x0, y0, x1, y1] = *it->second.bounds;
  const float cx = float(x0 + x1) / 2, cy = float(y0 + y1) / 2;
  // The box is centred on the origin with 3 units of padding per side. Bounds 10 to 30 give cx 20,
  // gx -13 and gw 26, so x runs from -13 to 13.
  const float gx = float(x0) - 3 - cx, gy = float(y0) - 3 - cy;
  const float gw = float(x1 - x0 + 6), gh = float(y1 - y0 + 6);
  const float tw = float(sdf->width), th = float(sdf->height);
  // The colour and clip slots carry the effect's parameters here, not an RGBA colour and an
  // ellipse.
  const Colour colour{ramp, alpha, layer, label ? 1.0f : 0.0f};
  const std::array<float, 4> clip_view{view[0], view[1], view[2], 0};
  const std::array<float, 4> aux{0, 0, 0, effect::GLASS_GLYPH};
  // The (cells + 1)^2 grid points, row by row, shared by the cells round
  // them; one refused point drops the whole glyph.
  const size_t n = cells + 1;
  // Start of this glyph's vertices: the offset for its indices and the length to return to if a
  // point is refused.
  const size_t base = vertices.size();
  const Mark first = mark();
  reserve_more(n * n, 6 * size_t(cells) * cells);
  for (uint32_t j = 0; j <= cells; ++j)
    for (uint32_t i = 0; i <= cells; ++i) {
      const float fi = float(i) / float(cells), fj = float(j) / float(cells);
      auto p = project({gx + gw * fi, gy + gh * fj});
      if (!p) {
        // Indices and the note come after this loop, so cutting the vertices back leaves no trace
        // of the glyph in the batch.
        vertices.resize(base);
        return;
      }
      std::array<float, 2> uv{(float(tile->x) + float(tile->w) * fi) / tw,
                              (float(tile->y) + float(tile->h) * fj) / th};
      vertices.push_back(UiVertex{*p, uv, colour, clip_view, aux});
    }
  for (uint32_t j = 0; j < cells; ++j)
    for (uint32_t i = 0; i < cells; ++i) {
      // A row holds n points. With 2 cells, n is 3, and for base 0 the cell at j 1, i 0 has
      // corners 3, 4, 6 and 7.
      const uint32_t tl = uint32_t(base + j * n + i), tr = tl + 1;
      const uint32_t bl = uint32_t(tl + n), br = bl + 1;
      indices.insert(indices.end(), {tl, tr, br, tl, br, bl});
    }
  note_box(BoxKind::Glyph3d, {}, first);
}

}  // namespace kelvview::ui
