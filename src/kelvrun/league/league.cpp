/*
 * Works out the league's season from plain values: which tracks and cars are unlocked, who drives
 * in which division, and what each race changes. A driver's index in the league's places is both
 * division and standing, so sorting and swapping that vector is what moves drivers about. A season
 * runs through League::create, then race_grid and apply_race for each race, and end_season once
 * apply_race returns something other than GoesOn. Random choices advance the caller's rng, so the
 * number and order of draws decide every later result. Track lists are passed around as indices
 * into the caller's codes.
 */
#include "kelvrun/league/league.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvrun/league/text.hpp"

namespace kelvrun::league {

namespace {

// A bonus track never counts as locked, and neither does a track whose index lies past the end of
// open.
bool locked(std::span<const uint32_t> codes, std::span<const bool> open, size_t i) {
  return !is_bonus(codes[i]) && i < open.size() && !open[i];
}

// The smallest tier from 1 to last that holds a locked track; 0 when none.
uint32_t first_locked_tier(std::span<const uint32_t> codes, std::span<const bool> open,
                           uint32_t last) {
  uint32_t best = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint32_t t = tier_of(codes[i]);
    if (t >= 1 && t <= last && locked(codes, open, i) && (best == 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace

// Finds the lowest tier that still has a locked regular track and derives the counts from it. With
// three regular tracks and one bonus track in each of tiers 1 to 4 and tier 1 still locked, 4 + 4
// + 3 = 11 tracks are listed and 3 are open.
UnlockCounts division_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                              std::span<const uint32_t> car_codes) {
  // all[t] and reg[t]: tracks of tier t (1..4), all of them and the regular ones.
  std::array<size_t, 5> all{}, reg{};
  for (uint32_t code : codes) {
    const uint32_t t = tier_of(code);
    if (t < 1 || t > 4) continue;
    ++all[t];
    if (!is_bonus(code)) ++reg[t];
  }
  UnlockCounts c;
  const uint32_t b = codes.empty() ? 0 : first_locked_tier(codes, open, 4);
  if (!codes.empty()) {
    if (b != 0) {
      // p counts the tracks in the tiers below the locked one, bonus tracks included. The locked
      // tier itself adds only its regular tracks to the open count, and the minimum keeps open
      // from passing listed.
      size_t p = 0;
      for (uint32_t t = 1; t < b; ++t) p += all[t];
      const size_t s = all[1] + all[2] + reg[3];
      c.tracks_listed = std::max(s, p);
      c.tracks_open = std::min(c.tracks_listed, p + reg[b]);
    } else {
      c.tracks_listed = all[1] + all[2] + all[3] + all[4];
      c.tracks_open = c.tracks_listed;
      // With nothing listed this subtraction wraps round, so the test for tracks_listed > 0 must
      // come before last is used.
      const size_t last = c.tracks_listed - 1;
      if (c.tracks_listed > 0 && last < open.size() && !open[last]) --c.tracks_open;
    }
  }
  // The car tier: the first of tiers 1..3 with a locked track, else every car
  // but the last until every track is listed and open.
  const uint32_t a0 = codes.empty() ? 0 : first_locked_tier(codes, open, 3);
  // True also when only tier 4 has locked tracks, and when there are no tracks at all. In the
  // latter case listed and open are both 0 and equal codes.size(), so no car is held back below.
  const bool all_open = a0 == 0;
  const uint32_t a = all_open ? 4 : a0;
  c.cars_open = size_t(std::count_if(car_codes.begin(), car_codes.end(),
                                     [&](uint32_t code) { return tier_of(code) <= a; }));
  if (all_open && !(c.tracks_listed == codes.size() && c.tracks_open == c.tracks_listed) &&
      c.cars_open > 0)
    --c.cars_open;
  c.cars_listed = car_codes.size();
  if (c.tracks_listed != codes.size() && c.cars_listed > 0) --c.cars_listed;
  // The two reductions above are independent, so this keeps the listed cars from falling below the
  // open ones.
  c.cars_listed = std::max(c.cars_listed, c.cars_open);
  return c;
}

// Runs division_unlocks on the flags as they are and again on a copy with the opened tracks set;
// the caller's flags stay untouched. Indices past the end are ignored and duplicates do no harm.
SeasonUnlocks season_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                             std::span<const uint32_t> car_codes, std::span<const size_t> opened) {
  const UnlockCounts before = division_unlocks(codes, open, car_codes);
  // (std::vector<bool> gives no span, so the copy lives in a plain array.)
  const auto flags = std::make_unique<bool[]>(open.size());
  std::copy(open.begin(), open.end(), flags.get());
  for (size_t i : opened)
    if (i < open.size()) flags[i] = true;
  const UnlockCounts after =
      division_unlocks(codes, std::span<const bool>(flags.get(), open.size()), car_codes);
  // The later count can be the lower one. If all 10 cars are of tiers 1 to 3 and the last locked
  // tier 3 track opens while tier 4 stays locked, the car count goes from 10 to 9; the maximum
  // keeps 10.
  return {before.tracks_open, std::max(after.tracks_open, before.tracks_open), before.cars_open,
          std::max(after.cars_open, before.cars_open)};
}

// ---- the season model ----

namespace {

// Ends the process for a broken invariant. _Exit runs no destructors or exit handlers and need not
// flush streams, hence the flush by hand.
[[noreturn]] void broken(std::string_view what) {
  kelv_data::say::err("league: {}", what);
  std::fflush(stderr);
  std::_Exit(101);
}

// Division slices and the fixed indices used later assume exactly PLACES entries, so this runs
// before they are used.
void check_places(const League& league) {
  if (league.places.size() != PLACES)
    broken(fmt::format("a league holds {} places, not {}", league.places.size(), PLACES));
}

void check_division(size_t d) {
  if (d > 3) broken(fmt::format("division {} does not exist", d));
}

size_t division_of(size_t place) {
  return place <= 1 ? 0 : place <= 9 ? 1 : place <= 17 ? 2 : 3;
}

std::optional<size_t> human_place(const League& league) {
  for (size_t i = 0; i < league.places.size(); ++i)
    if (league.places[i].human) return i;
  return std::nullopt;
}

}  // namespace

// Deals profiles without repeats: the chosen pool entry is overwritten by the last one and the
// pool shrinks. From {0, 1, 2, 3}, k = 1 deals 1 and leaves {0, 3, 2}. Once the pool is empty, the
// remaining places stay default and use no draws.
void draw_drivers(std::vector<LeagueDriver>& places, std::span<const Profile> profiles,
                  uint32_t& rng) {
  std::vector<size_t> pool(profiles.size());
  for (size_t i = 0; i < pool.size(); ++i) pool[i] = i;
  places.assign(PLACES, LeagueDriver{});
  for (LeagueDriver& place : places) {
    if (pool.empty()) continue;  // a default driver
    const size_t k = draw(rng) % pool.size();
    // Assigns only the Profile part, so the human flag and the season's scores keep their
    // defaults.
    static_cast<Profile&>(place) = profiles[pool[k]];
    pool[k] = pool.back();
    pool.pop_back();
  }
}

League League::create(std::optional<std::string_view> name, std::span<const Profile> profiles,
                      const Profile& player, uint32_t& rng, uint32_t create_date) {
  League l;
  const std::string trimmed = text::trim(name.value_or(""));
  l.name = trimmed.empty() ? "Default" : text::first_chars(trimmed, LEAGUE_NAME_MAX);
  l.file = l.name;
  draw_drivers(l.places, profiles, rng);
  LeagueDriver you{player};
  you.human = true;
  // The mask gives 0 to 7, one of the places of division 3. The player replaces the driver dealt
  // there, so this must follow draw_drivers, which refills the whole vector.
  l.places[DIV_START[3] + (draw(rng) & 7)] = std::move(you);
  l.create_date = create_date;
  return l;
}

// A league without a human place counts as division 3.
size_t League::player_division() const {
  const auto i = human_place(*this);
  return i ? division_of(*i) : 3;
}

// The span views places directly, so it shows later sorting and swapping and must not outlive the
// league or a reallocation of the vector.
std::span<const LeagueDriver> League::division(size_t d) const {
  check_division(d);
  check_places(*this);
  return std::span(places).subspan(DIV_START[d], DIV_SIZE[d]);
}

// Lower divisions race a subset of what division 1 races: a regular code 150 appears in divisions
// 1, 2 and 3, 250 in 1 and 2, 350 in 1 only and 450 in 0 only. The result holds indices in the
// order of codes, which is the race order of the season.
std::vector<size_t> division_tracks(std::span<const uint32_t> codes, size_t d) {
  std::vector<size_t> out;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint32_t c = codes[i];
    if (is_bonus(c)) continue;
    const bool races = d == 0   ? c >= 400 && c <= 499
                       : d == 1 ? c < 400
                       : d == 2 ? c < 300
                       : d == 3 ? c >= 100 && c <= 199
                                : false;
    if (races) out.push_back(i);
  }
  return out;
}

std::vector<size_t> bonus_tracks(std::span<const uint32_t> codes, size_t d) {
  // Division 0 maps to tier 4 and division 3 to tier 1. The test stops the unsigned subtraction
  // from wrapping for a larger d.
  const uint32_t tier = d <= 4 ? uint32_t(4 - d) : 0;
  std::vector<size_t> out;
  for (size_t i = 0; i < codes.size(); ++i)
    if (is_bonus(codes[i]) && tier_of(codes[i]) == tier) out.push_back(i);
  return out;
}

std::optional<size_t> League::current_track(std::span<const uint32_t> codes) const {
  const auto tracks = division_tracks(codes, player_division());
  if (tracks.empty()) return std::nullopt;
  // A race number past the track list, as a loaded file may hold, falls back to the first track.
  return race_number < tracks.size() ? tracks[race_number] : tracks.front();
}

std::vector<PlaceValue> League::race_grid(size_t d) const {
  check_division(d);
  check_places(*this);
  std::vector<PlaceValue> grid;
  for (size_t k = 0; k < DIV_SIZE[d]; ++k) {
    const size_t place = DIV_START[d] + k;
    // Outside division 0 the standings are reversed: in a division of eight the leader gets slot 7
    // and the last driver slot 0. In division 0 the human takes slot 1 and a computer driver slot
    // 0, whatever the standings.
    const size_t slot = d == 0 ? (places[place].human ? 1 : 0) : DIV_SIZE[d] - 1 - k;
    grid.push_back({place, uint32_t(slot)});
  }
  return grid;
}

// Values are matched by place in the whole league, not by rank in the division; a driver without a
// value gets 0.
std::vector<DivisionRow> League::division_rows(std::span<const PlaceValue> values) const {
  std::vector<DivisionRow> rows;
  const size_t d = player_division();
  const auto div = division(d);
  for (size_t k = 0; k < div.size(); ++k) {
    const size_t place = DIV_START[d] + k;
    const auto it = std::find_if(values.begin(), values.end(),
                                 [&](const PlaceValue& v) { return v.place == place; });
    rows.push_back(
        {div[k].name, uint32_t(k + 1), it == values.end() ? 0 : it->value, div[k].human});
  }
  return rows;
}

// Scores one race for all four divisions, re-sorts each and tells whether the season is over. The
// finish values are positions counted from 1; a place that is not in finish keeps 0 and earns
// nothing.
LeagueOutcome League::apply_race(std::span<const PlaceValue> finish, uint32_t laps,
                                 std::span<const uint32_t> codes, uint32_t& rng) {
  check_places(*this);
  const size_t d = player_division();
  std::array<uint32_t, PLACES> position{};
  for (const PlaceValue& f : finish) {
    if (f.place >= PLACES) broken(fmt::format("finish place {} is past the league", f.place));
    position[f.place] = f.value;
  }
  // The divisions that did not race get a drawn order of their places.
  for (size_t div = 0; div < 4; ++div) {
    if (div == d) continue;
    std::array<uint32_t, 8> order{};
    const size_t n = DIV_SIZE[div];
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i + 1);
    // A Fisher-Yates shuffle that uses n - 1 draws per division. Any finish entries for these
    // divisions are overwritten by the result.
    for (size_t i = n; i >= 2; --i) std::swap(order[i - 1], order[draw(rng) % i]);
    std::copy_n(order.begin(), n, position.begin() + DIV_START[div]);
  }
  for (size_t i = 0; i < PLACES; ++i) {
    LeagueDriver& p = places[i];
    const uint32_t pos = position[i];
    if (pos == 1) ++p.wins;
    if (pos == 2) ++p.seconds;
    if (pos == 3) ++p.thirds;
    if (pos >= 1 && pos <= POINTS.size()) p.points += POINTS[pos - 1];
  }
  for (size_t div = 0; div < 4; ++div) {
    const auto first = places.begin() + ptrdiff_t(DIV_START[div]);
    // Stable, so drivers level on points keep their earlier order. Each division is sorted by
    // itself, so nobody changes division before end_season.
    std::stable_sort(
        first, first + ptrdiff_t(DIV_SIZE[div]),
        [](const LeagueDriver& a, const LeagueDriver& b) { return a.points > b.points; });
  }
  ++race_number;
  ++races_done;
  laps_done += laps;
  // race_number now counts the races run: with 8 tracks, the eighth race makes it 8 and the season
  // ends.
  if (race_number < division_tracks(codes, d).size()) return {SeasonOutcome::GoesOn, 3};

  // These are places after sorting, and they must agree with SWAPS in end_season. For a promotion
  // the number is the division being left, so place 18 gives 3 and place 10 gives 2; the other
  // outcomes carry a fixed 3.
  switch (human_place(*this).value_or(PLACES)) {
    case 0:
      return {SeasonOutcome::WonLeague, 3};
    case 1:
      return {SeasonOutcome::LostFinal, 3};
    case 8:
    case 9:
    case 16:
    case 17:
      return {SeasonOutcome::Relegated, 3};
    case 2:
      return {SeasonOutcome::Promoted, 1};
    case 10:
    case 11:
      return {SeasonOutcome::Promoted, 2};
    case 18:
    case 19:
      return {SeasonOutcome::Promoted, 3};
    default:
      return {SeasonOutcome::SeasonOver, 3};
  }
}

std::vector<size_t> League::end_season(SeasonOutcome outcome, std::span<const uint32_t> codes) {
  check_places(*this);
  // Read before the swaps, because the tracks to open belong to the division just raced and not to
  // the one the player moves into.
  const size_t d = player_division();
  std::vector<size_t> opened;
  if (outcome == SeasonOutcome::Promoted || outcome == SeasonOutcome::WonLeague) {
    opened = division_tracks(codes, d);
    const auto bonus = bonus_tracks(codes, d);
    opened.insert(opened.end(), bonus.begin(), bonus.end());
  }
  for (LeagueDriver& p : places) p.points = p.wins = p.seconds = p.thirds = 0;
  // The loser of the Final and the winner of Division 1 change places, and
  // the last two of each division with the first two of the one below.
  static constexpr std::array<std::array<size_t, 2>, 5> SWAPS{
      {{1, 2}, {8, 10}, {9, 11}, {16, 18}, {17, 19}}};
  // No index occurs in two pairs, so the order of the swaps does not matter. Whole drivers move,
  // the human flag with them, whatever the outcome was.
  for (const auto& [a, b] : SWAPS) std::swap(places[a], places[b]);
  race_number = 0;
  season_ms = 0;
  season_best_lap = 0;
  return opened;
}

LeagueStatus status_text(const League& league, std::span<const uint32_t> codes) {
  LeagueStatus s;
  const size_t d = league.player_division();
  const auto div = league.division(d);
  const auto human = std::find_if(div.begin(), div.end(), [](auto& p) { return p.human; });
  s.division = d;
  s.place = human == div.end() ? 0 : size_t(human - div.begin());
  s.division_size = div.size();
  s.race_count = division_tracks(codes, d).size();
  s.race_number = league.race_number;
  s.next_race = league.race_number < s.race_count ? league.race_number : 0;
  s.points = div[s.place].points;
  // Points are unsigned, so the comparison guards the subtraction.
  s.behind = div[0].points > s.points ? div[0].points - s.points : 0;
  s.started = league.race_number != 0;

  // The place counts from 0 and the first matching test wins. Division 0 comes first because the
  // later tests assume eight places, where 6 and 7 are the two that go down.
  const size_t place = s.place;
  if (d == 0) {
    s.text = "ONE RACE FOR THE LEAGUE", s.tone = 3;
  } else if (!s.started) {
    s.text = "SEASON NOT STARTED", s.tone = 0;
  } else if (d == 1 && place == 0) {
    s.text = "ON COURSE FOR THE FINAL", s.tone = 1;
  } else if (d > 1 && place <= 1) {
    s.text = "IN THE PROMOTION ZONE", s.tone = 1;
  } else if (d < 3 && place >= 6) {
    s.text = "IN THE DROP ZONE", s.tone = 2;
  } else {
    // The gap to the last place that still moves up.
    const size_t target = d == 1 ? 0 : 1;
    // In division 2, a driver with 20 points while second place has 32 reads "12 PTS OFF
    // PROMOTION"; with equal points the text says level instead.
    const uint32_t ahead = div[target].points;
    if (ahead > s.points)
      s.text = fmt::format("{} PTS OFF {}", ahead - s.points, d == 1 ? "THE FINAL" : "PROMOTION");
    else
      s.text = fmt::format("LEVEL WITH {} PLACE", d == 1 ? "1ST" : "2ND");
    s.tone = 0;
  }
  return s;
}

kelv_sim::race::DriverProfile race_profile(const Profile& p) {
  return {.name = p.name,
          .nick = p.nick,
          .picture = p.picture,
          .aggressiveness = p.aggressiveness,
          .eagerness = p.eagerness,
          .car_colours = p.car_colours,
          .player_colour = p.colour};
}

// Draws m profiles and a separate shuffled slot order, then drops the last slot, so a grid of 8
// with enough profiles returns 7 indices. Chosen {5, 2, 7} with order {1, 2, 0} fills the slots as
// {7, 5, 2} and returns {7, 5}.
std::vector<size_t> pick_profiles(size_t count, size_t grid_size, uint32_t& rng) {
  const size_t m = std::min(count, grid_size);
  // m different values of draw() mod n, in drawing order.
  const auto distinct = [&](size_t n) {
    std::vector<size_t> got;
    // Repeats are drawn again, so the number of draws varies. The loop can finish because m never
    // exceeds n, and with m = 0 it never runs, which avoids a modulo by zero.
    while (got.size() < m) {
      const size_t v = draw(rng) % n;
      if (std::find(got.begin(), got.end(), v) == got.end()) got.push_back(v);
    }
    return got;
  };
  const std::vector<size_t> chosen = distinct(count);
  const std::vector<size_t> order = distinct(m);
  std::vector<size_t> at_slot(m);
  for (size_t i = 0; i < m; ++i) at_slot[order[i]] = chosen[i];
  // With one profile the draws above have already advanced rng, although nothing is returned.
  if (m <= 1) return {};
  at_slot.pop_back();
  return at_slot;
}

}  // namespace kelvrun::league
