// Costs of reading a tunable cell, of applying a tune text over a registry of
// the program's size, and of patching a large shader source.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "kelv-tune/overrides.hpp"
#include "kelv-tune/text.hpp"
#include "kelv-tune/tune.hpp"
#include "kelv-tune/wgsl.hpp"

namespace tune = kelv_tune::tune;

namespace {

constinit tune::F32Cell bench_cell{0.5f};

// A registry of n f32 tunables in 20 modules: m0::T0 .. m19::T{n-1}.
struct Registry {
  std::vector<std::unique_ptr<tune::F32Cell>> cells;
  std::vector<std::string> names, modules;
  std::vector<tune::Tunable> records;

  explicit Registry(size_t n) {
    names.reserve(n);
    modules.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      cells.push_back(std::make_unique<tune::F32Cell>(1.0f));
      names.push_back(fmt::format("T{}", i));
      modules.push_back(fmt::format("kelv_bench::m{}", i % 20));
    }
    for (size_t i = 0; i < n; ++i)
      records.emplace_back(
          tune::TunableInfo{names[i], "bench.cpp", modules[i], " x\n range: 0..10\n"}, *cells[i]);
  }
};

void BM_LoadF32(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tune::load_f32(bench_cell));
}
BENCHMARK(BM_LoadF32);

// 337 tunables (the program's count), a text that sets each of them once.
void BM_ApplyText(benchmark::State& state) {
  Registry reg(337);
  std::string text;
  for (size_t i = 0; i < reg.records.size(); ++i)
    text += fmt::format("{}::{} 2.5\n", reg.modules[i], reg.names[i]);
  for (auto _ : state) benchmark::DoNotOptimize(tune::apply_text(text, reg.records));
  state.SetItemsProcessed(state.iterations() * int64_t(reg.records.size()));
}
BENCHMARK(BM_ApplyText);

// A 120 kB source with its constants at the end, and eight overrides of it.
void BM_ApplyOverrides(benchmark::State& state) {
  std::string source;
  while (source.size() < 120'000) source += "  let x = textureSample(t, s, uv) * 0.5;\r\n";
  for (int i = 0; i < 8; ++i) source += fmt::format("const C{}: f32 = 1.0;\r\n", i);
  for (int i = 0; i < 8; ++i) tune::set_wgsl_override("bench.wgsl", fmt::format("C{}", i), "2.0");
  std::string scratch;
  for (auto _ : state)
    benchmark::DoNotOptimize(kelv_tune::wgsl::apply_overrides("bench.wgsl", source, scratch));
  state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_ApplyOverrides);

void BM_ApplyOverridesNone(benchmark::State& state) {
  std::string source(120'000, 'x');
  std::string scratch;
  for (auto _ : state)
    benchmark::DoNotOptimize(kelv_tune::wgsl::apply_overrides("none.wgsl", source, scratch));
}
BENCHMARK(BM_ApplyOverridesNone);

}  // namespace
