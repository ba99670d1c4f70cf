#pragma once
// PNG files of any colour type and bit depth written with libpng, for the
// decoders' tests: rows are given as the format stores them (packed samples,
// 16-bit samples big-endian). Header-only; the suite links libpng.

#include <png.h>

#include <cstdint>
#include <vector>

namespace kelv_test {

inline std::vector<uint8_t> write_png(uint32_t w, uint32_t h, int colour_type, int depth,
                                      const std::vector<std::vector<uint8_t>>& rows,
                                      const std::vector<png_color>& palette = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_write_info(png, info);
  for (const auto& r : rows) png_write_row(png, r.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kelv_test
