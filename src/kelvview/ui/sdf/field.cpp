/*
 * Measures how far each texel lies from a shape's edge and stores that as a byte. coverage_field
 * samples coverage into a 0/1 grid and passes it to signed_field, which runs distance_field once
 * for each side of the edge and encodes the difference. distance_field applies transform_rows to
 * the columns and then the rows. No function keeps state between calls, so several threads can use
 * them at once.
 */
#include "kelvview/ui/sdf/field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "kelvview/ui/sdf/sdf_atlas.hpp"

namespace kelvview::ui::sdf {

uint8_t encode(float d) {
  // Worked values: d = 0 gives 127.5, rounded to 128, and d = 1.5 gives 191.
  float v = std::clamp(0.5f + d / (2 * RANGE), 0.0f, 1.0f) * 255.0f;
  return uint8_t(std::round(v));
}

// Each p contributes a parabola with its lowest point at (p, f[p]), and d is the lowest of them at
// each q. v lists the parabolas that are lowest somewhere, and v[k] rules from z[k] to z[k + 1].
// For f = {0, INF, INF} only the first matters and d = {0, 1, 4}. f and d must not overlap,
// because f is read again while d is written.
void transform_rows(std::span<const float> f, std::span<float> d, std::vector<uint32_t>& v,
                    std::vector<float>& z) {
  const size_t n = f.size();
  if (n == 0) return;
  v.assign(n, 0);
  z.assign(n + 1, 0);
  constexpr float inf = std::numeric_limits<float>::infinity();
  size_t k = 0;
  z[0] = -inf;
  z[1] = inf;
  auto intersect = [&](size_t q, size_t p) {
    float fq = f[q] + float(q) * float(q), fp = f[p] + float(p) * float(p);
    // INF is a large finite number for this subtraction: two true infinities would give NaN, while
    // two INF cells give 0.
    return (fq - fp) / (2 * float(q) - 2 * float(p));
  };
  for (size_t q = 1; q < n; ++q) {
    float s = intersect(q, v[k]);
    // The new parabola undercuts the last one over its whole stretch, so that one is removed and
    // the next is tried.
    while (s <= z[k]) {
      // z[0] is -infinity, so k never drops below 0.
      --k;
      s = intersect(q, v[k]);
    }
    ++k;
    v[k] = uint32_t(q);
    z[k] = s;
    z[k + 1] = inf;
  }
  // q only grows, so k only moves forward and the pass stays linear; the infinity at the end of z
  // stops it.
  k = 0;
  for (size_t q = 0; q < n; ++q) {
    while (z[k + 1] < float(q)) ++k;
    float dq = float(q) - float(v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

std::vector<float> distance_field(std::span<const uint8_t> mask, uint32_t w, uint32_t h,
                                  uint8_t target) {
  const size_t n = size_t(w) * h;
  std::vector<float> g(n);
  for (size_t i = 0; i < n; ++i) g[i] = mask[i] == target ? 0.0f : INF;
  std::vector<float> line_in(std::max(w, h)), line_out(std::max(w, h));
  std::vector<uint32_t> v;
  std::vector<float> z;
  // Values stay squared until both passes are done, because squares add up: a target 4 rows and 3
  // columns away gives 16, then 25, and the root is 5.
  for (uint32_t x = 0; x < w; ++x) {
    for (uint32_t y = 0; y < h; ++y) line_in[y] = g[size_t(y) * w + x];
    transform_rows(std::span(line_in.data(), h), std::span(line_out.data(), h), v, z);
    for (uint32_t y = 0; y < h; ++y) g[size_t(y) * w + x] = line_out[y];
  }
  for (uint32_t y = 0; y < h; ++y) {
    float* row = g.data() + size_t(y) * w;
    std::copy(row, row + w, line_in.begin());
    transform_rows(std::span(line_in.data(), w), std::span(row, w), v, z);
  }
  for (float& x : g) x = std::sqrt(x);
  return g;
}

std::vector<uint8_t> signed_field(std::span<const uint8_t> mask, uint32_t w, uint32_t h, uint32_t f,
                                  uint32_t c) {
  auto out = distance_field(mask, w, h, 0);
  auto in = distance_field(mask, w, h, 1);
  std::vector<float> sd(size_t(w) * h);
  // Distances run between cell centres, but the edge lies midway, hence the half cell. Cells on
  // either side of it get +0.5 and -0.5.
  for (size_t i = 0; i < sd.size(); ++i) sd[i] = mask[i] ? out[i] - 0.5f : 0.5f - in[i];
  const uint32_t tw = w / f, th = h / f;
  std::vector<uint8_t> bytes(size_t(tw) * th);
  // Dividing by f * f takes the mean and by c turns cells into source pixels. With f = 1 and c =
  // 4, the first cell inside is 0.125 pixels deep and encodes to 133.
  const float norm = float(f * f * c);
  for (uint32_t j = 0; j < th; ++j)
    for (uint32_t k = 0; k < tw; ++k) {
      float s = 0;
      for (uint32_t dy = 0; dy < f; ++dy)
        for (uint32_t dx = 0; dx < f; ++dx) s += sd[size_t(f * j + dy) * w + f * k + dx];
      bytes[size_t(j) * tw + k] = encode(s / norm);
    }
  return bytes;
}

std::vector<uint8_t> coverage_field(std::span<const float> cov, uint32_t w, uint32_t h,
                                    uint32_t scale, bool soft) {
  const uint32_t d = soft ? scale * 2 : scale;
  const uint32_t gw = (w + 2 * BORDER) * d, gh = (h + 2 * BORDER) * d;
  auto at = [&](int64_t x, int64_t y) -> float {
    // Everything beyond the map counts as empty, which creates the border and lets soft edges fade
    // out.
    if (x < 0 || y < 0 || x >= int64_t(w) || y >= int64_t(h)) return 0.0f;
    return cov[size_t(y) * w + size_t(x)];
  };
  std::vector<uint8_t> grid(size_t(gw) * gh);
  const float fd = float(d), border = float(BORDER);
  for (uint32_t cy = 0; cy < gh; ++cy) {
    float py = (float(cy) + 0.5f) / fd - border;
    for (uint32_t cx = 0; cx < gw; ++cx) {
      float px = (float(cx) + 0.5f) / fd - border;
      float value;
      if (!soft) {
        // Without floor, the cast would round -0.5 up to 0 and smear the first pixel into the
        // border.
        value = at(int64_t(std::floor(px)), int64_t(std::floor(py)));
      } else {
        // Pixel values sit at pixel centres, so the half shift makes px = 0.75 a mix of 75% of
        // pixel 0 and 25% of pixel 1.
        float sx = px - 0.5f, sy = py - 0.5f;
        float x0 = std::floor(sx), y0 = std::floor(sy);
        float fx = sx - x0, fy = sy - y0;
        int64_t ix = int64_t(x0), iy = int64_t(y0);
        value = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
      }
      grid[size_t(cy) * gw + cx] = value >= 0.5f ? 1 : 0;
    }
  }
  return signed_field(grid, gw, gh, soft ? 2 : 1, d);
}

std::optional<Dominant> dominant_colour(std::span<const std::array<uint8_t, 4>> pixels) {
  if (pixels.empty()) return std::nullopt;
  std::map<uint32_t, uint32_t> counts;  // 0xRRGGBB -> count, ordered so ties are stable
  // Alpha is ignored here, so transparent pixels must be left out by the caller. Red takes the
  // highest bits and decides ties first: 0xFF0000 beats 0x00FF00.
  for (const auto& p : pixels) ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
  uint32_t best = 0, best_n = 0;
  for (auto [rgb, n] : counts)
    if (n >= best_n) best = rgb, best_n = n;  // ascending keys: the greatest wins a tie
  float r = float(best >> 16) / 255.0f, g = float((best >> 8) & 0xFF) / 255.0f,
        b = float(best & 0xFF) / 255.0f;
  return Dominant{{r, g, b}, std::max({r, g, b})};
}

}  // namespace kelvview::ui::sdf
