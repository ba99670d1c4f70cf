// One driver's laps as a bar chart: the results pages and the replay
// details draw it.

#include "kelvrun/menu_modern/lap_chart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

namespace {

using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::Text;

constexpr Colour BAR{0.745f, 0.902f, 1.0f, 1};

Colour hex(uint32_t c) {
  return rgb(c);
}

// Takes milliseconds. The minutes appear only from 60000 on, and seconds are padded only behind
// them: 83456 gives 1:23.456 and 9050 gives 9.050.
std::string chart_time(uint32_t t) {
  if (t >= 60000) return fmt::format("{}:{:02}.{:03}", t / 60000, t / 1000 % 60, t % 1000);
  return fmt::format("{}.{:03}", t / 1000, t % 1000);
}

}  // namespace

// The point (x, y) is in canvas units but W and H are design px, so sizes are scaled where they
// are used. Laps beyond race_laps get no bar, yet they count towards the best and worst times that
// set the heights.
void draw_lap_chart(Batch& batch, const MenuLayout& l, std::span<const uint32_t> laps,
                    uint32_t race_laps, float x, float y, float W, float H) {
  if (race_laps == 0) return;
  const float s = l.scale, px = l.pixel;
  const float N = float(std::max<uint32_t>(race_laps, 1));
  const float gap = race_laps < 7 ? 10.0f : (race_laps < 13 ? 6.0f : 2.0f);
  // Ten laps in a width of 600 give (600 - 9 x 6) / 10 = 54.6. With few laps the cap of 64 holds
  // and the chart ends short of W.
  const float bar_w = std::min((W - (N - 1) * gap) / N, 64.0f);
  const float pitch = bar_w + gap;
  // 16 units below the bars are kept for the lap labels and another 18 above them for the times,
  // which makes the 34 taken off the plot.
  const float base = y + (H - 16) * s;
  const float plot = H - 34;
  uint32_t best = 1, worst = 0;
  if (!laps.empty()) {
    best = *std::min_element(laps.begin(), laps.end());
    worst = *std::max_element(laps.begin(), laps.end());
  }
  // Starting a little under the best lap keeps its bar above the 0.3 minimum. For laps from 80000
  // to 84000 the floor is 78800 and the range 5200, so the best bar is about 0.46 of the plot and
  // the worst is full height. The lower limit of 1 on the range avoids dividing by zero.
  const float floor_ms = 0.985f * float(best);
  const float range = laps.empty() ? 1.0f : std::max(float(worst) - floor_ms, 1.0f);
  // Rounded up so that at most ten regular labels appear: 25 laps give a step of 3, so L1, L4, L7
  // and on.
  const size_t label_step = std::max<size_t>(1, (race_laps + 9) / 10);
  const Text time_text{HudFont::Glass, 12, G_TEXT, 0.5f};
  const Text lap_label{HudFont::GlassMed, 10, G_DIM, 1};
  for (size_t i = 0; i < race_laps; ++i) {
    const float left = x + float(i) * pitch * s;
    const float bw = bar_w * s;
    Mesh& m = screen_text::scratch_mesh();
    const bool has = i < laps.size();
    // Compared by value, so laps that tie for the best all light up.
    const bool is_best = has && laps[i] == best;
    float top = base;
    if (has) {
      const float t = float(laps[i]);
      const float h = std::round((0.3f + 0.7f * (t - floor_ms) / range) * plot);
      top = base - h * s;
      const auto r = rounded_rect(left, top, bw, base - top, 3 * s);
      const float span = std::max(base - top, 1.0f);
      if (is_best) {
        m.shadow(r, 10 * s, with_alpha(hex(0x4aa8ff), 0.6f));
        m.fill_with(
            r,
            [&](Point p) {
              const float u = std::clamp((p[1] - top) / span, 0.0f, 1.0f);
              return with_alpha(G_S1, 1.0f - 0.75f * u);
            },
            px);
      } else {
        m.fill_with(
            r,
            [&](Point p) {
              const float u = std::clamp((p[1] - top) / span, 0.0f, 1.0f);
              return with_alpha(BAR, 0.35f - 0.27f * u);
            },
            px);
      }
      const float hy = top + std::max(0.5f * s, px);
      const Point hl[2] = {Point{left + 2 * s, hy}, Point{left + bw - 2 * s, hy}};
      m.stroke(hl, false, l.hairline(), false, {1, 1, 1, is_best ? 0.5f : 0.3f}, px);
    } else {
      // A lap not yet run gets a dashed column of the minimum bar height: 3 units on, 3 off, the
      // last dash cut to fit.
      const float h0 = std::round(0.3f * plot);
      for (float k = 0; k < h0; k += 6) {
        const float dash = std::min(h0 - k, 3.0f);
        m.fill(rounded_rect(left, base - (k + dash) * s, bw, dash * s, 0.5f * s),
               with_alpha(BAR, 0.18f), px);
      }
    }
    batch.mesh(m);
    const float cx = left + bw / 2;
    // From 13 laps on the bars stand too close for a time over each, so only the best keeps its
    // own.
    if (has && (race_laps < 13 || is_best)) {
      Text t = time_text;
      t.colour = is_best ? Colour{1, 1, 1, 1} : G_TEXT;
      t.in_box(batch, l, chart_time(laps[i]), cx, top - 18 * s, 14, Align::Centre);
    }
    if (i % label_step == 0 || is_best)
      lap_label.in_box(batch, l, fmt::format("L{}", i + 1), cx, base + 4 * s, 12, Align::Centre);
  }
}

}  // namespace kelvrun::menu_modern
