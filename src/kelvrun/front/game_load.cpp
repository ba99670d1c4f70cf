// Game::load: the front end's starting state from the installed game.

#include <algorithm>

#include "kelv-audio/songs.hpp"
#include "kelv-data/game.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed.hpp"
#include "kelvrun/league/files.hpp"

namespace kelvrun::front {

namespace {

std::vector<uint8_t> read_or_empty(const std::filesystem::path& dir, std::string_view rel) {
  auto bytes = kelv_data::game::read_file(dir, rel);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

}  // namespace

Game Game::load(std::filesystem::path game_dir) {
  const std::filesystem::path& dir = game_dir;
  Game g;
  g.ui = std::make_shared<kelvview::ui::Ui>(kelvview::ui::Ui::load(dir));
  g.has_movies = kelv_data::game::find_ci(dir, "movies/movies.pak").has_value();
  g.menu_fx = load_backdrop(dir);

  g.cars = read_car_table(dir);
  std::stable_sort(g.cars.begin(), g.cars.end(),
                   [](const CarInfo& a, const CarInfo& b) { return a.division < b.division; });
  g.tracks = read_track_table(dir);
  std::stable_sort(g.tracks.begin(), g.tracks.end(),
                   [](const TrackInfo& a, const TrackInfo& b) { return a.division < b.division; });
  make_outlines(g.tracks);
  const uint32_t start_laps = g.tracks.empty() ? 3 : g.tracks.front().laps;
  g.horns = load_horn_table(dir);

  const auto exe = kelv_data::game::read_file(dir, "kelv.exe");
  if (exe) g.credits = front::credits(*exe);
  const auto exe_again = kelv_data::game::read_file(dir, "kelv.exe");
  if (exe_again) g.alt_credits = front::alt_credits(*exe_again);
  g.tullinge = read_or_empty(dir, "Data/d3d/tullinge.iff");
  const auto palette = kelv_data::game::read_file(dir, "Data/Default.ACT");
  g.colour_strip =
      front::colour_strip(palette ? std::optional<kelv_data::Bytes>(*palette) : std::nullopt);
  const auto sprpos = kelv_data::game::read_file(dir, "Data/sprpos.dta");
  auto positions =
      sprpos ? kelv_data::sprpos::SpritePos::parse(*sprpos)
             : kelv_data::Result<kelv_data::sprpos::SpritePos>(std::unexpected(std::string()));
  g.sprite_pos = positions ? std::move(*positions) : kelv_data::sprpos::SpritePos::empty();

  g.song_numbers = kelv_audio::audio::song_tracks(dir);
  g.song_lengths = kelv_audio::audio::song_lengths(dir);
  g.song_names = kelv_audio::audio::song_list(dir);

  g.controls = controls::Controls::load_layouts(dir);
  g.settings = tuned_menu_values();
  g.settings.control = g.controls.active_layout().name;
  g.settings.laps = start_laps;

  g.screen = Screen::Main;
  g.menu_rng = 6552;
  g.game_dir = std::move(game_dir);
  g.drivers = league::load_profiles(g.game_dir, car_names(g.cars));
  g.apply_bindings();
  return g;
}

}  // namespace kelvrun::front
