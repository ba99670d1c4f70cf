// Game::load of the sample game: the whole start-up read of the installed
// game (art, tables, track shapes, horns, credits, songs, layouts, profiles).

#include <benchmark/benchmark.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

void BM_GameLoadSample(benchmark::State& state) {
  kelv_test::TempDir dir;
  if (!kelv_sample::write_sample_game(dir.path())) {
    state.SkipWithError("sample game not written");
    return;
  }
  for (auto _ : state) {
    auto g = kelvrun::front::Game::load(dir.path());
    benchmark::DoNotOptimize(g.installed->cars.data());
  }
}
BENCHMARK(BM_GameLoadSample)->Unit(benchmark::kMillisecond);

}  // namespace
