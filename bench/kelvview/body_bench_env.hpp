#pragma once
// The sample game and its cars' body jobs for the body benchmarks: the folder
// is written once per benchmark run and removed at exit, and the car build's
// load lines are kept off the benchmark output.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kelvview/scene/cars.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelv_bench {

// Sends stderr to /dev/null while it lives.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    null_ = ::open("/dev/null", O_WRONLY);
    if (null_ >= 0) ::dup2(null_, 2);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) ::dup2(saved_, 2);
    if (saved_ >= 0) ::close(saved_);
    if (null_ >= 0) ::close(null_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1, null_ = -1;
};

// The sample game folder, written on first use; aborts when it cannot be.
inline const std::filesystem::path& sample_game_root() {
  static const kelv_test::TempDir dir;
  static const bool written = [] {
    if (!kelv_sample::write_sample_game(dir.path())) std::abort();
    return true;
  }();
  (void)written;
  return dir.path();
}

// Sample car `car`'s body job as the car build makes it (in `paint`); aborts
// without one.
inline kelvview::scene::BodyJob sample_body_job(uint32_t car,
                                                const kelvview::scene::CarPaint& paint = {}) {
  const std::filesystem::path& root = sample_game_root();
  const QuietStderr quiet;
  kelvview::scene::SceneTextures textures;
  std::vector<kelvview::scene::Halo> halos;
  auto b = kelvview::scene::build_car(root, car, textures, {}, {1, 1, 1}, paint, false, halos);
  if (!b || !b->job) std::abort();
  return std::move(*b->job);
}

}  // namespace kelv_bench
