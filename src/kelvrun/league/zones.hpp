#pragma once
// The zone a place of a division's standings lies in: going up, going down or
// neither. The league table and the league-load panel differ only in the
// final, where the table marks the runner-up as going down.

#include <cstdint>

namespace kelvrun::league {

enum class Zone : uint8_t { Down = 0, Up = 1, Neither = 2 };

// division 0 the final, 1..3 the divisions; place 0-based within it.
Zone zone_of_place(uint32_t division, uint32_t place);
Zone zone_of_place_load(uint32_t division, uint32_t place);

}  // namespace kelvrun::league
