#pragma once
// RGBA8 images of the 2D layer: PNG decoding (strict 8-bit RGBA, or any PNG
// expanded to 8-bit RGBA) and the area-weighted box filter.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvview::ui {

// width x height pixels of R, G, B, A bytes, row-major, top row first, not
// premultiplied.
struct Image {
  uint32_t w = 0;
  uint32_t h = 0;
  std::vector<uint8_t> rgba;
};

// Largest side decoded (a 8192 x 8192 picture is 256 MiB of RGBA); a bigger
// PNG is refused rather than allocated.
inline constexpr uint32_t MAX_PNG_SIDE = 8192;

// A PNG held in memory, decoded without conversions: only colour type 6 with
// bit depth 8 (8-bit RGBA) is accepted; any other PNG or a decoding error
// gives nothing.
std::optional<Image> decode_png(std::span<const uint8_t> file);

// Every kind of PNG (indexed, grey, grey with alpha, RGB, RGBA; 1 to 16 bits
// per channel), expanded and reduced to 8 bits per channel RGBA (16-bit
// channels scaled with rounding; a tRNS chunk becomes alpha).
std::optional<Image> decode_png_any(std::span<const uint8_t> file);

// Resamples a four-channel float image (w x h, row-major) to n columns
// (horizontal) or n rows (vertical): each output sample j covers the source
// interval [j d, (j + 1) d), d = L / n, every source pixel weighted by its
// overlap, the sum divided by d. The other axis is copied.
std::vector<float> box_downscale(std::span<const float> values, uint32_t w, uint32_t h, uint32_t n,
                                 bool horizontal);

// The picture reduced to w x h (each at most the source's side, neither 0):
// premultiplied by alpha, box-filtered across then down, and turned back
// into straight alpha (a fully transparent pixel gets colour 0), each
// channel rounded to the nearest byte.
Image shrink(const Image& img, uint32_t w, uint32_t h);

}  // namespace kelvview::ui
