#pragma once
// The program's PNG encoder: 8-bit RGBA, no compression. The pixel rows go
// into DEFLATE stored blocks of one zlib stream in a single IDAT chunk, so the
// output is fixed byte for byte by the pixels:
//
//   signature (8) | IHDR chunk (25) | IDAT chunk (12 + Z) | IEND chunk (12)
//
// with Z = 2 + 5 * ceil(R / 65535) + R + 4 and R = (width * 4 + 1) * height
// (each row is a filter byte 0 and the row's bytes). Multi-byte fields are
// big-endian except the stored blocks' LEN/NLEN, which DEFLATE keeps
// little-endian.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvview::png {

// The whole file for width x height RGBA pixels (rows top to bottom). The
// caller guarantees width, height >= 1 and rgba.size() == width * height * 4.
std::vector<uint8_t> encode_rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// encode_rgba, then creates (or truncates) the file and writes it at once.
std::error_code write_rgba(const std::filesystem::path& path, std::span<const uint8_t> rgba,
                           uint32_t width, uint32_t height);

// Appends one chunk: length, type, data, CRC-32 over type and data.
void chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data);

uint32_t crc32(std::span<const uint8_t> a, std::span<const uint8_t> b = {});
uint32_t adler32(std::span<const uint8_t> data);

}  // namespace kelvview::png
