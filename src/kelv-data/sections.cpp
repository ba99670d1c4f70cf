/*
 * Reads arrays of fixed-stride records, runs of strings, section entries and halos out of a byte
 * buffer. The vector and word readers share fixed_records, which computes each record's offset
 * with an overflow check and leaves the bounds check to the element reader. A list is returned
 * whole or not at all: the first failing element becomes the error.
 */
#include "kelv-data/sections.hpp"

#include <cstring>

#include <fmt/format.h>

namespace kelv_data::bytes {

namespace {

// off + i * stride, or nothing when it does not fit in 64 bits.
bool record_offset(uint64_t off, uint64_t i, uint64_t stride, uint64_t& out) {
  // Dividing the remaining room by the stride tests the sum without computing it, so the test
  // itself cannot overflow. stride must not be 0.
  if (i > (UINT64_MAX - off) / stride) return false;
  out = off + i * stride;
  return true;
}

template <typename T, typename F>
Result<std::vector<T>> fixed_records(uint64_t off, uint64_t count, uint64_t stride, F&& read) {
  return read_list(count, [&](uint64_t i) -> Result<T> {
    uint64_t at = 0;
    if (!record_offset(off, i, stride, at)) return std::unexpected(offset_overflow());
    return read(at);
  });
}

}  // namespace

Result<std::vector<Vec3>> vec3_records(Bytes buf, uint64_t off, uint64_t count) {
  return fixed_records<Vec3>(off, count, 12, [&](uint64_t at) { return vec3_at(buf, at); });
}

Result<std::vector<Vec4>> vec4_records(Bytes buf, uint64_t off, uint64_t count) {
  return fixed_records<Vec4>(off, count, 16, [&](uint64_t at) { return vec4_at(buf, at); });
}

// Takes the first word of each 12-byte record and skips the other 8 bytes.
Result<std::vector<uint32_t>> word_records(Bytes buf, uint64_t off, uint64_t count) {
  return fixed_records<uint32_t>(off, count, 12, [&](uint64_t at) { return u32_at(buf, at); });
}

// The strings lie back to back, so each start depends on the previous length: "ab" at 0 puts the
// next string at 3.
Result<std::vector<std::string>> cstrs_at(Bytes buf, uint64_t off, uint64_t n) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < n; ++i) {
    // subspan requires an offset within the buffer. One equal to the size is allowed and gives an
    // empty rest.
    if (off > buf.size()) return std::unexpected(fmt::format("string at {:#x} past end", off));
    Bytes rest = buf.subspan(off);
    const uint8_t* nul = find_nul(rest);
    if (!nul) return std::unexpected(fmt::format("unterminated string at {:#x}", off));
    uint64_t len = nul - rest.data();
    out.push_back(latin1_string(rest.first(len)));
    off += len + 1;  // cannot overflow: off + len < buf.size()
  }
  return out;
}

}  // namespace kelv_data::bytes

namespace kelv_data::myo {

// Once the read at off has succeeded, off + k for the next fields cannot overflow
// (off + 4 <= the buffer's length).
Result<SectionEntry> section_entry_at(Bytes buf, uint64_t off) {
  auto count = bytes::u32_at(buf, off);
  if (!count) return std::unexpected(std::move(count.error()));
  auto size = bytes::u32_at(buf, off + 4);
  if (!size) return std::unexpected(std::move(size.error()));
  auto offset = bytes::u32_at(buf, off + 8);
  if (!offset) return std::unexpected(std::move(offset.error()));
  return SectionEntry{*count, *size, *offset};
}

Result<SectionEntry> section_entry(Bytes buf, uint64_t i) {
  // Keeps 4 + 12 * i within 64 bits. The entries start after a 4-byte word, so entry 2 is at 28.
  if (i > (UINT64_MAX - 4) / 12) return std::unexpected(bytes::offset_overflow());
  return section_entry_at(buf, 4 + 12 * i);
}

namespace {

// Reads bytes 0-31 and 48-50 of a halo and ignores the others. Its offsets cannot wrap after the
// first read succeeds, for the reason given at section_entry_at.
Result<Halo> halo_at(Bytes buf, uint64_t off) {
  Halo h;
  auto flags = bytes::u32_at(buf, off);
  if (!flags) return std::unexpected(std::move(flags.error()));
  auto index = bytes::u32_at(buf, off + 4);
  if (!index) return std::unexpected(std::move(index.error()));
  auto pos = bytes::vec3_at(buf, off + 8);
  if (!pos) return std::unexpected(std::move(pos.error()));
  auto aux = bytes::vec3_at(buf, off + 20);
  if (!aux) return std::unexpected(std::move(aux.error()));
  h.flags = *flags;
  h.index = *index;
  h.pos = *pos;
  h.aux = *aux;
  for (uint64_t c = 0; c < 3; ++c) {
    auto v = bytes::u8_at(buf, off + 48 + c);
    if (!v) return std::unexpected(std::move(v.error()));
    h.rgb[c] = *v;
  }
  return h;
}

}  // namespace

Result<std::vector<Halo>> read_halos(Bytes buf, uint64_t off, uint64_t count) {
  return bytes::read_list(count, [&](uint64_t i) -> Result<Halo> {
    // Halos are 120 bytes apart, although halo_at reads no further than byte 50.
    if (i > (UINT64_MAX - off) / 120) return std::unexpected(bytes::offset_overflow());
    return halo_at(buf, off + 120 * i);
  });
}

}  // namespace kelv_data::myo
