// Game::draw on llvmpipe: the sample game's classic main menu (background,
// rings, flyers, dial) with the exit question over it, at 640x400 and
// 1280x800 (drawn and read back), and the CPU side alone (the screen's and
// the question's layers and their plan).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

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
    e->gpu->upload_ui_atlas(e->game.ui->atlas.pixels());
    e->game.set_screen(kelvrun::Screen::Main);
    // Settled: the slide-in over, the flyers on their way.
    for (int i = 0; i < 120; ++i) e->game.update(1.0f / 60.0f, {});
    e->game.menu->quit_confirm.open = true;
    return e;
  }();
  return *e;
}

void BM_GameDrawMainWithQuestion(benchmark::State& state) {
  auto& e = env();
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  for (auto _ : state) {
    auto capture = e.gpu->capture_bench(
        w, h,
        [&](gpu::CommandEncoder& enc, const gpu::TextureView& target, const gpu::TextureView& depth,
            uint32_t fw, uint32_t fh) { e.game.draw(*e.gpu, enc, target, depth, fw, fh); });
    if (!capture) {
      state.SkipWithError(capture.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.gpu->read_capture(std::move(*capture)));
  }
}
BENCHMARK(BM_GameDrawMainWithQuestion)
    ->Args({640, 400})
    ->Args({1280, 800})
    ->Unit(benchmark::kMillisecond);

void BM_GameDrawCpuSide(benchmark::State& state) {
  auto& e = env();
  for (auto _ : state) {
    auto layers = kelvrun::front::frame_layers(e.game, 1280, 800);
    benchmark::DoNotOptimize(kelvrun::front::plan_draw(layers));
  }
}
BENCHMARK(BM_GameDrawCpuSide)->Unit(benchmark::kMicrosecond);

}  // namespace
