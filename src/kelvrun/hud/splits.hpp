#pragma once
// The glass splits block (lower left): a caption over rows of place, colour
// chip, driver name and a right-aligned gap or time, and the rows the HUD
// builds for it: the field at a checkpoint, the live gaps round the player
// and the record deltas of a time attack.
//
// Units: design px of the 1280 x 720 glass page times GlassScale::s; the
// HUD places the drawn group about SPLITS_ANCHOR afterwards. Times in ms.
// Stateless, main thread; it allocates the rows and the meshes it appends.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kelv-sim/progress.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/hud/rows.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

inline constexpr float SPLIT_LEFT = 36;
inline constexpr float SPLIT_BOTTOM = 684;
inline constexpr float SPLIT_ROW = 26;
inline constexpr float SPLIT_W = 250;
inline constexpr float SPLIT_CAP_GAP = 4;

using Rgb = std::array<uint8_t, 3>;
inline constexpr Rgb GAP_GREEN{0x9f, 0xf5, 0xc2};
inline constexpr Rgb GAP_RED{0xff, 0x8a, 0x7a};
inline constexpr Rgb WHITE_HEX{0xff, 0xff, 0xff};
inline constexpr Rgb GAP_ZERO{191, 227, 243};
inline constexpr Rgb SPLIT_DIM{143, 181, 201};

inline Colour rgb(Rgb c, float a = 1) {
  return {float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, a};
}

// The right column of a row.
struct SplitGap {
  struct Own {};  // the row shows its own time
  struct Time {   // a time gap
    int64_t ms = 0;
  };
  struct Laps {  // a gap in whole laps
    int32_t laps = 0;
  };
  struct Blank {};  // no gap can be given
  std::variant<Own, Time, Laps, Blank> v = Own{};

  static SplitGap own() { return {Own{}}; }
  static SplitGap time(int64_t ms) { return {Time{ms}}; }
  static SplitGap laps(int32_t n) { return {Laps{n}}; }
  static SplitGap blank() { return {Blank{}}; }
};

struct SplitRow {
  std::optional<std::string> name;  // none: an empty slot that keeps its height
  std::optional<uint32_t> position;
  std::optional<uint32_t> time;  // ms, shown by an Own gap
  SplitGap gap;
  bool is_player = false;
  Rgb colour{255, 255, 255};
};

struct SplitsBlock {
  std::string title;
  std::vector<SplitRow> rows;
  bool live = false;  // swaps the gap colours: the car ahead red, behind green
};

// The right column's text and colour for a row (empty text: nothing drawn).
struct GapText {
  std::string text;
  Rgb colour{};
  bool operator==(const GapText&) const = default;
};
GapText gap_text(const SplitRow& row, bool live);

// Top of row k of n (design px).
inline float split_row_top(size_t k, size_t n) {
  return SPLIT_BOTTOM - SPLIT_ROW * float(n - k);
}

// Draws the block; nothing when it has no rows.
void draw_splits(Batch& batch, const GlassScale& scale, const SplitsBlock& block);

}  // namespace kelvrun::hud::glass

namespace kelvrun::hud {

using glass::Rgb;
using glass::SplitRow;

// A car as the rows show it.
struct RowCar {
  std::string name;
  Rgb colour{255, 255, 255};
};

// The checkpoint standings as rows: the player's row shows its own split,
// the others their gap to it.
std::vector<SplitRow> checkpoint_rows(std::span<const Standing> standings, size_t player,
                                      std::span<const RowCar> cars, uint32_t split_ms);

// The live gaps. order: the race order; gap(i, j) the gap from car i to car
// j as the race gives it; out: knocked-out flags by car. Selective: three
// slots (ahead, player, behind; empty slots at the ends and for a knocked-out
// car behind); else one row per car of the order.
using GapOf = kelvview::ui::vector::FnRef<kelv_sim::race::Gap(size_t, size_t)>;
std::vector<SplitRow> live_gap_rows(std::span<const size_t> order, size_t player,
                                    std::span<const RowCar> cars, const std::vector<bool>& out,
                                    GapOf gap, bool selective);

// The record deltas of a time attack as rows: LAP, LAP EVER, RACE EVER, an
// absent delta leaving no row.
struct Deltas {
  std::optional<int32_t> last_lap, lap_record, race_record;
};
std::vector<SplitRow> record_caption(const Deltas& deltas);

}  // namespace kelvrun::hud
