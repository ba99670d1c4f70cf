// Recording a race as a demo and keeping it when the race is over: written
// at once to the path the headless run named, or held for the player to name
// and save when the Demos folder is available.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "kelv-data/qde.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvview/scene/car_model.hpp"

namespace kelvrun::front {

namespace {

// Packs red, green and blue from high to low, so 200, 100, 50 gives 0xC86432. The top byte stays
// 0.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

}  // namespace

std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> blank_qde_slots() {
  return {};
}

// Builds the recorder with a header describing each car, or returns nothing for a league race, a
// race without a player, or when recording is switched off.
std::optional<kelv_sim::demo::QdeRecorder> Game::demo_recorder(const RaceEntryRace& e,
                                                               const kelv_sim::session::Race& r) {
  if (e.league_division || !e.player || !prefs->settings.record_race) return std::nullopt;
  auto slots = blank_qde_slots();
  // Stops at whichever is shorter. Cars beyond the slot table are left out, and slots beyond the
  // field keep their blank state with used unset.
  for (size_t i = 0; i < r.cars.size() && i < slots.size(); ++i) {
    const auto& rc = r.cars[i];
    auto& slot = slots[i];
    const bool human = i == *e.player;
    auto colours = kelvview::scene::car_colours(installed->game_dir, rc.number);
    // Colours are picked in order: the car model's own as the default, then the player's custom
    // set for the human, or the profile's set for a computer driver that has one.
    if (human && prefs->settings.custom_car_colours) {
      for (size_t k = 0; k < 3; ++k)
        colours[k] = {prefs->settings.car_colours[k].r, prefs->settings.car_colours[k].g,
                      prefs->settings.car_colours[k].b};
    } else if (!human && rc.profile.car_colours) {
      colours = *rc.profile.car_colours;
    }
    for (size_t k = 0; k < 3; ++k)
      slot.colours[k] = pack(colours[k][0], colours[k][1], colours[k][2]);
    slot.player_colour =
        human ? pack(prefs->settings.player_colour.r, prefs->settings.player_colour.g,
                     prefs->settings.player_colour.b)
              : 0;
    slot.driver = human ? prefs->settings.player_name : rc.profile.name;
    slot.nick = human ? prefs->settings.team_name : "CPU";
    // The name is looked up by car number; if no installed car matches, the slot keeps its blank
    // name.
    for (const CarInfo& c : installed->cars)
      if (c.number == rc.number) slot.car = c.name;
    slot.kind = human ? 3 : 0;
    slot.used = true;
  }
  auto qde = kelv_data::qde::Qde::create(e.track_name, r.laps, e.catch_up ? 1 : 0,
                                         uint32_t(*e.player), slots);
  return kelv_sim::demo::QdeRecorder(std::move(qde));
}

void Game::save_replay() {
  // Both helpers read the race without checking it, so this test has to stay in front of them.
  // They take separate recorders, so either one can be missing without affecting the other.
  if (!road->race) return;
  save_race_demo();
  save_race_replay();
}

void Game::save_race_demo() {
  std::optional<kelv_sim::demo::QdeRecorder> rec = std::move(road->race->qde_recorder);
  // A moved-from optional still counts as filled, so it is reset explicitly. A second call then
  // finds no recorder and cannot save the same race twice.
  road->race->qde_recorder.reset();
  // A recording with fewer than two records is dropped without a message.
  if (!rec || rec->records().size() < 2) return;
  kelv_data::qde::Qde demo = std::move(*rec).finish();
  // A path given by the headless run ends the matter even when the write fails: the error is
  // printed and the naming question is not opened.
  if (headless->save_demo_path) {
    if (auto r = demo.save(*headless->save_demo_path); r) {
      road->race->demo_written = true;
      kelv_data::say::out("wrote {}", headless->save_demo_path->string());
      std::fflush(stdout);
    } else {
      kelv_data::say::err("{}: {}", headless->save_demo_path->string(), r.error());
      std::fflush(stderr);
    }
    return;
  }
  // An available Demos folder (the save creates it) keeps the demo for the
  // player to name; a game that keeps no data drops it.
  if (hiscore::demos_dir(prefs->keep_data))
    road->recorded_demo = RecordedDemo{std::move(demo), {}, 0};
}

namespace {

// The first human car's finish time and best lap into the replay's header.
void stamp_result(kelv_sim::replay::Replay& replay, const kelv_sim::session::Race& r) {
  // Only the first human car counts; without one the header keeps the values it had.
  for (const auto& rc : r.cars)
    if (rc.human) {
      replay.race_time = rc.progress.finished;
      replay.best_lap = rc.progress.best_lap;
      return;
    }
}

// Letters and digits of a name.
std::string letters_and_digits(std::string_view name) {
  std::string out;
  // Compares ASCII ranges directly, so the result does not depend on the locale. "Ann-Marie 7"
  // becomes "AnnMarie7", and a name with no such characters gives an empty string.
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

}  // namespace

void Game::save_race_replay() {
  std::optional<kelv_sim::replay::Replay> rec = std::move(road->race->replay_recorder);
  road->race->replay_recorder.reset();
  if (!rec || rec->frames.size() <= 1) return;
  // The result has to be in the header before either save below writes it out.
  stamp_result(*rec, road->race->session.race);
  if (headless->save_replay_path) {
    if (auto saved = rec->save(*headless->save_replay_path); saved) {
      road->race->replay_written = true;
      kelv_data::say::out("wrote {}", headless->save_replay_path->string());
      std::fflush(stdout);
    } else {
      kelv_data::say::err("{}: {}", headless->save_replay_path->string(), saved.error());
      std::fflush(stderr);
    }
    return;
  }
  // The record setting is checked only after the headless path, so a run that names a file gets
  // its replay even with recording switched off.
  if (!prefs->settings.record_race) return;
  const auto dir = hiscore::replays_dir(prefs->keep_data);
  if (!dir) return;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // A name the game makes itself never replaces a kept replay.
  const std::string stem =
      fmt::format("{}-{}", letters_and_digits(rec->driver), std::max<int64_t>(now, 0));
  // The stem ends in the current second, so two replays by one driver in the same second still
  // collide; the free-name search then adds a number.
  const auto path = free_file_name(*dir, stem, ".krr");
  if (auto saved = rec->save(path); !saved) {
    kelv_data::say::err("replay: {}", saved.error());
    std::fflush(stderr);
  }
}

std::filesystem::path join_path(const std::filesystem::path& folder, std::string name) {
  // Only a plain name may join: anything that would leave the folder is cut
  // to its last component.
  std::filesystem::path p(std::move(name));
  // Keeping only the last component turns "../x/y.krr" into "y.krr" inside the folder.
  return folder / p.filename();
}

std::filesystem::path free_file_name(const std::filesystem::path& folder, std::string_view stem,
                                     std::string_view ext) {
  std::filesystem::path path = join_path(folder, fmt::format("{}{}", stem, ext));
  std::error_code ec;
  // If "Ann-5.krr" exists the next tries are "Ann-5-2.krr" and "Ann-5-3.krr". The error_code form
  // of exists does not throw, and a failed query reads as a free name.
  for (uint32_t n = 2; std::filesystem::exists(path, ec) && n < 100000; ++n)
    path = join_path(folder, fmt::format("{}-{}{}", stem, n, ext));
  return path;
}

std::vector<std::string> driver_names(const kelv_sim::session::Race& race) {
  std::vector<std::string> out;
  out.reserve(race.cars.size());
  // There is one entry per car, in car order, with an empty string marking a human.
  for (const auto& rc : race.cars) out.push_back(rc.human ? std::string() : rc.profile.name);
  return out;
}

// Turns a finishing order of car indices into ranks for league places. With the grid {12, car 0},
// {13, car 1} and the order 1, 0, place 12 gets rank 2 and place 13 gets rank 1. A car missing
// from the order gets no entry.
std::vector<league::PlaceValue> league_places(std::span<const std::pair<size_t, size_t>> grid,
                                              std::span<const size_t> order) {
  std::vector<league::PlaceValue> out;
  for (const auto& [place, car] : grid)
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == car) {
        out.push_back({place, uint32_t(i + 1)});
        break;
      }
  return out;
}

// Books a finished race into the current league: the human's season time and best lap first, then
// the standings through apply_race, then a background save.
void Game::apply_league_race() {
  if (!road->race) return;
  const auto& r = road->race->session.race;
  const std::vector<size_t> order = r.order();
  const std::vector<league::PlaceValue> places = league_places(road->league_grid, order);
  if (league_play->league_cursor >= league_play->leagues.size()) return;
  league::League& lg = league_play->leagues[league_play->league_cursor];
  for (const auto& rc : r.cars) {
    if (!rc.human) continue;
    if (rc.progress.finished)
      lg.season_ms =
          uint32_t(std::min<uint64_t>(uint64_t(lg.season_ms) + *rc.progress.finished, UINT32_MAX));
    // Zero stands for "no lap yet" on both sides. It is never taken as a time, since as a minimum
    // it would beat each real lap.
    if (rc.progress.best_lap && *rc.progress.best_lap != 0)
      lg.season_best_lap = lg.season_best_lap == 0
                               ? *rc.progress.best_lap
                               : std::min(lg.season_best_lap, *rc.progress.best_lap);
    break;
  }
  // The rows are taken before apply_race works on the league.
  league_play->division_results = lg.division_rows(places);
  std::vector<uint32_t> codes;
  codes.reserve(installed->tracks.size());
  for (const TrackInfo& t : installed->tracks) codes.push_back(t.division);
  league_play->league_outcome = lg.apply_race(places, r.laps, codes, menu_rng);
  // A forced outcome replaces only the reported result; the race has already been counted in the
  // league by then.
  if (headless->forced_outcome)
    if (const auto forced = season_end(*headless->forced_outcome))
      league_play->league_outcome = forced->first;
  save_league_later();
}

// Pairs a number from 1 to 7 with an outcome and its movie. The movie numbers match those
// outcome_movie gives for the same outcomes, so the two tables must be changed together.
std::optional<std::pair<league::LeagueOutcome, uint32_t>> season_end(uint32_t number) {
  using league::SeasonOutcome;
  switch (number) {
    case 1:
      return std::pair{league::LeagueOutcome{SeasonOutcome::Promoted, 3}, 3u};
    case 2:
      return std::pair{league::LeagueOutcome{SeasonOutcome::Promoted, 2}, 4u};
    case 3:
      return std::pair{league::LeagueOutcome{SeasonOutcome::Promoted, 1}, 5u};
    case 4:
      return std::pair{league::LeagueOutcome{SeasonOutcome::WonLeague, 3}, 8u};
    case 5:
      return std::pair{league::LeagueOutcome{SeasonOutcome::SeasonOver, 3}, 6u};
    case 6:
      return std::pair{league::LeagueOutcome{SeasonOutcome::Relegated, 3}, 7u};
    case 7:
      return std::pair{league::LeagueOutcome{SeasonOutcome::LostFinal, 3}, 7u};
    default:
      return std::nullopt;
  }
}

void Game::force_season_end(uint32_t number) {
  const auto outcome = season_end(number);
  // An unknown number, such as 0, clears the forced outcome, the pending one and the queued movie,
  // so it serves as the off switch.
  if (!outcome) {
    headless->forced_outcome.reset();
    league_play->league_outcome.reset();
    movies->movie_queue.clear();
    return;
  }
  headless->forced_outcome = uint8_t(number);
  league_play->league_outcome = outcome->first;
  movies->movie_queue = {outcome->second};
}

namespace {

// Writes the league and then records it as the last one used, even if the first write failed. It
// touches only its arguments, which lets save_league_later run it on another thread.
void write_league(const league::League& lg, const std::filesystem::path& dir, bool keep_data) {
  if (auto saved = league::save(lg, dir); !saved) {
    kelv_data::say::err("league {}: {}", dir.string(), saved.error());
    std::fflush(stderr);
  }
  league::save_last(keep_data, lg.file);
}

}  // namespace

// Waits for a background save to end and does nothing when there is none. Code that changes or
// deletes league files calls it first, so that two writers never overlap.
void Game::finish_league_save() {
  if (!league_play->league_writer) return;
  if (league_play->league_writer->joinable()) league_play->league_writer->join();
  league_play->league_writer.reset();
}

void Game::save_league() {
  finish_league_save();
  const auto dir = league::league_dir(prefs->keep_data);
  if (!dir || league_play->league_cursor >= league_play->leagues.size()) return;
  write_league(league_play->leagues[league_play->league_cursor], *dir, prefs->keep_data);
}

void Game::save_league_later() {
  finish_league_save();
  const auto dir = league::league_dir(prefs->keep_data);
  if (!dir || league_play->league_cursor >= league_play->leagues.size()) return;
  try {
    league_play->league_writer = std::make_shared<std::jthread>(
        [lg = league_play->leagues[league_play->league_cursor], dir = *dir,
         keep = prefs->keep_data] { write_league(lg, dir, keep); });
  } catch (const std::system_error&) {
    write_league(league_play->leagues[league_play->league_cursor], *dir,
                 prefs->keep_data);  // no thread to spare: now
  }
}

}  // namespace kelvrun::front
