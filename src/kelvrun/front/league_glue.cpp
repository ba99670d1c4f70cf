// The league list the front end keeps: filled from the League folder the
// first time a league screen opens, or from a folder the headless run
// names; new leagues made around the player; leagues deleted with their
// files; and the entry of a new league's name.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/league/files.hpp"

namespace kelvrun::front {

using kelv_data::num::eq_ignore_ascii_case;

namespace {

// Today's date in UTC as YYYYMMDD; 19700101 for a clock before 1970.
uint32_t today_utc() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  if (now.time_since_epoch().count() < 0) return 19700101;
  const year_month_day ymd{floor<days>(now)};
  return uint32_t(int(ymd.year())) * 10000 + unsigned(ymd.month()) * 100 + unsigned(ymd.day());
}

std::optional<size_t> index_of_stem(const std::vector<league::League>& leagues,
                                    std::string_view stem) {
  for (size_t i = 0; i < leagues.size(); ++i)
    if (eq_ignore_ascii_case(leagues[i].file, stem)) return i;
  return std::nullopt;
}

// The first n characters (code points) of a UTF-8 text.
std::string first_chars(std::string_view s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (uint8_t(s[i]) & 0xc0) == 0x80) ++i;
    ++count;
  }
  return std::string(s.substr(0, i));
}

}  // namespace

league::Profile player_place(const Game& g) {
  league::Profile p;
  p.name = first_chars(g.prefs->settings.player_name, league::LEAGUE_NAME_MAX);
  p.nick = p.name;
  p.picture = "Game/player.tga";
  const std::string car = g.prefs->settings.car < g.installed->cars.size()
                              ? g.installed->cars[g.prefs->settings.car].name
                              : "";
  p.car_division = {car, car, car, car};
  const Rgb& c = g.prefs->settings.player_colour;
  p.colour = {c.r, c.g, c.b};
  for (size_t i = 0; i < 3; ++i) {
    const Rgb& k = g.prefs->settings.car_colours[i];
    p.car_colours[i] = {k.r, k.g, k.b};
  }
  return p;
}

std::vector<std::string> league_file_names(const std::vector<league::League>& leagues) {
  std::vector<std::string> out;
  for (const league::League& l : leagues) out.push_back(l.file);
  return out;
}

std::optional<std::filesystem::path> Game::leagues_dir() const {
  return league::league_dir(prefs->keep_data);
}

void Game::load_leagues() {
  finish_league_save();
  if (league_play->leagues.empty()) {
    if (const auto dir = leagues_dir())
      league_play->leagues = league::list_leagues(*dir, installed->drivers, player_place(*this));
    if (const auto cfg = league::cfg_path(prefs->keep_data); cfg && !league_play->leagues.empty()) {
      if (const auto last = league::read_last_league(*cfg))
        if (const auto i = index_of_stem(league_play->leagues, *last))
          league_play->league_cursor = *i;
    }
    if (league_play->leagues.empty()) new_league("");
  }
  league_play->league_cursor =
      std::min(league_play->league_cursor,
               league_play->leagues.empty() ? 0 : league_play->leagues.size() - 1);
}

void Game::use_leagues_dir(const std::filesystem::path& dir) {
  finish_league_save();
  league_play->leagues = league::list_leagues(dir, installed->drivers, player_place(*this));
  league_play->league_cursor = 0;
  if (const auto last = league::read_last_league(dir / "league.cfg"))
    league_play->league_cursor = index_of_stem(league_play->leagues, *last).value_or(0);
}

void Game::new_league(std::string_view name) {
  // A new league keeps the selected car.
  const league::Profile player = player_place(*this);
  league::League lg =
      league::League::create(name, installed->drivers, player, menu_rng, today_utc());
  // The file stem comes only from the league's own name: letters, digits and
  // spaces, unique among the listed leagues; the shown name stays as typed.
  const std::vector<std::string> stems = league_file_names(league_play->leagues);
  lg.file = league::unique_name(lg.name, stems);
  lg.path.reset();
  league_play->leagues.push_back(std::move(lg));
  league_play->league_cursor = league_play->leagues.size() - 1;
  save_league();
}

void Game::delete_league(size_t index) {
  finish_league_save();
  if (index >= league_play->leagues.size()) return;
  if (const auto dir = leagues_dir()) (void)league::remove(league_play->leagues[index], *dir);
  league_play->leagues.erase(league_play->leagues.begin() + std::ptrdiff_t(index));
  if (index < league_play->league_cursor) --league_play->league_cursor;
  league_play->league_cursor =
      std::min(league_play->league_cursor,
               league_play->leagues.empty() ? 0 : league_play->leagues.size() - 1);
  if (league_play->leagues.empty()) new_league("");
}

void Game::reset_league_name() {
  league_play->league_name = "League";
  text_entry = TextEntry{2, ""};
  menu->keyboard_focus = modern_menus() && pad_last ? std::optional<size_t>(0) : std::nullopt;
}

std::string Game::random_league_name() {
  std::string name = "League";
  for (int i = 0; i < 2; ++i) name += char('A' + league::draw(menu_rng) % 25);
  return name;
}

}  // namespace kelvrun::front
