// League seasons on the shipped eight Division codes: each race keeps the
// division rows, applies the result, builds the status line and saves the
// league file; a season end moves the drivers. One race's apply and save run
// in the results key handler, so they should stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace league = kelvrun::league;

const std::vector<uint32_t> CODES(league::TRACKS.begin(), league::TRACKS.end());

std::vector<league::Profile> profiles() {
  std::vector<league::Profile> out(25);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].name = "Driver " + std::to_string(i);
    out[i].nick = "D" + std::to_string(i);
    out[i].car_division = {"Green Hornet", "Green Hornet", "Blue Comet", "Red Arrow"};
    out[i].car_horn = "Horn1";
  }
  return out;
}

// A drawn finishing order of the player's division.
std::vector<league::PlaceValue> finish(const league::League& l, uint32_t& rng) {
  const size_t d = l.player_division();
  std::vector<league::PlaceValue> f;
  for (size_t k = 0; k < league::DIV_SIZE[d]; ++k)
    f.push_back({league::DIV_START[d] + k, uint32_t(k + 1)});
  for (size_t i = f.size(); i >= 2; --i) std::swap(f[i - 1].value, f[league::draw(rng) % i].value);
  return f;
}

// One league race as the front end runs it (saved when dir is given); true
// when a season ended.
bool race(league::League& l, uint32_t& rng, const std::filesystem::path* dir) {
  const auto f = finish(l, rng);
  benchmark::DoNotOptimize(l.division_rows(f));
  const league::LeagueOutcome out = l.apply_race(f, 3, CODES, rng);
  benchmark::DoNotOptimize(league::status_text(l, CODES));
  if (dir && !league::save(l, *dir)) std::abort();
  if (out.kind == league::SeasonOutcome::GoesOn) return false;
  benchmark::DoNotOptimize(l.end_season(out.kind, CODES));
  return true;
}

void BM_HundredSeasons(benchmark::State& state) {
  const kelv_test::TempDir dir;
  const auto drivers = profiles();
  int64_t races = 0;
  for (auto _ : state) {
    uint32_t rng = 6552;
    league::League l = league::League::create("Bench", drivers, {}, rng, 20260101);
    for (int seasons = 0; seasons < 100;) {
      ++races;
      if (race(l, rng, &dir.path())) ++seasons;
    }
  }
  state.counters["races"] = double(races) / double(state.iterations());
  state.counters["races/s"] = benchmark::Counter(double(races), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HundredSeasons)->Unit(benchmark::kMillisecond)->UseRealTime();

// One race's apply and save (with a season end now and then). The save
// flushes the file to the disk before renaming it, so its wall time is the
// disk's; run with TMPDIR on a memory file system to see the program's part.
void BM_OneRace(benchmark::State& state) {
  const kelv_test::TempDir dir;
  uint32_t rng = 6552;
  league::League l = league::League::create("Bench", profiles(), {}, rng, 20260101);
  for (auto _ : state) race(l, rng, &dir.path());
}
BENCHMARK(BM_OneRace)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same without the save: the season model alone.
void BM_OneRaceUnsaved(benchmark::State& state) {
  uint32_t rng = 6552;
  league::League l = league::League::create("Bench", profiles(), {}, rng, 20260101);
  for (auto _ : state) race(l, rng, nullptr);
}
BENCHMARK(BM_OneRaceUnsaved)->Unit(benchmark::kMicrosecond);

}  // namespace
