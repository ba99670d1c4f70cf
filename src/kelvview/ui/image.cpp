/*
 * Decodes in-memory PNGs to RGBA8 through libpng and shrinks pictures with a box filter. Both
 * decoders run the same template and differ only in the callback it calls between header and pixel
 * reads, which refuses the image or registers conversions. The shrinking path works on
 * premultiplied floats, one axis per pass, and returns to bytes only at the end.
 */
#include "kelvview/ui/image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace kelvview::ui {

namespace {

struct Reader {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

// Feeds libpng from the Reader. pos never exceeds the data size, so the subtraction cannot wrap,
// and png_error does not return, so a short file never reaches the copy.
void read_fn(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->data.size() - r->pos < n) png_error(png, "read past end");
  std::memcpy(out, r->data.data() + r->pos, n);
  r->pos += n;
}

void quiet_warning(png_structp, png_const_charp) {}

// Decodes with libpng; `convert` sets up the transformations after the header
// is read and returns false to refuse the image.
template <typename Convert>
std::optional<Image> decode(std::span<const uint8_t> file, Convert convert) {
  // The length test comes first because the signature check reads eight bytes. They are not
  // consumed: the Reader starts at 0 and libpng reads them again.
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  Reader reader{file};
  // Declared before setjmp so a longjmp out of libpng leaves them valid.
  Image img;
  std::vector<png_bytep> rows;
  // A libpng error in the calls below jumps back here with a nonzero value, which ends the decode
  // with nothing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &reader, read_fn);
  // Must precede png_read_info, which checks the header's dimensions against these limits.
  png_set_user_limits(png, MAX_PNG_SIDE, MAX_PNG_SIDE);
  png_read_info(png, info);
  if (!convert(png, info)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  // Makes the row size queried below describe the converted output rather than the stored format.
  png_read_update_info(png, info);
  img.w = png_get_image_width(png, info);
  img.h = png_get_image_height(png, info);
  // The row pointers are spaced w * 4 bytes apart, so rows of another size would not fit them.
  if (png_get_rowbytes(png, info) != size_t(img.w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  img.rgba.resize(size_t(img.w) * img.h * 4);
  rows.resize(img.h);
  for (uint32_t y = 0; y < img.h; ++y) rows[y] = img.rgba.data() + size_t(y) * img.w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace

std::optional<Image> decode_png(std::span<const uint8_t> file) {
  return decode(file, [](png_structp png, png_infop info) {
    return png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA &&
           png_get_bit_depth(png, info) == 8;
  });
}

std::optional<Image> decode_png_any(std::span<const uint8_t> file) {
  return decode(file, [](png_structp png, png_infop info) {
    int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
      png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Fills only rows that still lack alpha; stored or tRNS alpha is kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    return true;
  });
}

std::vector<float> box_downscale(std::span<const float> values, uint32_t w, uint32_t h, uint32_t n,
                                 bool horizontal) {
  const uint32_t len = horizontal ? w : h;
  const uint32_t ow = horizontal ? n : w, oh = horizontal ? h : n;
  std::vector<float> out(size_t(ow) * oh * 4, 0.0f);
  if (n == 0 || len == 0) return out;
  const float d = float(len) / float(n);
  // Source pixel k of line `line` along the filtered axis.
  auto src = [&](uint32_t line, uint32_t k) {
    return horizontal ? (size_t(line) * w + k) * 4 : (size_t(k) * w + line) * 4;
  };
  auto dst = [&](uint32_t line, uint32_t j) {
    return horizontal ? (size_t(line) * ow + j) * 4 : (size_t(j) * ow + line) * 4;
  };
  const uint32_t lines = horizontal ? h : w;
  for (uint32_t j = 0; j < n; ++j) {
    // For len 3 and n 2, d is 1.5: output 0 takes pixels 0 and 1 with weights 1 and 0.5, output 1
    // takes pixels 1 and 2 with 0.5 and 1.
    const float a = float(j) * d, b = float(j + 1) * d;
    const uint32_t k0 = uint32_t(std::floor(a));
    // Float rounding can put b just above len; the cap keeps k inside the source.
    const uint32_t k1 = std::min(uint32_t(std::ceil(b)), len);
    for (uint32_t line = 0; line < lines; ++line) {
      float acc[4] = {0, 0, 0, 0};
      for (uint32_t k = k0; k < k1; ++k) {
        float wgt = std::min(float(k + 1), b) - std::max(float(k), a);
        const float* s = values.data() + src(line, k);
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * wgt;
      }
      float* o = out.data() + dst(line, j);
      for (int c = 0; c < 4; ++c) o[c] = acc[c] / d;
    }
  }
  return out;
}

Image shrink(const Image& img, uint32_t w, uint32_t h) {
  std::vector<float> v(size_t(img.w) * img.h * 4);
  // Premultiplying stops hidden colour bleeding in: opaque red averaged with transparent white
  // gives red 127.5, green 0, alpha 0.5, which divides back to pure red.
  for (size_t i = 0; i < v.size(); i += 4) {
    float a = float(img.rgba[i + 3]) / 255.0f;
    v[i] = float(img.rgba[i]) * a, v[i + 1] = float(img.rgba[i + 1]) * a;
    v[i + 2] = float(img.rgba[i + 2]) * a, v[i + 3] = a;
  }
  auto hx = box_downscale(v, img.w, img.h, w, true);
  // The first pass already narrowed the rows, so the width here is w, not img.w.
  auto hv = box_downscale(hx, w, img.h, h, false);
  Image out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  auto clamp_byte = [](float x) { return uint8_t(std::clamp(std::round(x), 0.0f, 255.0f)); };
  for (size_t i = 0; i < hv.size(); i += 4) {
    float a = hv[i + 3];
    out.rgba[i + 3] = clamp_byte(a * 255.0f);
    for (int c = 0; c < 3; ++c) out.rgba[i + c] = a > 0 ? clamp_byte(hv[i + c] / a) : 0;
  }
  return out;
}

}  // namespace kelvview::ui
