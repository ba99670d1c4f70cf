#pragma once
// The HUD's texts and row plans: clock texts in both looks, the signed gap
// of the classic labels, lap and position texts, the note as the glass
// message shows it, checkpoint standings, and the vertical plan of the glass
// stack and the measures of the glass speed cluster.
//
// Times are milliseconds; design px are px of the 1280 x 720 glass page.
// Pure functions on the main thread; only the returned strings and row
// lists allocate.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvrun::hud {

// "{:02}:{:02}.{:03}" of whole minutes, seconds and milliseconds: 65370 ->
// "01:05.370". Minutes are not capped ("100:00.000").
std::string format_lap_time(uint32_t ms);
// The classic clock: minutes, seconds and hundredths, "{:02}:{:02}:{:02}":
// 65370 -> "01:05:37".
std::string classic_clock(uint32_t ms);
// The classic signed gap "{}{}:{:02}:{:02}": '-' for a negative gap, '+' for
// a positive one, a blank for zero; whole minutes unpadded, then seconds and
// hundredths of the magnitude.
std::string classic_gap(int64_t ms);
// "{}/{}" of min(lap, laps) and laps.
std::string laps_text(uint32_t lap, uint32_t laps);
// "{}/{}" of the place and the cars still racing, or "OUT".
std::string position_text(uint32_t place, uint32_t cars, bool out);
// The note as a glass message: every trailing '!' removed, ASCII letters in
// upper case.
std::string note_message(std::string_view note);

// The race clock in whole ms: clamped to 0..4294967295 and truncated.
uint32_t race_ms(double ms);
// |km/h| rounded to the nearest whole number (saturating; NaN 0).
uint32_t speed_kmh(float kmh);
// The gear text: "R" for gear value 0, else the number.
std::string gear_text(int32_t gear);
// The rev fraction clamp((rpm - idle) / (max - idle), 0, 1); 0 when the
// range is empty or the value is NaN.
float rev_fraction(float rpm, float idle, float max);

// ---- Checkpoint standings ----

// One car at a checkpoint: its split minus the player's, and its place there.
struct Standing {
  int64_t delta = 0;  // ms; negative: the car passed earlier
  uint32_t position = 0;
  size_t car = 0;
  bool operator==(const Standing&) const = default;
};

// Standings at one checkpoint from every car's split there (index = car):
// sorted by delta, ties by the lower car index, numbered from 1. Empty when
// the player has no split. nearby keeps at most three rows round the player
// (ahead, player, behind), shifted inwards at the ends of the list.
std::vector<Standing> standings(std::span<const std::optional<uint32_t>> splits, size_t player,
                                bool nearby);

// ---- The glass stack's vertical plan (design px) ----

inline constexpr float STACK_TOP = 22, CLOCK_ROW = 30, CLOCK_GAP = 22, BLOCK_STEP = 74;

struct StackPlan {
  std::array<std::optional<float>, 3> rows;  // top of TOTAL, LAP TIME, BEST when shown
  std::vector<float> hairlines;              // y of the hairline over every row but the first
  std::optional<float> position;             // top of the POSITION block
  std::optional<float> lap;                  // top of the LAP block
  bool empty = true;                         // nothing at all is drawn
};
StackPlan stack_plan(std::array<bool, 3> clocks, bool position, bool lap);

// ---- The glass speed cluster's measures ----

inline constexpr float REDLINE = 0.92f;
inline constexpr float PULSE_PERIOD = 0.44f;  // s
inline constexpr float PULSE_DIM = 0.45f;
inline constexpr float THIN = 0.62f;
inline constexpr float SPEED_DIGIT = 52;  // design px per speed digit
inline constexpr float SWOOSH_W = 300;

inline bool at_redline(float rev) {
  return rev >= REDLINE;
}
// The number of decimal digits of the speed (1 for 0).
uint32_t digit_count(uint32_t speed);
// Left edge of "KM/H" and of the "GEAR" caption, design px.
inline float kmh_x(uint32_t speed) {
  return 36 + SPEED_DIGIT * float(digit_count(speed)) + 6;
}
inline float gear_caption_x(uint32_t speed) {
  return 36 + SPEED_DIGIT * float(digit_count(speed)) + 64;
}
// The thinned rev meter look: the thickness (index 5) times THIN, rounded.
std::array<uint32_t, 8> thin_look(std::array<uint32_t, 8> look);
// The redline pulse's dim for the HUD clock (0 below the redline).
float pulse_dim(float rev, float clock);

}  // namespace kelvrun::hud
