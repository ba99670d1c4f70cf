// The classic main menu frame: the background's rings and three flyers over
// back.tga, the dial, one glitching element (a running glitch on the first
// item) and one sliding element's strips, built on the CPU and then drawn at
// 640 x 400 on the GPU (llvmpipe in CI).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/slide_fx.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun::front;
using kelvview::render::Gpu;

constexpr uint32_t W = 640, H = 400;

struct Menu {
  kelv_test::TempDir dir;
  Game game;
};

Menu& menu() {
  static Menu* m = [] {
    auto* m = new Menu;
    if (!kelv_sample::write_sample_game(m->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    m->game = Game::load(m->dir.path());
    m->game.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
    m->game.set_screen(kelvrun::Screen::Main);
    m->game.classic_look->menu_fx.clock = 5000;
    return m;
  }();
  return *m;
}

// One frame's layer: the settled main menu with a running glitch on slot 6
// and the strips of one element sliding in with kind 5.
kelvview::ui::UiLayer build_frame(Game& g, uint32_t n) {
  g.screen_time = 2.0f + float(n % 64) / 30.0f;  // a new menu frame each time
  g.classic_look->glitches.counters[6] = 10;     // the first item glitches
  auto layers = draw_screen(g, W, H);
  auto layer = std::get<kelvview::ui::UiLayer>(std::move(layers[0]));
  kelvview::ui::Batch extra = kelvview::ui::Batch::for_hud(*g.ui, layer.canvas, false);
  uint32_t state = n, hash = n * 7;
  const auto mesh = slide_fx::build_mesh(5, 40, 128, 7, 20, state, hash);
  slide_fx::blit_rows(extra, kelvview::ui::atlas_key::menu_sprite("tmul", 0), 200, 120, 96, mesh);
  const uint32_t base = uint32_t(layer.vertices.size());
  layer.vertices.insert(layer.vertices.end(), extra.vertices.begin(), extra.vertices.end());
  for (uint32_t i : extra.indices) layer.indices.push_back(base + i);
  return layer;
}

void BM_ClassicMainFrameBuild(benchmark::State& state) {
  Game& g = menu().game;
  uint32_t n = 0;
  size_t verts = 0;
  for (auto _ : state) {
    auto layer = build_frame(g, n++);
    verts = layer.vertices.size();
    benchmark::DoNotOptimize(layer.vertices.data());
  }
  state.counters["vertices"] = double(verts);
}
BENCHMARK(BM_ClassicMainFrameBuild)->Unit(benchmark::kMicrosecond);

void BM_ClassicMainFrameDraw(benchmark::State& state) {
  Game& g = menu().game;
  auto r = kelv_test::open_headless_renderer();
  auto& gpu = r.gpu;
  auto* device = &r.device;
  gpu->upload_ui_atlas(g.ui->atlas.pixels());
  auto colour = device
                    ->create_texture({.label = "frame",
                                      .size = {W, H, 1},
                                      .format = gpu::TextureFormat::Rgba8Unorm,
                                      .usage = gpu::TextureUsage::RenderAttachment})
                    .create_view();
  uint32_t n = 0;
  for (auto _ : state) {
    const auto layer = build_frame(g, n++);
    auto enc = device->create_command_encoder({.label = "menu"});
    gpu->upload_ui_verts(enc, colour, W, H, layer.canvas, layer.triangles(),
                         std::array<float, 3>{0, 0, 0}, nullptr);
    auto index = device->queue().submit(enc.finish());
    device->poll(true, index);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassicMainFrameDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
