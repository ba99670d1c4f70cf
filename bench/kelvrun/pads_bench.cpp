// One frame's pad work with four pads connected: Controls::poll (a few
// stick and trigger events queued) and Controls::car_input.

#include <benchmark/benchmark.h>

#include "kelvrun/controls/pads.hpp"
#include "kelvrun/controls/pads_fake.hpp"

namespace {

using namespace kelvrun::controls;

void BM_PollAndCarInputFourPads(benchmark::State& state) {
  FakePadDriver pads;
  for (uint32_t i = 1; i <= 4; ++i) pads.state->pads.push_back({i, "Pad", std::nullopt, true});
  Controls c = Controls::built_in();
  c.init_pads(pads.service());
  const std::set<KeyCode> keys = {KeyCode::ArrowUp};
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 0.9f ? -0.9f : x + 0.01f;
    for (uint32_t i = 1; i <= 4; ++i) {
      pads.move(i, PadAxis::LeftStickX, x);
      pads.trigger(i, PadButton::RightTrigger2, x * x);
    }
    auto menu = c.poll();
    auto in = c.car_input(keys);
    benchmark::DoNotOptimize(menu.data());
    benchmark::DoNotOptimize(in.value.data());
  }
}
BENCHMARK(BM_PollAndCarInputFourPads)->Unit(benchmark::kMicrosecond);

}  // namespace
