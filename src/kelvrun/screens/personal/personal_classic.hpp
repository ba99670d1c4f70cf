#pragma once
// The classic personal screen: the player's name, team, colour, chat keys,
// car colours and a few preferences in one scrolling list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::personal {

// The personal screen's rows: 0 Name, 1 Team, 2 Colour, 3..12 Key 0..9,
// 13 Car colours, 14..16 Car colour 1..3, 17 Confirmations, 18 Intro movies,
// 19 Statistics, 20 Back. The car colour rows are out of reach while Car
// colours is off.
inline constexpr uint32_t PERSONAL_SET = 17;
inline constexpr size_t PERSONAL_ROWS = 21;
inline constexpr size_t PERSONAL_SLOTS = 18;  // rows the window shows
inline bool personal_row_reachable(size_t row, bool car_colours) {
  return !(row >= 14 && row <= 16) || car_colours;
}
// The reachable rows of [first, end), in order.
std::vector<size_t> personal_slots(size_t first, size_t end, bool car_colours);
// The first of the slots the window shows with the cursor on row `cursor`.
size_t personal_first(std::span<const size_t> slots, size_t cursor);
// A row's label.
std::string personal_label(size_t row);
// Whether an edited row's caret shows at the caret clock: 1/3 s on, 1/3 s off.
bool caret_shown(double clock);
void draw_classic_personal(front::Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::screens::personal
