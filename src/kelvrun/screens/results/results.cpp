// The results screen's model: the tab list of a finished race, the tab,
// cursor and scroll moves the menu keys make, the rows every tab reads and
// the TIME texts.

#include "kelvrun/screens/results/results.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "kelvview/ui/wrap.hpp"

namespace kelvrun::screens::results {

using namespace menu_modern;

using front::Game;
using front::GameKind;

namespace {

// Logs a broken invariant and aborts, so code after a failed check can rely on it.
[[noreturn]] void broken(std::string_view what) {
  kelv_data::say::err("results: {}", what);
  std::abort();
}

size_t class_lines(const Game& g) {
  return g.road->results.size();
}

bool league_tab_possible(const Game& g) {
  return g.kind == GameKind::LeagueRace && g.league_play->league_outcome.has_value() &&
         g.league_play->league_cursor < g.league_play->leagues.size();
}

// The LAPS tab's lap count of the shown driver.
size_t shown_laps(const Game& g) {
  // The cursor counts classification lines, while the lap chart is indexed by car, so the result
  // line is used to get from one to the other. A failed lookup counts as 0 laps.
  const size_t n = class_lines(g);
  if (g.cursor >= n || !g.road->lap_chart) return 0;
  const size_t car = g.road->results[g.cursor].car;
  return car < g.road->lap_chart->rows.size() ? g.road->lap_chart->rows[car].lap_times.size() : 0;
}

}  // namespace

// Builds the list afresh from the race's data. results_state[0] is a position in this list and not
// a tab id: in a time attack with a lap chart, position 0 is LAPS.
std::vector<uint8_t> tabs(const Game& g) {
  std::vector<uint8_t> out;
  const bool time_attack = g.kind == GameKind::TimeAttack;
  if (!time_attack) out.push_back(CLASSIFICATION);
  if (g.road->lap_chart) {
    out.push_back(LAPS);
    if (!time_attack && class_lines(g) >= 2) out.push_back(RACE_CHART);
  }
  if (!g.road->hiscore_results.empty()) out.push_back(RECORDS);
  if (league_tab_possible(g)) out.push_back(LEAGUE);
  // The list must never be empty, since current_tab takes size() - 1 and indexes it.
  if (out.empty()) out.push_back(CLASSIFICATION);
  return out;
}

// The LeagueResults screen shows LEAGUE whenever it is listed, whatever tab is stored. Otherwise
// the stored position is limited to the last tab, as the list may be shorter than it.
uint8_t current_tab(const Game& g) {
  const auto list = tabs(g);
  if (g.screen == Screen::LeagueResults &&
      std::find(list.begin(), list.end(), LEAGUE) != list.end())
    return LEAGUE;
  return list[std::min<size_t>(g.results_page->results_state[0], list.size() - 1)];
}

// Shares ROWS_H among the laps, keeping rows 18 to 30 high plus a gap of 1. A share of 40.6 gives
// 39, limited to 30, so a pitch of 31; 0 laps count as 1 to avoid dividing by zero.
float laps_pitch(size_t laps) {
  const float h = std::floor(ROWS_H / float(std::max<size_t>(laps, 1))) - 1;
  return std::clamp(h, 18.0f, 30.0f) + 1;
}

// The largest offset that still fills the view: if 12 of 20 laps fit, it is 8.
size_t last_laps_scroll(size_t laps) {
  const size_t visible = size_t(std::floor(ROWS_H / laps_pitch(laps)));
  return laps > visible ? laps - visible : 0;
}

// Moves the driver cursor on CLASSIFICATION and the lap offset, results_state[1], on LAPS; other
// tabs ignore it. The cursor stays within the first eight lines, the same limit as in build_rows.
void scroll(Game& g, bool down) {
  const size_t m = std::min<size_t>(class_lines(g), 8);
  switch (current_tab(g)) {
    case CLASSIFICATION:
      if (down)
        g.cursor = std::min(g.cursor + 1, m > 0 ? m - 1 : 0);
      else if (g.cursor > 0)
        --g.cursor;
      break;
    case LAPS: {
      uint32_t& s = g.results_page->results_state[1];
      const size_t f = last_laps_scroll(shown_laps(g));
      if (down)
        s = uint32_t(std::min<size_t>(size_t(s) + 1, f));
      else if (s > 0)
        --s;
      break;
    }
    default:
      break;
  }
}

// Picks the driver on the LAPS and RACE_CHART tabs, using the same cursor as CLASSIFICATION.
void move_cursor(Game& g, bool next) {
  const uint8_t tab = current_tab(g);
  if (tab != LAPS && tab != RACE_CHART) return;
  const size_t m = std::min<size_t>(class_lines(g), 8);
  const size_t before = g.cursor;
  if (next)
    g.cursor = std::min(g.cursor + 1, m > 0 ? m - 1 : 0);
  else if (g.cursor > 0)
    --g.cursor;
  // Another driver may have fewer laps, so the lap offset starts again at 0. At either end nothing
  // changes and no sound is set.
  if (g.cursor != before) {
    g.results_page->results_state[1] = 0;
    g.menu_sound = front::sound::SELECT;
  }
}

void open_league_tab(Game& g) {
  const auto list = tabs(g);
  const auto it = std::find(list.begin(), list.end(), LEAGUE);
  if (it == list.end()) return;
  // Stores the tab's position in the list, which is what current_tab reads.
  g.results_page->results_state[0] = uint32_t(it - list.begin());
  g.screen_time = 0;
  g.menu_sound = front::sound::SELECT;
}

// 83456 ms gives 01:23.456, and no time gives the dash.
std::string lap_text(std::optional<uint32_t> ms) {
  if (!ms) return std::string(DASH);
  return fmt::format("{:02}:{:02}.{:03}", *ms / 60000, *ms / 1000 % 60, *ms % 1000);
}

// With mode set, rows after the first show their gap to the winner: 2204 ms gives +2.204 and 63418
// ms gives +1:03.418. The finished test comes first because build_rows stores a missing time as 0.
std::string time_text(bool mode, uint32_t winner, const ResultRow& row, bool first_row) {
  if (!row.finished) return std::string(DASH);
  if (mode && !first_row) {
    // A time below the winner's gives a gap of 0 instead of wrapping the unsigned subtraction.
    const uint32_t d = row.race_time > winner ? row.race_time - winner : 0;
    if (d < 60000) return fmt::format("+{}.{:03}", d / 1000, d % 1000);
    return fmt::format("+{}:{:02}.{:03}", d / 60000, d / 1000 % 60, d % 1000);
  }
  return lap_text(row.race_time);
}

// Joins up to eight classification lines with the car's profile, the installed car's name and the
// lap chart. The rows' laps pointers lead into g.road->lap_chart, so they are valid only as long
// as that chart is unchanged.
std::vector<ResultRow> build_rows(std::span<const front::ClassRow> classification,
                                  std::span<const kelv_sim::session::RaceCar> cars, const Game& g,
                                  bool time_attack) {
  std::vector<ResultRow> rows;
  for (size_t i = 0; i < classification.size() && i < 8; ++i) {
    const front::ClassRow& c = classification[i];
    // Every classification line names a car of the race.
    if (c.car >= cars.size()) broken(fmt::format("classified car {} is not in the race", c.car));
    const kelv_sim::session::RaceCar& rc = cars[c.car];
    ResultRow r;
    r.short_name = rc.profile.nick;
    r.name = rc.profile.name;
    for (const front::CarInfo& info : g.installed->cars)
      if (info.number == rc.number) {
        r.car_name = info.name;
        break;
      }
    r.picture_key = kelvview::ui::duo_key(rc.profile.picture);
    if (!time_attack) r.points = c.points;
    r.finished = c.time.has_value();
    r.race_time = c.time.value_or(0);
    r.best_lap = c.best_lap;
    if (g.road->lap_chart && c.car < g.road->lap_chart->rows.size())
      r.laps = &g.road->lap_chart->rows[c.car];
    // The lap chart's out lap is preferred when it is set; otherwise the car's own progress
    // supplies the lap.
    if (rc.progress.knocked_out)
      r.knocked_out = r.laps && r.laps->out_lap ? r.laps->out_lap : rc.progress.knockout_lap();
    r.place = i;
    const auto& col = rc.profile.player_colour;
    // Packs the colour as 0xRRGGBB: 255, 128, 0 becomes 0xFF8000.
    r.colour = uint32_t(col[0]) << 16 | uint32_t(col[1]) << 8 | col[2];
    r.player = rc.human;
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<std::string> wrap_lines(const Batch& batch, const MenuLayout& l, std::string_view text,
                                    float max_width) {
  // Lines are broken by their width in this style, so they fit max_width only when drawn with the
  // same font, size and spacing.
  const screen_text::Text st{
      HudFont::Glass, 21, {1, 1, 1, 1}, screen_text::spacing_of(0.38095f, 21)};
  return kelvview::ui::wrap_words(
      text, max_width, [&](std::string_view s) { return st.advance(batch, l, s); }, 2);
}

std::string status_path(const Game& g) {
  static constexpr std::array<std::string_view, 5> KINDS = {"SINGLE RACE", "LEAGUE", "TIME ATTACK",
                                                            "KNOCKOUT", "GHOST RACE"};
  static constexpr std::array<std::string_view, 4> TABS = {"CLASSIFICATION", "LAPS", "RACE CHART",
                                                           "RECORDS"};
  const uint8_t tab = current_tab(g);
  // LEAGUE is handled apart because TABS has no name for it. The other tab ids index TABS
  // directly, so its order must match theirs.
  if (tab != LEAGUE)
    return fmt::format("{} // RESULTS // {}", KINDS[std::min<size_t>(size_t(g.kind), 4)],
                       TABS[tab]);
  // The season has ended when the last league race's outcome is not "goes on"
  // (a forced season end of a shot arrives here as that outcome too).
  if (g.league_play->league_outcome &&
      g.league_play->league_outcome->kind != league::SeasonOutcome::GoesOn &&
      g.league_play->league_cursor < g.league_play->leagues.size()) {
    // Division 0 is the final; any other is printed by number, so 2 ends in DIVISION 2.
    const size_t d = g.league_play->leagues[g.league_play->league_cursor].player_division();
    return d == 0 ? std::string("LEAGUE // FINAL RESULTS // THE FINAL")
                  : fmt::format("LEAGUE // FINAL RESULTS // DIVISION {}", d);
  }
  return "LEAGUE // RESULTS // LEAGUE";
}

// Empty without a race. A track outside the installed list leaves its name blank, and the mask
// keeps the difficulty within the four names.
std::string subtitle(const Game& g) {
  static constexpr std::array<std::string_view, 4> DIFF = {"Easy", "Medium", "Hard", "Beginner"};
  if (!g.road->race) return {};
  const auto& session = g.road->race->session;
  const uint32_t laps = session.race.laps;
  const std::string track = size_t(session.track) < g.installed->tracks.size()
                                ? g.installed->tracks[size_t(session.track)].name
                                : "";
  return fmt::format("{} · {} {} · {}", track, laps, laps == 1 ? "LAP" : "LAPS",
                     DIFF[g.prefs->settings.difficulty & 3]);
}

// Three cards are 376 wide with gaps of 14, otherwise 568 wide with gaps of 20. Two and three
// cards both end at 1218: 650 + 568 and 842 + 376.
std::vector<Rect> record_cards(size_t n) {
  if (n == 3) return {{62, 228, 376, 372}, {452, 228, 376, 372}, {842, 228, 376, 372}};
  std::vector<Rect> out;
  for (size_t i = 0; i < n; ++i) out.push_back({62 + 588 * float(i), 228, 568, 372});
  return out;
}

}  // namespace kelvrun::screens::results
