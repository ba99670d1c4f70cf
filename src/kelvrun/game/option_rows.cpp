// Option row views and the help lines of the option pages.

#include "kelvrun/game/option_rows.hpp"

#include "kelvrun/game/classic/help_texts.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/option_table.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

namespace {

RowInput row_input(const Game& game, const Settings& shown) {
  return {game.prefs->settings, shown, game.installed->adapter_name, game.installed->monitor_names};
}

}  // namespace

std::string_view row_name(GfxRow row) {
  return row_help(row);
}

OptionRowView option_value_name(const Game& game, GfxRow row, const Settings& shown) {
  return option_view(row_input(game, shown), row);
}

OptionRowView classic_option_lines(const Game& game, GfxRow row, const Settings& shown) {
  return classic_view(row_input(game, shown), row);
}

std::vector<std::string> option_help(bool remaster, size_t position, const TextWidth& measure,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap) {
  (void)menu_font_wrap;  // the caller's measure already is the chosen font
  if (position == 0) {
    switch (page) {
      case 0:
        return {"The original's options; Esc keeps them."};
      case 1:
        return {"Window and frame rate: changes wait for Apply or OK."};
      case 2:
        return {remaster ? "The Remaster additions."
                         : "Our graphics mode switch. Switch to Remaster for more.",
                "F9 switches the graphics mode at any time, in menus and races."};
      default:
        return {"The race camera: where it starts and how the chase view behaves."};
    }
  }
  if (position <= rows.size()) return wrap_words(row_name(rows[position - 1]), HELP_WIDTH, measure);
  switch (button) {
    case 0:
      return {"Apply: use the changes and stay here."};
    case 1:
      return {"OK: use the changes and go back."};
    default:
      return {"Cancel: undo the changes since the last Apply and go back."};
  }
}

std::vector<std::string> option_help(bool remaster, size_t position, const kelvview::ui::Batch& ui,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap) {
  const TextWidth measure =
      menu_font_wrap
          ? TextWidth([&](std::string_view s) { return ui.classic_menu_text_width(s, 1.0f); })
          : TextWidth([&](std::string_view s) { return ui.classic_hud_text_width(s, 0.75f); });
  return option_help(remaster, position, measure, button, page, rows, menu_font_wrap);
}

}  // namespace kelvrun::front
