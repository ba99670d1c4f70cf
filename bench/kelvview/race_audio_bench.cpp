// Race sounds: RaceAudio::update on an 8-car race of the sample game, and
// mixing one 735-frame buffer (1/60 s at 44100 Hz) of that race's voices.
#include <benchmark/benchmark.h>

#include "kelv-sim/session.hpp"
#include "kelvview/race_audio/race_audio.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::race_audio;

// Both benchmarks build a Fixture that writes a sample game, drives eight cars for 14 simulated
// seconds and attaches a silent audio host, so they measure a race under way. The race must exist
// before the sounds load, since its materials select them, and the sounds are installed before
// RaceAudio::create. RaceAudio::update takes the race's state to the host, whose voices are then
// mixed into samples.
struct Fixture {
  kelv_test::TempDir dir;
  std::unique_ptr<kelv_sim::session::Race> race;
  std::unique_ptr<RaceAudioHost> host;
  Fixture() {
    if (!kelv_sample::write_sample_game(dir.path())) std::abort();
    kelv_sim::session::RaceSetup setup;
    setup.game_dir = dir.path();
    setup.cars = {1, 2, 3, 1, 2, 3, 1, 2};
    setup.human = 0;
    auto r = kelv_sim::session::Race::create(setup);
    if (!r) std::abort();
    race = std::make_unique<kelv_sim::session::Race>(std::move(*r));
    race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    host = std::make_unique<RaceAudioHost>(dir.path(), Audio::silent());
    kelvview::loading::LoadProgress progress;
    auto pre = load_env_sounds(dir.path(), 1, race->world.materials, 1, false, progress);
    if (!pre) std::abort();
    host->install(std::move(*pre));
    RaceAudio::create(*host, 1, *race);
    // 840 steps of 1/60 s with car 0 at full throttle.
    for (int i = 0; i < 60 * 14; ++i) race->sim_step(1.0f / 60, {.throttle = 1}, false, 0);
  }
  Listener listener() const {
    // The listener hangs 2 units above car 0, with z negated from the race's axes.
    const auto& p = race->cars[0].car.pos;
    return {.car = 0, .pos = {p.x, p.y + 2, -p.z}, .yaw = 0, .pitch = 0, .in_car = false};
  }
};

void BM_RaceAudioUpdate(benchmark::State& state) {
  Fixture f;
  const Listener l = f.listener();
  // The race is not stepped here, so each update sees the same cars.
  for (auto _ : state) RaceAudio::update(*f.host, *f.race, l, 1.0f / 60);
}
BENCHMARK(BM_RaceAudioUpdate);

void BM_MixRaceBuffer(benchmark::State& state) {
  Fixture f;
  RaceAudio::update(*f.host, *f.race, f.listener(), 1.0f / 60);
  // Interleaved stereo: 735 frames take 1470 floats.
  std::vector<float> buf(735 * 2);
  size_t voices = 0;
  {
    // The inner scope releases this lock before the loop takes it again.
    auto m = f.host->audio.lock();
    for (const auto& v : m->voices) voices += v.active;
  }
  for (auto _ : state) {
    auto m = f.host->audio.lock();
    m->mix(buf, 2);
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["voices"] = double(voices);
}
BENCHMARK(BM_MixRaceBuffer);

}  // namespace
