// The classic personal screen: the player's name, team, colour, chat keys,
// car colours and a few preferences in one scrolling list.

#include "kelvrun/screens/personal/personal_classic.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/text.hpp"

namespace kelvrun::screens::personal {

using namespace front;
using kelvview::ui::Batch;

// With the car colour rows left out, 18 of the 21 rows remain, which just fills the window; with
// them the list has to scroll.
std::vector<size_t> personal_slots(size_t first, size_t end, bool car_colours) {
  std::vector<size_t> out;
  for (size_t row = first; row < end; ++row)
    if (personal_row_reachable(row, car_colours)) out.push_back(row);
  return out;
}

size_t personal_first(std::span<const size_t> slots, size_t cursor) {
  const auto at = std::find(slots.begin(), slots.end(), cursor);
  // A cursor that is not among the slots counts as the first slot. Once past the window the
  // cursor's row is the last one shown: slot 20 gives a first slot of 20 - 17 = 3.
  const size_t p = at == slots.end() ? 0 : size_t(at - slots.begin());
  return p >= PERSONAL_SLOTS ? p - (PERSONAL_SLOTS - 1) : 0;
}

bool caret_shown(double clock) {
  // At 0.2 s the product is 0.6 and truncates to 0, so the caret shows; at 0.4 s it is 1.2, giving
  // 1, and the caret is hidden.
  return int64_t(std::trunc(clock * 3)) % 2 == 0;
}

void draw_classic_personal(Game& game, Batch& batch) {
  game.draw_menu_background(batch, PERSONAL_SET, {"opt", 2}, {"scrd", 3});
  // The slide phase selects the positions below, so the text moves along with the menu's slide.
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const float x20 = float(sp.x_at(k, PERSONAL_SET, 20)), y20 = float(sp.y_at(k, PERSONAL_SET, 20));
  // Entry 21 mixes two uses: its x is the absolute column of the values, its y the step from one
  // line to the next.
  const float x21 = float(sp.x_at(k, PERSONAL_SET, 21)), y21 = float(sp.y_at(k, PERSONAL_SET, 21));
  const Settings& s = game.prefs->settings;
  const auto colour = [](bool lit, uint32_t otherwise) {
    return menu_colour(lit ? MENU_WHITE : otherwise);
  };
  // Used by the rows with words to choose from. It keeps them at least 12 units clear of the
  // widest label there, even if the value column lies further left.
  const float choice_x =
      std::max(x21, x20 + batch.classic_menu_text_width("Confirmations:", 1.0f) + 12);
  // The row being edited; PERSONAL_ROWS for none.
  const size_t edited = game.text_entry ? size_t(game.text_entry->mode) : PERSONAL_ROWS;

  // Words in a row; the current one black on a bar of the value colour.
  const auto words = [&](std::span<const std::string_view> list, std::optional<size_t> current,
                         float x, float y, bool lit) {
    // An empty current matches no index, and then no word gets a bar.
    const auto c = colour(lit, MENU_ORANGE);
    for (size_t i = 0; i < list.size(); ++i) {
      const float w = batch.classic_menu_text_width(list[i], 1.0f);
      if (current == i) {
        batch.rect(x - 4, y - 1, w + 8, 12, c);
        batch.classic_menu_text(list[i], x, y, 1.0f, menu_colour(MENU_BLACK));
      } else {
        batch.classic_menu_text(list[i], x, y, 1.0f, c);
      }
      x += w + 16;
    }
  };

  const std::vector<size_t> slots = personal_slots(0, PERSONAL_ROWS, s.custom_car_colours);
  const size_t first = personal_first(slots, game.cursor);
  for (size_t w = 0; w < PERSONAL_SLOTS && first + w < slots.size(); ++w) {
    // The cursor holds a row number, not a slot number, so it is compared with the row after this
    // lookup.
    const size_t row = slots[first + w];
    const float y = y20 + float(w) * y21;
    const bool lit = game.cursor == row;
    if (row == 20) {
      const auto back = menu_colour(lit ? MENU_BLACK : MENU_BLUE);
      if (lit)
        batch.rect(x20 - 4, y - 1, batch.classic_menu_text_width("Back", 1.0f) + 8, 12,
                   menu_colour(MENU_WHITE));
      batch.classic_menu_text("Back", x20, y, 1.0f, back);
      continue;
    }
    batch.classic_menu_text(personal_label(row), x20, y, 1.0f, colour(lit, MENU_BLUE));
    const auto value = colour(lit, MENU_ORANGE);
    // Chat key n lives in row n + 3. The pointer is null for the rows without text, which the
    // branches below handle.
    const std::string* entry = row <= 1                ? (row == 0 ? &s.player_name : &s.team_name)
                               : row >= 3 && row <= 12 ? &s.short_keys[row - 3]
                                                       : nullptr;
    if (entry) {
      const bool editing = edited == row;
      // The caret shows in the edited row only and blinks on the game clock.
      const std::string_view caret = editing && caret_shown(game.clock) ? "_" : "";
      const std::string text = menu_modern::fit_card_text(batch, editing, caret, *entry);
      batch.classic_menu_text(text, x21, y, 1.0f, value);
    } else if (row == 2 || (row >= 14 && row <= 16)) {
      // Rows 14 to 16 map to car colours 0 to 2, while their labels count from 1.
      const Rgb& c = row == 2 ? s.player_colour : s.car_colours[row - 14];
      draw_palette_colour(batch, game.installed->colour_strip, {c.r, c.g, c.b}, x21, y, lit);
    } else if (row == 13) {
      batch.classic_menu_text(s.custom_car_colours ? "On" : "Off", x21, y, 1.0f, value);
    } else if (row == 17) {
      words(CONFIRMATIONS, s.menu_confirmation, choice_x, y, lit);
    } else if (row == 18) {
      constexpr std::array<std::string_view, 2> OFF_ON = {"Off", "On"};
      words(OFF_ON, s.intro ? 1 : 0, choice_x, y, lit);
    } else if (row == 19) {
      batch.classic_menu_text("Open", choice_x, y, 1.0f, value);
    }
  }
  // The tip appears only while one of the text rows is edited: name, team or a chat key. With no
  // editing, edited is 21 and fails both tests.
  if (edited <= 1 || (edited >= 3 && edited <= 12))
    batch.classic_menu_text("type, then enter: keep   esc: undo", x20, y20 - 20, 1.0f,
                            menu_colour(MENU_BLUE));
}

std::string personal_label(size_t row) {
  switch (row) {
    case 0:
      return "Name:";
    case 1:
      return "Team:";
    case 2:
      return "Colour:";
    case 13:
      return "Car colours:";
    case 17:
      return "Confirmations:";
    case 18:
      return "Intro movies:";
    case 19:
      return "Statistics:";
    case 20:
      return "Back";
    default:
      // Chat keys are labelled from 0 and car colours from 1: row 3 is "Key 0:" and row 14 is "Car
      // colour 1:". A row past the list gives an empty label.
      if (row >= 3 && row <= 12) return fmt::format("Key {}:", row - 3);
      if (row >= 14 && row <= 16) return fmt::format("Car colour {}:", row - 13);
      return {};
  }
}

}  // namespace kelvrun::screens::personal
