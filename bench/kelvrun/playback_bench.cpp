// Seeks in the replay of the sample game's 8-car, 3-lap demo, every car
// placed from the file: a backward seek (restore and at most a keyframe
// spacing re-simulated), the worst backward seek (to just before the next
// keyframe, so the whole spacing is re-simulated) and a forward seek past the
// keyframes, for keyframe spacings of 250, 500 and 1000 ms. Counters: the
// slowest seek of a run in thread CPU time, and the keyframes' memory for
// the whole race.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

#include "kelv-data/qde.hpp"
#include "kelvrun/playback/playback.hpp"
#include "kelvrun/playback/session_race.hpp"
#include "sample_demo.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvrun::playback::Playback;

struct Fixture {
  kelv_test::TempDir dir;
  kelv_data::qde::Qde demo;
  bool ok = false;
  Fixture() {
    if (!kelv_sample::write_sample_game(dir.path())) return;
    auto q = kelv_data::qde::Qde::load(dir.path() / "Demos" / kelv_sample::SAMPLE_DEMO);
    if (!q) return;
    demo = std::move(*q);
    ok = true;
  }
};

// The calling thread's CPU time (ms): a seek's own cost, whatever else the
// machine runs meanwhile.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

Fixture& fixture() {
  static Fixture f;
  return f;
}

kelvview::drive::Session race(const Fixture& f) {
  return std::move(*kelvview::drive::Session::load(
      f.dir.path(), 1, std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 1, 2}, 7, std::nullopt,
      kelv_sim::race::Difficulty(1), 3, true, std::nullopt));
}

// A fresh race of the demo and its playback with keyframes every key_ms.
struct Watching {
  kelvview::drive::Session session;
  Playback pb;
  kelvrun::playback::SessionRace r;
  Watching(const Fixture& f, double key_ms)
      : session(race(f)), pb(Playback::open(f.demo, nullptr)), r(session, f.demo) {
    pb.key_ms = key_ms;
  }
};

// Backward seeks over a fully keyframed race (range 0: keyframe spacing ms).
void BM_SeekBack(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("sample demo not written");
  Watching w(f, double(state.range(0)));
  Playback& pb = w.pb;
  auto& r = w.r;
  pb.seek(r, pb.length);  // keyframes over the whole race
  state.counters["keyframe_MiB"] = double(pb.keyframe_bytes) / (1 << 20);
  state.counters["keyframes"] = double(pb.keyframes.size());
  double t = pb.length - 1;
  double slowest = 0;
  for (auto _ : state) {
    t -= 777;
    if (t < 7000) t = pb.length - 1;
    const double t0 = cpu_ms();
    pb.seek(r, t);
    slowest = std::max(slowest, cpu_ms() - t0);
  }
  state.counters["slowest_cpu_ms"] = slowest;
}
BENCHMARK(BM_SeekBack)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The worst backward seek: from the end to just before a keyframe's
// successor, so the restore is followed by a whole spacing of re-simulation.
void BM_SeekBackWorst(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("sample demo not written");
  Watching w(f, double(state.range(0)));
  Playback& pb = w.pb;
  auto& r = w.r;
  pb.seek(r, pb.length);
  size_t k = pb.keyframes.size() - 1;
  double slowest = 0;
  for (auto _ : state) {
    k = k > 2 ? k - 1 : pb.keyframes.size() - 2;
    const double target = pb.keyframes[k].time - 0.5;  // just short of keyframe k
    state.PauseTiming();
    pb.seek(r, pb.length);  // start from after it: a jump back
    state.ResumeTiming();
    const double t0 = cpu_ms();
    pb.seek(r, target);
    slowest = std::max(slowest, cpu_ms() - t0);
  }
  state.counters["slowest_cpu_ms"] = slowest;
}
BENCHMARK(BM_SeekBackWorst)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// A forward seek 10 s past the last keyframe, from a fresh race each time.
void BM_SeekForwardPastKeyframes(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("sample demo not written");
  for (auto _ : state) {
    state.PauseTiming();
    Watching w(f, double(state.range(0)));
    state.ResumeTiming();
    w.pb.seek(w.r, 16000);
  }
}
BENCHMARK(BM_SeekForwardPastKeyframes)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
