// The HUD's batch build of one frame on the CPU at 1280 x 800, classic and
// glass, eight cars, every element of the frame on (cluster, three clocks,
// position, lap, countdown, a lap flash with record deltas); and the glass
// frame with the map, seven plates, three arrows and the live gaps too. The
// counters report the vertices and indices the frame pushes (both lists) and
// the bytes they take.

#include <benchmark/benchmark.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvview/ui/ui.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

// The sample game: its HUD sheet, digit sprites, fonts and track.
const kelvrun::front::Game& shared_game() {
  static const auto game = [] {
    kelv_test::TempDir dir;
    kelv_sample::write_sample_game(dir.path());
    return kelvrun::front::Game::load(dir.path());
  }();
  return game;
}
const Ui& shared_ui() {
  return *shared_game().ui;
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
  f.name_plates = 1;
  f.camera.eye = {0, 2, 0};
  f.minimap = kelvrun::hud::classic::Minimap{};
  for (int i = 0; i < 8; ++i) {
    f.plate_points.push_back({size_t(i), {float(i) - 4, 1.8f, -10.0f - 5 * float(i)}});
    f.minimap->positions.push_back({float(i) * 10, 0, float(i) * 5});
    f.minimap->colours.push_back({1, 0.5f, 0.2f, 1});
    f.minimap->cars.push_back({size_t(i), uint32_t(i + 1)});
  }
  f.minimap->numbers = true;
  f.split_rows = 8;
  f.pb = true;
  f.note = "Ninja mode!";
  f.recording = true;
  f.lap_flash = kelvview::drive::LapFlash{41000, true, true, -880};
  f.deltas = {-880, 120, std::nullopt};
  for (int i = 0; i < 8; ++i) f.labels.push_back({"Driver", {1, 0.5f, 0.2f, 1}});
  return f;
}

// The busy frame with the glass look's own elements on as well: the track
// map with eight dots, seven name plates in the glass style, three
// proximity arrows and the live gap block.
kelvrun::hud::Frame full_glass_frame() {
  auto f = busy_frame();
  f.name_plates = 2;
  f.plate_points.resize(7);
  for (int i = 0; i < 8; ++i) {
    f.places.push_back(uint32_t(i + 1));
    f.row_cars.push_back({"Driver", {255, 128, 50}});
  }
  const auto& entry = shared_game().installed->tracks.at(0);
  if (entry.shape) {
    kelvrun::hud::Frame::GlassMap m;
    m.track = &*entry.shape;
    m.info = entry.map_info;
    for (size_t i = 0; i < 8; ++i) {
      kelvrun::hud::glass::MapDot d;
      const auto& p = entry.shape->outline[i * entry.shape->outline.size() / 8];
      d.position = {p.x, p.y, p.z};
      d.me = i == 1;
      d.place = uint32_t(i + 1);
      m.dots.push_back(d);
    }
    f.glass_map = std::move(m);
  }
  f.arrow_camera = {{0, 2, 0}, 0, -0.1f};
  for (int i = 0; i < 3; ++i) {
    kelvrun::hud::Arrow a;
    a.origin = {float(i) - 1, 0.5f, 6};
    a.dir = {0, 0, 1};
    a.side = {1, 0, 0};
    a.up = {0, 1, 0};
    a.red = 0.5f;
    a.alpha = 1;
    a.view = {-6, 1, 1.5f};
    f.arrows.push_back(a);
  }
  f.toggles.live_gaps = true;
  f.lap_flash.reset();
  f.lap = 2;
  for (int i = 0; i < 3; ++i) {
    kelvrun::hud::glass::SplitRow r;
    r.name = "Driver";
    r.position = uint32_t(i + 1);
    r.gap = kelvrun::hud::glass::SplitGap::time(1000 * (i - 1));
    f.live_rows.push_back(r);
  }
  return f;
}

// close: the map in its turning Close view, the player moving along the
// track's outline a step a frame, so the map's track is built anew each
// frame as in a race (the Circuit view keeps it while its input holds).
void run(benchmark::State& state, bool glass, bool full = false, bool close = false) {
  auto frame = full ? full_glass_frame() : busy_frame();
  const Canvas canvas = Canvas::for_window(1280, 800);
  const auto* shape = shared_game().installed->tracks.at(0).shape
                          ? &*shared_game().installed->tracks.at(0).shape
                          : nullptr;
  size_t vertices = 0, indices = 0, step = 0;
  {
    // One untimed frame first: the map's kept meshes are built there, as in
    // the first frame of a race.
    Batch b = Batch::for_hud(shared_ui(), canvas, glass);
    kelvrun::hud::draw_frame(frame, b);
  }
  for (auto _ : state) {
    if (close && frame.glass_map && shape && !shape->outline.empty()) {
      const auto& p = shape->outline[step++ % shape->outline.size()];
      frame.glass_map->view = {true, {p.x, p.y, p.z}, 300, 0.01f * float(step % 628)};
    }
    Batch b = Batch::for_hud(shared_ui(), canvas, glass);
    kelvrun::hud::draw_frame(frame, b);
    vertices = b.vertices.size() + b.glow.size();
    indices = b.indices.size() + b.glow_indices.size();
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.counters["vertices"] = double(vertices);
  state.counters["indices"] = double(indices);
  state.counters["bytes"] =
      double(vertices * sizeof(kelvview::ui::UiVertex) + indices * sizeof(uint32_t));
}

void BM_HudClassic(benchmark::State& state) {
  run(state, false);
}
void BM_HudGlass(benchmark::State& state) {
  run(state, true);
}
void BM_HudGlassFull(benchmark::State& state) {
  run(state, true, true);
}
void BM_HudGlassFullCloseMap(benchmark::State& state) {
  run(state, true, true, true);
}
BENCHMARK(BM_HudClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudGlassFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudGlassFullCloseMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudGlass)->Unit(benchmark::kMicrosecond);

}  // namespace
