// Mesh building for the 2D layer: single tessellations and a busy menu frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/vector/mesh.hpp"

using namespace kelvview::ui::vector;
namespace ui = kelvview::ui;

namespace {

const Colour PANEL{0.02f, 0.03f, 0.05f, 0.8f};
const Colour ICE{190 / 255.0f, 230 / 255.0f, 1, 1};
const Colour ORANGE{1, 154 / 255.0f, 60 / 255.0f, 1};

// What a busy modern menu page draws: 40 panels with shadow, fringed fill and
// outline; 100 rules; a dial of 50 ticks; 20 graph polylines; 10 shaded dials
// with a hue ring; 10 glowing outlines. About 400 shape operations, each widget
// built as its own mesh and appended to the frame's batch, as screens do.
void draw_frame(ui::Batch& b, float px) {
  for (int i = 0; i < 40; ++i) {
    float x = float(i % 8) * 100 + 10, y = float(i / 8) * 90 + 10;
    auto rr = rounded_rect(x, y, 90, 80, 8);
    Mesh m;
    m.shadow_offset(rr, 0, 3, 6, {0, 0, 0, 0.5f});
    m.fill(rr, PANEL, px);
    m.stroke(rr, true, 1, false, ICE, px);
    b.mesh(m);
  }
  Mesh rules;
  for (int i = 0; i < 100; ++i) {
    float y = float(i) * 4;
    rules.stroke(std::vector<Point>{{10, y}, {300, y}}, false, 1, false, ICE, px);
  }
  rules.ticks({600, 300}, 60, 50, 8, 1.5f, ICE, 0, px);
  b.mesh(rules);
  for (int i = 0; i < 20; ++i) {
    std::vector<Point> graph;
    for (int k = 0; k < 40; ++k) {
      graph.push_back(
          {float(k) * 10, 400 + float(i) * 3 + 20 * std::sin(float(k) * 0.3f + float(i))});
    }
    Mesh m;
    m.stroke(graph, false, 2, true, ORANGE, px);
    b.mesh(m);
  }
  for (int i = 0; i < 10; ++i) {
    Point c{80 + float(i) * 70, 600};
    Mesh m;
    m.disc_gradient(c, 30, {c[0], c[1] - 12}, ICE, PANEL, 96);
    m.hue_ring(
        c, 32, 36, 96,
        [](float a) {
          return Colour{std::cos(a) * 0.5f + 0.5f, 0.5f, 1, 1};
        },
        px);
    b.mesh(m);
  }
  for (int i = 0; i < 10; ++i) {
    Mesh m;
    m.glow_stroke(rounded_rect(float(i) * 80, 700, 70, 30, 6), true, 2, 4, ORANGE);
    b.mesh(m);
  }
}

const ui::Ui& bench_ui() {
  static const auto* u = new ui::Ui();
  return *u;
}

void BM_MenuFrame(benchmark::State& state) {
  const ui::Ui& u = bench_ui();
  size_t verts = 0;
  for (auto _ : state) {
    auto b = ui::Batch::create(u, ui::Canvas::for_window(1920, 1080));
    draw_frame(b, 1.5f);
    verts = b.vertices.size() + b.glow.size();
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.counters["ui verts"] = double(verts);
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

void BM_FillRoundedRectWithFringe(benchmark::State& state) {
  auto rr = rounded_rect(0, 0, 200, 100, 12);
  for (auto _ : state) {
    Mesh m;
    m.fill(rr, PANEL, 1);
    benchmark::DoNotOptimize(m.indices.data());
  }
}
BENCHMARK(BM_FillRoundedRectWithFringe)->Unit(benchmark::kMicrosecond);

void BM_LayeredStroke40Points(benchmark::State& state) {
  std::vector<Point> graph;
  for (int k = 0; k < 40; ++k) graph.push_back({float(k) * 10, 20 * std::sin(float(k) * 0.3f)});
  for (auto _ : state) {
    Mesh m;
    m.stroke(graph, false, 2, true, ORANGE, 1);
    benchmark::DoNotOptimize(m.indices.data());
  }
}
BENCHMARK(BM_LayeredStroke40Points)->Unit(benchmark::kMicrosecond);

}  // namespace
