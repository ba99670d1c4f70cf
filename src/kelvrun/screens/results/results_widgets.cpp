// The driver header of the results pages.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::results {

using namespace menu_modern;

namespace {

using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::Text;

constexpr Colour BAR{0.745f, 0.902f, 1.0f, 1};

Colour hex(uint32_t c) {
  return rgb(c);
}

}  // namespace

// Lays out one line from left to right: step arrow, colour bar, name, subtitle, YOU for the
// player's row, step arrow. The widths are added up first because a right-aligned header must know
// its total before it can start at its left end; otherwise x is that left end. A piece added to
// the drawing has to be added to total and items as well, or the right-aligned line misses x.
void draw_driver_header(Batch& batch, const MenuLayout& l, const ResultRow& row, size_t index,
                        size_t count, float x, float mid_y, bool right_aligned,
                        std::string subtitle) {
  const float s = l.scale, gap = 12 * s;
  // place counts from 0, so place 0 is passed to place_ordinal as 1.
  if (subtitle.empty())
    subtitle = fmt::format("{} · {}", place_ordinal(uint32_t(row.place + 1)), row.car_name);
  const Text name{HudFont::Glass, 17, {1, 1, 1, 1}, 1};
  const Text sub{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text you{HudFont::Glass, 10, G_S1, 1.5f};
  const bool arrows = count > 1;
  float total = 4 * s + name.advance(batch, l, row.name) + sub.advance(batch, l, subtitle);
  int items = 3;
  if (row.player) total += you.advance(batch, l, "YOU"), ++items;
  // Two arrows of 9 units each. With arrows and YOU there are six items and so five gaps, 60 units
  // at scale 1.
  if (arrows) total += 18 * s, items += 2;
  float cx = right_aligned ? x - (total + float(items - 1) * gap) : x;
  Mesh& first = screen_text::scratch_mesh();
  if (arrows) {
    draw_step_arrows(first, s, l.pixel, cx, mid_y, true, false, 1, index == 0);
    cx += 9 * s + gap;
  }
  const auto bar = rounded_rect(cx, mid_y - 8 * s, 4 * s, 16 * s, 2 * s);
  first.shadow(bar, 6 * s, with_alpha(hex(row.colour), 0.6f));
  first.fill(bar, hex(row.colour), l.pixel);
  batch.mesh(first);
  cx += 4 * s + gap;
  const float box = mid_y - 11 * s;
  cx += name.in_box(batch, l, row.name, cx, box, 22) + gap;
  cx += sub.in_box(batch, l, subtitle, cx, box, 22) + gap;
  if (row.player) cx += you.in_box(batch, l, "YOU", cx, box, 22) + gap;
  if (arrows) {
    Mesh& last = screen_text::scratch_mesh();
    draw_step_arrows(last, s, l.pixel, cx, mid_y, false, false, 1, index + 1 >= count);
    batch.mesh(last);
  }
}

}  // namespace kelvrun::screens::results
