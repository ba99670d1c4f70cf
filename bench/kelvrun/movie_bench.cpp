// Movie playback per shown frame on the sample game's first intro movie
// (320 x 120 shown as 320 x 240, 100 ms a frame): the update that decodes one
// frame ahead and drops the passed one, the RGBA conversion, and the upload
// into the CPU atlas and the GPU atlas texture, as Game::prepare_render does
// it, then a submission that carries the texture write to the GPU (waited
// for). The fps counter is the frames per second this sustains; the label
// names the movie's own frame rate.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <span>

#include "game_bench_env.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"

namespace {

using kelvrun::front::Game;
using kelvrun::front::Movie;

void BM_MovieShownFrame(benchmark::State& state) {
  static auto* e = kelv_bench::open_game_bench_env([](Game& g) {
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  });
  e->gpu->upload_ui_atlas(e->game.ui->atlas.pixels());
  Game& g = e->game;
  auto open = [&] {
    auto m = Movie::open(g.installed->game_dir, 0);
    if (!m) std::fprintf(stderr, "%s\n", m.error().c_str()), std::abort();
    g.movies->movie = std::move(*m);
    g.movies->movie_frame_uploaded = false;
  };
  g.screen = kelvrun::Screen::Intro;
  open();
  g.movies->movie->update(0.0f);
  const double period = double(g.movies->movie->smk.frame_us) / 1e6;
  int64_t frames = 0;
  for (auto _ : state) {
    if (g.movies->movie->finished()) {
      state.PauseTiming();
      open();
      g.movies->movie->update(0.0f);
      state.ResumeTiming();
    }
    g.movies->movie->update(float(period));
    g.upload_movie_frame(e->gpu.get());
    // A frame's submission takes the staged texture write to the GPU.
    e->device.poll(true, e->gpu->queue.submit(std::span<const gpu::CommandBuffer>{}));
    ++frames;
  }
  state.SetItemsProcessed(frames);
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.SetLabel(fmt::format("{}x{} shown, movie {:.0f} fps", g.movies->movie->smk.width,
                             g.movies->movie->shown_height(), 1.0 / period));
}
BENCHMARK(BM_MovieShownFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
