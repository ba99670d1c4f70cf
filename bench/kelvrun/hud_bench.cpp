// The HUD's batch build of one frame on the CPU at 1280 x 800, classic and
// glass, eight cars, every element of the frame on (cluster, three clocks,
// position, lap, countdown, a lap flash with record deltas). The counters
// report the vertices the frame pushes.

#include <benchmark/benchmark.h>

#include "kelvrun/hud/driver.hpp"
#include "kelvview/ui/ui.hpp"

namespace {

using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

kelvrun::hud::Frame busy_frame() {
  kelvrun::hud::Frame f;
  f.px = 480.0f / 800;
  f.hud_clock = 12.3f;
  f.speed = 214;
  f.gear = "5";
  f.rev = 0.95f;  // at the redline: the pulse runs
  f.race_ms = 500;
  f.total = 125370;
  f.lap_time = 41000;
  f.best = 40120;
  f.last_lap = 41000;
  f.lap = 3;
  f.laps = 3;
  f.position = 2;
  f.cars_racing = 8;
  f.race = {8, false, true};
  f.split_rows = 8;
  f.pb = true;
  f.note = "Ninja mode!";
  f.recording = true;
  f.lap_flash = kelvview::drive::LapFlash{41000, true, true, -880};
  f.deltas = {-880, 120, std::nullopt};
  for (int i = 0; i < 8; ++i) f.labels.push_back({"Driver", {1, 0.5f, 0.2f, 1}});
  return f;
}

void run(benchmark::State& state, bool glass) {
  const auto frame = busy_frame();
  const Canvas canvas = Canvas::for_window(1280, 800);
  size_t vertices = 0;
  for (auto _ : state) {
    Batch b = Batch::for_hud(shared_ui(), canvas, glass);
    kelvrun::hud::draw_frame(frame, b);
    vertices = b.vertices.size() + b.glow.size();
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.counters["vertices"] = double(vertices);
}

void BM_HudClassic(benchmark::State& state) {
  run(state, false);
}
void BM_HudGlass(benchmark::State& state) {
  run(state, true);
}
BENCHMARK(BM_HudClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudGlass)->Unit(benchmark::kMicrosecond);

}  // namespace
