// The classic statistics screen: the player's driving statistics on four
// pages, two label/value lists and two tables (by circuit, by car).

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/screens/personal/personal_classic.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

namespace {

// In page order: the index is the page number that the drawing code branches on.
constexpr std::array<std::string_view, 4> STATS_PAGE_NAMES = {"Overview", "Driving", "By circuit",
                                                              "By car"};

// The count with its part of all races: 3 wins in 12 races pass 0.25 on to the label. With no
// races there is no fraction to show, so an empty value is passed instead of dividing by zero.
std::string share(uint32_t count, uint32_t races) {
  return fmt::format(
      "{} ({})", count,
      menu_modern::percent_label(races > 0 ? std::optional<float>(float(count) / float(races))
                                           : std::nullopt));
}

// Takes metres and keeps one decimal: 12345 m becomes "12.3 km".
std::string km(double metres) {
  return fmt::format("{:.1f} km", metres / 1000.0);
}

// A number that is not among the given cars is shown as "#" and the number, so its statistics
// still get a row.
std::string car_name(std::span<const CarInfo> cars, uint32_t id) {
  for (const CarInfo& c : cars)
    if (c.number == id) return c.name;
  return fmt::format("#{}", id);
}

}  // namespace

std::string stats_duration(double seconds) {
  // Negative values and NaN fail the comparison and become 0; converting them to an unsigned
  // integer directly would be undefined. Fractions are cut off, so 3725.9 s gives "1:02:05". The
  // hours are not wrapped into days.
  const uint64_t s = seconds > 0 ? uint64_t(seconds) : 0;
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// The circuit with the most races wins, then the one with the longer distance. Two circuits with 5
// races each are told apart by distance alone. The result is a copy of the name and does not
// depend on the statistics staying alive.
std::optional<std::string> favourite_circuit(const stats::DrivingStats& st) {
  const std::pair<const std::string, stats::TrackStats>* best = nullptr;
  for (const auto& entry : st.tracks) {
    // Without this a circuit that has an entry but no race could become the favourite of a player
    // who has finished none.
    if (entry.second.races == 0) continue;
    // Later names win full ties: the map runs in name order.
    if (!best || entry.second.races > best->second.races ||
        (entry.second.races == best->second.races &&
         entry.second.distance >= best->second.distance))
      best = &entry;
  }
  if (!best) return std::nullopt;
  return best->first;
}

// Page 0 gives the overview and any other number the driving totals, so the caller has to keep the
// table pages away. Values with nothing recorded show "-".
std::vector<StatLine> stat_lines(const stats::DrivingStats& st, std::span<const CarInfo> cars,
                                 uint32_t page) {
  if (page == 0) {
    std::string favourite = "-";
    // at() cannot throw here, since the name was just taken from the same map.
    if (const auto f = favourite_circuit(st))
      favourite = fmt::format("{} ({}x)", *f, st.tracks.at(*f).races);
    std::string fastest = "-";
    // Points at the map's own entry, which gives the circuit name and the lap together without a
    // copy. It is used only inside this call, while st is unchanged.
    const std::pair<const std::string, stats::TrackStats>* lap = nullptr;
    for (const auto& entry : st.tracks)  // name order: the first of equals stays
      if (entry.second.best_lap && (!lap || entry.second.best_lap->ms < lap->second.best_lap->ms))
        lap = &entry;
    // Time, circuit and car all come from the same entry, so the line describes one real lap and
    // not a mix of bests.
    if (lap)
      fastest = fmt::format("{} {}, {}", format_lap_time(lap->second.best_lap->ms), lap->first,
                            car_name(cars, lap->second.best_lap->car));
    std::string top = "-";
    if (st.top_speed)
      top = fmt::format("{:.0f} km/h {}, {}", st.top_speed->speed, st.top_speed->track,
                        car_name(cars, st.top_speed->car));
    return {{"Races:", fmt::format("{}", st.races)},
            {"Wins:", share(st.wins, st.races)},
            {"Podiums:", share(st.podiums, st.races)},
            {"Clean races:", share(st.clean, st.races)},
            {"Time racing:", stats_duration(st.driving_time)},
            {"Play time:", stats_duration(st.play_time)},
            {"Favourite:", favourite},
            {"Fastest lap:", fastest},
            {"Top speed:", top}};
  }
  return {{"Distance:", km(st.distance)},
          {"Overtakes:", fmt::format("{}", st.overtakes)},
          {"Car collisions:", fmt::format("{}", st.car_hits)},
          {"Wall collisions:", fmt::format("{}", st.wall_hits)},
          {"Drift distance:", km(st.drift_distance)},
          {"Longest drift:", fmt::format("{:.0f} m", st.longest_drift)},
          {"Air time:", fmt::format("{:.1f} s", st.air_time)},
          {"Jumps:", fmt::format("{}", st.jumps)},
          {"Longest jump:", fmt::format("{:.2f} s", st.longest_jump)}};
}

void draw_classic_statistics(Game& game, Batch& batch) {
  game.draw_menu_background(batch, screens::personal::PERSONAL_SET, {"opt", 2}, {"scr1", 3});
  const auto& white = MENU_PALETTE[1];
  const auto& blue = MENU_PALETTE[2];
  const auto& orange = MENU_PALETTE[0];
  const auto& lavender = MENU_PALETTE[3];
  batch.classic_menu_text("Statistics:", 54, 78, 1.0f, white);
  // Limits the page to the four that exist, so a larger number shows the last table and the tab
  // row always has a valid index.
  const uint32_t page = std::min<uint32_t>(game.statistics->stats_page, 3);
  draw_tab_row(batch, STATS_PAGE_NAMES, page, 180, 78, 1, true);
  const stats::DrivingStats& st = game.statistics->stats;
  // Pages 0 and 1 are label and value lists; 2 and 3 are tables with shared column headings.
  if (page < 2) {
    float y = 104;
    for (const StatLine& line : stat_lines(st, game.installed->cars, page)) {
      batch.classic_menu_text(line.label, 54, y, 1.0f, blue);
      const auto wrapped = wrap_lines(batch, line.value, 396);
      for (size_t i = 0; i < wrapped.size(); ++i)
        batch.classic_menu_text(wrapped[i], 190, y + 15 * float(i), 1.0f, orange);
      // The first line of a value takes 17 units and each further one 15, so a value wrapped to
      // three lines moves the next label down by 47.
      y += 15 * float(wrapped.size() - 1) + 17;
    }
  } else {
    batch.classic_menu_text(page == 2 ? "Circuit" : "Car", 54, 104, 1.0f, blue);
    batch.classic_menu_text("Raced", 230, 104, 1.0f, blue);
    batch.classic_menu_text("Best lap", 290, 104, 1.0f, blue);
    batch.classic_menu_text("Distance", 410, 104, 1.0f, blue);
    batch.classic_menu_text("Time", 520, 104, 1.0f, blue);
    // One shape for both tables, so that circuits and cars go through the same drawing loop. An
    // empty best means that no lap is recorded.
    struct Row {
      std::string name;
      uint32_t races;
      std::optional<uint32_t> best;
      double distance, time;
      bool flagged;
    };
    std::vector<Row> rows;
    // Only circuits can be flagged: the favourite is the same one that the overview names, and its
    // row is drawn in orange. Cars pass false.
    if (page == 2) {
      const auto favourite = favourite_circuit(st);
      for (const auto& [name, t] : st.tracks)
        rows.push_back({name, t.races,
                        t.best_lap ? std::optional<uint32_t>(t.best_lap->ms) : std::nullopt,
                        t.distance, t.time, favourite && *favourite == name});
    } else {
      for (const auto& [id, c] : st.cars)
        rows.push_back({car_name(game.installed->cars, id), c.races,
                        c.best_lap ? std::optional<uint32_t>(c.best_lap->ms) : std::nullopt,
                        c.distance, c.time, false});
    }
    // An empty table shows a dash where its first row would stand.
    if (rows.empty()) batch.classic_menu_text("-", 54, 121, 1.0f, lavender);
    // Draws at most STATS_ROWS rows from the scroll position and stops at the end of the list.
    // With 20 rows and a scroll of 18, rows 18 and 19 appear at y 121 and 136.
    for (size_t i = 0; i < STATS_ROWS && game.statistics->stats_scroll + i < rows.size(); ++i) {
      const Row& r = rows[game.statistics->stats_scroll + i];
      const float y = 121 + 15 * float(i);
      const auto& c = r.flagged ? orange : white;
      batch.classic_menu_text(r.name, 54, y, 1.0f, c);
      batch.classic_menu_text(fmt::format("{}", r.races), 230, y, 1.0f, c);
      batch.classic_menu_text(r.best ? format_lap_time(*r.best) : std::string("-"), 290, y, 1.0f,
                              c);
      batch.classic_menu_text(km(r.distance), 410, y, 1.0f, c);
      batch.classic_menu_text(stats_duration(r.time), 520, y, 1.0f, c);
    }
  }
  // The key help stands at y 420, below the 400 units of the canvas: a
  // window taller than 16:10 shows it in the bar under the menu picture,
  // clear of the page dots at the canvas's foot.
  batch.classic_menu_text("left/right: page    up/down: scroll    esc: back", 54, 420, 1.0f,
                          lavender);
}

}  // namespace kelvrun::front
