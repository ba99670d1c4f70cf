// Game::draw on llvmpipe: a frame with the classic exit question over the
// screen at 640x400 and 1280x800 (drawn and read back), and the CPU side
// alone (the frame's layers and their plan).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelvrun/front/draw.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "support/headless_renderer.hpp"

namespace {

using kelvrun::front::Game;
using kelvview::render::Gpu;

struct Env {
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<Gpu> gpu;
  Game game;
};

Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    auto r = kelv_test::open_headless_renderer();
    e->adapter = r.adapter;
    e->device = r.device;
    e->gpu = std::move(r.gpu);
    e->game.ui = std::make_shared<kelvview::ui::Ui>();
    e->gpu->upload_ui_atlas(e->game.ui->atlas.pixels());
    e->game.quit_confirm = true;
    return e;
  }();
  return *e;
}

void BM_GameDrawDialog(benchmark::State& state) {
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
BENCHMARK(BM_GameDrawDialog)->Args({640, 400})->Args({1280, 800})->Unit(benchmark::kMillisecond);

void BM_GameDrawCpuSide(benchmark::State& state) {
  auto& e = env();
  for (auto _ : state) {
    auto layers = kelvrun::front::frame_layers(e.game, 1280, 800);
    benchmark::DoNotOptimize(kelvrun::front::plan_draw(layers));
  }
}
BENCHMARK(BM_GameDrawCpuSide)->Unit(benchmark::kMicrosecond);

}  // namespace
