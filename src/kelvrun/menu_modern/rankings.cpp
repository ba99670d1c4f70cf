// The rankings screen's model and keys: card summaries of the hiscore
// tables, the circuit order, the columns of each kind, the arrow, back and
// difficulty keys.

#include "kelvrun/menu_modern/rankings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::front {

// Compares whole entries with the defaults, so a row counts as built in only when it equals a
// default entry. No times are compared: the best is the player's first other row, which relies on
// the order of the rows. An empty table gives no runs and no best.
RankCard RankCard::build(std::span<const hiscore::HiscoreEntry> rows,
                         std::span<const hiscore::HiscoreEntry> defaults,
                         const PlayerTest& player) {
  RankCard c;
  c.builtin.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool builtin = std::find(defaults.begin(), defaults.end(), rows[i]) != defaults.end();
    c.builtin.push_back(builtin);
    if (!builtin) {
      c.has_runs = true;
      if (!c.best && player(rows[i].name)) {
        c.best = rows[i];
        // An index into all rows, built-in ones included, so it also fits the builtin flags.
        c.player_row = i;
      }
    }
  }
  return c;
}

}  // namespace kelvrun::front

namespace kelvrun::menu_modern::rankings {

namespace icon = kelvview::ui::font::icon;
using front::Game;

// Indexed by kind number, so the order must agree with columns() and with on_input(), where kinds
// 1 and 2 take a laps choice.
const std::array<KindInfo, 4> KINDS = {{
    {"BEST LAP", icon::TIMER,
     "Your fastest lap on the circuit from any race, finished or not. Laps and difficulty do not "
     "count."},
    {"BEST RACE", icon::FLAG,
     "The fastest finished races over this many laps, in any mode and at any difficulty."},
    {"SINGLE RACE", icon::CAR,
     "Finished single races only, over this many laps at this difficulty."},
    {"LEAGUE", icon::TROPHY,
     "Season results: points first, then the summed race time of the season. Written when a "
     "season ends."},
}};

const std::array<DivisionCard, 3> DIVISION_CARDS = {{
    {"DIVISION 3", "SEASONS IN DIVISION 3"},
    {"DIVISION 2 & 3", "SEASONS IN DIVISION 2 OR 3"},
    {"TOTAL", "EVERY SEASON, ANY DIVISION"},
}};

size_t difficulty_place(uint8_t d) {
  for (size_t i = 0; i < DIFFICULTIES.size(); ++i)
    if (DIFFICULTIES[i] == d) return i;
  return 1;
}

std::vector<std::string> laps_choices() {
  std::vector<std::string> out;
  for (uint32_t n : front::RANK_LAPS) out.push_back(fmt::format("{}", n));
  return out;
}

std::vector<std::string> difficulty_choices() {
  static constexpr std::array<std::string_view, 4> NAMES = {"EASY", "MEDIUM", "HARD", "BEGINNER"};
  std::vector<std::string> out;
  // NAMES is indexed by the difficulty byte, not by the place on screen: byte 3 comes first and
  // gives BEGINNER.
  for (uint8_t d : DIFFICULTIES) out.emplace_back(NAMES[d]);
  return out;
}

std::vector<size_t> hint_dims(std::span<const uint8_t> choices) {
  std::vector<size_t> out;
  auto has = [&](uint8_t v) {
    return std::find(choices.begin(), choices.end(), v) != choices.end();
  };
  if (!has(2)) out.push_back(2);
  if (!has(3)) out.push_back(3);
  return out;
}

// 83456 gives "1:23.456", 3599999 gives "59:59.999" and 3600000 gives "1:00:00.000"; the leading
// number is never padded.
std::string time_text(uint32_t ms) {
  if (ms < 3600000) return fmt::format("{}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
  return fmt::format("{}:{:02}:{:02}.{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                     ms % 1000);
}

bool is_player(const Game& g, std::string_view driver) {
  // Without kept data or a hiscores folder no name counts as the player's, so cards get no best
  // even where they have runs.
  if (!g.prefs->keep_data && !g.headless->hiscores_override) return false;
  return kelv_data::num::eq_ignore_ascii_case(g.prefs->settings.player_name, driver);
}

front::RankCard load_card(const Game& g, hiscore::Kind kind, std::string_view track,
                          size_t laps_choice, uint8_t difficulty) {
  // A choice past the end of the list falls back to the last laps entry.
  const uint32_t laps = front::RANK_LAPS[std::min(laps_choice, front::RANK_LAPS.size() - 1)];
  const auto [table, defaults] = g.load_hiscore_table(kind, track, laps, difficulty);
  return front::RankCard::build(table.entries, defaults.entries,
                                [&](std::string_view name) { return is_player(g, name); });
}

// Circuit cards follow the installed track order, not circuit_order(), so a card's index is the
// track's index, as in the view's track.
std::vector<front::RankCard> load_cards(const Game& g) {
  std::vector<front::RankCard> out;
  if (!g.modern_menus()) return out;
  const front::RankView& v = g.rankings->rank_view;
  if (v.kind >= front::RANK_LEAGUE) {
    for (hiscore::Kind k : front::RANK_DIVISIONS)
      out.push_back(load_card(g, k, "", v.laps, v.difficulty));
  } else {
    for (const front::TrackInfo& t : g.installed->tracks)
      out.push_back(load_card(g, hiscore::Kind(v.kind), t.name, v.laps, v.difficulty));
  }
  return out;
}

// Returns indexes into tracks, not track numbers: numbers 3, 1, 2 give 1, 2, 0.
std::vector<size_t> circuit_order(std::span<const front::TrackInfo> tracks) {
  std::vector<size_t> order(tracks.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return tracks[a].number < tracks[b].number; });
  return order;
}

// Moves stop at the ends without wrapping. Down wins over up and right over left when both are
// set.
void on_input(Game& g, bool up, bool down, bool left, bool right, bool back) {
  front::RankView& v = g.rankings->rank_view;
  bool changed = false;
  if ((up || down) && v.kind >= front::RANK_LEAGUE) {
    const size_t d = std::min<size_t>(v.division, 2);
    const size_t next = down ? std::min<size_t>(d + 1, 2) : (d > 0 ? d - 1 : 0);
    // Compared with the stored value, not the clamped one, so a division of 5 becomes 2 and still
    // causes a reload.
    changed = next != v.division;
    v.division = next;
  } else if ((up || down) && !g.installed->tracks.empty()) {
    // The view holds a track index, while the keys move by place on screen. With order 1, 2, 0 and
    // track 2 selected, down goes from place 1 to place 2, which is track 0. A track not found
    // counts as place 0.
    const auto order = circuit_order(g.installed->tracks);
    const auto it = std::find(order.begin(), order.end(), v.track);
    const size_t at = it == order.end() ? 0 : size_t(it - order.begin());
    const size_t next = down ? std::min(at + 1, order.size() - 1) : (at > 0 ? at - 1 : 0);
    changed = order[next] != v.track;
    v.track = order[next];
  }
  if ((left || right) && (v.kind == 1 || v.kind == 2)) {
    const size_t next = right ? std::min<size_t>(v.laps + 1, front::RANK_LAPS.size() - 1)
                              : (v.laps > 0 ? v.laps - 1 : 0);
    // Or-ed in, so that an unchanged laps choice does not cancel a track change made in the same
    // call.
    changed |= next != v.laps;
    v.laps = next;
  }
  // One reload covers both moves and must follow them, as the tables depend on the new view.
  if (changed) g.load_rankings();
  if (back) g.request_screen(Screen::Main, 2);
}

void step_difficulty(Game& g, bool up) {
  front::RankView& v = g.rankings->rank_view;
  const auto choices = front::kind_choices(v.kind);
  // Kinds without a difficulty choice leave here, before any sound or reload.
  if (std::find(choices.begin(), choices.end(), 3) == choices.end()) return;
  // Steps go by place, since the bytes are not in order of difficulty: up from byte 3 (place 0)
  // gives byte 0 (place 1).
  const size_t p = difficulty_place(v.difficulty);
  const size_t next = up ? std::min<size_t>(p + 1, 3) : (p > 0 ? p - 1 : 0);
  if (next == p) return;
  v.difficulty = DIFFICULTIES[next];
  g.menu_sound = front::sound::SELECT;
  g.load_rankings();
}

std::vector<Column> columns(size_t kind) {
  kind = std::min<size_t>(kind, 3);
  static constexpr std::array<float, 4> W = {118, 100, 140, 118};
  const float w = W[kind];
  // The driver column takes the width the others leave: 352, 238, 198 and 220 for kinds 0 to 3.
  // That puts the last column at x 698 for every kind, ending at 802.
  const float D = kind == 0 ? 352 : 756 - (140 + w + 118 + 104 + 42 + 14);
  static constexpr std::array<std::string_view, 4> MAIN = {"BEST LAP", "RACE TIME", "RACE TIME",
                                                           "POINTS"};
  std::vector<Column> c = {{"#", 0, 40, 2, false},
                           {"DRIVER", 46, D, 0, false},
                           {"CAR", 60 + D, 140, 0, false},
                           {MAIN[kind], 214 + D, w, 1, true}};
  if (kind > 0) c.push_back({kind == 3 ? "SEASON TIME" : "BEST LAP", 228 + D + w, 118, 1, false});
  // Placed 14 after whichever column is last so far, so it must be added after the optional one.
  c.push_back(
      {kind == 3 ? "BEHIND #1" : "GAP TO #1", c.back().x + c.back().width + 14, 104, 1, false});
  return c;
}

std::vector<Rect> left_cards(const Game& g) {
  std::vector<Rect> out;
  if (g.rankings->rank_view.kind >= front::RANK_LEAGUE) {
    // Tops at 228, 354 and 480; the last card ends at 600, level with the table panel.
    for (int i = 0; i < 3; ++i) out.push_back({62, 228 + 126.0f * float(i), 300, 120});
  } else {
    for (size_t k = 0; k < g.installed->tracks.size(); ++k)
      out.push_back({62, 228 + 46.0f * float(k), 300, 44});
  }
  return out;
}

std::vector<Rect> glass_cards(const Game& g, const MenuLayout& l) {
  const float s = l.scale;
  // The logo block hangs from the canvas's right edge, 25 design px in, while the other cards go
  // through centred_rect().
  std::vector<Rect> out = {{l.width - 259 * s, 14 * s, 234 * s, 119 * s},
                           l.centred_rect({62, 160, 1156, 52})};
  for (const Rect& r : left_cards(g)) out.push_back(l.centred_rect(r));
  out.push_back(l.centred_rect({382, 228, 836, 372}));
  // Cuts from the end, so the panel, added last, is the first to go when there are more than 13
  // left cards.
  if (out.size() > GLASS_CARD_CAP) out.resize(GLASS_CARD_CAP);
  return out;
}

}  // namespace kelvrun::menu_modern::rankings
