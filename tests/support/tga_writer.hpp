#pragma once
// Builds uncompressed TGA files field by field for the image reader's tests.

#include <cstdint>
#include <vector>

namespace kelv_test {

struct TgaFile {
  uint8_t map_type = 0;
  uint8_t image_type = 2;
  uint16_t first_index = 0;
  uint16_t map_length = 0;
  uint8_t entry_size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t depth = 24;
  uint8_t descriptor = 0;
  std::vector<uint8_t> id = {};      // image id field (its length goes in byte 0)
  std::vector<uint8_t> map = {};     // colour map bytes, written as they are
  std::vector<uint8_t> pixels = {};  // pixel bytes in file order
  std::vector<uint8_t> footer = {};  // anything after the pixels
};

std::vector<uint8_t> write_tga(const TgaFile& f);

}  // namespace kelv_test
