#pragma once
// What the input dispatch and the menu actions keep besides the Game's own
// fields: the two-button dialogs, the graphics pages' working copy, the menu
// snapshot the answering sound is chosen from, the demo list of the
// recordings screen, and the small pure helpers of the option, sound,
// personal, rankings and text pages.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/option_steps.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/screen.hpp"

namespace kelvrun::front {

struct Game;

// A yes/no question: open, and the highlighted answer (0 the first button).
struct ChoiceDialog {
  bool open = false;
  uint8_t choice = 0;
};

// "Create this league?" (kind 0) or "Delete this league?" (kind 1); 2 closed.
struct LeagueDialog {
  uint8_t kind = 2;
  uint8_t choice = 0;
  bool open() const { return kind != 2; }
};

// The menu state before and after a menu action.
struct MenuSnapshot {
  Screen screen = Screen::Main;  // the pending change's target when one is set
  uint64_t position = 0;         // cursor x 32 (+ button x 8 + page with a working copy)
  std::array<uint32_t, 50> values{};
  std::array<uint8_t, 53> switches{};
  bool operator==(const MenuSnapshot&) const = default;
};
MenuSnapshot menu_snapshot(const Game& game);

// Keys by role.
bool is_select_key(controls::KeyCode k);  // Return, Space, NumEnter
bool is_back_key(controls::KeyCode k);    // Back, Escape
bool is_next_tab(controls::KeyCode k);    // E, PageDown
bool is_prev_tab(controls::KeyCode k);    // Q, PageUp

// ---- animations ----
// A flip digit's step towards target (0..9), the short way round.
void flip_digit(float& value, float target, float dt);
// The modern dial needle eased towards target, the short way round.
float ease_needle(float needle, float target, float dt);

// ---- text entry ----
inline constexpr size_t LEAGUE_NAME_MAX = 15;
inline constexpr size_t DEMO_NAME_MAX = 24;
// The ASCII letters and digits of text, in order.
std::string sanitize_file_name(std::string_view text);
// The ASCII letters, digits, spaces, "-" and "_" of text, in order.
std::string demo_file_stem(std::string_view text);
// text without its leading and trailing white space.
std::string_view trim_space(std::string_view text);

// ---- option pages ----
// A titled group of visible option rows.
struct OptionSection {
  std::string_view title;
  std::vector<GfxRow> rows;
};
// The rows a graphics, pause graphics, HUD or camera page lists.
std::vector<OptionSection> display_rows(Screen screen, size_t page, const Settings& s);

// The HUD switches of an information level (0 None, 1 Selective, 2 All);
// Custom (3) leaves them as they are.
HudChoices hud_for_level(const HudChoices& hud, size_t level);

// ---- personal page ----
using StripCell = std::array<uint8_t, 3>;
// The strip cell after (next) or before the one nearest to colour, wrapping.
Rgb step_strip_colour(std::span<const StripCell> strip, Rgb colour, bool next);

// ---- rankings ----
// The rows of a rankings view kind: 0 view kind, 1 track (division), 2 laps, 3 difficulty.
std::vector<uint8_t> kind_choices(uint8_t kind);

// ---- recordings ----
// A listed demo: its file and its header only. The records are not kept, so
// the list holds little whatever the demos' lengths; whoever needs the whole
// demo reads the file again (Qde::load of path).
struct DemoEntry {
  std::filesystem::path path;
  kelv_data::qde::Qde qde;  // the header: no records
  float duration_s = 0;     // the demo's length, Qde::duration_s of the whole file
};
struct DemoRow {
  std::optional<kelv_sim::demo_stats::DemoStats> stats;
  std::optional<std::string> date;  // "{}-{:02}-{:02}", UTC
  bool has_record = false;
  uint32_t record_ms = 0;
  bool shipped = false;  // lies in the installed game's own Demos folder
  bool own = false;      // the player's own, as menu_modern::replays::own_recording
};
// Copies of the listed demos (headers) whose track name equals track (ASCII case ignored).
std::vector<DemoEntry> matching_records(std::span<const DemoEntry> demos, std::string_view track);

// The modern personal page's colour picker while open: the entry it stands
// on, the car colour it edits and the colour and finish to restore.
struct ColourPicker {
  size_t slot = 0;  // car colour 0..2
  Rgb colour{};
  uint8_t finish = 0;
};

// The personal page's modern tabs.
inline constexpr size_t PERSONAL_TABS = 5;
// The statistics screen's pages and rows.
inline constexpr size_t STATS_PAGES = 4;

}  // namespace kelvrun::front
