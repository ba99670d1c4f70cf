// Car bodies on the scene loader's thread: parsing each built-in body recipe,
// and the car build (classic meshes, wheels and the body job with its cage)
// of each sample game car. The sample folder is written once and removed at
// exit.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kelvview/procgen/bodyfile.hpp"
#include "kelvview/scene/cars.hpp"
#include "sample_game.hpp"

namespace {

namespace fs = std::filesystem;

struct SampleFolder {
  fs::path root = fs::temp_directory_path() / fmt::format("kelv-bench-body-{}", ::getpid());
  SampleFolder() {
    fs::remove_all(root);
    if (!kelv_sample::write_sample_game(root)) std::abort();
  }
  ~SampleFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const fs::path& sample_root() {
  static const SampleFolder folder;
  return folder.root;
}

void BM_BodyRecipeParse(benchmark::State& state) {
  const auto text = kelvview::procgen::bodyfile::builtin_text(uint32_t(state.range(0)));
  if (!text) std::abort();
  for (auto _ : state) {
    auto r = kelvview::procgen::bodyfile::parse(*text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BodyRecipeParse)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

void BM_BuildCarSample(benchmark::State& state) {
  using namespace kelvview::scene;
  const fs::path& root = sample_root();
  // Car 1's recipe and fix files are reported on every build: keep the lines
  // out of the benchmark's output.
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 2);
  for (auto _ : state) {
    SceneTextures textures;
    std::vector<Halo> halos;
    auto b = build_car(root, uint32_t(state.range(0)), textures, {}, {1, 1, 1}, CarPaint{}, false,
                       halos);
    if (!b || !b->job) std::abort();
    benchmark::DoNotOptimize(b);
  }
  std::fflush(stderr);
  if (saved >= 0) ::dup2(saved, 2);
  if (saved >= 0) ::close(saved);
  if (null >= 0) ::close(null);
}
BENCHMARK(BM_BuildCarSample)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace
