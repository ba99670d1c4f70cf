// Text entry: typed characters and editing keys for the driver name, team
// tag, league name and chat keys (the requester), and for the name of a
// recorded race, which is saved as a demo file.

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

// Plain ASCII only. The bytes of a multi-byte UTF-8 character fail the test whether char is signed
// or not.
bool printable(char c) {
  return c >= ' ' && c <= '~';
}
// Written out by hand, so the result does not depend on the locale, and negative char values are
// fine.
bool alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Dots and slashes are not in the set, so a typed name can hold neither an extension nor a path.
bool demo_char(char c) {
  return alnum(c) || c == ' ' || c == '-' || c == '_';
}

// Limit and allowed characters of an entry mode.
size_t limit_of(uint8_t mode) {
  // Modes from 3 up share the limit of the chat keys.
  return mode == 0   ? PLAYER_NAME_MAX
         : mode == 1 ? TEAM_MAX
         : mode == 2 ? LEAGUE_NAME_MAX
                     : SHORT_KEY_MAX;
}
// The team tag, mode 1, is the one text that may not contain a space.
bool allowed(uint8_t mode, char c) {
  return mode == 1 ? printable(c) && c != ' ' : printable(c);
}

// Whole seconds since 1970; 0 for an earlier clock.
uint64_t unix_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return s.count() < 0 ? 0 : uint64_t(s.count());
}

}  // namespace

// Other characters are dropped, not replaced: "Lake #2" becomes "Lake2". The result may be empty.
std::string sanitize_file_name(std::string_view text) {
  std::string out;
  for (char c : text)
    if (alnum(c)) out += c;
  return out;
}

std::string demo_file_stem(std::string_view text) {
  std::string out;
  for (char c : text)
    if (demo_char(c)) out += c;
  return out;
}

std::string_view trim_space(std::string_view t) {
  return kelv_data::text::trim(t);
}

// Returns a pointer to the live text, so typing changes the setting itself. Modes 3 to 12 map to
// short_keys 0 to 9; another mode gives null, which the callers test for.
std::string* Game::entry_text(uint8_t mode) {
  if (mode == 0) return &prefs->settings.player_name;
  if (mode == 1) return &prefs->settings.team_name;
  if (mode == 2) return &league_play->league_name;
  if (mode >= 3 && mode <= 12) return &prefs->settings.short_keys[mode - 3];
  return nullptr;
}

void Game::type_text(std::string_view text) {
  if (pending_screen) return;
  for (char c : text) {
    // An open demo name takes the characters ahead of any text entry. One that is not allowed or
    // no longer fits is dropped, and the loop goes on with the next.
    if (road->recorded_demo && road->recorded_demo->name) {
      if (demo_char(c) && road->recorded_demo->name->size() < DEMO_NAME_MAX)
        *road->recorded_demo->name += c;
      continue;
    }
    if (!text_entry) return;
    std::string* s = entry_text(text_entry->mode);
    if (s && allowed(text_entry->mode, c) && s->size() < limit_of(text_entry->mode)) *s += c;
  }
}

void Game::name_entry_key(KeyCode key) {
  if (!text_entry) return;
  // The entry is closed first, and the branches that keep editing put it back. Returning without
  // doing so ends it.
  const TextEntry entry = *std::exchange(text_entry, std::nullopt);
  std::string* s = entry_text(entry.mode);
  if (!s) return;
  const bool enter = key == KeyCode::Enter || key == KeyCode::NumpadEnter;
  if (key == KeyCode::Backspace) {
    if (!s->empty()) s->pop_back();
    text_entry = entry;
    return;
  }
  if (entry.mode == 2) {
    if (enter && modern_menus()) {
      // The buffer is emptied here, so the next league name starts blank. A name of spaces alone
      // gets a random one.
      const std::string name = std::exchange(league_play->league_name, std::string());
      new_league(trim_space(name).empty() ? random_league_name() : name);
      menu_sounds.push_back({0, sound::SELECT});
    } else if (enter) {
      // The classic look keeps the typed name and opens the league dialog instead of creating the
      // league now.
      league_play->league_dialog = LeagueDialog{0, 1};
      menu_sounds.push_back({0, sound::SELECT});
    } else if (key == KeyCode::Escape) {
      league_play->league_name.clear();
      // In the modern look, Escape gives up the name only: a league is still created, under a
      // random one.
      if (modern_menus()) new_league(random_league_name());
      menu_sounds.push_back({0, sound::ESCAPE});
    } else {
      text_entry = entry;
    }
    return;
  }
  if (enter) {
    *s = std::string(trim_space(*s));
    // Only the driver name may not end up blank; it goes back to the text saved with the entry. A
    // team tag or chat key may be empty.
    if (entry.mode == 0 && s->empty()) *s = entry.saved;
    save_settings();
    menu_sounds.push_back({0, sound::SELECT});
  } else if (key == KeyCode::Escape) {
    *s = entry.saved;
    menu_sounds.push_back({0, sound::ESCAPE});
  } else {
    text_entry = entry;
  }
}

void Game::edit_text(KeyCode key) {
  if (!road->recorded_demo || !road->recorded_demo->name) return;
  // The recording is moved out and put back only while editing goes on. After Escape,
  // recorded_demo stays empty and nothing is written.
  RecordedDemo demo = std::move(*road->recorded_demo);
  road->recorded_demo.reset();
  if (key == KeyCode::Backspace) {
    if (!demo.name->empty()) demo.name->pop_back();
    road->recorded_demo = std::move(demo);
    return;
  }
  if (key == KeyCode::Escape) {
    menu_sounds.push_back({0, sound::ESCAPE});
    return;
  }
  if (key != KeyCode::Enter && key != KeyCode::NumpadEnter) {
    road->recorded_demo = std::move(demo);
    return;
  }
  menu_sounds.push_back({0, sound::SELECT});
  const auto dir = demos_dir_in_use();
  if (!dir) return;
  std::string stem = demo_file_stem(trim_space(*demo.name));
  // A blank name is built from the track and the clock: track "Lake 2" at second 1700000000 gives
  // "Lake2-1700000000".
  if (trim_space(stem).empty())
    stem = fmt::format("{}-{}", sanitize_file_name(demo.qde.track), unix_seconds());
  // A typed name never overwrites a demo already saved: "-2", "-3" ...
  std::filesystem::path path = *dir / (stem + ".QDE");
  std::error_code ec;
  // With "Lap.QDE" and "Lap-2.QDE" present, the loop stops at "Lap-3.QDE". Passing ec makes a
  // failed check return false instead of throwing, which ends the loop.
  for (uint32_t n = 2; std::filesystem::exists(path, ec); ++n)
    path = *dir / fmt::format("{}-{}.QDE", stem, n);
  if (auto r = demo.qde.save(path); !r) kelv_data::say::err("demo: {}", r.error());
}

std::optional<std::filesystem::path> Game::demos_dir_in_use() const {
  return hiscore::demos_dir(prefs->keep_data);
}

}  // namespace kelvrun::front
