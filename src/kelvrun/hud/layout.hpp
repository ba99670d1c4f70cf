#pragma once
// The HUD's switches and the layout fit of the glass groups.
//
// HudToggles resolves the player's HUD settings through InfoDetail; the fit
// scales the glass groups (speed cluster, right-hand stack, splits, map)
// about their anchors so the tallest column fits the 480-high HUD canvas and
// the widest group fits its side column, and spreads the free room by
// HudMargin. place() applies a fit to the vertices one group added.
//
// Units: canvas units of the 480-high HUD canvas; design px are px of the
// 1280 x 720 glass page (2/3 canvas units each). Main thread, stateless;
// nothing here allocates.

#include <cstddef>
#include <cstdint>

#include "kelvrun/game/settings.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud {

// InfoDetail levels and the levels of CheckpointInfo and RoadMap.
inline constexpr size_t INFO_NONE = 0, INFO_SELECTIVE = 1, INFO_ALL = 2, INFO_CUSTOM = 3;
inline constexpr size_t LEVEL_NONE = 0, LEVEL_SELECTIVE = 1, LEVEL_ALL = 2;

inline constexpr uint32_t LAP_DELAY_DEFAULT = 4;  // s
inline constexpr uint32_t LAP_DELAY_MAX = 10;     // s

// Anchors of the glass groups (canvas units; W is the canvas width).
inline constexpr float CLUSTER_ANCHOR_X = 12, CLUSTER_ANCHOR_Y = 8;
inline constexpr float STACK_ANCHOR_INSET = 12, STACK_ANCHOR_Y = 8;  // x = W - inset
inline constexpr float SPLITS_ANCHOR_X = 12, SPLITS_ANCHOR_Y = 470;
inline constexpr float MAP_INSET = 10;  // anchor (W - 10, 480 - 10)

// The fit's budget.
inline constexpr float CENTRE_RESERVE = 0.30f;  // share of the width kept free in the middle
inline constexpr float BASE_MARGIN = 12;
inline constexpr float COLUMN_ROOM = 446;  // 480 less the top 8, bottom 10 and column gap 16
inline constexpr float MAX_MARGIN_Y = 120;
inline constexpr uint32_t LIVE_ROWS = 3;

// The resolved HUD switches.
struct HudToggles {
  uint32_t scale_pct = 100;
  uint32_t margin_pct = 0;
  uint32_t lap_delay = LAP_DELAY_DEFAULT;  // s
  uint32_t sector_delay = LAP_DELAY_DEFAULT;
  bool clock_total = true, clock_lap = true, clock_best = true;
  bool cluster = true, lap = true, position = true;
  bool map = true, proximity = true;
  uint8_t map_mode = 0;  // 0 Circuit, 1 Close
  bool map_rotate = false, map_numbers = true, plate_frame = true, live_gaps = false;

  bool operator==(const HudToggles&) const = default;
};

// The switches from the settings: InfoDetail None, Selective and All decide
// the cluster, the three clocks, lap and position; Custom (and any other
// value) takes them from their own settings.
HudToggles resolve_toggles(const front::Settings& settings);

// What the fit needs of the race.
struct FitRace {
  size_t cars = 0;           // cars in the race
  bool time_attack = false;  // the game kind is time attack
  bool has_track = false;    // the track entry holds its track (the glass map can show)
};

// The glass groups' scale about their anchors and the margins that move them
// inwards (canvas units).
struct HudFit {
  float scale = 1;
  float margin_x = 0;
  float margin_y = 0;
  bool operator==(const HudFit&) const = default;
};

// The height of a glass caption line: GlassMed's ascent - descent at em 11,
// in design px.
float caption_line();

// The number of split rows the glass splits block can show.
uint32_t split_rows(const front::Settings& settings, const FitRace& race);

// The fit of the shown groups: the resolved switches, the split rows, whether
// the glass map can show, the canvas width and the caption line height.
HudFit fit_groups(const HudToggles& toggles, uint32_t split_rows, bool has_track, float w,
                  float cap);

// The layout fit for a canvas of width w; the caption line height is passed
// in so the fit can be checked against any font.
HudFit fit_layout(const front::Settings& settings, const FitRace& race, float w, float cap);
inline HudFit fit_layout(const front::Settings& settings, const FitRace& race, float w) {
  return fit_layout(settings, race, w, caption_line());
}

// The groups place() moves.
enum class Group : uint8_t { Cluster, Stack, Splits, Map };

// Where a group's anchor is on a canvas of width w.
kelvview::ui::Point anchor(Group group, float w);

// The vertex counts of a batch before a group is drawn.
struct Mark {
  size_t vertices = 0;
  size_t glow = 0;
};
inline Mark mark(const kelvview::ui::Batch& batch) {
  return {batch.vertices.size(), batch.glow.size()};
}

// Scales the vertices added since `since` about the group's anchor by the
// fit's scale and moves them by the margins (towards the canvas's middle).
// Nothing at scale 1 with both margins 0.
void place(kelvview::ui::Batch& batch, Mark since, Group group, const HudFit& fit);

}  // namespace kelvrun::hud
