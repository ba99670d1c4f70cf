// The loading screen's model: the rows of its event card, the car, the
// track and the player's best times, read once when the screen is entered.

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/menu_modern/loading.hpp"

namespace kelvrun::front {

namespace {

using kelv_data::qde::Qde;
namespace ld = menu_modern::loading;

// Gathers what the loading screen says about the coming race into one LoadingModel. build first
// decides whether a recording takes part, since that settles the track and laps, then fills the
// car, the rows for the kind of game and lastly the best times, which are looked up by the track
// and laps chosen before. demo_player and laps_row supply the pieces that several kinds share. The
// field count also steers the wording of the loading stages, where a value below 2 means a single
// car.
constexpr std::array<std::string_view, 4> DIFFICULTY_WORDS = {"Easy", "Medium", "Hard", "Beginner"};

std::string on_off(bool on) {
  return on ? "ON" : "OFF";
}

// The division of a league's first human place by its position; 3 without.
size_t human_division(const league::League& lg) {
  // Positions 0 and 1 are the Final, 2 to 9 division 1, 10 to 17 division 2 and the rest division
  // 3, so a human at index 12 gives 2.
  for (size_t i = 0; i < lg.places.size(); ++i) {
    if (!lg.places[i].human) continue;
    if (i < 2) return 0;
    if (i < 10) return 1;
    if (i < 18) return 2;
    return 3;
  }
  return 3;
}

}  // namespace

LoadingModel LoadingModel::build(const Game& g) {
  LoadingModel m;
  // Which recording takes part: a watched one first, then a raced ghost.
  const Qde* watched = g.road->pending_recording ? &*g.road->pending_recording : nullptr;
  // A recorded ghost counts only in a ghost race and only when nothing is being watched; otherwise
  // it is ignored even if one is loaded.
  const Qde* ghost = !watched && g.kind == GameKind::Ghostmode && g.road->ghost_recording
                         ? &*g.road->ghost_recording
                         : nullptr;
  const Qde* demo = watched ? watched : ghost;

  // Track and laps.
  if (demo) {
    // A recording whose track is not found falls back to the track in the settings but keeps its
    // own lap count.
    const auto t = g.track_index(demo->track);
    m.track = t ? *t : g.prefs->settings.track;
    m.laps = demo->laps;
  } else {
    m.track = g.prefs->settings.track;
    // A knockout runs 7 laps whatever the settings say.
    m.laps = g.kind == GameKind::Knockout ? 7 : g.prefs->settings.laps;
  }

  // The car.
  if (g.prefs->settings.car < g.installed->cars.size())
    m.car = g.installed->cars[g.prefs->settings.car].name;
  // Only a watched recording replaces the car. In a ghost race the player still drives the one
  // from the settings.
  if (watched) m.car = ld::demo_player(*watched).second;

  // Rows by kind.
  const std::string laps_value = fmt::format("{}", m.laps);
  // Tested before the kind of game, so a watched recording gets these rows whatever g.kind holds.
  if (watched) {
    m.kind = "RECORDING";
    m.field = 1;
    m.rows = {{"MODE", "RECORDED RACE"},
              {"WATCHING", ld::demo_player(*watched).first},
              ld::laps_row(m.laps),
              {"CATCH-UP", on_off(watched->catch_up & 1)}};
  } else {
    switch (g.kind) {
      case GameKind::QuickRace:
      case GameKind::Knockout: {
        const bool ko = g.kind == GameKind::Knockout;
        m.kind = ko ? "KNOCKOUT" : "SINGLE RACE";
        m.field = 8;
        // The mask keeps the difficulty within the four words: 3 gives "Beginner" and 4 would come
        // round to "Easy".
        m.rows = {{"MODE", std::string(m.kind)},
                  {"DIFFICULTY", std::string(DIFFICULTY_WORDS[g.prefs->settings.difficulty & 3])},
                  ld::laps_row(m.laps),
                  {"FIELD", fmt::format("{} CARS", m.field)},
                  {"CATCH-UP", on_off(g.prefs->settings.catchup)}};
        break;
      }
      case GameKind::LeagueRace: {
        m.kind = "LEAGUE";
        // A cursor outside the list gets the short form below, with no division or race number.
        if (g.league_play->league_cursor < g.league_play->leagues.size()) {
          const league::League& lg = g.league_play->leagues[g.league_play->league_cursor];
          const size_t d = human_division(lg);
          // The real grid is asked for only when the league has all its places; otherwise the
          // division's fixed size stands in.
          m.field =
              lg.places.size() == league::PLACES ? lg.race_grid(d).size() : league::DIV_SIZE[d];
          std::vector<uint32_t> codes;
          for (const TrackInfo& t : g.installed->tracks) codes.push_back(t.division);
          // At least 1, so a division without tracks reads "1 OF 1" and not "1 OF 0".
          const size_t count = std::max<size_t>(league::division_tracks(codes, d).size(), 1);
          // race_number counts from 0 and is capped: with 5 tracks, 4 gives "5 OF 5" and so does
          // 5. Widening before adding 1 avoids an overflow in a narrower type.
          const size_t race = std::min<size_t>(size_t(lg.race_number) + 1, count);
          m.rows = {{"MODE", fmt::format("LEAGUE · {}", lg.name)},
                    {"DIVISION", d == 0 ? std::string("FINAL") : fmt::format("{}", d)},
                    {"RACE", fmt::format("{} OF {}", race, count)},
                    ld::laps_row(m.laps),
                    {"FIELD", fmt::format("{} CARS", m.field)}};
        } else {
          m.field = 8;
          m.rows = {{"MODE", "LEAGUE"}, ld::laps_row(m.laps)};
        }
        break;
      }
      case GameKind::TimeAttack: {
        m.kind = "TIME ATTACK";
        m.field = 1;
        // Stays "OFF" when the ghost car is switched off; otherwise the text depends on whether a
        // ghost file exists for this track and car.
        std::string ghost_state = "OFF";
        if (g.prefs->settings.ghost_car) {
          // A broken invariant when the selections point outside their tables.
          const TrackInfo& t = g.installed->tracks.at(m.track);
          const CarInfo& c = g.installed->cars.at(g.prefs->settings.car);
          const auto path = hiscore::ghost_file(g.prefs->keep_data, t.name, c.number);
          // The error code keeps the check from throwing, so a path that cannot be examined counts
          // as "NONE YET".
          std::error_code ec;
          ghost_state =
              path && std::filesystem::is_regular_file(*path, ec) ? "YOUR BEST LAP" : "NONE YET";
        }
        m.rows = {{"MODE", "TIME ATTACK"},
                  {"GHOST", ghost_state},
                  ld::laps_row(m.laps),
                  {"FIELD", "YOU ALONE"}};
        break;
      }
      case GameKind::Ghostmode: {
        m.kind = "GHOST RACE";
        m.field = 1;
        // Without a loaded ghost the name is empty and catch-up reads "OFF". Only the lowest bit
        // of the recording's catch_up is looked at.
        m.rows = {{"MODE", "GHOST RACE"},
                  {"GHOST", ghost ? ld::demo_player(*ghost).first : std::string()},
                  ld::laps_row(m.laps),
                  {"CATCH-UP", on_off(ghost && (ghost->catch_up & 1))}};
        break;
      }
    }
  }

  // The player's personal bests: the folder given on the command line, else
  // the HiScores folder when the Game keeps its data.
  const auto dir = g.headless->hiscores_override ? g.headless->hiscores_override
                                                 : hiscore::hiscores_dir(g.prefs->keep_data);
  // Without a folder or a valid track both times stay unset, and the screen shows its placeholder
  // for them.
  if (dir && m.track < g.installed->tracks.size()) {
    const auto records =
        hiscore::load_track_records(dir, g.installed->tracks[m.track].name, m.laps);
    // The two records are independent: either can be there without the other.
    if (records.lap) m.best_lap = records.lap->lap_ms;
    if (records.race) m.best_race = records.race->race_ms;
  }
  return m;
}

}  // namespace kelvrun::front

namespace kelvrun::menu_modern::loading {

std::pair<std::string, std::string> laps_row(uint32_t laps) {
  return {"LAPS", fmt::format("{}", laps)};
}

std::pair<std::string, std::string> demo_player(const kelv_data::qde::Qde& demo) {
  const std::vector<uint32_t> used = demo.car_slots();
  uint32_t slot = 0;
  // With slots 2 and 5 in use, a player slot of 5 is kept, while 3 gives way to 2.
  if (std::find(used.begin(), used.end(), demo.player_slot) != used.end())
    slot = demo.player_slot;
  else if (!used.empty())
    slot = used.front();
  // A slot beyond the recording's table gives two empty strings instead of a read out of range.
  if (slot >= demo.slots.size()) return {};
  return {demo.slots[slot].driver, demo.slots[slot].car};
}

}  // namespace kelvrun::menu_modern::loading
