#pragma once
// The AI line file ("{track}/AI/ai.dat"): a track's racing line as a closed
// chain of points, followed by one record per track section. Plain bytes, no
// TBL container.
//
// Layout (little-endian):
//   0          u32        n, number of line points
//   4          36 x n     points:  f32 x, z, left, right, dir_x, dir_y, dir_z,
//                                  radius, then i32 section
//   4 + 36n    u32        m, number of sections
//   8 + 36n    12 x m     sections: two unused words, then f32 radius
// The file is exactly 8 + 36n + 12m bytes long.

#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::ai_line {

// One point of the line. Positions and widths in metres; the line lies on the
// ground plane (x across, z along the classic forward axis), its height comes
// from the world.
struct AiLinePoint {
  float x = 0;
  float z = 0;
  float left = 0;   // line to the road's left edge, positive
  float right = 0;  // line to the road's right edge, positive
  float dir_x = 0;  // line direction (not necessarily unit length)
  float dir_y = 0;
  float dir_z = 0;
  float radius = 0;     // signed corner radius; 0 on a straight
  int32_t section = 0;  // kept as stored; users read a negative number as 0

  bool operator==(const AiLinePoint&) const = default;
};

struct AiSection {
  float radius = 0;  // signed radius of the section's corner (m)

  bool operator==(const AiSection&) const = default;
};

struct AiLineFile {
  std::vector<AiLinePoint> points;  // a closed loop: after the last comes the first
  std::vector<AiSection> sections;

  bool operator==(const AiLineFile&) const = default;

  // Fails with the byte reader's message for the first field that does not
  // fit, or "ai.dat size mismatch" when the length is not exactly
  // 8 + 36n + 12m.
  static Result<AiLineFile> parse(Bytes data);
};

}  // namespace kelv_data::ai_line
