// The parallel body build: eight body jobs (sample cars 1-3 repeated)
// through scene::build_cars on one worker (parallelism 2) and on sixteen
// (parallelism 17). Wall time per build; ms per car = time / 8.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "sample_game.hpp"

namespace {

namespace fs = std::filesystem;

struct SampleFolder {
  fs::path root = fs::temp_directory_path() / fmt::format("kelv-bench-bodyjobs-{}", ::getpid());
  SampleFolder() {
    fs::remove_all(root);
    if (!kelv_sample::write_sample_game(root)) std::abort();
  }
  ~SampleFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// The eight jobs, built once (the load lines kept off the output).
const std::vector<kelvview::scene::BodyJob>& eight_jobs() {
  static const std::vector<kelvview::scene::BodyJob> jobs = [] {
    const SampleFolder folder;
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    std::vector<kelvview::scene::BodyJob> out;
    for (uint32_t i = 0; i < 8; ++i) {
      kelvview::scene::SceneTextures textures;
      std::vector<kelvview::scene::Halo> halos;
      auto b = kelvview::scene::build_car(folder.root, 1 + i % 3, textures, {}, {1, 1, 1},
                                          kelvview::scene::CarPaint{}, false, halos);
      if (!b || !b->job) std::abort();
      out.push_back(std::move(*b->job));
    }
    std::fflush(stderr);
    if (saved >= 0) ::dup2(saved, 2);
    if (saved >= 0) ::close(saved);
    if (null >= 0) ::close(null);
    return out;
  }();
  return jobs;
}

void BM_BuildCarsEightJobs(benchmark::State& state) {
  const auto& jobs = eight_jobs();
  const unsigned parallelism = unsigned(state.range(0));
  size_t tris = 0;
  for (auto _ : state) {
    auto out = kelvview::scene::build_cars(jobs, kelvview::scene::run_body_job, parallelism);
    tris = 0;
    for (const auto& [job, body] : out) tris += body.vertices.size() / 3;
    benchmark::DoNotOptimize(out);
  }
  state.counters["workers"] = double(kelvview::scene::body_worker_count(parallelism, jobs.size()));
  state.counters["tris"] = double(tris);
}
BENCHMARK(BM_BuildCarsEightJobs)
    ->Arg(2)
    ->Arg(17)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
