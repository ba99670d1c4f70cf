// Game::load: the front end's starting state from the installed game.

#include <algorithm>

#include "kelv-audio/songs.hpp"
#include "kelv-data/game.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvrun::front {

namespace {

// A missing or unreadable file becomes an empty vector, so the caller can store the result without
// an error path.
std::vector<uint8_t> read_or_empty(const std::filesystem::path& dir, std::string_view rel) {
  auto bytes = kelv_data::game::read_file(dir, rel);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

}  // namespace

// Takes the path by value and moves it into the result near the end. Until then dir, a reference
// to the same object, names the game directory. After the move, code must read
// g.installed->game_dir instead, as the driver profiles do.
Game Game::load(std::filesystem::path game_dir) {
  const std::filesystem::path& dir = game_dir;
  Game g;
  g.ui = std::make_shared<kelvview::ui::Ui>(kelvview::ui::Ui::load(dir));
  g.installed->has_movies = kelv_data::game::find_ci(dir, "movies/movies.pak").has_value();
  g.classic_look->menu_fx = load_backdrop(dir);

  g.installed->cars = read_car_table(dir);
  // A stable sort keeps the table's order within a division: divisions 2, 1, 2 become 1, 2, 2 with
  // the two cars of division 2 still in file order.
  std::stable_sort(g.installed->cars.begin(), g.installed->cars.end(),
                   [](const CarInfo& a, const CarInfo& b) { return a.division < b.division; });
  g.installed->tracks = read_track_table(dir);
  std::stable_sort(g.installed->tracks.begin(), g.installed->tracks.end(),
                   [](const TrackInfo& a, const TrackInfo& b) { return a.division < b.division; });
  make_outlines(g.installed->tracks);
  // Read after the sort, so the count comes from the first track of the lowest division; an empty
  // track table gives 3.
  const uint32_t start_laps = g.installed->tracks.empty() ? 3 : g.installed->tracks.front().laps;
  g.installed->horns = load_horn_table(dir);

  const auto exe = kelv_data::game::read_file(dir, "kelv.exe");
  if (exe) g.installed->credits = front::credits(*exe);
  const auto exe_again = kelv_data::game::read_file(dir, "kelv.exe");
  if (exe_again) g.installed->alt_credits = front::alt_credits(*exe_again);
  g.installed->tullinge = read_or_empty(dir, "Data/d3d/tullinge.iff");
  const auto palette = kelv_data::game::read_file(dir, "Data/Default.ACT");
  g.installed->colour_strip =
      front::colour_strip(palette ? std::optional<kelv_data::Bytes>(*palette) : std::nullopt);
  const auto sprpos = kelv_data::game::read_file(dir, "Data/sprpos.dta");
  auto positions =
      sprpos ? kelv_data::sprpos::SpritePos::parse(*sprpos)
             : kelv_data::Result<kelv_data::sprpos::SpritePos>(std::unexpected(std::string()));
  // A missing file and one that fails to parse both end here with the empty table; neither error
  // text is reported.
  g.classic_look->sprite_pos =
      positions ? std::move(*positions) : kelv_data::sprpos::SpritePos::empty();

  g.installed->song_numbers = kelv_audio::audio::song_tracks(dir);
  g.installed->song_lengths = kelv_audio::audio::song_lengths(dir);
  g.installed->song_names = kelv_audio::audio::song_list(dir);

  g.prefs->controls = controls::Controls::load_layouts(dir);
  // This replaces the settings as a whole, so the control name and lap count must be written after
  // it or they would be lost. The control name also needs the layouts loaded just above.
  g.prefs->settings = tuned_menu_values();
  g.prefs->settings.control = g.prefs->controls.active_layout().name;
  g.prefs->settings.laps = start_laps;

  g.screen = Screen::Main;
  g.menu_rng = 6552;
  g.installed->game_dir = std::move(game_dir);
  g.installed->drivers = league::load_profiles(g.installed->game_dir, car_names(g.installed->cars));
  g.apply_bindings();
  return g;
}

}  // namespace kelvrun::front
