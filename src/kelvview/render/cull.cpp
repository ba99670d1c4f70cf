#include "kelvview/render/cull.hpp"

#include <algorithm>
#include <cmath>

#include "kelvview/render/camera.hpp"

namespace kelvview::render {

namespace {

// A corner counts as beyond a plane only past a margin that covers the
// difference between this product and the shader's own rounding.
constexpr float MARGIN = 1e-5f;

}  // namespace

bool box_in_clip(const Mat4& m, const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
  // Bit k of `inside` is set when some corner is within plane k.
  uint32_t inside = 0;
  for (uint32_t c = 0; c < 8; ++c) {
    const float x = c & 1 ? hi[0] : lo[0], y = c & 2 ? hi[1] : lo[1], z = c & 4 ? hi[2] : lo[2];
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    const float e = MARGIN * (std::abs(cx) + std::abs(cy) + std::abs(cz) + std::abs(cw)) + MARGIN;
    // Not-a-number corners count as inside every plane.
    if (!(cw + cx < -e)) inside |= 1;
    if (!(cw - cx < -e)) inside |= 2;
    if (!(cw + cy < -e)) inside |= 4;
    if (!(cw - cy < -e)) inside |= 8;
    if (!(cz < -e)) inside |= 16;
    if (!(cw - cz < -e)) inside |= 32;
    if (inside == 63) return true;
  }
  return false;
}

void add_bounds(VertexBuffer& vb, std::span<const Vertex> vertices) {
  for (const Vertex& v : vertices) {
    if (!vb.bounded) {
      vb.lo = vb.hi = v.pos;
      vb.bounded = true;
    }
    for (size_t a = 0; a < 3; ++a) {
      vb.lo[a] = std::min(vb.lo[a], v.pos[a]);
      vb.hi[a] = std::max(vb.hi[a], v.pos[a]);
    }
  }
}

bool mesh_in_clip(const Mat4& view_proj, const Mat4& model, const VertexBuffer& vb) {
  if (!vb.bounded) return true;
  return box_in_clip(mat_mul(view_proj, model), vb.lo, vb.hi);
}

std::vector<Range> chunks_in_clip(std::span<const WorldChunk> chunks, Range range,
                                  const Mat4& view_proj, const std::array<float, 3>& centre,
                                  float reach, float grow) {
  std::vector<Range> out;
  const uint32_t end = range.first + range.count;
  for (WorldChunk c : chunks) {
    const uint32_t a = std::max(c.first, range.first), b = std::min(c.first + c.count, end);
    if (b <= a) continue;
    for (size_t k = 0; k < 3; ++k) c.lo[k] -= grow, c.hi[k] += grow;
    if (reach > 0) {
      float d2 = 0;  // squared distance from the centre to the box
      for (size_t k = 0; k < 3; ++k) {
        const float d = std::max({c.lo[k] - centre[k], 0.0f, centre[k] - c.hi[k]});
        d2 += d * d;
      }
      if (!(d2 <= reach * reach)) continue;
    }
    if (!box_in_clip(view_proj, c.lo, c.hi)) continue;
    if (!out.empty() && out.back().first + out.back().count == a)
      out.back().count += b - a;
    else
      out.push_back({a, b - a});
  }
  return out;
}

}  // namespace kelvview::render
