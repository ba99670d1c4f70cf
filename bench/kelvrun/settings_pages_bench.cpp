// The modern Graphics screen on its Detail page (40 rows, the info card, the
// hint bar) at 640 x 400: its layers built on the CPU, and the whole frame
// drawn on the GPU (llvmpipe in CI) and read back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelvrun/front/classic/display_snapshot.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;
using kelvview::render::Gpu;

struct Env {
  kelv_test::TempDir dir;
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<Gpu> gpu;
  Game game;
};

Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    if (!kelv_sample::write_sample_game(e->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    auto r = kelv_test::open_headless_renderer();
    e->adapter = r.adapter;
    e->device = r.device;
    e->gpu = std::move(r.gpu);
    e->game = Game::load(e->dir.path());
    Game& g = e->game;
    g.settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    g.settings.view.modern_menu = true;
    g.screen = Screen::Graphics;
    g.display_snapshot = kelvrun::front::snapshot_display_settings(g.settings);
    g.display_snapshot->page = 1;  // Detail
    g.cursor = 20;
    g.screen_time = 0.3f;
    kelvrun::shell::front_calls::prepare_render(g, *e->gpu);
    return e;
  }();
  return *e;
}

void BM_GraphicsScreenBuild(benchmark::State& state) {
  Game& g = env().game;
  for (auto _ : state) {
    auto layers = kelvrun::menu_modern::draw_graphics_options(g, 640, 400);
    benchmark::DoNotOptimize(layers.data());
  }
}
BENCHMARK(BM_GraphicsScreenBuild)->Unit(benchmark::kMillisecond);

void BM_GraphicsScreenDraw(benchmark::State& state) {
  auto& e = env();
  for (auto _ : state) {
    auto capture = e.gpu->capture_bench(
        640, 400,
        [&](gpu::CommandEncoder& enc, const gpu::TextureView& target, const gpu::TextureView& depth,
            uint32_t fw, uint32_t fh) {
          kelvrun::shell::front_calls::draw(e.game, *e.gpu, enc, target, depth, fw, fh);
        });
    if (!capture) {
      state.SkipWithError(capture.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.gpu->read_capture(std::move(*capture)));
  }
}
BENCHMARK(BM_GraphicsScreenDraw)->Unit(benchmark::kMillisecond);

}  // namespace
