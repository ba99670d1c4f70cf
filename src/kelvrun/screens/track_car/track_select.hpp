#pragma once
// The modern Track screen: the chosen track's round map with sectors and
// turns, its picture in the compass, the name plate with step arrows, the
// LAPS, CATCH-UP and BEST LAP cards, the ELEVATION card, the sector legend,
// the race settings card and the navigation hints. A pure function of the
// Game and the window size; input is the Game's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/game/tables.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::track_car {

/// Laps of a knockout race, whatever the Laps setting.
inline constexpr uint32_t KNOCKOUT_LAPS = 7;

// "{:02}:{:02}.{:03}" of a lap time in ms, or "--:--.---" without one.
std::string best_lap_text(std::optional<uint32_t> ms);
// The image shown in the compass: "tpv" when the atlas's preview slot holds
// this track, else the track's menu picture "trk:{number}".
std::string track_picture(const front::Game& game, const front::TrackInfo& track);
// The laps the LAPS card shows.
uint32_t shown_laps(const front::Game& game);

std::vector<front::ScreenLayer> draw_track_select(front::Game& game, uint32_t width,
                                                  uint32_t height);

}  // namespace kelvrun::screens::track_car
