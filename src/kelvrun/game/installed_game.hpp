#pragma once
// The installed game as Game::load found it: its folder, the car, track and
// horn tables, the credits, songs, colour strip and the league's computer
// drivers. Read at start-up on the main thread and not changed after.
//
// One of the parts the Game owns (Game::installed); main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kelvrun/game/installed.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

struct InstalledGame {
  // The installed game.
  std::filesystem::path game_dir;
  std::vector<CarInfo> cars;
  std::vector<TrackInfo> tracks;
  std::vector<SoundInfo> horns;
  std::vector<std::string> monitor_names;
  std::string adapter_name;  // the graphics adapter in use
  bool has_movies = false;   // the installed game has movies/movies.pak
  std::vector<std::string> credits, alt_credits;
  std::vector<uint8_t> tullinge;               // Data/d3d/tullinge.iff, empty when unreadable
  std::vector<uint32_t> song_numbers;          // CD tracks with a rip, ascending
  std::map<uint32_t, uint32_t> song_lengths;   // CD track -> seconds
  std::map<uint32_t, std::string> song_names;  // CD track -> title
  std::array<StripRgb, STRIP_CELLS> colour_strip{};
  std::vector<league::Profile> drivers;  // the league's computer drivers
};

}  // namespace kelvrun::front
