/*
 * Turns the player's HUD settings into one scale and two margins for the four glass groups, then
 * applies them to vertices already drawn. The fit adds up the left column (cluster and splits) and
 * the right one (stack and map), and lets the taller column and the widest group limit the scale.
 * place() has to run after its group is drawn and before the next one is, with a Mark taken before
 * the group, because it moves everything from the mark to the end of the lists.
 */
#include "kelvrun/hud/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::hud {

namespace {

// Design px to canvas units on the 480-high HUD canvas.
constexpr float DESIGN = 2.0f / 3.0f;

// Heights and widths of the glass groups (canvas units unless noted).
constexpr float CLOCK_ROW = 30, CLOCK_GAP = 22, STACK_TOP = 22, BLOCK_STEP = 74;  // design px
constexpr float BLOCK_VALUE = 44.8f;                                              // design px
constexpr float STACK_W_CLOCKS = 169.33334f, STACK_W_BLOCKS = 92;
constexpr float SPLIT_BOTTOM = 684, SPLIT_CAP_GAP = 4, SPLIT_ROW = 26;  // design px
constexpr float SPLITS_W = 178.66667f;
constexpr float MAP_W = 148, MAP_H = 146.66667f;
constexpr float CLUSTER_W = 212, CLUSTER_H = 140.66667f;

// max that ignores a NaN operand.
float max_num(float a, float b) {
  // std::max returns its first operand when the comparison fails, so a NaN there would otherwise
  // win.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

uint32_t clock_count(const HudToggles& t) {
  return uint32_t(t.clock_total) + uint32_t(t.clock_lap) + uint32_t(t.clock_best);
}

// The right column's height below its anchor and its width.
std::pair<float, float> right_column(const HudToggles& t, float cap) {
  const uint32_t c = clock_count(t);
  if (c == 0 && !t.lap && !t.position) return {0.0f, 0.0f};
  // h is the bottom of the lowest part so far and top is where the next block starts, in design
  // px. With three clocks, position, lap and cap 15, top goes from 134 to 208 and h ends at 208 +
  // 15 + 44.8 = 267.8, so the height below the anchor at y 8 is 267.8 * 2/3 - 8 = 170.5.
  float h = c > 0 ? CLOCK_ROW * float(c) + CLOCK_GAP : STACK_TOP;
  float top = c > 0 ? STACK_TOP + CLOCK_GAP + CLOCK_ROW * float(c) : STACK_TOP;
  if (t.position) {
    h = top + cap + BLOCK_VALUE;
    top += BLOCK_STEP;
  }
  if (t.lap) h = top + cap + BLOCK_VALUE;
  return {h * DESIGN - 8, c > 0 ? STACK_W_CLOCKS : STACK_W_BLOCKS};
}

}  // namespace

HudToggles resolve_toggles(const front::Settings& s) {
  HudToggles t{
      .scale_pct = s.hud_scale,
      .margin_pct = s.hud_margin,
      .lap_delay = s.hud_lap_delay,
      .sector_delay = s.hud_sector_delay,
      .clock_total = s.hud_clocks[0],
      .clock_lap = s.hud_clocks[1],
      .clock_best = s.hud_clocks[2],
      .cluster = s.hud_cluster,
      .lap = s.hud_lap,
      .position = s.hud_pos,
      .map = s.hud_map,
      .proximity = s.hud_proximity,
      .map_mode = uint8_t(s.hud_map_close ? 1 : 0),
      .map_rotate = s.hud_map_rotate,
      .map_numbers = s.hud_map_numbers,
      .plate_frame = s.hud_plate_frame,
      .live_gaps = s.hud_live_gaps,
  };
  // Selective keeps the cluster, the lap clock and the lap block; None clears all six switches.
  // The map, proximity and the rest stay as the settings gave them.
  if (s.info_detail <= INFO_ALL) {
    const bool selective = s.info_detail >= INFO_SELECTIVE;
    const bool all = s.info_detail == INFO_ALL;
    t.cluster = t.clock_lap = t.lap = selective;
    t.clock_total = t.clock_best = t.position = all;
  }
  return t;
}

float caption_line() {
  const auto& face = kelvview::ui::font::font(kelvview::ui::font::HudFont::GlassMed);
  return (face.ascent - face.descent) * 0.0625f * 11;
}

uint32_t split_rows(const front::Settings& s, const FitRace& race) {
  const auto cars = uint32_t(std::min<size_t>(race.cars, UINT32_MAX));
  const auto rule_a = [&]() -> uint32_t {
    if (s.checkpoint_delay == 0) return 0;
    return (s.checkpoint_info == LEVEL_SELECTIVE || race.time_attack) ? LIVE_ROWS : cars;
  };
  // With live gaps in a race of two or more cars the checkpoint delay is not consulted, so rows
  // are counted even at delay 0. The result is an upper bound: a selective race of two cars still
  // gives 3.
  if (s.hud_live_gaps && s.checkpoint_info != LEVEL_NONE) {
    if (s.info_detail == INFO_NONE) return 0;
    if (race.time_attack || race.cars < 2) return rule_a();
    return s.checkpoint_info == LEVEL_SELECTIVE ? LIVE_ROWS : cars;
  }
  if (s.info_detail == INFO_NONE || s.checkpoint_info == LEVEL_NONE) return 0;
  return rule_a();
}

HudFit fit_layout(const front::Settings& settings, const FitRace& race, float w, float cap) {
  return fit_groups(resolve_toggles(settings), split_rows(settings, race), race.has_track, w, cap);
}

HudFit fit_groups(const HudToggles& t, uint32_t n, bool has_track, float w, float cap) {
  const auto [rh, rw] = right_column(t, cap);
  // Rows stack upwards from the bottom: 3 rows at cap 15 start at 587 design px, or 391.3 units,
  // which is 78.7 above the anchor at 470.
  const float sh =
      n > 0 ? SPLITS_ANCHOR_Y - (SPLIT_BOTTOM - SPLIT_CAP_GAP - SPLIT_ROW * float(n) - cap) * DESIGN
            : 0;
  const float sw = n > 0 ? SPLITS_W : 0;
  const bool map = t.map && has_track;
  const float mw = map ? MAP_W : 0, mh = map ? MAP_H : 0;
  const float cw = t.cluster ? CLUSTER_W : 0, ch = t.cluster ? CLUSTER_H : 0;

  const float hc = max_num(mh + rh, ch + sh);
  const float wc = std::max({cw, rw, mw, sw});
  const float side = w * (1 - CENTRE_RESERVE) * 0.5f - BASE_MARGIN;
  // With nothing shown there is no height or width to divide by, so that limit drops out.
  constexpr float BIG = std::numeric_limits<float>::max();
  const float fit_h = hc > 0 ? COLUMN_ROOM / hc : BIG;
  const float fit_w = wc > 0 ? side / wc : BIG;
  const float s = float(t.scale_pct) / 100;
  const float m = float(t.margin_pct) / 100;

  HudFit fit;
  // The fit may shrink the groups to 0.5 at most, but a smaller player setting still holds. At a
  // setting of 150 %, limits of 1.35 and 1.41 give 1.35.
  fit.scale = std::max(std::min({s, fit_w, fit_h}), std::min(s, 0.5f));
  fit.margin_x = std::max(side - wc * fit.scale, 0.0f) * m;
  // Halved because the top and bottom groups of a column both move inwards by it; the clamp to 0
  // covers a column that overflows at the 0.5 floor.
  fit.margin_y = std::max(std::min((COLUMN_ROOM - hc * fit.scale) * 0.5f, MAX_MARGIN_Y), 0.0f) * m;
  return fit;
}

kelvview::ui::Point anchor(Group group, float w) {
  switch (group) {
    case Group::Cluster:
      return {CLUSTER_ANCHOR_X, CLUSTER_ANCHOR_Y};
    case Group::Stack:
      return {w - STACK_ANCHOR_INSET, STACK_ANCHOR_Y};
    case Group::Splits:
      return {SPLITS_ANCHOR_X, SPLITS_ANCHOR_Y};
    case Group::Map:
      return {w - MAP_INSET, 480 - MAP_INSET};
  }
  return {};
}

void place(kelvview::ui::Batch& batch, Mark since, Group group, const HudFit& fit) {
  if (fit.scale == 1 && fit.margin_x == 0 && fit.margin_y == 0) return;
  const auto a = anchor(group, batch.canvas.w);
  const bool left = group == Group::Cluster || group == Group::Splits;
  const bool top = group == Group::Cluster || group == Group::Stack;
  // Margins push inwards, so the sign flips for groups anchored on the right or at the bottom.
  const float dx = left ? fit.margin_x : -fit.margin_x;
  const float dy = top ? fit.margin_y : -fit.margin_y;
  const auto move = [&](std::vector<kelvview::ui::UiVertex>& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i) {
      auto& p = list[i].pos;
      p[0] = a[0] + (p[0] - a[0]) * fit.scale + dx;
      p[1] = a[1] + (p[1] - a[1]) * fit.scale + dy;
    }
  };
  move(batch.vertices, since.vertices);
  move(batch.glow, since.glow);
}

}  // namespace kelvrun::hud
