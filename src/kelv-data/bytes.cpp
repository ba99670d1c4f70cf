/*
 * Reads slices, vectors and strings out of a byte buffer, checking bounds first and returning a
 * message instead of reading outside it. The string readers find the end of the text and pass it
 * through latin1_string, so their results are UTF-8.
 */
#include "kelv-data/bytes.hpp"

#include <fmt/format.h>

namespace kelv_data::bytes {

const uint8_t* find_nul(Bytes b) {
  // memchr must not see the null pointer of an empty span.
  return b.empty() ? nullptr : static_cast<const uint8_t*>(std::memchr(b.data(), 0, b.size()));
}

std::string offset_overflow() {
  return "offset overflow";
}

std::string past_end(uint64_t n, uint64_t off, uint64_t len) {
  return fmt::format("read of {} bytes at {:#x} past end ({:#x})", n, off, len);
}

// Meant for a read that already failed in_bounds; it only picks which message applies.
std::string detail::bounds_message(Bytes buf, uint64_t off, uint64_t n) {
  if (off > UINT64_MAX - n) return offset_overflow();
  return past_end(n, off, buf.size());
}

Result<Bytes> slice_at(Bytes buf, uint64_t off, uint64_t n) {
  if (!detail::in_bounds(buf, off, n)) return std::unexpected(detail::bounds_message(buf, off, n));
  return buf.subspan(off, n);
}

Result<Vec3> vec3_at(Bytes buf, uint64_t off) {
  Vec3 v;
  for (uint64_t i = 0; i < 3; ++i) {
    // Keeps off + 4 * i from wrapping round to a small offset that would pass the bounds check.
    if (off > UINT64_MAX - 4 * i) return std::unexpected(offset_overflow());
    auto c = f32_at(buf, off + 4 * i);
    if (!c) return std::unexpected(std::move(c.error()));
    v[i] = *c;
  }
  return v;
}

Result<Vec4> vec4_at(Bytes buf, uint64_t off) {
  Vec4 v;
  for (uint64_t i = 0; i < 4; ++i) {
    if (off > UINT64_MAX - 4 * i) return std::unexpected(offset_overflow());
    auto c = f32_at(buf, off + 4 * i);
    if (!c) return std::unexpected(std::move(c.error()));
    v[i] = *c;
  }
  return v;
}

// With a width, the field may lack a NUL or be cut short by the buffer's end; without one, a NUL
// is required. At off == size the first gives an empty string, the second an error.
Result<std::string> fixed_str_at(Bytes buf, uint64_t off, std::optional<uint64_t> width) {
  if (off > buf.size()) return std::unexpected(fmt::format("string at {:#x} past end", off));
  Bytes rest = buf.subspan(off);
  if (width) {
    Bytes field = rest.first(std::min<uint64_t>(*width, rest.size()));
    const uint8_t* nul = find_nul(field);
    return latin1_string(nul ? field.first(nul - field.data()) : field);
  }
  const uint8_t* nul = find_nul(rest);
  if (!nul) return std::unexpected(fmt::format("unterminated string at {:#x}", off));
  return latin1_string(rest.first(nul - rest.data()));
}

std::string latin1_string(Bytes b) {
  std::string out;
  out.reserve(b.size());
  for (uint8_t c : b) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // 0xE9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace kelv_data::bytes
