// One widget-heavy modern menu frame built on one core: a 40-row table with
// tags, portraits and checkboxes, 12 slot cards, a bezel and a glass disc,
// and a 1,000-point track outline projected and split into its sectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/menu_modern/widgets.hpp"

using namespace kelvrun::menu_modern;
namespace ui = kelvview::ui;

namespace {

struct Outline {
  std::vector<std::array<float, 3>> world;
  std::vector<float> distances;
};

Outline make_outline() {
  Outline o;
  for (int i = 0; i < 1000; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * float(i) / 1000;
    o.world.push_back({300 * std::cos(a), 2 * std::sin(3 * a), 200 * std::sin(a)});
    o.distances.push_back(float(i));
  }
  return o;
}

void draw_frame(Batch& b, const MenuLayout& l, const Outline& track) {
  for (int i = 0; i < 40; ++i) {
    const float y = 40 + float(i) * 10.5f;
    const RowFlags flags{i == 7, i == 12, i == 8 || i == 13};
    draw_table_frame(b, l, 640, 1100, 15, y, i > 0, flags, 0.5f);
    float x = l.centred(120, 0)[0];
    x += draw_tag(b, l, i % 3 ? "BEST" : "NEW", x, y, i % 3 ? G_S1 : G_ORANGE, 0.55f) + 4;
    draw_portrait(b, l, "duo:nobody.tga", "Driver", {x, y, 46 * l.scale, 29 * l.scale});
    Mesh box;
    draw_checkbox(box, l, x + 40, y, 16, 4, i % 2 == 0, 1);
    b.mesh(box);
  }
  for (int i = 0; i < 12; ++i)
    draw_slot_card(b, l, {80 + float(i % 3) * 380, 120 + float(i / 3) * 120, 340, 100}, i == 4,
                   0.5f);
  Mesh dial;
  const Point c = l.centred(622, 288);
  draw_bezel(dial, l, c, 186 * l.scale);
  DiscStyle disc;
  disc.gloss = 0.28f;
  disc.shadow = 0.45f;
  draw_hatched_disc(dial, l, c, 170 * l.scale, disc);
  b.mesh(dial);
  MapView view{0, 500, 0, 30, 32, 40, c[0], c[1], 0.8f};
  const auto points = project_track_map(track.world, view);
  const auto sectors = split_sectors(track.distances, {333, 666}, points);
  Mesh map;
  const Colour tones[3] = {G_S1, G_S2, G_S3};
  for (int k = 0; k < 3; ++k) map.stroke(sectors[k], false, 2 * l.scale, true, tones[k], l.pixel);
  b.mesh(map);
}

void BM_WidgetFrame(benchmark::State& state) {
  static const auto* ui = new ui::Ui();
  ui->sdf();  // the field atlas is built once per run, outside the timing
  const auto canvas = ui::Canvas::for_window(1920, 1080);
  const auto layout = MenuLayout::for_window(1920, 1080);
  const Outline track = make_outline();
  size_t vertices = 0, indices = 0;
  for (auto _ : state) {
    auto b = Batch::create(*ui, canvas);
    draw_frame(b, layout, track);
    vertices = b.vertices.size();
    indices = b.indices.size();
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.counters["vertices"] = double(vertices);
  state.counters["indices"] = double(indices);
}
BENCHMARK(BM_WidgetFrame)->Unit(benchmark::kMicrosecond);

// The same frame into a batch whose lists keep their capacity from the
// previous frame: the cost of the geometry without the allocation.
void BM_WidgetFrameWarm(benchmark::State& state) {
  static const auto* ui = new ui::Ui();
  ui->sdf();
  const auto canvas = ui::Canvas::for_window(1920, 1080);
  const auto layout = MenuLayout::for_window(1920, 1080);
  const Outline track = make_outline();
  auto b = Batch::create(*ui, canvas);
  for (auto _ : state) {
    b.clear();
    draw_frame(b, layout, track);
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.counters["vertices"] = double(b.vertices.size());
  state.counters["indices"] = double(b.indices.size());
}
BENCHMARK(BM_WidgetFrameWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
