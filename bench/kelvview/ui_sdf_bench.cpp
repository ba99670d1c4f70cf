// The signed-distance-field atlas: the whole build for every embedded-font
// slot on the system's threads (16 on the team's machines), and the exact
// distance transform of one glyph mask.
#include <benchmark/benchmark.h>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/sdf/build.hpp"
#include "kelvview/ui/sdf/field.hpp"

namespace ui = kelvview::ui;
namespace ui_sdf = kelvview::ui::sdf;
namespace ui_font = kelvview::ui::font;

namespace {

const ui::Atlas& bench_atlas() {
  static const auto* a = new ui::Atlas();
  return *a;
}

void BM_BuildAtlasAllSlots(benchmark::State& state) {
  const auto& atlas = bench_atlas();
  ui_font::font(ui_font::HudFont::Label);  // the font table is built once per run
  size_t tiles = 0;
  for (auto _ : state) {
    auto a = ui_sdf::build_atlas(atlas, nullptr, nullptr);
    tiles = a.font_glyphs.size();
    benchmark::DoNotOptimize(a.texels.data());
  }
  state.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_BuildAtlasAllSlots)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlyphField(benchmark::State& state) {
  auto mask = ui_font::rasterize_glyphs(ui_font::HudFont::Glass, U'W', 3);
  for (auto _ : state) {
    auto v = ui_sdf::signed_field(mask->cells, mask->width, mask->height, 2, 8);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_GlyphField)->Unit(benchmark::kMicrosecond);

}  // namespace
