/*
 * Turns race numbers into HUD texts, ordered standings and layout positions, each function working
 * only from its arguments. The converters from floating point settle NaN and range before they
 * cast, because the formatters take whole numbers. standings numbers the whole field before it
 * cuts a window, and stack_plan carries a running y from the clocks down to the blocks.
 */
#include "kelvrun/hud/rows.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"

namespace kelvrun::hud {

std::string format_lap_time(uint32_t ms) {
  return fmt::format("{:02}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
}

std::string classic_clock(uint32_t ms) {
  return fmt::format("{:02}:{:02}:{:02}", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
}

// -65370 gives "-1:05:37". Hundredths are cut, not rounded, and the sign comes from the full
// value, so -4 gives "-0:00:00".
std::string classic_gap(int64_t ms) {
  const char sign = ms < 0 ? '-' : ms > 0 ? '+' : ' ';
  // The magnitude as unsigned: no overflow at the smallest value.
  const uint64_t a = ms < 0 ? 0 - uint64_t(ms) : uint64_t(ms);
  return fmt::format("{}{}:{:02}:{:02}", sign, a / 60000, a / 1000 % 60, a % 1000 / 10);
}

std::string laps_text(uint32_t lap, uint32_t laps) {
  return fmt::format("{}/{}", std::min(lap, laps), laps);
}

std::string position_text(uint32_t place, uint32_t cars, bool out) {
  return out ? std::string("OUT") : fmt::format("{}/{}", place, cars);
}

std::string note_message(std::string_view note) {
  while (!note.empty() && note.back() == '!') note.remove_suffix(1);
  return kelv_data::text::upper(note);
}

uint32_t race_ms(double ms) {
  // std::clamp would pass NaN through, so NaN becomes 0 first.
  return kelv_data::num::sat_cast<uint32_t>(
      std::clamp(std::isnan(ms) ? 0.0 : ms, 0.0, 4294967295.0));
}

uint32_t speed_kmh(float kmh) {
  return kelv_data::num::sat_cast<uint32_t>(std::round(std::fabs(kmh)));
}

std::string gear_text(int32_t gear) {
  return gear == 0 ? std::string("R") : fmt::format("{}", gear);
}

float rev_fraction(float rpm, float idle, float max) {
  const float f = (rpm - idle) / (max - idle);
  // With an empty range the division above has already given an infinity, NaN or a meaningless
  // value; it is discarded here, before clamp could let NaN out.
  if (!(max > idle) || std::isnan(f)) return 0;
  return std::clamp(f, 0.0f, 1.0f);
}

std::vector<Standing> standings(std::span<const std::optional<uint32_t>> splits, size_t player,
                                bool nearby) {
  std::vector<Standing> rows;
  if (player >= splits.size() || !splits[player]) return rows;
  const int64_t own = *splits[player];
  // Widened to 64 bits, so a car that passed before the player gets a negative delta instead of a
  // wrapped one.
  for (size_t j = 0; j < splits.size(); ++j)
    if (splits[j]) rows.push_back({int64_t(*splits[j]) - own, 0, j});
  std::ranges::stable_sort(rows, {}, &Standing::delta);  // index order kept among ties
  for (size_t i = 0; i < rows.size(); ++i) rows[i].position = uint32_t(i + 1);
  if (!nearby) return rows;
  const auto me = std::ranges::find(rows, player, &Standing::car) - rows.begin();
  const size_t d = size_t(std::max<ptrdiff_t>(me - 1, 0));
  // Pulls the window back at the end of the list: with 5 rows and me = 4, d is 3 but e becomes 2,
  // which keeps rows 2 to 4. With fewer than three rows e is 0 and the whole list stays.
  const size_t e = std::min(rows.size() >= 3 ? rows.size() - 3 : 0, d);
  const size_t end = std::min(rows.size(), e + 3);
  return {rows.begin() + ptrdiff_t(e), rows.begin() + ptrdiff_t(end)};
}

// TOTAL and BEST without LAP TIME sit at 22 and 52 with one hairline at 52. y ends at 82, so
// POSITION starts at 104 and LAP at 178; a hidden entry leaves no hole.
StackPlan stack_plan(std::array<bool, 3> clocks, bool position, bool lap) {
  StackPlan plan;
  const auto n = std::ranges::count(clocks, true);
  if (n == 0 && !position && !lap) return plan;
  plan.empty = false;
  float y = STACK_TOP;
  for (size_t i = 0; i < 3; ++i) {
    if (!clocks[i]) continue;
    if (y > STACK_TOP) plan.hairlines.push_back(y);
    plan.rows[i] = y;
    y += CLOCK_ROW;
  }
  float yb = n > 0 ? y + CLOCK_GAP : STACK_TOP;
  if (position) {
    plan.position = yb;
    yb += BLOCK_STEP;
  }
  if (lap) plan.lap = yb;
  return plan;
}

uint32_t digit_count(uint32_t speed) {
  uint32_t n = 1;
  while (speed >= 10) {
    speed /= 10;
    ++n;
  }
  return n;
}

std::array<uint32_t, 8> thin_look(std::array<uint32_t, 8> look) {
  look[5] = kelv_data::num::sat_cast<uint32_t>(std::round(float(look[5]) * THIN));
  return look;
}

float pulse_dim(float rev, float clock) {
  if (!at_redline(rev)) return 0;
  // The dim is 0 at clock 0 and peaks at PULSE_DIM half a period later, at 0.22 s.
  const float c = std::cos(2 * std::numbers::pi_v<float> * clock / PULSE_PERIOD);
  return (0.5f - 0.5f * c) * PULSE_DIM;
}

}  // namespace kelvrun::hud
