#pragma once
// The six caption/value lines about the race being set up that the
// single-race dial, the track and car screens and the league dial show.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvrun::front {

struct Game;

struct InfoLine {
  std::string_view caption;  // ends in a colon
  std::string value;
  bool operator==(const InfoLine&) const = default;
};

using InfoPanel = std::array<InfoLine, 6>;

// "Mode:", "Track:", "Class:", "Laps:", "Difficulty:", "Catch-up:".
InfoPanel race_info_lines(const Game& game);
// The race lines with the car's class and "Transmission:" last.
InfoPanel car_info_lines(const Game& game);
// "Mode:", "Car:", "Laps:", "Difficulty:", "Transmission:", "Track:".
InfoPanel single_race_lines(const Game& game);
// "League:", "Name:", "Division:", "Difficulty:", "Score:", "Track:"; none
// without a league at the league cursor.
std::optional<InfoPanel> league_info_lines(const Game& game);

}  // namespace kelvrun::front
