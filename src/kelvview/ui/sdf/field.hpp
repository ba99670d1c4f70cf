#pragma once
// Distance fields: the exact Euclidean distance transform (the separable
// lower-envelope method), signed fields from 0/1 cell masks, fields from
// per-pixel coverage, and the dominant colour of a set of pixels.
//
// Encoding of a field byte: clamp(0.5 + d / (2 RANGE), 0, 1) x 255 rounded to
// the nearest integer (halves away from zero), d the signed distance in
// source pixels, positive inside: 0 is RANGE or more outside, 255 RANGE or
// more inside, 128 exactly on the edge.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvview::ui::sdf {

inline constexpr float INF = 1e20f;  // the transform's value for a non-target cell

// One row or column of the squared distance transform: d[q] = min over p of
// (q - p)^2 + f[p]. v and z are scratch buffers (resized here).
void transform_rows(std::span<const float> f, std::span<float> d, std::vector<uint32_t>& v,
                    std::vector<float>& z);

// For every cell of a w x h 0/1 mask, the distance in cells between cell
// centres to the nearest cell holding `target`; about 1e10 when none does.
std::vector<float> distance_field(std::span<const uint8_t> mask, uint32_t w, uint32_t h,
                                  uint8_t target);

// The encoded field of a w x h mask averaged over f x f cells per texel
// (f = 1 or 2), c cells per source pixel: (w / f) x (h / f) bytes.
std::vector<uint8_t> signed_field(std::span<const uint8_t> mask, uint32_t w, uint32_t h, uint32_t f,
                                  uint32_t c);

// The encoded field of a w x h coverage map (0..1 per source pixel) at
// `scale` texels per source pixel, grown by the 3-pixel border on every side:
// ((w + 6) scale) x ((h + 6) scale) bytes. Soft maps are sampled bilinearly
// on a grid twice as fine.
std::vector<uint8_t> coverage_field(std::span<const float> coverage, uint32_t w, uint32_t h,
                                    uint32_t scale, bool soft);

struct Dominant {
  std::array<float, 3> colour;  // 0..1
  float brightness;             // max channel, 0..1
};

// The most frequent exact (r, g, b) of the pixels (RGBA bytes), ties to the
// greatest (r, g, b); nothing for no pixels.
std::optional<Dominant> dominant_colour(std::span<const std::array<uint8_t, 4>> pixels);

// The byte of a signed distance d in source pixels.
uint8_t encode(float d);

}  // namespace kelvview::ui::sdf
