#pragma once
// The modern pause menu over the frozen race: a dimming wash, the status
// strip and title with the race time, the six tabs, and the tab's body: the
// RACE tab's action cards (with the hold-to-confirm fill), time card,
// standings, track map and track card, or one of the settings pages. Reads
// the Game and the race only; keys are the Game's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/screen.hpp"

namespace kelvrun::front {
struct Game;
struct TrackInfo;
}  // namespace kelvrun::front
namespace kelvview::drive {
struct Session;
}

namespace kelvrun::menu_modern {

// The tabs left to right.
inline constexpr std::array<std::string_view, 6> PAUSE_TAB_LABELS = {
    "RACE", "GRAPHICS", "SOUND", "CONTROLS", "CAMERA", "HUD"};
// The tab a screen shows (the pause screen itself and any other: 0).
size_t pause_tab(Screen screen);

// "{:02}:{:02}.{:03}" of a clock in ms, clamped to 0 .. 2^32 - 1 ms and cut
// to whole ms.
std::string race_time_text(double clock_ms);
// A gap as the race reports it: kind 0 ms, 1 whole laps, 2 none.
std::string format_gap(uint32_t kind, uint32_t value);
// The sector (1..3) of a lap distance with the track's two sector ends.
uint32_t sector_of(float distance, std::optional<std::array<float, 2>> ends);
// "Hold {} to {} · {}%" of the action (1 restart, 2 exit) and the progress.
std::string hold_text(PromptFamily family, size_t action, float progress);
// Whether the followed car's best lap shows "PB": it has one (above 0 ms)
// and the statistics hold no faster one for the track.
bool personal_best(std::optional<uint32_t> best, std::optional<uint32_t> stored);
// The track card's last line: "{:.2} KM · LAP {}/{}" with the lap held to
// the race's laps.
std::string track_card_line(const front::TrackInfo& track, uint32_t lap, uint32_t laps);
// The hints of the pause screen's tabs (binding: a binding row is selected).
std::vector<HintItem> pause_hints(Screen screen, size_t cursor, bool binding);

// The whole pause screen into the batch.
void draw_pause(const front::Game& game, Batch& batch, const MenuLayout& layout,
                const kelvview::drive::Session& race);

}  // namespace kelvrun::menu_modern
