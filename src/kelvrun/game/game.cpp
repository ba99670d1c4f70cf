/*
 * Loads and saves the player's settings, statistics and league unlock marks, and answers small
 * questions from the Game's state, such as the next menu random number. At start-up load_settings
 * turns on data keeping, reads statistics and unlock marks, seeds the generator, then reads the
 * settings and limits them to what is unlocked. A failed save is reported as a message and the
 * caller gets no result.
 */
#include "kelvrun/game/game.hpp"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/game/settings_words.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/stats.hpp"
#include "kelvview/ui/previews.hpp"

namespace kelvrun::front {

namespace {

// Seconds since 1970 cut to 32 bits, exclusive-or the nanoseconds within the
// second; 1 when the clock stands before 1970.
uint32_t clock_seed() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 1;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  // Mixing in the nanoseconds lets two starts within the same second get different seeds.
  return uint32_t(uint64_t(secs.count())) ^ uint32_t(nanos.count());
}

}  // namespace

std::vector<uint32_t> Game::car_numbers() const {
  std::vector<uint32_t> out;
  for (const CarInfo& c : installed->cars) out.push_back(c.number);
  return out;
}

std::vector<uint32_t> Game::track_numbers() const {
  std::vector<uint32_t> out;
  for (const TrackInfo& t : installed->tracks) out.push_back(t.number);
  return out;
}

uint32_t Game::next_random() {
  // The product wraps at 32 bits; the draw takes bits 16 to 30, because the low bits of such a
  // generator repeat in short cycles.
  menu_rng = menu_rng * 1103515245u + 12345u;
  return (menu_rng >> 16) & 0x7fff;
}

bool Game::modern_menus() const {
  return prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
         prefs->settings.view.modern_menu;
}

void Game::load_settings() {
  // Set first, because the statistics path below and later saves are decided by this flag.
  prefs->keep_data = true;
  const auto path = settings_path();
  if (path) {
    if (auto sp = stats::path(prefs->keep_data)) statistics->stats = stats::load(*sp);
  }
  load_unlock_marks();
  // Seeded before the early return, so the generator starts from the clock even without a settings
  // path.
  menu_rng = clock_seed();
  if (!path) return;

  if (auto text = files::read_text(*path)) {
    // A line that is not UTF-8 is passed over; the others still count.
    const auto car_nums = car_numbers(), track_nums = track_numbers();
    read_settings_text(prefs->settings, files::valid_lines(*text),
                       {car_nums, track_nums, installed->horns.size()});
    kelv_data::say::out("settings: {}", path->string());
    std::fflush(stdout);
    clamp_to_unlocked();
  }
  apply_bindings();
}

void Game::save_settings() {
  const auto path = settings_path();
  if (!path || !prefs->keep_data) return;
  // The HUD choices are put into a copy, so a running attract demo keeps its reduced HUD while the
  // file gets the ones held in the snapshot.
  Settings s = prefs->settings;
  if (attract_demo->attract_snapshot)
    attract_demo->attract_snapshot->hud.put(
        s);  // the attract demo's reduced HUD never reaches the file
  const std::string text = settings_text(s, car_numbers(), track_numbers());
  if (auto r = files::write_atomic(*path, text, true); !r)
    kelv_data::say::err("settings {}: {}", path->string(), r.error());
}

void Game::save_stats() {
  const auto path = stats::path(prefs->keep_data);
  if (!path) return;
  if (auto r = stats::save(statistics->stats, *path); !r)
    kelv_data::say::err("stats {}: {}", path->string(), r.error());
}

void Game::load_unlock_marks() {
  // A league save may still be writing on its worker thread and must finish before the folder is
  // read.
  finish_league_save();
  const auto dir = league::league_dir(prefs->keep_data);
  std::error_code ec;
  // Without a folder the marks keep their earlier value; through ec, a failed check counts as no
  // folder instead of throwing.
  if (!dir || !std::filesystem::is_directory(*dir, ec)) return;
  std::vector<std::string> names;
  for (const TrackInfo& t : installed->tracks) names.push_back(t.name);
  unlock_marks = league::read_unlock_marks(*dir, names);
}

const std::vector<std::string>& Game::shown_credits() const {
  const auto& in = *installed;
  // An empty alternative list falls back to the usual credits even while the chord is held.
  return (chord_held || club_seen) && !in.alt_credits.empty() ? in.alt_credits : in.credits;
}

bool Game::loading_race() const {
  return road->loader.has_value();
}

}  // namespace kelvrun::front
