#pragma once
// OpenEXR files for the sky's tests, benchmarks and the sample game, written
// with the OpenEXR library: one scanline image of float or half R, G, B
// channels (optionally under a layer name, optionally with a constant A),
// ZIP-compressed, single-threaded, no attributes beyond the required header,
// so the same pixels give the same bytes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "kelv-data/bytes.hpp"

namespace kelv_test {

struct ExrOptions {
  std::string layer;   // channel prefix: "" for R, G, B; "sky" for sky.R, ...
  bool half = false;   // 16-bit channels (else 32-bit floats)
  bool alpha = false;  // also an A channel of 0.25 (the reader must ignore it)
  bool rgb = true;     // false: only a Y channel (no colour layer)
};

// width x height texels of R, G, B floats, rows from the top.
kelv_data::Result<void> write_exr(const std::filesystem::path& path, std::span<const float> rgb,
                                  uint32_t width, uint32_t height, const ExrOptions& options = {});

// A file whose header claims width x height float R, G, B texels but that
// holds no pixel data: a reader that trusts the header's size before
// allocating refuses it; one that reads pixels fails.
kelv_data::Result<void> write_exr_header_only(const std::filesystem::path& path, uint32_t width,
                                              uint32_t height);

}  // namespace kelv_test
