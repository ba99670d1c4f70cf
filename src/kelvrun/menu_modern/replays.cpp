// The recordings screen's keys, the analysis test and the delete guard.

#include "kelvrun/menu_modern/replays.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"

namespace kelvrun::menu_modern::replays {

namespace fs = std::filesystem;
using controls::KeyCode;
using kelv_data::num::eq_ignore_ascii_case;
namespace sound = front::sound;

// demos and demo_rows are separate lists that need not be equally long, so the row is checked
// against both before it is used.
bool can_analyse(const front::Game& game, size_t row) {
  if (row >= game.recordings->demos.size()) return false;
  const auto track = std::find_if(
      game.installed->tracks.begin(), game.installed->tracks.end(), [&](const front::TrackInfo& t) {
        return eq_ignore_ascii_case(t.name, game.recordings->demos[row].qde.track);
      });
  if (track == game.installed->tracks.end() || !track->shape ||
      track->shape->outline.size() < analysis_data::MIN_OUTLINE)
    return false;
  if (row >= game.recordings->demo_rows.size() || !game.recordings->demo_rows[row].stats)
    return false;
  const auto& st = *game.recordings->demo_rows[row].stats;
  // The player index comes from the statistics and is checked before it indexes cars. An entry
  // without a completed lap has nothing to analyse.
  return st.player < st.cars.size() && !st.cars[st.player].lap_times.empty();
}

std::optional<std::string> track_state_text(const front::Game& game, std::string_view track) {
  const auto t = game.track_index(track);
  if (t) return std::nullopt;
  // The choice rests on the wording of track_index's error: a message without "not found" is
  // reported as a track that is not yet available. Rewording the error changes this label.
  if (t.error().find("not found") != std::string::npos) return std::string("TRACK NOT FOUND");
  return std::string("NOT YET AVAILABLE");
}

bool deletable(const front::Game& game, size_t row) {
  return row < game.recordings->demos.size() && own_recording(game.recordings->demos[row].path);
}

bool delete_recording(front::Game& game, size_t row) {
  if (!deletable(game, row)) return false;
  // When the game keeps no data the row leaves the list but the file is not touched. The removal
  // has to come before the erase, which drops the entry that holds the path.
  if (game.prefs->keep_data) {
    std::error_code ec;
    fs::remove(game.recordings->demos[row].path, ec);  // a failure is ignored
  }
  game.recordings->demos.erase(game.recordings->demos.begin() + std::ptrdiff_t(row));
  if (row < game.recordings->demo_rows.size())
    game.recordings->demo_rows.erase(game.recordings->demo_rows.begin() + std::ptrdiff_t(row));
  // Deleting the last of five rows leaves the cursor at 4, which is pulled back to 3. Deleting a
  // row in the middle leaves the cursor in place, on the row that moved up.
  game.cursor =
      game.recordings->demos.empty() ? 0 : std::min(game.cursor, game.recordings->demos.size() - 1);
  if (game.recordings->demos.empty()) game.recordings->recordings_column = 0;
  return true;
}

void handle_key(front::Game& game, KeyCode key) {
  const size_t n = game.recordings->demos.size();
  size_t& c = game.cursor;
  // 1 is the replay race and 0 the ghost race. Choosing the mode that is already set gives the
  // end-of-list sound instead of the select sound.
  auto set_mode = [&](uint8_t mode) {
    game.menu_sound = game.recordings->demo_action == mode ? sound::CURSOR_END : sound::SELECT;
    game.recordings->demo_action = mode;
  };
  // Cleared first, so a key that does nothing here, or one pressed on an empty list, stays silent.
  game.menu_sound = sound::NONE;
  switch (key) {
    case KeyCode::KeyE:
    case KeyCode::PageDown:
    case KeyCode::ArrowRight:
      set_mode(1);
      return;
    case KeyCode::KeyQ:
    case KeyCode::PageUp:
    case KeyCode::ArrowLeft:
      set_mode(0);
      return;
    case KeyCode::KeyF:
    case KeyCode::F5:
      if (c < n) {
        // The analysis screen is requested only after select has accepted the recording; a refusal
        // gives the error sound and stays on the list.
        if (analysis_data::select(game, c)) {
          game.menu_sound = sound::SELECT;
          game.request_screen(Screen::Analysis, std::nullopt);
        } else {
          game.menu_sound = sound::SELECT_ERROR;
        }
      }
      return;
    case KeyCode::Backspace:
    case KeyCode::Escape:
      game.request_screen(Screen::Single, 5);
      return;
    case KeyCode::Enter:
    case KeyCode::Space:
    case KeyCode::NumpadEnter:
      game.menu_sound = game.select_recording();
      return;
    case KeyCode::Delete:
    case KeyCode::F6:
      if (c < n) {
        // Only the player's own recordings can be deleted.
        if (deletable(game, c)) {
          // The key only opens the question; no row is removed in this function.
          game.recordings->delete_demo_dialog = front::ChoiceDialog{true, 1};
          game.menu_sound = sound::REQUESTER;
        } else {
          game.menu_sound = sound::SELECT_ERROR;
        }
      }
      return;
    case KeyCode::ArrowDown:
      if (n > 0) {
        const size_t next = std::min(c + 1, n - 1);
        game.menu_sound = next == c ? sound::CURSOR_END : sound::CURSOR_DOWN;
        c = next;
      }
      return;
    case KeyCode::ArrowUp:
      if (n > 0) {
        const size_t next = c == 0 ? 0 : c - 1;
        game.menu_sound = next == c ? sound::CURSOR_END : sound::CURSOR_UP;
        c = next;
      }
      return;
    default:
      return;
  }
}

size_t first_row(size_t rows, size_t cursor) {
  if (rows == 0) return 0;
  const size_t sel = std::min(cursor, rows - 1);
  // With 20 rows the window can start at 12 at the latest. Cursor 10 gives 7, cursor 2 gives 0,
  // and cursor 19 gives 12 rather than 16, so no empty rows appear at the end.
  const size_t last_first = rows > VISIBLE_ROWS ? rows - VISIBLE_ROWS : 0;
  return std::min(last_first, sel > 3 ? sel - 3 : 0);
}

std::string race_time_text(uint32_t ms) {
  const uint32_t s = ms / 1000, milli = ms % 1000;
  // 3599999 gives "59:59.999" and 3600000 gives "1:00:00.000".
  if (ms >= 3600000)
    return fmt::format("{}:{:02}:{:02}.{:03}", s / 3600, s / 60 % 60, s % 60, milli);
  return fmt::format("{}:{:02}.{:03}", s / 60, s % 60, milli);
}

std::string lap_time_text(uint32_t ms) {
  const uint32_t s = ms / 1000, milli = ms % 1000;
  if (ms < 60000) return fmt::format("{}.{:03}", s, milli);
  return fmt::format("{}:{:02}.{:03}", s / 60, s % 60, milli);
}

std::string fit_title(const Batch& batch, const TextStyle& style, std::string_view text,
                      float room) {
  if (batch.text_width(HudFont::Glass, text, style) <= room) return std::string(text);
  std::string t(text);
  // Counts characters and not bytes, by skipping UTF-8 continuation bytes.
  auto chars = [](const std::string& s) {
    size_t n = 0;
    for (char ch : s) n += (uint8_t(ch) & 0xC0) != 0x80;
    return n;
  };
  // The dots are part of the measured width. The loop also ends below two characters, so in a very
  // narrow room the result can still be wider than asked.
  while (chars(t) >= 2 && batch.text_width(HudFont::Glass, t + "...", style) > room) {
    do t.pop_back();
    while (!t.empty() && (uint8_t(t.back()) & 0xC0) == 0x80);
    if (!t.empty() && (uint8_t(t.back()) & 0xC0) == 0xC0) t.pop_back();
  }
  return t + "...";
}

}  // namespace kelvrun::menu_modern::replays
