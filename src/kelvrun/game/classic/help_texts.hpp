#pragma once
// The help texts of the option rows: one constant text per GfxRow (86),
// shown by the classic help line and the modern info card.

#include <string_view>

#include "kelvrun/game/option_steps.hpp"

namespace kelvrun::front {

// The row's help text; every row 0..85 has one (empty past them).
std::string_view row_help(GfxRow row);
// The text a modern settings page shows: row_help but for Name plates, HUD
// style, Info detail, Checkpoint info and Checkpoint delay, which have their
// own.
std::string_view modern_row_help(GfxRow row);

}  // namespace kelvrun::front
