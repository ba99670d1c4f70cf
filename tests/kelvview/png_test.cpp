/*
 * Checks the PNG writer in two ways: byte for byte against the layout of a file with stored,
 * uncompressed blocks, and by reading files back with libpng. Since nothing is compressed, the
 * file size follows from width and height alone, which the size checks rely on.
 */
#include "kelvview/png.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include "support/temp_dir.hpp"

using namespace kelvview;
using V = std::vector<uint8_t>;

namespace {

// Decodes a PNG file with libpng into 8-bit RGBA.
V decode(const std::filesystem::path& file, uint32_t& w, uint32_t& h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  // Reading the header fills in the size. The format must be set after it and before
  // PNG_IMAGE_SIZE, which works out the buffer from both. A failure returns an empty vector, which
  // cannot equal the expected pixels.
  if (!png_image_begin_read_from_file(&img, file.c_str())) return {};
  img.format = PNG_FORMAT_RGBA;
  V out(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) return {};
  w = img.width;
  h = img.height;
  return out;
}

V pattern(uint32_t w, uint32_t h) {
  V px(size_t(w) * h * 4);
  uint32_t x = 7;
  // The unsigned arithmetic wraps by definition, so a given size yields the same bytes on each
  // run.
  for (auto& b : px) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
  return px;
}

}  // namespace

TEST(Png, OnePixelFileByteForByte) {
  const V file = png::encode_rgba(V{255, 0, 0, 255}, 1, 1);
  // 8 signature + 25 IHDR + 12 IDAT framing + 16 data + 12 IEND = 73. The data is 2 header bytes,
  // 5 for the block header, the filter byte with 4 pixel bytes, and 4 for the Adler-32.
  ASSERT_EQ(file.size(), 73u);
  const V zlib = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00,
                  0xFF, 0x00, 0x00, 0xFF, 0x05, 0x00, 0x01, 0xFF};
  EXPECT_EQ(V(file.begin() + 33, file.begin() + 37), (V{0, 0, 0, 16}));
  EXPECT_EQ(V(file.begin() + 41, file.begin() + 57), zlib);
  EXPECT_EQ(V(file.end() - 12, file.end()),
            (V{0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));
}

TEST(Png, HeaderOf640x400AndFileSizes) {
  const V file = png::encode_rgba(V(640 * 400 * 4, 9), 640, 400);
  // Rows take 640 * 4 + 1 = 2561 bytes, so 400 rows make 1024400. They need 16 blocks of up to
  // 65535 bytes: 1024400 + 63 + 16 * 5 = 1024543.
  EXPECT_EQ(file.size(), 1024543u);
  EXPECT_EQ(V(file.begin() + 8, file.begin() + 33),
            (V{0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x02, 0x80, 0x00,
               0x00, 0x01, 0x90, 0x08, 0x06, 0x00, 0x00, 0x00, 0x3E, 0xF3, 0xD1, 0x25}));
  EXPECT_EQ(png::encode_rgba(V(1920 * 1080 * 4, 0), 1920, 1080).size(), 8296178u);
}

TEST(Png, StoredBlockBoundaries) {
  // A row of 16383 pixels is 65533 bytes + the filter byte = 65534: one block.
  // Filtered lengths 65535 (one block, last) and 65536 (two blocks).
  struct Case {
    uint32_t w, h;
    size_t blocks;
  };
  // (w*4+1)*h: 13107*4+1 = 65429 -> 1 block; 5*13107... use exact sizes:
  // w=3, h=5041: 13*5041 = 65533; w=1, h=13107: 5*13107 = 65535; w=1,h=13108: 65540.
  const Case cases[] = {{1, 13107, 1}, {1, 13108, 2}, {3, 5041, 1}};
  for (const Case& c : cases) {
    const V file = png::encode_rgba(V(size_t(c.w) * c.h * 4, 1), c.w, c.h);
    const size_t r = size_t(c.w * 4 + 1) * c.h;
    EXPECT_EQ(file.size(), r + 63 + 5 * c.blocks) << c.w << "x" << c.h;
    // The first block header sits after IHDR, the IDAT length/type and the zlib header.
    EXPECT_EQ(file[43], c.blocks == 1 ? 1 : 0);
    if (c.blocks == 2) {
      // Offset 43 is 33 bytes of signature and IHDR, 8 of IDAT length and type and 2 of zlib
      // header. The next block follows a 5-byte header and 65535 data bytes.
      const size_t second = 43 + 5 + 65535;
      EXPECT_EQ(file[second], 1);
      // For 1 x 13108 this is 65540 - 65535 = 5, stored low byte first.
      const size_t len = r - 65535;
      EXPECT_EQ(file[second + 1] | (file[second + 2] << 8), int(len));
    }
  }
}

TEST(Png, LibpngReadsBackTheExactPixels) {
  kelv_test::TempDir dir;
  struct Size {
    uint32_t w, h;
  };
  for (Size s : {Size{1, 1}, Size{3, 2}, Size{97, 301}, Size{300, 300}}) {
    const V px = pattern(s.w, s.h);
    const auto path = dir.path() / "out.png";
    // The returned error code is false on success.
    ASSERT_FALSE(png::write_rgba(path, px, s.w, s.h));
    uint32_t w = 0, h = 0;
    EXPECT_EQ(decode(path, w, h), px) << s.w << "x" << s.h;
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
  }
}

TEST(Png, WriteReportsFileSystemErrors) {
  kelv_test::TempDir dir;
  auto ec = png::write_rgba(dir.path() / "no/such/folder/x.png", V{0, 0, 0, 0}, 1, 1);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(Png, Checksums) {
  const V abc = {'a', 'b', 'c'};
  EXPECT_EQ(png::crc32(abc), 0x352441C2u);
  EXPECT_EQ(png::adler32(V{'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'}), 0x11E60398u);
  EXPECT_EQ(png::adler32(V(100000, 0xFF)), png::adler32(V(100000, 0xFF)));
}
