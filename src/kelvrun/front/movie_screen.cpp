// The movie screens and the upload of the movie's frame into the UI atlas.

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvrun::front {

namespace {

bool on_movie_screen(Screen s) {
  return s == Screen::Intro || s == Screen::LeagueMovie;
}

}  // namespace

void Game::upload_movie_frame(kelvview::render::Gpu* gpu) {
  if (!on_movie_screen(screen) || !movies->movie || !ui) return;
  // Identifies a picture by movie entry, frame and look, so an unchanged one is not converted
  // again. The look is part of it because switching the graphics mode changes the pixels of the
  // same frame.
  const MovieUpload now{
      movies->movie->entry, movies->movie->shown,
      prefs->settings.view.graphics_mode != kelvview::render::GraphicsMode::Remaster};
  if (movies->movie_frame_uploaded && movies->movie_upload == now) return;
  const auto [w, h] = movies->movie->frame_rgba(now.classic, movies->movie_rgba);
  if (w == 0 || h == 0) return;
  const auto rect = ui->upload_movie_frame(w, h, movies->movie_rgba);
  // A failed upload leaves the record untouched, so the next call tries again.
  if (!rect) return;
  // The atlas pixels are already updated at this point; without a GPU only the copy to it is
  // skipped.
  if (gpu) gpu->write_atlas_rect(ui->atlas.pixels(), rect->x, rect->y, rect->w, rect->h);
  movies->movie_upload = now;
  movies->movie_frame_uploaded = true;
}

kelvview::ui::UiLayer draw_movie_screen(const Game& game) {
  if (!game.ui) {
    kelvview::ui::UiLayer empty;
    empty.canvas = kelvview::ui::MOVIE;
    return empty;
  }
  auto batch = kelvview::ui::Batch::with_opacity(*game.ui, kelvview::ui::MOVIE, 1);
  if (game.movies->movie && game.movies->movie_frame_uploaded) {
    const Movie& m = *game.movies->movie;
    const uint32_t w = m.smk.width, h = m.shown_height();
    // Centres the movie: one 100 narrower than the screen starts at 50. The min keeps the unsigned
    // subtraction from wrapping for a wider one, which starts at 0.
    const uint32_t x = (movie::SCREEN[0] - std::min(w, movie::SCREEN[0])) / 2;
    const uint32_t y = (movie::SCREEN[1] - std::min(h, movie::SCREEN[1])) / 2;
    batch.image_tinted(kelvview::ui::atlas_key::MOVIE, float(x), float(y), float(w), float(h),
                       kelvview::ui::WHITE);
  }
  return std::move(batch).into_layer();
}

}  // namespace kelvrun::front
