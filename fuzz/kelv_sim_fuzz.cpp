// Fuzz target for the program's own recordings: race replays (.krr) and ghost
// laps (.ghl). The first byte picks the reader; the rest is the file. Readers
// must never crash, hang, read out of bounds or allocate without bound; what
// they accept must write back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"

using kelv_sim::ghost::Ghost;
using kelv_sim::replay::Replay;

namespace {

void replay(kelv_data::Bytes b) {
  (void)Replay::parse(b);
  auto r = Replay::from_bytes(b);
  if (!r) return;
  (void)r->validate();
  auto again = Replay::from_bytes(r->write());
  if (!again || again->frames.size() != r->frames.size()) std::abort();
}

void ghost(kelv_data::Bytes b) {
  auto g = Ghost::read(b);
  if (!g) return;
  if (!g->samples.empty()) {
    (void)g->pose_at(g->start_time());
    (void)g->pose_at((g->samples.front().time + g->samples.back().time) * 0.5);
  }
  auto again = Ghost::read(g->write(g->car, g->label));
  if (!again || again->samples.size() != g->samples.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kelv_data::Bytes b(data + 1, size - 1);
  switch (data[0] % 2) {
    case 0: replay(b); break;
    default: ghost(b); break;
  }
  return 0;
}
