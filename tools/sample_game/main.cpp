// kelv_samplegame OUTDIR: writes the synthetic sample game folder into OUTDIR.

#include <fmt/format.h>

#include <cstdio>

#include "sample_game.hpp"
#include "sample_hiscores.hpp"
#include "sample_recordings.hpp"

// The three writers run in turn on one folder. The first failure ends the run with status 1, and
// main removes nothing already written; a wrong argument count gives status 2 before any writer
// starts.
int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: kelv_samplegame OUTDIR\n");
    return 2;
  }
  if (auto r = kelv_sample::write_sample_game(argv[1]); !r) {
    fmt::print(stderr, "kelv_samplegame: {}\n", r.error());
    return 1;
  }
  if (auto r = kelv_sample::write_sample_hiscores(argv[1]); !r) {
    fmt::print(stderr, "kelv_samplegame: {}\n", r.error());
    return 1;
  }
  if (auto r = kelv_sample::write_sample_recordings(argv[1]); !r) {
    fmt::print(stderr, "kelv_samplegame: {}\n", r.error());
    return 1;
  }
  fmt::print("wrote {}\n", argv[1]);
  return 0;
}
