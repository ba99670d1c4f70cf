// Fuzz target for the light probe cache reader. The first byte picks the
// input: a cache file as it lies on disk (raw DEFLATE, read for the key
// FUZZ_KEY), or the start of an uncompressed payload, which the target pads
// with zero bytes to the length its header names (when that is at most
// PAD_LIMIT) and compresses as the cache writes it. The reader must never
// crash, hang or allocate past what its header checks allow; a volume it
// reads has the sizes its header names and writes back to the same payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kelvview/probes/cache.hpp"

namespace probes = kelvview::probes;

namespace {

constexpr uint64_t FUZZ_KEY = 0x0123456789abcdef;
constexpr uint64_t PAD_LIMIT = uint64_t{1} << 20;

uint64_t le(std::span<const uint8_t> b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t(b[at + i]) << (8 * i);
  return v;
}

// The volume's lists hold what its sizes say, and it writes and reads back.
void check(const probes::Packed& p, uint64_t key) {
  const auto [W, H, D] = p.atlas_dims;
  const uint64_t texels = uint64_t(W) * H * D;
  if (p.index.size() != uint64_t(p.dims[0]) * p.dims[1] * p.dims[2] ||
      p.atlas.size() != 4 * texels || p.sun.size() != texels / 4)
    std::abort();
  const auto again = probes::read_cache_file(probes::deflate_raw(probes::payload(p, key)), key);
  if (!again || *again != p) std::abort();
}

void file(std::span<const uint8_t> b) {
  if (const auto p = probes::read_cache_file(b, FUZZ_KEY)) check(*p, FUZZ_KEY);
}

// The payload's length as the header's sizes give it, when that is small.
std::optional<uint64_t> padded_length(std::span<const uint8_t> h) {
  uint64_t cells = 1, texels = 1;
  for (size_t i = 0; i < 3; ++i) {
    cells *= le(h, 16 + 4 * i, 4);
    texels *= le(h, 40 + 4 * i, 4);
    if (cells > PAD_LIMIT || texels > PAD_LIMIT) return std::nullopt;
  }
  const uint64_t len = probes::HEADER_BYTES + 4 * cells + 8 * texels + texels / 4;
  if (len > PAD_LIMIT) return std::nullopt;
  return len;
}

void payload(std::span<const uint8_t> b) {
  std::vector<uint8_t> bytes(b.begin(), b.end());
  if (bytes.size() < probes::HEADER_BYTES) bytes.resize(probes::HEADER_BYTES, 0);
  const uint64_t key = le(bytes, 8, 8);
  if (const auto len = padded_length(bytes)) bytes.resize(*len, 0);
  const auto p = probes::read_cache_file(probes::deflate_raw(bytes), key);
  if (!p) return;
  check(*p, key);
  if (probes::payload(*p, key) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> b(data + 1, size - 1);
  if (data[0] % 2 == 0)
    file(b);
  else
    payload(b);
  return 0;
}
