#pragma once
// The recordings screen (the ghost mode's list of recorded demos): its keys,
// the test that offers the lap analysis, the delete guard, and its drawing
// with the detail panel of the selected recording. Everything reads and
// writes the Game's recordings list; the screen keeps no state of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
struct DemoEntry;
struct DemoRow;
}  // namespace kelvrun::front

namespace kelvrun::menu_modern::replays {

/// Rows the list shows at once.
inline constexpr size_t VISIBLE_ROWS = 8;

// Whether the row's recording can be analysed: a row whose track is
// installed with an outline of at least 8 points, and whose statistics give
// the player's car at least one lap time.
bool can_analyse(const front::Game& game, size_t row);
// "TRACK NOT FOUND" or "NOT YET AVAILABLE" when the track cannot be raced;
// none when it is installed and open.
std::optional<std::string> track_state_text(const front::Game& game, std::string_view track);
// Whether the row's file is the player's own (own_recording, asked now).
bool deletable(const front::Game& game, size_t row);
// Removes a deletable row (and its file when the game keeps data; a failed
// removal is ignored) and clamps the cursor; false when the row is not one.
bool delete_recording(front::Game& game, size_t row);
// One key on the recordings screen of the modern menus. Sets the Game's
// pending menu sound (front::sound::NONE for none).
void handle_key(front::Game& game, controls::KeyCode key);

// The list window's first row: the selection stays on the fourth visible
// row while the list can scroll.
size_t first_row(size_t rows, size_t cursor);
// A time of ms as "m:ss.mmm", from an hour on "h:mm:ss.mmm".
std::string race_time_text(uint32_t ms);
// "{}.{:03}" below a minute, else "{}:{:02}.{:03}".
std::string lap_time_text(uint32_t ms);
// The text cut at its end while it plus "..." is wider than room (at least
// one character stays); unchanged when it fits.
std::string fit_title(const Batch& batch, const TextStyle& style, std::string_view text,
                      float room);

// The screen's layers: backdrop, the 3D menu view, foreground.
std::vector<front::ScreenLayer> draw(front::Game& game, uint32_t width, uint32_t height);
// The detail panel of one recording.
void draw_detail(const front::Game& game, Batch& batch, const MenuLayout& layout,
                 const front::DemoEntry& entry, const front::DemoRow& info);
// The neutral tag chip at canvas (x, y); returns its width.
float draw_tag(Batch& batch, const MenuLayout& layout, std::string_view text, float x, float y);

}  // namespace kelvrun::menu_modern::replays
