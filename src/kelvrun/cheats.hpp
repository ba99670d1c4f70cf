#pragma once
// The driver name and team that open every league track and car.

#include <string_view>

namespace kelvrun::cheats {

// The pair: a twelve-character driver name and a three-character team.
inline constexpr std::string_view UNLOCK_NAME = "GRIDUNLOCKED";
inline constexpr std::string_view UNLOCK_TEAM = "ALL";

// True when name and team equal the pair, ignoring ASCII case.
bool unlocks_all(std::string_view name, std::string_view team);

}  // namespace kelvrun::cheats
