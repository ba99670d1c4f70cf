/*
 * Turns slide phases and random glitches into tables of one-pixel rows and draws them.
 * Glitches::step chooses what a settled element does in a menu frame and glitch_rows makes rows of
 * the answer; build_mesh does the same for a sliding element, and blit_rows draws either mesh. The
 * slots share one seed and one row hash in Glitches, so the order in which elements ask affects
 * what they get.
 */
#include "kelvrun/game/classic/slide_fx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/num.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front::slide_fx {
namespace {

constexpr double TURN = 2.0 * std::numbers::pi / 4096.0;  // radians of one angle step

// s of a turn-over group for an angle in 4096ths of a turn.
int32_t turn_strength(uint32_t angle) {
  return kelv_data::num::sat_cast<int32_t>(std::sin(double(angle & 0xFFFu) * TURN) * -1024.0);
}

std::vector<SlideRow> jitter_group(uint32_t amp, int32_t bias, uint32_t slot, uint32_t rows,
                                   uint32_t& hash) {
  std::vector<SlideRow> out;
  out.reserve(rows);
  for (uint32_t j = 0; j < rows; ++j) {
    hash = row_hash(hash, slot, j);
    // With bias -4096, v lies in -4096..4095, so amp 64 shifts rows by -4..3 pixels; bias 4096
    // keeps v positive, so no row moves left.
    const int64_t v = int64_t(hash & 0x1FFFu) + bias;
    out.push_back({int32_t(j), int32_t((int64_t(amp) * v) >> 16), j});
  }
  return out;
}

}  // namespace

Glitches Glitches::reseeded(uint32_t s0) {
  Glitches g;
  const uint32_t x1 = lcg_step(s0), x2 = lcg_step(x1);
  g.seed = x2;
  g.hash = (lcg_draw(x1) << 15) | lcg_draw(x2);
  return g;
}

Glitch Glitches::step(uint32_t slot, uint64_t frame, uint32_t rows) {
  if (slot >= 32) return {};
  // A repeat call in the same frame must end here: going on would advance the shared seed and hash
  // and change the glitch.
  if (memo[slot] && memo[slot]->first == frame) return memo[slot]->second;
  const int32_t c = counters[slot];
  seed = lcg_step(seed);
  Glitch result;
  // Jitter counters stay at 19 or below, so a value above 20 means a turn-over is running;
  // otherwise a slot marked in turn_over starts one with a chance of 5 in 16384.
  if (c > 20 || ((seed >> 17) & 0x3FFFu) < 5) {
    if (turn_over[slot]) {
      // Every turning element reads slot 2's counter (the dial's screen box,
      // or the options dial's title), as the classic menus do.
      result = {.kind = Glitch::Kind::TurnOver, .angle = 1024 + counters[2]};
      counters[slot] = c > 0 ? c - 256 : 4096;
    }
  } else {
    seed = lcg_step(seed);
    if (c > 0 || ((seed >> 17) & 0x3FFu) < 5) {
      seed = lcg_step(seed);
      const uint32_t strength = ((seed >> 16) & 0x3Fu) + 1;
      if (c > 0) {
        counters[slot] = c - 1;
      } else {
        seed = lcg_step(seed);
        counters[slot] = int32_t(lcg_draw(seed) % 20);
      }
      result = {.kind = Glitch::Kind::Jitter, .strength = strength, .hash_start = hash};
      // Moves the shared hash past this jitter's rows; glitch_rows replays them from hash_start on
      // a copy, leaving the record alone.
      for (uint32_t j = 0; j < rows; ++j) hash = row_hash(hash, slot, j);
    }
  }
  memo[slot] = std::pair{frame, result};
  return result;
}

void converge_rows(std::vector<SlideRow>& out, int32_t s, uint32_t n) {
  const int64_t c = n / 2;
  const int64_t m = (int64_t(s) * (int64_t(n) - 1)) >> 10;
  const int64_t d = int64_t(n) - 1 >= 2 ? int64_t(n) - 1 : 1;
  // For n = 5 and s = -1024, c is 2, m is -4 and d is 4, so row i lands on i, upright; s = 1024
  // gives 4 - i, upside down, and s = 0 puts every row on 2.
  for (uint32_t i = 0; i < n; ++i) out.push_back({int32_t(c + ((c - int64_t(i)) * m) / d), 0, i});
}

void ramp_rows(std::vector<SlideRow>& out, uint32_t q, uint32_t r, uint32_t start, uint32_t end) {
  for (uint32_t i = start; i < end; ++i) out.push_back({int32_t((q * i) / r), 0, i});
}

void ramp_rows_tail(std::vector<SlideRow>& out, uint32_t q, uint32_t r, uint32_t start,
                    uint32_t end) {
  // Walking the destination rows leaves no gaps when enlarging: q = 5 and r = 8 read source rows
  // 0, 0, 1, 1, 2, 3, 3, 4.
  for (uint32_t i = start; i < end; ++i) out.push_back({int32_t(i), 0, (q * i) / r});
}

SlideMesh build_mesh(int32_t kind, int32_t strength, uint32_t k, uint32_t slot, uint32_t rows,
                     uint32_t& state, uint32_t& hash) {
  SlideMesh mesh;
  const float f = float(double(strength) * double(k) * 0.00000390625 + 1.0);
  const uint32_t g = kelv_data::num::sat_cast<uint32_t>(1024.0f * f);
  const uint32_t q = ((rows - 1) * g) >> 10;
  const uint32_t r = std::max(rows - 1, 1u);
  const auto group = [&]() -> std::vector<SlideRow>& {
    mesh.groups.emplace_back().reserve(rows);
    return mesh.groups.back();
  };
  switch (kind) {
    case 0:
      ramp_rows(group(), 1, 1, 0, rows);
      break;
    case 1:
    case 2:
    case 3: {
      state = lcg_step(state);
      // The floor of 1 prevents a remainder by zero when strength * k is below 256; amp is then 0.
      const int32_t limit = std::max(int32_t(uint32_t(strength) * k) >> 8, 1);
      const uint32_t amp = uint32_t(int32_t(lcg_draw(state)) % limit);
      mesh.groups.push_back(jitter_group(amp, kind == 2 ? 4096 : -4096, slot, rows, hash));
      break;
    }
    case 4:
      converge_rows(group(), turn_strength(4 * k + 1024), rows);
      break;
    case 5:
      // At k = 256 this kind and kind 4 are both flat on the centre row and at k = 0 both are
      // upright; this one covers three quarters of a turn, passing upside down, and kind 4 one
      // quarter.
      converge_rows(group(), turn_strength(12 * k + 1024), rows);
      break;
    case 6:
      if (f < 1.0f) ramp_rows(group(), q, r, 0, rows);
      // The cap bounds the number of rows for a large q; with q = 0 the loop does not run, so
      // nothing is divided by it.
      ramp_rows_tail(group(), rows, q, 0, std::min(q, 4096u));
      break;
    case 7:
      ramp_rows(group(), q, r, 0, rows);
      break;
    case 8:
      converge_rows(group(), kelv_data::num::sat_cast<int32_t>(-1024.0f * f), rows);
      break;
    default:
      break;  // hidden while it slides
  }
  return mesh;
}

SlideMesh glitch_rows(const Glitch& g, uint32_t slot, uint32_t rows) {
  SlideMesh mesh;
  if (g.kind == Glitch::Kind::TurnOver) {
    mesh.groups.emplace_back().reserve(rows);
    converge_rows(mesh.groups.back(), turn_strength(uint32_t(g.angle)), rows);
  } else if (g.kind == Glitch::Kind::Jitter) {
    uint32_t hash = g.hash_start;
    mesh.groups.push_back(jitter_group(g.strength, -4096, slot, rows, hash));
  }
  return mesh;
}

void blit_rows(kelvview::ui::Batch& batch, std::string_view key, int32_t x, int32_t y, int32_t w,
               const SlideMesh& mesh) {
  walk_rows(x, y, w, mesh, [&](const Span& s) {
    batch.image_part(key, float(s.sx), float(s.sy), float(s.w), 1.0f, float(s.dx), float(s.dy));
  });
}

}  // namespace kelvrun::front::slide_fx
