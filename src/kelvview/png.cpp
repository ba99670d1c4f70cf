/*
 * Builds a whole PNG file in memory and can write it to disk. The pixel rows get their filter
 * bytes, are cut into stored blocks with an Adler-32 at the end, and the result is wrapped in
 * chunks that each carry a CRC-32. The file is opened only once all the bytes are ready.
 */
#include "kelvview/png.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvview::png {
namespace {

constexpr size_t STORED_MAX = 65535;

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight shift steps of the bit-reversed CRC polynomial, done once per byte value so that crc32
    // needs one lookup a byte.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

}  // namespace

// The register runs on from a into b, so chunk can cover type and data without joining them in one
// buffer.
uint32_t crc32(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t x : a) c = CRC_TABLE[(c ^ x) & 0xFF] ^ (c >> 8);
  for (uint8_t x : b) c = CRC_TABLE[(c ^ x) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(std::span<const uint8_t> data) {
  constexpr uint32_t MOD = 65521;
  uint32_t a = 1, b = 0;
  // 5552 bytes is the longest run before b can overflow 32 bits.
  size_t i = 0;
  while (i < data.size()) {
    const size_t end = std::min(data.size(), i + 5552);
    for (; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= MOD;
    b %= MOD;
  }
  return (b << 16) | a;
}

void chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  put_be32(out, uint32_t(data.size()));
  const auto* t = reinterpret_cast<const uint8_t*>(type.data());
  // Exactly four bytes are read whatever the length of type, so it must hold at least four. The
  // length field above counts the data alone.
  out.insert(out.end(), t, t + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(std::span(t, 4), data));
}

std::vector<uint8_t> encode_rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> filtered;
  filtered.reserve((row + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    filtered.push_back(0);
    filtered.insert(filtered.end(), rgba.begin() + y * row, rgba.begin() + (y + 1) * row);
  }

  const size_t blocks = (filtered.size() + STORED_MAX - 1) / STORED_MAX;
  std::vector<uint8_t> zlib;
  zlib.reserve(2 + 5 * blocks + filtered.size() + 4);
  // Read as one big-endian number these are 30721 = 31 * 991; zlib requires a multiple of 31 here.
  zlib.insert(zlib.end(), {0x78, 0x01});
  for (size_t off = 0; off < filtered.size(); off += STORED_MAX) {
    const size_t len = std::min(STORED_MAX, filtered.size() - off);
    // With >= a stream of exactly 65535 bytes is one final block, with no empty block after it.
    const bool last = off + STORED_MAX >= filtered.size();
    zlib.insert(zlib.end(), {uint8_t(last ? 1 : 0), uint8_t(len), uint8_t(len >> 8), uint8_t(~len),
                             uint8_t(~len >> 8)});
    zlib.insert(zlib.end(), filtered.begin() + off, filtered.begin() + off + len);
  }
  put_be32(zlib, adler32(filtered));

  std::vector<uint8_t> ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 57 = 8 for the signature + 25 for IHDR + 12 of framing around IDAT + 12 for IEND.
  out.reserve(zlib.size() + 57);
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", zlib);
  chunk(out, "IEND", {});
  return out;
}

std::error_code write_rgba(const std::filesystem::path& path, std::span<const uint8_t> rgba,
                           uint32_t width, uint32_t height) {
  const std::vector<uint8_t> file = encode_rgba(rgba, width, height);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {errno, std::generic_category()};
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Saved at once because fclose may change errno. The close result counts as well, since buffered
  // bytes may only reach the disk there, and EIO stands in for a zero errno so that a failure
  // never reads as success.
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!ok) return {write_errno ? write_errno : EIO, std::generic_category()};
  if (!closed) return {errno ? errno : EIO, std::generic_category()};
  return {};
}

}  // namespace kelvview::png
