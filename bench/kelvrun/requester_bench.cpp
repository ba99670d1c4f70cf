// The text requester over the personal screen at 640 x 400: the on-screen
// keyboard's overlay (43 keys, panel, text field, hints) built on the CPU,
// and the whole frame drawn on the GPU (llvmpipe in CI) and read back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelvrun/front/game.hpp"
#include "kelvrun/menu_modern/text_requester.hpp"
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
    g.screen = Screen::Personal;
    g.pad_last = true;
    g.settings.player_name = "DRIVER";
    g.text_entry = kelvrun::front::TextEntry{0, g.settings.player_name};
    g.keyboard_focus = 17;
    g.screen_time = 0.3f;
    kelvrun::shell::front_calls::prepare_render(g, *e->gpu);
    return e;
  }();
  return *e;
}

void BM_RequesterOverlayBuild(benchmark::State& state) {
  Game& g = env().game;
  size_t vertices = 0;
  for (auto _ : state) {
    auto layer = kelvrun::menu_modern::requester::draw_overlay(g, 640, 400);
    vertices = layer.vertices.size();
    benchmark::DoNotOptimize(layer.vertices.data());
  }
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_RequesterOverlayBuild)->Unit(benchmark::kMicrosecond);

void BM_RequesterOverPersonalDraw(benchmark::State& state) {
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
BENCHMARK(BM_RequesterOverPersonalDraw)->Unit(benchmark::kMillisecond);

}  // namespace
