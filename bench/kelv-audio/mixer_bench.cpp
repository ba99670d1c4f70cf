// Mixing speed: voices rendered at 44.1 kHz stereo, in device-sized buffers
// (1024 frames, about 23 ms). The items-per-second counter is voice-seconds of
// output per wall-clock second: how many voices one core could mix in real time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kelv-audio/mixer.hpp"
#include "kelv-audio/output.hpp"

using namespace kelv_audio;

namespace {

// Times three steps of audio output separately: mixing looping voices, mixing a fed music stream,
// and converting floats to 16-bit samples. Each benchmark makes its own input and output buffers
// before its loop, so setup stays out of the measurement.
constexpr size_t FRAMES = 1024;
constexpr uint32_t RATE = 44100;

mixer::Sound noise_sound(size_t n) {
  std::vector<float> s(n);
  uint32_t x = 12345;
  for (float& v : s) {
    // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same noise on every run.
    // The top 24 bits, 0 to 16777215, fit a float exactly and map to -1 up to just under 1.
    x = x * 1664525u + 1013904223u;
    v = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
  }
  return {std::make_shared<const std::vector<float>>(std::move(s)), 22050, std::nullopt};
}

void BM_MixVoices(benchmark::State& state) {
  const auto voices = static_cast<int>(state.range(0));
  mixer::Mixer m;
  m.out_rate = RATE;
  m.master = 0.45f;
  const mixer::Sound s = noise_sound(1 << 16);
  // Pitch rises with k, from 0.7 for the first voice to 7.05 for k = 127.
  for (int k = 0; k < voices; ++k) {
    // Engine-like loops at assorted pitches and pans.
    m.play(s, {.gain = 0.3f,
               .pitch = 0.7f + 0.05f * static_cast<float>(k),
               .pan = std::sin(static_cast<float>(k)),
               .looping = true});
  }
  std::vector<float> buf(FRAMES * 2);
  for (auto _ : state) {
    m.mix(buf, 2);
    benchmark::DoNotOptimize(buf.data());
  }
  // Voice-seconds rendered.
  state.SetItemsProcessed(state.iterations() * voices * static_cast<int64_t>(FRAMES));
  // One iteration with 8 voices adds 8 * 1024 / 44100, about 0.186; kIsRate divides the sum by the
  // measured time.
  state.counters["voices_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * voices * FRAMES / RATE,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

void BM_MixWithMusic(benchmark::State& state) {
  mixer::Mixer m;
  auto [stream, feed] = music::feed(RATE, 1.0f);
  m.set_music(std::move(stream));
  std::vector<float> chunk(FRAMES * 2, 0.25f);
  std::vector<float> buf(FRAMES * 2);
  for (auto _ : state) {
    // One chunk goes in for each buffer mixed, both 2048 floats long, and the cost of sending is
    // timed too.
    feed.tx.send(music::MusicChunk{chunk, RATE});
    m.mix(buf, 2);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(FRAMES));
}
BENCHMARK(BM_MixWithMusic);

void BM_ConvertI16(benchmark::State& state) {
  std::vector<float> src(FRAMES * 2, 0.3f);
  std::vector<int16_t> dst(src.size());
  for (auto _ : state) {
    audio::convert(src, audio::SampleFormat::I16, dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts single samples, 2048 per iteration, not stereo frames.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ConvertI16);

}  // namespace
