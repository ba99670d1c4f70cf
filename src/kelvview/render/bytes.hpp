#pragma once
// The bytes of plain values, as the queue's buffer writes take them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvview::render {

// One value's bytes (a uniform record, a row).
template <typename T>
std::span<const uint8_t> bytes(const T& v) {
  return {reinterpret_cast<const uint8_t*>(&v), sizeof v};
}

// n bytes from p.
inline std::span<const uint8_t> bytes_of(const void* p, size_t n) {
  return {static_cast<const uint8_t*>(p), n};
}

}  // namespace kelvview::render
