// Fuzz target for the program's own recordings: race replays (.krr), ghost
// laps (.ghl), and any recording opened as a lap source and cut into laps on a
// fixed circular track (ghosts and classic demos; a replay would need a game
// folder). The first byte picks the reader; the rest is the file. Readers
// must never crash, hang, read out of bounds or allocate without bound; what
// they accept must write back and read again.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "kelv-sim/ghost.hpp"
#include "kelv-sim/lap_compare.hpp"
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

const kelv_sim::race::TrackAnalysis& circle() {
  static const kelv_sim::race::TrackAnalysis track = [] {
    kelv_sim::race::TrackAnalysis t;
    t.length = 1000;
    for (int i = 0; i < 100; ++i) {
      float a = 6.2831853f * float(i) / 100.0f;
      t.outline.push_back({159.15f * std::cos(a), 0, 159.15f * std::sin(a)});
    }
    return t;
  }();
  return track;
}

void lap_source(kelv_data::Bytes b) {
  namespace lc = kelv_sim::lap_compare;
  auto source = lc::load_lap_source(b);
  if (!source || std::holds_alternative<Replay>(*source)) return;
  auto set = lc::cut_laps(*source, circle(), {}, {});
  if (!set) {
    (void)lc::describe_source_error(set.error());
    return;
  }
  if (set->laps.empty()) std::abort();
  const lc::CompareLap* pick = lc::pick_lap(*set, std::nullopt, std::nullopt, {});
  if (!pick) std::abort();
  (void)lc::compare_laps(*pick, set->laps.front(), circle());
  (void)pick->position_at(pick->lap_time * 0.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kelv_data::Bytes b(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: replay(b); break;
    case 1: ghost(b); break;
    default: lap_source(b); break;
  }
  return 0;
}
