// Text layout: a screenful of labels (what a busy modern page draws each
// frame) into a batch with the field atlas, and the same texts measured only.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/text.hpp"

namespace ui = kelvview::ui;
using kelvview::ui::font::HudFont;

namespace {

const ui::Ui& bench_ui() {
  static const auto* u = new ui::Ui();
  return *u;
}

// 240 labels: names, times, captions and headings over six fonts, about
// 3,000 characters in all.
struct Label {
  HudFont font;
  std::string text;
  ui::TextStyle style;
};
const std::vector<Label>& labels() {
  static const auto* all = [] {
    auto* v = new std::vector<Label>;
    const HudFont fonts[] = {HudFont::Glass, HudFont::GlassMed, HudFont::Caption,
                             HudFont::Label, HudFont::Clock,    HudFont::Arrow};
    for (int i = 0; i < 240; ++i) {
      ui::TextStyle s;
      s.size = 8 + float(i % 5) * 2;
      s.spacing = float(i % 3) * 0.5f;
      s.glow_width = i % 4 == 0 ? 1.0f : 0.0f;
      s.slant = i % 7 == 0 ? 8.0f : 0.0f;
      v->push_back({fonts[i % 6],
                    fmt::format("DRIVER {:02} LAP 1:{:02}.{:03}", i, i % 60, i * 7 % 1000), s});
    }
    return v;
  }();
  return *all;
}

void BM_ScreenOfLabels(benchmark::State& state) {
  const auto& u = bench_ui();
  u.sdf();  // the field atlas is built once per run, outside the timing
  for (auto _ : state) {
    auto b = ui::Batch::create(u, ui::Canvas::for_window(1920, 1080));
    float y = 0;
    for (const auto& l : labels()) y += b.text(l.font, l.text, 10, y, l.style) * 0.001f;
    benchmark::DoNotOptimize(b.vertices.data());
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(labels().size()));
}
BENCHMARK(BM_ScreenOfLabels)->Unit(benchmark::kMicrosecond);

void BM_MeasureLabels(benchmark::State& state) {
  for (auto _ : state) {
    float w = 0;
    for (const auto& l : labels()) w += kelvview::ui::text_width(l.font, l.text, l.style);
    benchmark::DoNotOptimize(w);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(labels().size()));
}
BENCHMARK(BM_MeasureLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
