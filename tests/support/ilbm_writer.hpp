#pragma once
// Builds IFF ILBM files for the picture reader's tests: big-endian chunks,
// interleaved bitplanes from palette indexes, and a ByteRun1 packer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv_test {

struct IffChunk {
  std::string id;  // 4 characters
  std::vector<uint8_t> data = {};
  std::optional<uint32_t> size = {};  // the size field, when it is to lie
};

// "FORM", the form size (computed when not given), "ILBM", then the chunks
// with their pad bytes.
std::vector<uint8_t> write_iff(const std::vector<IffChunk>& chunks,
                               std::optional<uint32_t> form_size = std::nullopt);

// A 20-byte BMHD.
std::vector<uint8_t> bmhd(uint16_t width, uint16_t height, uint8_t planes, uint8_t masking = 0,
                          uint8_t compression = 0, uint16_t transparent = 0);

// Interleaved lines (plane 0 first, then a mask line of all ones when
// masking is 1) of width x height indexes.
std::vector<uint8_t> ilbm_body(uint16_t width, uint16_t height, uint8_t planes,
                               const std::vector<uint8_t>& indexes, bool mask_plane = false);

// ByteRun1 packing: runs of 3 or more equal bytes as repeats, the rest as
// literal blocks of at most 128 bytes.
std::vector<uint8_t> pack_byterun1(const std::vector<uint8_t>& raw);

struct IlbmFile {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t planes = 8;
  uint8_t masking = 0;
  uint8_t compression = 0;
  uint16_t transparent = 0;
  std::vector<uint8_t> indexes = {};              // width x height
  std::optional<std::vector<uint8_t>> cmap = {};  // RGB bytes
};

// BMHD, CMAP (when given) and BODY (packed for compression 1).
std::vector<uint8_t> write_ilbm(const IlbmFile& f);

}  // namespace kelv_test
