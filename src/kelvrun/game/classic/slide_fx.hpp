#pragma once
// Slide-ins and glitches of the classic menu elements.
//
// A classic element (one menu sprite at a sprite-position slot) is drawn as
// one-pixel-high strips of its atlas image, the way a row-table blitter writes
// an 8-bit buffer of PITCH bytes a row whose 640 x 400 view starts at column
// GUARD_X: a row pushed far sideways runs on into the next scanline.
//
// Owns: nothing but the Glitches record held by the Game. Main thread only.
// Units: menu canvas pixels, menu frames of 1/30 s. The settled path of a
// quiet element allocates nothing; a glitch is computed once per element and
// menu frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvview::ui {
class Batch;
}

namespace kelvrun::front::slide_fx {

inline constexpr int32_t PITCH = 960;   // bytes of one buffer row
inline constexpr int32_t VIEW_W = 640;  // the visible view
inline constexpr int32_t VIEW_H = 400;
inline constexpr int32_t GUARD_X = 160;   // first visible column of a buffer row
inline constexpr float MENU_FPS = 30.0f;  // menu frames a second

// The C library generator: one step of the state, and the draw it gives.
constexpr uint32_t lcg_step(uint32_t x) {
  return x * 1103515245u + 12345u;
}
constexpr uint32_t lcg_draw(uint32_t x) {
  return (x >> 16) & 0x7fffu;
}

// Row j of the row hash started at v: v = (v + j) * (slot + 1737 j), wrapping.
constexpr uint32_t row_hash(uint32_t v, uint32_t slot, uint32_t j) {
  return (v + j) * (slot + 1737u * j);
}

// One strip: destination row and horizontal offset relative to the element's
// top-left corner, and the source row of the image.
struct SlideRow {
  int32_t row;
  int32_t offset;
  uint32_t source;
  bool operator==(const SlideRow&) const = default;
};

// Groups of rows in ascending destination order, drawn in order.
struct SlideMesh {
  std::vector<std::vector<SlideRow>> groups;
  bool empty() const { return groups.empty(); }
};

// What a settled element does this menu frame.
struct Glitch {
  enum class Kind : uint8_t { None, TurnOver, Jitter };
  Kind kind = Kind::None;
  int32_t angle = 0;        // TurnOver: 4096ths of a turn
  uint32_t strength = 0;    // Jitter: 1..64
  uint32_t hash_start = 0;  // Jitter: the row hash's start value
  bool operator==(const Glitch&) const = default;
};

// The glitch state of the classic menus, reset at every screen change.
struct Glitches {
  std::array<std::optional<std::pair<uint64_t, Glitch>>, 32> memo{};
  std::array<bool, 32> turn_over{};
  // Frames left of a running glitch (0..19), or the phase of a turn over
  // (4096 down to 0 in steps of 256); may dip below 0 for one frame.
  std::array<int32_t, 32> counters{};
  uint32_t seed = 0;
  uint32_t hash = 0;

  // The state after a screen change, from the 30-bit value s0 drawn from the
  // menu random generator.
  static Glitches reseeded(uint32_t s0);
  // The glitch of `slot` in menu frame `frame` for an image of `rows` rows;
  // the same answer for the same slot and frame.
  Glitch step(uint32_t slot, uint64_t frame, uint32_t rows);
};

// Row builders (unsigned 32-bit arithmetic, wrapping products; r != 0).
void converge_rows(std::vector<SlideRow>& out, int32_t s, uint32_t n);
void ramp_rows(std::vector<SlideRow>& out, uint32_t q, uint32_t r, uint32_t start, uint32_t end);
void ramp_rows_tail(std::vector<SlideRow>& out, uint32_t q, uint32_t r, uint32_t start,
                    uint32_t end);

// The strips of an element sliding with `kind` (0..9) and `strength` at phase
// k (0..256); `state` is the generator, `hash` the row hash's start.
SlideMesh build_mesh(int32_t kind, int32_t strength, uint32_t k, uint32_t slot, uint32_t rows,
                     uint32_t& state, uint32_t& hash);
// The strips of a settled element's glitch (empty for Glitch::None).
SlideMesh glitch_rows(const Glitch& g, uint32_t slot, uint32_t rows);

// One visible span of a strip: source rectangle (sx, sy, w, 1) drawn at
// canvas (dx, dy).
struct Span {
  int32_t sx, sy, w, dx, dy;
  bool operator==(const Span&) const = default;
};
// Walks the strips of an element whose top-left is (x, y) and width w over
// the 960-pitch buffer and calls sink(Span) for every visible piece.
template <typename Sink>
void walk_rows(int32_t x, int32_t y, int32_t w, const SlideMesh& mesh, Sink&& sink) {
  if (w <= 0) return;
  for (const auto& group : mesh.groups) {
    for (const SlideRow& r : group) {
      int64_t p = (int64_t(r.row) + y) * PITCH + (int64_t(r.offset) + x);
      if (p > int64_t(VIEW_H) * PITCH - 1) break;
      if (p < 0) continue;
      int32_t drawn = 0;
      while (drawn < w) {
        const int64_t q = p + GUARD_X;
        const int64_t col = q % PITCH;
        const int64_t line = q / PITCH;
        const int64_t run = std::min<int64_t>(PITCH - col, w - drawn);
        const int64_t a = std::max<int64_t>(col - GUARD_X, 0);
        const int64_t b = std::min<int64_t>(col + run - GUARD_X, VIEW_W);
        if (a < b && line <= VIEW_H - 1)
          sink(Span{int32_t(drawn + a - (col - GUARD_X)), int32_t(r.source), int32_t(b - a),
                    int32_t(a), int32_t(line)});
        drawn += int32_t(run);
        p += run;
      }
    }
  }
}
// walk_rows drawing every span from the atlas image `key` (Batch::image_part).
void blit_rows(kelvview::ui::Batch& batch, std::string_view key, int32_t x, int32_t y, int32_t w,
               const SlideMesh& mesh);

}  // namespace kelvrun::front::slide_fx
