/*
 * Computes a road texture set, a brick wall and a sky from formulas and hash noise, and writes
 * them with two small text files into the remaster folder. Each picture is filled completely in
 * memory before it goes to the PNG or EXR encoder. The noise depends only on texel coordinates and
 * a seed, so no state passes between the generators; each pattern uses its own seed so that they
 * do not line up. The public function at the end runs the steps in turn and returns the first
 * error.
 */
#include "remaster_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "file_out.hpp"
#include "kelvview/png.hpp"
#include "support/exr_writer.hpp"

namespace kelv_sample {

namespace {

namespace fs = std::filesystem;
constexpr float PI = std::numbers::pi_v<float>;

// A deterministic hash noise in 0..1.
float grain(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned overflow wraps by definition, so the large products are well defined and repeatable.
  // The low 16 bits are divided by 65535, which makes both 0 and 1 reachable.
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

struct Rgba {
  uint32_t side;
  std::vector<uint8_t> px;
  // The fill of 255 also sets alpha: the painters below write only the first three channels, so
  // every texel stays opaque.
  explicit Rgba(uint32_t s) : side(s), px(size_t(s) * s * 4, 255) {}
  // There is no range check; x and y must be below side.
  uint8_t* at(uint32_t x, uint32_t y) { return &px[(size_t(y) * side + x) * 4]; }
};

uint8_t byte(float v) {
  // Clamping comes before narrowing, so 268 becomes 255 instead of wrapping to 12. The bounds are
  // long because std::clamp needs the type lround returns.
  return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// The oval's road at 512 x 512, laid out like the classic 64 x 64 one (edge
// lines 1/32 of the width, a dashed centre line): whether a texel is painted.
bool painted(uint32_t x, uint32_t y) {
  // The edge lines cover columns 0-15 and 496-511. The dash fills rows 0-127 and 256-383, two
  // dashes per picture, so it repeats evenly down the road.
  return x < 16 || x > 495 || (x >= 248 && x < 264 && (y % 256) < 128);
}

// Asphalt height for the normal map: coarse stones over fine grain, in 0..1.
float asphalt_height(uint32_t x, uint32_t y) {
  const uint32_t s = 512;
  // Both terms wrap at 512, so x = 512 gives the height of x = 0. The coarse term is constant over
  // 4 x 4 texels, and the weights add up to 1 to keep the range.
  return 0.6f * grain(x / 4 % (s / 4), y / 4 % (s / 4), 7) + 0.4f * grain(x % s, y % s, 8);
}

kelv_data::Result<void> png(const fs::path& path, const Rgba& img) {
  return write_bytes(path, kelvview::png::encode_rgba(img.px, img.side, img.side));
}

kelv_data::Result<void> write_road_pack(const fs::path& dir) {
  Rgba colour(512), normal(512), rough(512);
  // One pass fills all three maps, so a single painted() decision keeps colour, normal and
  // roughness aligned.
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) {
      const bool line = painted(x, y);
      const float g = grain(x, y, 1), stones = grain(x / 3, y / 3, 2);
      // Paint comes out at 228 to 242 and asphalt at 64 to 112.
      const float grey = line ? 228 + 14 * g : 64 + 34 * stones + 14 * g;
      uint8_t* c = colour.at(x, y);
      c[0] = byte(grey), c[1] = byte(grey), c[2] = byte(grey + (line ? 0 : 4));
      // The normal from the height field's slopes; the paint is smooth.
      const float k = line ? 0.6f : 2.5f;
      // Adding 511 steps back one texel without going below zero: x = 0 reads column 511, so
      // slopes match across the picture's edges.
      const float dx = asphalt_height((x + 1) % 512, y) - asphalt_height((x + 511) % 512, y);
      const float dy = asphalt_height(x, (y + 1) % 512) - asphalt_height(x, (y + 511) % 512);
      float n[3] = {-dx * k, -dy * k, 1};
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      uint8_t* o = normal.at(x, y);
      // Maps -1..1 to 0..255; a flat spot (0, 0, 1) is stored as 128, 128, 255.
      for (size_t i = 0; i < 3; ++i) o[i] = byte((n[i] / len * 0.5f + 0.5f) * 255);
      uint8_t* r = rough.at(x, y);
      r[0] = r[1] = r[2] = byte(line ? 120 : 200 + 40 * g);
    }
  const fs::path track = dir / "remaster" / "textures" / "track01";
  if (auto r = png(track / "road.png", colour); !r) return r;
  if (auto r = png(track / "road_n.png", normal); !r) return r;
  return png(track / "road_r.png", rough);
}

// The shared wall: brick courses of 64 x 32 texels with mortar, at 256.
kelv_data::Result<void> write_wall_pack(const fs::path& dir) {
  Rgba wall(256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t course = y / 32;
      // Odd courses shift by 32 texels, half a brick, so the upright joints alternate: course 0
      // has one at x = 0, course 1 at x = 32.
      const bool mortar = y % 32 < 3 || (x + (course % 2) * 32) % 64 < 3;
      // The tone is hashed from brick column and course and so holds over a whole brick, while g
      // changes with each texel.
      const float g = grain(x, y, 3), tone = grain((x + (course % 2) * 32) / 64, course, 4);
      uint8_t* c = wall.at(x, y);
      if (mortar) {
        c[0] = byte(170 + 20 * g), c[1] = byte(165 + 20 * g), c[2] = byte(155 + 20 * g);
      } else {
        c[0] = byte(140 + 40 * tone + 18 * g), c[1] = byte(80 + 20 * tone + 12 * g),
        c[2] = byte(62 + 14 * tone + 10 * g);
      }
    }
  return png(dir / "remaster" / "textures" / "wall.png", wall);
}

// The oval's sky: 512 x 256, a blue gradient over a warm horizon, brown
// ground below it, and a sun disc where the track's light comes from
// (azimuth 31 degrees, 54 degrees up), with a soft glow round it.
kelv_data::Result<void> write_sky(const fs::path& dir) {
  const uint32_t w = 512, h = 256;
  std::vector<float> rgb(size_t(w) * h * 3);
  const float sun_az = 31 * PI / 180, sun_el = 54 * PI / 180;
  // The sun uses the same axes as the view direction below, with azimuth 0 along -z. It lands near
  // column 300 ((31 / 360 + 0.5) * 512) and row 51 (36 / 180 * 256).
  const float sx = std::sin(sun_az) * std::cos(sun_el), sy = std::sin(sun_el),
              sz = -std::cos(sun_az) * std::cos(sun_el);
  for (uint32_t y = 0; y < h; ++y) {
    const float theta = (float(y) + 0.5f) / float(h) * PI;
    for (uint32_t x = 0; x < w; ++x) {
      const float phi = ((float(x) + 0.5f) / float(w) - 0.5f) * 2 * PI;
      const float dx = std::sin(theta) * std::sin(phi), dy = std::cos(theta),
                  dz = -std::sin(theta) * std::cos(phi);
      float c[3];
      if (dy >= 0) {
        // An exponent below 1 leaves the horizon colour quickly: dy = 0.1 is already a quarter of
        // the way to the zenith.
        const float t = std::pow(dy, 0.6f);
        const float zenith[3] = {0.16f, 0.32f, 0.75f}, horizon[3] = {0.78f, 0.80f, 0.82f};
        for (size_t i = 0; i < 3; ++i) c[i] = horizon[i] + (zenith[i] - horizon[i]) * t;
      } else {
        // The plain ground colour is reached at dy = -0.25, about 14 degrees below the horizon.
        const float t = std::min(-dy * 4, 1.0f);
        const float edge[3] = {0.42f, 0.40f, 0.36f}, ground[3] = {0.16f, 0.14f, 0.11f};
        for (size_t i = 0; i < 3; ++i) c[i] = edge[i] + (ground[i] - edge[i]) * t;
      }
      const float cosang = dx * sx + dy * sy + dz * sz;
      // Rounding can push the dot product of two unit vectors just past 1, where acos would give
      // NaN.
      const float ang = std::acos(std::clamp(cosang, -1.0f, 1.0f));
      const float glow = 0.6f * std::exp(-ang * ang / 0.02f);
      // The disc's radius is 2.2 degrees, about three texels at 0.7 degrees each. Its 4000 stays
      // well below the half-float limit of 65504 used when saving.
      const float disc = ang < 2.2f * PI / 180 ? 4000.0f : 0.0f;
      const float warm[3] = {1.0f, 0.92f, 0.78f};
      for (size_t i = 0; i < 3; ++i)
        rgb[(size_t(y) * w + x) * 3 + i] = c[i] + (glow + disc) * warm[i];
    }
  }
  return kelv_test::write_exr(dir / "remaster" / "sky" / "track01.exr", rgb, w, h,
                              {.layer = "", .half = true, .alpha = false, .rgb = true});
}

}  // namespace

kelv_data::Result<void> write_remaster_art(const std::filesystem::path& dir) {
  // Version 1: the density counts per 100 m of the full distance (0.2 here).
  if (auto r = write_text(dir / "remaster" / "fog" / "track01.fog",
                          "# fog v1: the oval's morning haze\n"
                          "Start 30\n"
                          "Density 0.36   # per 100 m of the track's full distance\n"
                          "Height 35\n"
                          "Colour sky\n"
                          "Tint 1.0 0.97 0.92\n"
                          "SkyHaze 0.5\n");
      !r)
    return r;
  if (auto r = write_text(dir / "remaster" / "sky" / "sky.cfg",
                          "// The sample oval's sky: its picture turned a little east.\n"
                          "track1 yaw 10 exposure 1   // degrees; 1 = as stored\n");
      !r)
    return r;
  if (auto r = write_sky(dir); !r) return r;
  if (auto r = write_road_pack(dir); !r) return r;
  return write_wall_pack(dir);
}

}  // namespace kelv_sample
