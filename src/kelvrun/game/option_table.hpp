#pragma once
// The option rows as one table: for every GfxRow its captions, help texts,
// value, step, default, the pages that list it and when it is shown or
// dimmed. The classic and in-race option pages, the modern settings pages,
// the option steps and the defaults key all read their rows from here, so a
// new setting is one more entry of the table (and its GfxRow name).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/option_steps.hpp"
#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

// What a row's value reads.
struct RowInput {
  const Settings& settings;  // the settings in use
  const Settings& shown;     // with the display values under edit
  std::string_view adapter;  // the graphics adapter in use
  std::span<const std::string> monitors;
  std::optional<float> fit = std::nullopt;  // the scale the race's HUD is drawn at
};

// One step of a row's value (Game::step_option).
struct RowStep {
  Settings& settings;  // the settings in use
  Settings& shown;     // the display values under edit
  size_t monitors;     // how many monitors were found
  bool left, enter;
  bool remaster;        // the graphics mode before the step
  bool modern_hud;      // the glass HUD is drawn (Remaster and the modern HUD style)
  bool custom = false;  // set by a step that leaves the detail presets
  bool forward() const { return enter || !left; }
};

// The classic option pages (GFX_PAGES) and the modern pages and sections.
enum class ClassicPage : uint8_t { None, Screen, Display, Detail, Camera };
enum class ModernPage : uint8_t { None, Display, Detail, Look, OnScreen, Map, Rivals, Camera };

// Where a page lists a row: rows are listed by rising `at`.
template <typename Page>
struct Place {
  Page page = Page::None;
  uint16_t at = 0;
};

struct OptionRow {
  using Value = OptionRowView::Value;
  GfxRow row;
  // Captions: the option table's (ending in a colon; empty for the HUD page's
  // own rows), the classic pages' where they differ, and the modern pages'
  // label where it is not the caption.
  std::string_view caption;
  std::string_view classic_caption = {};
  std::string_view label = {};
  // The classic pages' first value words where they differ (empty: kept).
  std::array<std::string_view, 2> classic_words = {};
  // The help text, and the modern pages' own where they have one.
  std::string_view help;
  std::string_view modern_help = {};
  // The value; none gives an empty choice. The modern pages' own value where
  // they show the row differently, and a note they add to the help.
  Value (*value)(const RowInput&) = nullptr;
  Value (*modern_value)(const RowInput&) = nullptr;
  std::string (*modern_note)(const RowInput&) = nullptr;
  // One step (none: read only), and what the defaults key puts back from the
  // defaults `d` (none: nothing).
  void (*step)(RowStep&) = nullptr;
  void (*reset)(Settings& settings, Settings& shown, const Settings& d) = nullptr;
  // Dimmed (no effect with the other settings) on every page, or on the
  // modern pages only.
  bool (*dim)(const Settings&) = nullptr;
  bool (*modern_dim)(const Settings&) = nullptr;
  // Shown in the classic graphics mode; in the Remaster mode shown unless
  // `hidden` says so.
  bool classic_look = false;
  bool (*hidden)(const Settings&) = nullptr;
  Place<ClassicPage> classic = {};
  Place<ModernPage> modern = {};
  // The HUD preview's pieces lit with the cursor on the row (bit i piece i).
  uint32_t preview = 0x7ff;
};

// The table entry of a row (row numbers past the table give the last one).
const OptionRow& option_row(GfxRow row);

// The rows a page lists, in order, before the graphics mode filters them.
std::span<const GfxRow> classic_page_rows(ClassicPage page);
std::span<const GfxRow> modern_page_rows(ModernPage page);
// The title of a modern page or section ("" for the camera page).
std::string_view modern_page_title(ModernPage page);

// A row as the option table, the classic pages and the modern pages show it.
OptionRowView option_view(const RowInput& in, GfxRow row);
OptionRowView classic_view(const RowInput& in, GfxRow row);
struct ModernRowView {
  std::string label;  // may end in a colon
  OptionRowView::Value value{OptionRowView::Choice{}};
  std::string help;
  bool dim = false;
};
ModernRowView modern_view(const RowInput& in, GfxRow row);

// Whether the settings' graphics mode shows the row; whether a page dims it.
bool row_shown(GfxRow row, const Settings& settings);
bool row_dimmed(GfxRow row, const Settings& settings, bool modern);

// "{}x{}" of each size.
std::vector<std::string> resolution_words(std::span<const Resolution> sizes);
// The six HUD piece switches (Speed and revs .. Position) as the HUD draws them.
std::array<bool, 6> hud_pieces_on(const Settings& settings);

}  // namespace kelvrun::front
