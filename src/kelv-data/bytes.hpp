#pragma once
// Checked little-endian readers over a byte buffer, and the Latin-1 decoder.
//
// Every reader returns its value or a ready-made message saying what was asked
// for, where, and how long the buffer was. Offsets and lengths are 64-bit.
// Nothing allocates on success; messages are built only on failure.

#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelv_data {

// "Value or message": every reader of the installed game's files answers this.
template <typename T>
using Result = std::expected<T, std::string>;

using Bytes = std::span<const uint8_t>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

}  // namespace kelv_data

namespace kelv_data::bytes {

// "offset overflow"
std::string offset_overflow();
// "read of {n} bytes at {off:#x} past end ({len:#x})"
std::string past_end(uint64_t n, uint64_t off, uint64_t len);

// The n bytes at off, borrowed from buf.
Result<Bytes> slice_at(Bytes buf, uint64_t off, uint64_t n);

namespace detail {
// Bounds check shared by the scalar readers; an empty string means in bounds.
inline bool in_bounds(Bytes buf, uint64_t off, uint64_t n) {
  return off <= UINT64_MAX - n && off + n <= buf.size();
}
std::string bounds_message(Bytes buf, uint64_t off, uint64_t n);

template <typename T>
Result<T> scalar_at(Bytes buf, uint64_t off) {
  if (!in_bounds(buf, off, sizeof(T))) return std::unexpected(bounds_message(buf, off, sizeof(T)));
  T v;
  std::memcpy(&v, buf.data() + off, sizeof(T));  // the host is little-endian
  return v;
}
}  // namespace detail

inline Result<uint8_t> u8_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<uint8_t>(buf, off);
}
inline Result<uint16_t> u16_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<uint16_t>(buf, off);
}
inline Result<uint32_t> u32_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<uint32_t>(buf, off);
}
inline Result<int32_t> i32_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<int32_t>(buf, off);
}
inline Result<uint64_t> u64_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<uint64_t>(buf, off);
}
inline Result<float> f32_at(Bytes buf, uint64_t off) {
  return detail::scalar_at<float>(buf, off);
}

// Three floats at off, off+4, off+8; checked component by component, so the
// message names the first component that does not fit.
Result<Vec3> vec3_at(Bytes buf, uint64_t off);
Result<Vec4> vec4_at(Bytes buf, uint64_t off);

// A Latin-1 string field. With a width: the next width bytes (fewer when the
// buffer ends first) up to the first NUL. Without: the bytes up to the first
// NUL, which must exist ("unterminated string at {:#x}"). An offset past the
// buffer's length gives "string at {:#x} past end".
Result<std::string> fixed_str_at(Bytes buf, uint64_t off, std::optional<uint64_t> width);

// The first NUL byte of b, or null when there is none.
const uint8_t* find_nul(Bytes b);

// Each byte is the code point of the same value; the result is UTF-8.
std::string latin1_string(Bytes b);

// The list rule: read records 0..count-1 in order with read(index); the first
// failure is the whole result. Nothing is reserved from the count, so a huge
// count in a short file ends at the first record that does not fit.
template <typename F>
auto read_list(uint64_t count, F&& read)
    -> Result<std::vector<typename std::invoke_result_t<F&, uint64_t>::value_type>> {
  std::vector<typename std::invoke_result_t<F&, uint64_t>::value_type> out;
  for (uint64_t i = 0; i < count; ++i) {
    auto r = read(i);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace kelv_data::bytes
