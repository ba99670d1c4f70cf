/*
 * Builds one JSON text from the state a Game holds, reading settings and menu first, then the
 * installed tables, the league and last the race. Parts that hang on an index or an optional are
 * guarded, and a failed guard leaves the key out; a null stands only for an empty optional inside
 * a result row.
 */
#include "kelvrun/main/shot_model.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/screen.hpp"

namespace kelvrun::main {

namespace {

template <typename T>
nlohmann::json or_null(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

std::string shot_model_json(const front::Game& g) {
  nlohmann::json j;
  j["screen"] = std::string(SCREEN_NAMES[size_t(g.screen)]);
  j["modern"] = g.modern_menus();
  const front::Settings& s = g.prefs->settings;
  j["difficulty"] = s.difficulty;
  j["diff_roll"] = g.menu->diff_roll;
  j["kind"] = uint32_t(g.kind);
  if (s.track < g.installed->tracks.size())
    j["track_division"] = g.installed->tracks[s.track].division;
  if (s.car < g.installed->cars.size()) j["car_division"] = g.installed->cars[s.car].division;
  // codes[i] is the division of tracks[i], so the index that comes back can be used on the track
  // table; keep the list in that table's order and length.
  if (g.league_play->league_cursor < g.league_play->leagues.size()) {
    std::vector<uint32_t> codes;
    for (const front::TrackInfo& t : g.installed->tracks) codes.push_back(t.division);
    const auto next = g.league_play->leagues[g.league_play->league_cursor].current_track(codes);
    if (next) j["league_next"] = g.installed->tracks[*next].name;
  }
  if (g.road->race) {
    const auto& session = g.road->race->session;
    const auto& cars = session.race.cars;
    j["laps"] = session.race.laps;
    if (session.followed < cars.size()) {
      // The place counts from 1: index 2 in the order gives place 3. A car missing from the order
      // would give order.size() + 1.
      const auto order = session.race.order();
      const auto at = std::find(order.begin(), order.end(), session.followed);
      j["followed"] = {{"lap", cars[session.followed].progress.lap},
                       {"place", size_t(at - order.begin()) + 1},
                       {"cars", cars.size()}};
    }
    // An explicit array, since a default json value would be written as null when no row is added.
    nlohmann::json rows = nlohmann::json::array();
    for (const front::ClassRow& r : g.road->results) {
      if (r.car >= cars.size()) continue;
      const auto& p = cars[r.car].progress;
      rows.push_back({{"car", r.car},
                      {"nick", cars[r.car].profile.nick},
                      {"time", or_null(r.time)},
                      {"best", or_null(r.best_lap)},
                      {"points", r.points},
                      {"knocked_out", or_null(p.knocked_out)},
                      {"lap", p.lap}});
    }
    j["results"] = rows;
  }
  // Indents by one space; dump throws if a nick or track name is not valid UTF-8.
  return j.dump(1);
}

}  // namespace kelvrun::main
