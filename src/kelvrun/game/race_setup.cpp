// Race set-up: the player's selections, the attract demo, a league division
// or a recording turned into what the loader builds the race from.

#include "kelvrun/game/race_setup.hpp"

#include <algorithm>
#include <span>

#include "kelv-sim/cheats.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

namespace {

// Folds only the letters A to Z, whatever the locale, so the bytes of an accented letter must
// match exactly. Texts of different length are never equal.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return low(x) == low(y);
  });
}

// The number of the car named `name` (ASCII case ignored), else `fallback`.
uint32_t car_by_name(const std::vector<CarInfo>& cars, std::string_view name, uint32_t fallback) {
  // The first match wins if two cars share a name.
  for (const CarInfo& c : cars)
    if (same_ignoring_case(c.name, name)) return c.number;
  return fallback;
}

// Reads the value as 0xRRGGBB: 0x336699 gives 0x33, 0x66, 0x99. The top byte is dropped.
Rgb rgb24(uint32_t v) {
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The driver of a recorded computer car at race index `i`: the profile the
// recording names (ASCII case ignored), else the one a race without a driver
// list gives that car (profile i modulo their number), else the empty one.
// The car keeps the recorded name and nick and its recorded paint. The
// recording keeps no driver colour for a computer car, so its map dot, name
// plate and standings row take the profile's.
GridDriver recorded_driver(std::span<const league::Profile> profiles,
                           const kelv_data::qde::QdeSlot& slot, size_t i) {
  // The empty profile stays the base when no profiles are installed, and the test for an empty
  // list also keeps the modulo below from dividing by zero. With 20 profiles, an unknown driver at
  // index 3 gets profile 3.
  GridDriver d = kelv_sim::race::DriverProfile::empty();
  const auto named = std::ranges::find_if(
      profiles, [&](const league::Profile& p) { return same_ignoring_case(p.name, slot.driver); });
  if (named != profiles.end())
    d = league::race_profile(*named);
  else if (!profiles.empty())
    d = league::race_profile(profiles[i % profiles.size()]);
  // These go after the profile is copied in, otherwise the profile's own texts and car colours
  // would replace the recorded ones.
  d.name = slot.driver;
  d.nick = slot.nick;
  d.car_colours = std::nullopt;
  return d;
}

// The division of a league place by its index: 0 the final (0, 1), 1 (2..9),
// 2 (10..17), 3 otherwise.
uint32_t division_of_place(std::optional<size_t> place) {
  if (!place) return 3;
  if (*place < 2) return 0;
  if (*place < 10) return 1;
  if (*place < 18) return 2;
  return 3;
}

// The class slot of the player's car: below 200 slot 3, below 300 slot 2,
// else slot 1.
size_t class_slot(uint32_t division) {
  // A division of 0, which race_setup passes when the selected car is not in the table, gives slot
  // 3. Slot 0, the final, is never returned here.
  if (division < 200) return 3;
  if (division < 300) return 2;
  return 1;
}

}  // namespace

GridDriver human_driver() {
  return {.name = {},
          .nick = {},
          .picture = {},
          .aggressiveness = 0.5f,
          .eagerness = 0.5f,
          .car_colours = std::nullopt,
          .player_colour = {0, 0, 0}};
}

GridDriver player_driver(const Settings& settings) {
  GridDriver d = kelv_sim::race::DriverProfile::player();
  d.name = settings.player_name;
  const Rgb& c = settings.player_colour;
  d.player_colour = {c.r, c.g, c.b};
  return d;
}

std::vector<std::pair<std::string, uint32_t>> car_table(const std::vector<CarInfo>& cars) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const CarInfo& c : cars) out.emplace_back(c.name, c.number);
  return out;
}

std::vector<uint32_t> grid_cars(const std::vector<CarInfo>& cars,
                                std::span<const league::Profile> profiles,
                                std::span<const size_t> picked, size_t slot, uint32_t fallback) {
  std::vector<uint32_t> out;
  // The indices in picked must lie within profiles. The result keeps their order, so entry n
  // belongs to the same profile as entry n of grid_drivers.
  for (size_t i : picked)
    out.push_back(car_by_name(cars, profiles[i].car_division[slot], fallback));
  return out;
}

std::vector<GridDriver> grid_drivers(std::span<const league::Profile> profiles,
                                     std::span<const size_t> picked) {
  std::vector<GridDriver> out;
  for (size_t i : picked) out.push_back(league::race_profile(profiles[i]));
  return out;
}

kelv_data::qde::Qde clone_selection(const kelv_data::qde::Qde& recording) {
  return recording;
}

std::vector<uint32_t> default_grid(uint32_t player_car) {
  std::vector<uint32_t> grid;
  // Car 3 gives 1, 2, 4, 5, 6, 7, 8, 3, while car 12 gives 1 to 7 and then 12. The player comes
  // last because race_setup seats the human at the last index outside a league.
  for (uint32_t n = 1; n <= 10 && grid.size() < GRID_SIZE - 1; ++n)
    if (n != player_car) grid.push_back(n);
  grid.push_back(player_car);
  return grid;
}

std::expected<size_t, std::string> Game::track_index(std::string_view name) const {
  for (size_t i = 0; i < installed->tracks.size(); ++i) {
    if (!same_ignoring_case(installed->tracks[i].name, name)) continue;
    // Tracks open in table order, so with four open the indices 0 to 3 pass. A match that is still
    // locked ends the search with its own error.
    if (i >= unlocked().open_tracks)
      return std::unexpected(std::string("Ghostmode error! Track not yet available."));
    return i;
  }
  return std::unexpected(std::string("Ghostmode error! Track not found."));
}

// Settles track, laps and catch-up first, then the grid by game kind, then the human's seat, and
// last fills the set-up and the entry from the same values. Besides its result it rebuilds
// road->league_grid, may write the player's car into the league, and passes menu_rng on to pick
// opponents.
std::expected<PreparedRace, std::string> Game::race_setup() {
  const uint32_t p_car = prefs->settings.car < installed->cars.size()
                             ? installed->cars[prefs->settings.car].number
                             : 0;

  // Track, laps and catch-up.
  std::optional<kelv_data::qde::Qde> ghost;
  size_t track = prefs->settings.track;
  uint32_t laps = prefs->settings.laps;
  bool catch_up = prefs->settings.catchup;
  if (road->ghost_recording && kind == GameKind::Ghostmode) {
    // Works on a copy because the recording is moved into the set-up further down, while the road
    // keeps the chosen one for another start.
    ghost = clone_selection(*road->ghost_recording);
    auto found = track_index(ghost->track);
    if (!found) return std::unexpected(found.error());
    // A ghost race takes track, laps and catch-up from the recording instead of the settings, so
    // both cars run under the same conditions.
    track = *found;
    laps = ghost->laps;
    catch_up = ghost->catch_up != 0;
  } else if (attract_demo->attract) {
    track = attract_demo->attract_track;
    laps = ATTRACT_LAPS;
    catch_up = false;
  }
  // Guards each later use of installed->tracks[track]. An index from track_index already passes;
  // those from the settings or the attract demo are checked only here.
  if (track >= installed->tracks.size()) return std::unexpected(std::string("no track"));
  const uint8_t difficulty = attract_demo->attract ? 2 : prefs->settings.difficulty;

  // Cleared for every kind of race, so that no earlier league's grid lingers. It stands after the
  // last error return, so a failed set-up leaves the previous grid alone.
  road->league_grid.clear();
  std::vector<uint32_t> grid;
  std::optional<std::vector<GridDriver>> grid_drivers;
  std::optional<uint32_t> division;
  std::optional<size_t> league_slot;

  // A cursor past the last league falls through to the branches below, and the race gets an
  // ordinary grid.
  if (kind == GameKind::LeagueRace && league_play->league_cursor < league_play->leagues.size()) {
    league::League& lg = league_play->leagues[league_play->league_cursor];
    std::optional<size_t> human;
    for (size_t i = 0; i < lg.places.size() && !human; ++i)
      if (lg.places[i].human) human = i;
    // The human's place decides the division: index 12 gives division 2. The selected car's name
    // is then written into the league itself, before race_grid is asked for the grid, and stays
    // there after this call.
    const uint32_t d = division_of_place(human);
    if (human && prefs->settings.car < installed->cars.size())
      lg.places[*human].car_division[d] = installed->cars[prefs->settings.car].name;
    for (const league::PlaceValue& pv : lg.race_grid(d))
      road->league_grid.emplace_back(pv.place, pv.value);
    // Every slot starts with the player's car and driver, so a slot that no pair names still holds
    // a valid entry. Both lists must have the same length.
    grid.assign(road->league_grid.size(), p_car);
    grid_drivers.emplace(road->league_grid.size(), player_driver(prefs->settings));
    for (const auto& [place, slot] : road->league_grid) {
      if (slot >= grid.size()) continue;
      // Comparing a place with an empty optional is never equal, so without a human place all
      // drivers come from the league and league_slot stays empty.
      if (place != human)
        grid[slot] = car_by_name(installed->cars, lg.places[place].car_division[d], p_car);
      (*grid_drivers)[slot] =
          place == human ? player_driver(prefs->settings) : league::race_profile(lg.places[place]);
      if (place == human) league_slot = slot;
    }
    division = d;
  } else if (kind != GameKind::TimeAttack && kind != GameKind::Ghostmode &&
             !installed->drivers.empty()) {
    const size_t slot = class_slot(prefs->settings.car < installed->cars.size()
                                       ? installed->cars[prefs->settings.car].division
                                       : 0);
    // One pick feeds both lists, which keeps each car with its own driver.
    const auto picked = league::pick_profiles(installed->drivers.size(), GRID_SIZE, menu_rng);
    grid = grid_cars(installed->cars, installed->drivers, picked, slot, p_car);
    // The qualifier is needed because the local variable of the same name hides the function.
    grid_drivers = front::grid_drivers(installed->drivers, picked);
    // The player goes last in both lists; the seat chosen below relies on it.
    grid.push_back(p_car);
    grid_drivers->push_back(player_driver(prefs->settings));
  } else if (kind == GameKind::TimeAttack || kind == GameKind::Ghostmode) {
    // The player is alone on the grid and the driver list stays unset. A ghost's cars are not
    // counted here, as the loader adds them.
    grid = {p_car};
  } else {
    // Reached when no driver profiles are installed; the driver list stays unset here too.
    grid = default_grid(p_car);
  }

  std::optional<size_t> player;
  // In the attract demo and in demo mode no seat is human. Otherwise it is the league slot or the
  // last car, index 7 on a default grid of eight.
  if (!attract_demo->attract && !demo_mode) player = league_slot ? *league_slot : grid.size() - 1;

  RaceSetup s;
  if (player && prefs->settings.custom_car_colours)
    s.paints.push_back(
        {uint64_t(*player), prefs->settings.car_finish, prefs->settings.car_colours});
  // Name cheats need a human seat, so a demo keeps its normal look whatever the settings' names
  // are. The tints are multipliers: Hell turns a grey of 0.5 into 0.4, 0.2, 0.2.
  if (player) {
    using kelv_sim::cheats::NameCheat;
    const auto cheat =
        kelv_sim::cheats::match_name(prefs->settings.player_name, prefs->settings.team_name);
    if (cheat == NameCheat::Hell) s.tint = SceneTint{0.8f, 0.4f, 0.4f};
    if (cheat == NameCheat::Underwater) s.tint = SceneTint{0.5f, 1.0f, 1.2f};
    s.tron = cheat == NameCheat::Tron;
  }
  if (ghost)
    s.recording = RecordingPlay{RecordingPlay::Role::Ghost, std::move(*ghost), 0,
                                car_table(installed->cars), grid.size(),       p_car};
  s.player = player;
  s.game_dir = installed->game_dir;
  // Copied, not moved, since the entry below needs the grid as well.
  s.cars = grid;
  s.drivers = std::move(grid_drivers);
  s.league_division = division;
  s.difficulty = difficulty;
  s.track_number = installed->tracks[track].number;
  s.laps = laps;
  s.player_car = p_car;
  s.catch_up = catch_up;
  s.profile_paints = true;
  s.simulated_engine = prefs->settings.engine_simulated;

  // Filled by position, so the order must follow the fields of RaceEntryRace.
  RaceEntryRace e{player,
                  league_slot,
                  installed->tracks[track].name,
                  grid,
                  division,
                  difficulty,
                  track,
                  installed->tracks[track].number,
                  p_car,
                  catch_up,
                  kind == GameKind::Knockout};
  return PreparedRace{std::move(s), std::move(e)};
}

// Takes the recording by value and finally moves it into the set-up, so whatever else is needed
// from it must be read before that.
std::expected<PreparedRace, std::string> Game::recording_setup(kelv_data::qde::Qde qde) {
  auto found = track_index(qde.track);
  if (!found) return std::unexpected(found.error());
  const auto used = qde.car_slots();
  const auto it = std::find(used.begin(), used.end(), qde.player_slot);
  // The player's slot must be both in use and inside the slot array. This also proves the array is
  // not empty, which the modulo in the loop depends on.
  if (it == used.end() || qde.player_slot >= qde.slots.size())
    return std::unexpected(std::string("No started race recorded."));
  // Grid indices count used slots only: with slots 0, 2 and 5 in use and the player in 5, the
  // position is 2.
  const size_t position = size_t(it - used.begin());
  const uint32_t selected = prefs->settings.car < installed->cars.size()
                                ? installed->cars[prefs->settings.car].number
                                : 0;

  // One race car per recorded car, in the records' order, each moved by the
  // recording; the recorded player's car is the human one.
  RaceSetup s;
  std::vector<GridDriver> drivers;
  for (size_t i = 0; i < used.size(); ++i) {
    const kelv_data::qde::QdeSlot& slot = qde.slots[used[i] % qde.slots.size()];
    // A recorded car that is not installed is replaced by the currently selected one.
    s.cars.push_back(car_by_name(installed->cars, slot.car, selected));
    // Three zero colours mean no recorded paint, and the car gets no paint entry.
    if (std::ranges::any_of(slot.colours, [](uint32_t c) { return c != 0; }))
      s.paints.push_back(
          {i, {}, {rgb24(slot.colours[0]), rgb24(slot.colours[1]), rgb24(slot.colours[2])}});
    drivers.push_back(recorded_driver(installed->drivers, slot, i));
  }
  const kelv_data::qde::QdeSlot& slot = qde.slots[qde.player_slot];
  // The car the recorded player drove, which goes into the RecordingPlay; the set-up's own
  // player_car remains the selected car.
  const uint32_t car = s.cars[position];
  RaceEntryRecording e{installed->tracks[*found].name, slot.driver, *found, position, qde.laps};
  s.player = position;
  s.game_dir = installed->game_dir;
  s.drivers = std::move(drivers);
  s.difficulty = prefs->settings.difficulty;
  s.track_number = installed->tracks[*found].number;
  s.laps = qde.laps;
  s.catch_up = qde.catch_up != 0;
  s.player_car = selected;
  // Keeps the loader from adding the profiles' car colours over the recorded paints.
  s.profile_paints = false;
  s.simulated_engine = prefs->settings.engine_simulated;
  // Read out first, because the braced list below is evaluated left to right and moves the
  // recording before it reaches this value.
  const uint32_t player_slot = qde.player_slot;
  s.recording = RecordingPlay{
      RecordingPlay::Role::Demo, std::move(qde), player_slot, car_table(installed->cars), 1, car};
  return PreparedRace{std::move(s), std::move(e)};
}

}  // namespace kelvrun::front
