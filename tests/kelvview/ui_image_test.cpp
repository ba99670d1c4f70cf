// PNG decoding, the box filter, preview photos and the built-in pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <array>

#include "kelvview/embedded.hpp"
#include "kelvview/png.hpp"
#include "kelvview/ui/app_icon.hpp"
#include "kelvview/ui/image.hpp"
#include "kelvview/ui/previews.hpp"
#include "support/png_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvview;

namespace {

using kelv_test::write_png;

TEST(UiPng, StrictDecoderTakesOnly8BitRgba) {
  std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  auto file = png::encode_rgba(rgba, 2, 1);
  auto img = ui::decode_png(file);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->w, 2u);
  EXPECT_EQ(img->rgba, rgba);
  // The row holds a valid RGB picture of one pixel, so the strict decoder refuses it for its
  // colour type alone, while the general decoder takes it.
  auto rgb = write_png(1, 1, PNG_COLOR_TYPE_RGB, 8, {{9, 8, 7}});
  EXPECT_FALSE(ui::decode_png(rgb));
  EXPECT_TRUE(ui::decode_png_any(rgb));
  // The closing IEND chunk of a PNG takes 12 bytes, so a cut of 20 also reaches 8 bytes into the
  // chunk before it. Both decoders must return nothing rather than a partly filled picture.
  std::vector<uint8_t> cut(file.begin(), file.end() - 20);
  EXPECT_FALSE(ui::decode_png(cut));
  EXPECT_FALSE(ui::decode_png_any(cut));
  EXPECT_FALSE(ui::decode_png({}));
}

TEST(UiPng, AnyDecoderExpandsEveryKind) {
  // The row names palette entry 1 before entry 0, so the colours come out in swapped order. No
  // transparency is given, which makes each alpha 255.
  auto indexed = write_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {{10, 20, 30}, {40, 50, 60}});
  auto a = ui::decode_png_any(indexed);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->rgba, (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255}));
  // 16-bit grey 0x8080 and 0xFFFF scale to 128 and 255.
  auto grey16 = write_png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x80, 0x80, 0xFF, 0xFF}});
  auto g = ui::decode_png_any(grey16);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rgba, (std::vector<uint8_t>{128, 128, 128, 255, 255, 255, 255, 255}));
  // One byte holds eight pixels, highest bit first: 0xA0 is 10100000, so pixel 0 is white and
  // pixel 1, whose red is at index 4, is black.
  auto grey1 = write_png(8, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}});
  auto g1 = ui::decode_png_any(grey1);
  ASSERT_TRUE(g1);
  EXPECT_EQ(g1->rgba[0], 255);
  EXPECT_EQ(g1->rgba[4], 0);
}

TEST(UiPng, BoxDownscaleWeighsOverlaps) {
  // Three pixels to two: each output covers 1.5 source pixels.
  std::vector<float> v = {0, 0, 0, 0, 3, 3, 3, 3, 6, 6, 6, 6};
  auto h = ui::box_downscale(v, 3, 1, 2, true);
  ASSERT_EQ(h.size(), 8u);
  EXPECT_FLOAT_EQ(h[0], (0 * 1 + 3 * 0.5f) / 1.5f);
  EXPECT_FLOAT_EQ(h[4], (3 * 0.5f + 6 * 1) / 1.5f);
  // The same floats now form a column of three pixels, reduced to one: (0 + 3 + 6) / 3 = 3.
  auto vert = ui::box_downscale(v, 1, 3, 1, false);
  ASSERT_EQ(vert.size(), 4u);
  EXPECT_FLOAT_EQ(vert[0], 3.0f);
}

// Transparent pixels hold a colour of their own (green here) that must not
// bleed into the colour of a reduced pixel.
TEST(UiPng, ShrinkFiltersPremultiplied) {
  const std::vector<uint8_t> red = {200, 0, 0, 255}, clear_green = {0, 255, 0, 0};
  ui::Image img{4, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (uint8_t b : x < 2 ? red : clear_green) img.rgba.push_back(b);
  // Colours are weighted by alpha and divided by it again afterwards. At 1 x 1 half the area is
  // opaque red: alpha is 127.5, rounded to 128, and red stays 200, where a plain mean would give
  // red 100 and some green. Where nothing is opaque, the result is four zeros and the hidden green
  // is gone.
  struct Case {
    uint32_t w, h;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {4, 1, {200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, 1, {200, 0, 0, 255, 0, 0, 0, 0}},
      {1, 1, {200, 0, 0, 128}},
      {1, 2, {200, 0, 0, 128, 200, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    const ui::Image out = ui::shrink(img, c.w, c.h);
    EXPECT_EQ(out.w, c.w);
    EXPECT_EQ(out.h, c.h);
    EXPECT_EQ(out.rgba, c.rgba) << c.w << "x" << c.h;
  }
}

// The desktop icons: the window icon at each installed side, every side
// keeping the picture's mean premultiplied colour and coverage.
TEST(BuiltInPictures, IconAtSmallerSides) {
  auto mean = [](const ui::Image& img) {
    std::array<double, 4> m{};
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
      const double a = img.rgba[i + 3] / 255.0;
      for (int c = 0; c < 3; ++c) m[c] += img.rgba[i + c] * a;
      m[3] += a * 255.0;
    }
    for (double& v : m) v /= double(img.w) * img.h;
    return m;
  };
  const auto icon = ui::app_icon::decode();
  ASSERT_TRUE(icon);
  const auto full = mean(*icon);
  ASSERT_GT(full[3], 20.0);  // a picture, not an empty square
  // 48 and 24 do not divide 256, so their pixels cover fractions of source pixels (256 / 48 =
  // 5.33).
  for (uint32_t side : {256u, 128u, 64u, 48u, 32u, 24u, 16u}) {
    const auto small = ui::app_icon::at_side(side);
    ASSERT_TRUE(small) << side;
    EXPECT_EQ(small->w, side);
    EXPECT_EQ(small->h, side);
    const auto m = mean(*small);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[c], full[c], 1.0) << side << " channel " << c;
  }
  // Dereferenced without a check because the loop has already asserted that side 256 exists.
  EXPECT_EQ(ui::app_icon::at_side(256)->rgba, icon->rgba);
  EXPECT_FALSE(ui::app_icon::at_side(0));
  EXPECT_FALSE(ui::app_icon::at_side(257));
}

// Each pixel stores its own source position, x in bytes 0 and 1 and y in bytes 2 and 3, low byte
// first, so a cropped result tells where the cut began. Byte 3 is therefore no real alpha.
ui::previews::Preview numbered(uint32_t w, uint32_t h) {
  ui::previews::Preview p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* px = p.pixels.data() + (size_t(y) * w + x) * 4;
      px[0] = uint8_t(x), px[1] = uint8_t(x >> 8), px[2] = uint8_t(y), px[3] = uint8_t(y >> 8);
    }
  return p;
}

TEST(Previews, CropAndReduce) {
  struct Case {
    // Pictures are cut about their middle to 6:5, then reduced by a whole factor. 1920 x 1080
    // becomes 1296 x 1080 and is halved; 2100 x 1750 is divided by 3, and 1750 / 3 = 583.33 drops
    // the odd row.
    uint32_t w, h, ow, oh;
  } cases[] = {{1920, 1080, 648, 540},
               {324, 270, 324, 270},
               {600, 800, 600, 500},
               {2040, 1700, 1020, 850},
               {2100, 1750, 700, 583}};
  for (auto c : cases) {
    auto p = ui::previews::normalise(numbered(c.w, c.h));
    EXPECT_EQ(p.w, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(p.h, c.oh) << c.w << "x" << c.h;
    EXPECT_EQ(p.pixels.size(), size_t(p.w) * p.h * 4);
  }
  // 1920 x 1080 is cut at x = 312: the first pixel of the 2 x 2 mean holds
  // columns 312 and 313 (low bytes 56 and 57, mean 56).
  auto p = ui::previews::normalise(numbered(1920, 1080));
  EXPECT_EQ(p.pixels[0], 56);
  // 312 = 1 x 256 + 56, so the high byte is 1.
  EXPECT_EQ(p.pixels[1], 1);
  // 600 x 800 is cut at y = 150.
  auto q = ui::previews::normalise(numbered(600, 800));
  EXPECT_EQ(q.pixels[2], 150);
}

TEST(Previews, LoadFindsTheFileIgnoringCase) {
  kelv_test::TempDir dir;
  std::vector<uint8_t> rgba(12 * 10 * 4, 200);
  dir.write_bytes("remaster/ui/previews/Track08.PNG", png::encode_rgba(rgba, 12, 10));
  auto p = ui::previews::Previews::load(dir.path(), 8);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->w, 12u);
  EXPECT_FALSE(ui::previews::Previews::load(dir.path(), 7));
  dir.write("remaster/ui/previews/track07.png", "not a png");
  // Capturing has to start before the load that prints the message; reading the captured text ends
  // it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ui::previews::Previews::load(dir.path(), 7));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "remaster/ui/previews/track07.png: not a readable 8/16-bit PNG\n");
}

TEST(BuiltInPictures, IconAndCountdownArt) {
  auto icon = ui::app_icon::decode();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->w, 256u);
  EXPECT_EQ(icon->h, 256u);
  for (auto b : {embedded::Blob::Countdown0, embedded::Blob::Countdown1, embedded::Blob::Countdown2,
                 embedded::Blob::Countdown3}) {
    // Using the strict decoder also requires the embedded art to be 8-bit RGBA.
    auto img = ui::decode_png(embedded::bytes(b));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->w, 1024u);
    EXPECT_EQ(img->h, 1024u);
  }
}

}  // namespace
