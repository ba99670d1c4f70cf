// The recordings list over many big demos: N demo files of 60 MB each (eight
// cars driving round the sample game's first track for some four hours) in
// the --demos folder, listed by Game::scan_recordings as the recordings
// screen does on entry. One demo is written; the others are hard links to
// it under their own names, so the list reads every file through its own
// path without filling the disk.
//
// Each size runs in a child process forked from the parent that loaded the
// Game, so the peak resident set is that of one list alone: the child resets
// its high-water mark (/proc/self/clear_refs) just before the list and reads
// it (VmHWM) after. Its address space is capped at its size then plus
// AS_SLACK_GB, so a list that outgrows the machine ends with bad_alloc
// instead of taking the memory of everything else running. Counters: the
// child's peak resident set (peak_mb), its growth during the list (list_mb),
// the list's seconds, and the demos listed (with their statistics).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "kelv-data/qde.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/tables.hpp"
#include "sample_game.hpp"
#include "support/qde_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace qde = kelv_data::qde;
using kelvrun::front::Game;

constexpr uint64_t DEMO_BYTES = 60'000'000;
constexpr uint32_t CARS = 8;
constexpr uint64_t AS_SLACK_GB = 4;

// A /proc/self/status value in MB (kB in the file).
double status_mb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  double kb = 0;
  while (in >> k) {
    if (k == key && in >> kb) return kb / 1024;
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Eight cars a few metres apart, driving along the track's outline at
// 40..54 m/s, one record every 62.5 ms up to DEMO_BYTES.
std::vector<uint8_t> big_demo(const kelvrun::front::TrackInfo& track) {
  const auto& outline = track.shape->outline;
  const auto& dist = track.shape->outline_distances;
  const float length = track.shape->length;
  kelv_test::QdeFixture f;
  f.text(8, track.name).u32(24, 60).car_count(CARS).u32(32, 0);
  for (uint32_t s = 0; s < CARS; ++s) {
    f.u32(kelv_test::QdeFixture::slot(s, 0), 1);
    f.text(kelv_test::QdeFixture::slot(s, 4), fmt::format("Driver {}", s));
    f.text(kelv_test::QdeFixture::slot(s, 25), "Hornet");
  }
  f.u32(kelv_test::QdeFixture::slot(0, 61), 3);
  const uint64_t record_len = qde::RECORD_HEAD_LEN + qde::CAR_LEN * CARS;
  const uint64_t records = (DEMO_BYTES - qde::HEADER_LEN) / record_len;
  std::vector<std::vector<uint8_t>> cars(CARS);
  for (uint64_t r = 0; r < records; ++r) {
    const double t = double(r) * 62.5;
    for (uint32_t c = 0; c < CARS; ++c) {
      const double moving = std::max(t - 6000, 0.0) / 1000;
      double d = std::fmod(-8.0 * c + (40.0 + 2.0 * c) * moving + length, length);
      // The outline point at distance d, between its two neighbours.
      const size_t seg =
          size_t(std::upper_bound(dist.begin(), dist.end(), float(d)) - dist.begin()) - 1;
      const auto& a = outline[seg];
      const auto& b = outline[(seg + 1) % outline.size()];
      const double span = (seg + 1 < dist.size() ? dist[seg + 1] : length) - dist[seg];
      const float k = span > 0 ? float((d - dist[seg]) / span) : 0.0f;
      qde::QdeCar car;
      car.position = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
      car.angles[1] = qde::wrap_angle(std::atan2(b.x - a.x, b.z - a.z));
      car.rpm = 6000;
      car.gear = 4;
      cars[c].clear();
      car.encode(cars[c]);
    }
    f.record((1u << CARS) - 1, uint32_t(t), cars);
  }
  return f.bytes();
}

struct Setup {
  kelv_test::TempDir dir;
  Game game;
  fs::path demos;
  fs::path first;
  size_t linked = 1;
  bool ok = false;
};

Setup& setup() {
  static Setup* s = [] {
    auto* e = new Setup;
    if (!kelv_sample::write_sample_game(e->dir.path() / "game")) return e;
    e->game = Game::load(e->dir.path() / "game");
    const auto& tracks = e->game.installed->tracks;
    if (tracks.empty() || !tracks[0].shape) return e;
    e->demos = e->dir.path() / "demos";
    fs::create_directories(e->demos);
    e->first = e->demos / "demo000.QDE";
    e->dir.write_bytes("demos/demo000.QDE", big_demo(tracks[0]));
    e->game.recordings->demos_override = e->demos;
    e->ok = true;
    return e;
  }();
  return *s;
}

// Links the folder up to n demos.
void link_demos(Setup& s, size_t n) {
  for (; s.linked < n; ++s.linked)
    fs::create_hard_link(s.first, s.demos / fmt::format("demo{:03}.QDE", s.linked));
}

struct ChildReport {
  double peak_mb = 0, list_mb = 0, seconds = 0;
  uint64_t listed = 0, with_stats = 0;
};

// In the child: the list, measured; the report goes down the pipe.
[[noreturn]] void list_in_child(Game& g, int fd) {
  struct rlimit cap {};
  cap.rlim_cur = cap.rlim_max =
      rlim_t(status_mb("VmSize:") * (1 << 20)) + (rlim_t(AS_SLACK_GB) << 30);
  setrlimit(RLIMIT_AS, &cap);
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  ChildReport r;
  const double before = status_mb("VmRSS:");
  const auto t0 = std::chrono::steady_clock::now();
  g.scan_recordings();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peak_mb = status_mb("VmHWM:");
  r.list_mb = r.peak_mb - before;
  r.listed = g.recordings->demos.size();
  for (const auto& row : g.recordings->demo_rows) r.with_stats += row.stats.has_value();
  if (write(fd, &r, sizeof r) != ssize_t(sizeof r)) _exit(3);
  _exit(0);
}

void BM_DemoListBigDemos(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("sample game or its first track's shape missing");
    return;
  }
  const size_t n = size_t(state.range(0));
  link_demos(s, n);
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      list_in_child(s.game, fds[1]);
    }
    close(fds[1]);
    ChildReport r;
    const bool got = read(fds[0], &r, sizeof r) == ssize_t(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      const std::string why =
          WIFSIGNALED(status)
              ? fmt::format("signal {} (exit {})", WTERMSIG(status), 128 + WTERMSIG(status))
              : fmt::format("exit {}", WEXITSTATUS(status));
      std::fprintf(stderr, "%zu demos: the list ended with %s\n", n, why.c_str());
      state.SkipWithError(fmt::format("the list of {} demos ended with {}", n, why).c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    state.counters["peak_mb"] = r.peak_mb;
    state.counters["list_mb"] = r.list_mb;
    state.counters["seconds"] = r.seconds;
    state.counters["listed"] = double(r.listed);
    state.counters["with_stats"] = double(r.with_stats);
    std::fprintf(stderr, "%zu demos: peak %.0f MB (%.0f MB for the list), %.2f s, %llu listed\n", n,
                 r.peak_mb, r.list_mb, r.seconds, static_cast<unsigned long long>(r.listed));
  }
}
BENCHMARK(BM_DemoListBigDemos)
    ->Arg(9)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
