#include "kelv-data/lob.hpp"

#include <cstring>

namespace kelv_data::lob {

namespace {
constexpr uint64_t HEADER = 8;
constexpr uint64_t RECORD = 32;
constexpr uint64_t PAIR = 8;
constexpr uint64_t REST_OFFSET = 12;
}  // namespace

Result<Lob> Lob::parse(Bytes data) {
  auto n = bytes::u32_at(data, 0);
  if (!n) return std::unexpected(std::move(n.error()));
  auto m = bytes::u32_at(data, 4);
  if (!m) return std::unexpected(std::move(m.error()));
  // Both counts are below 2^32, so this cannot overflow 64 bits. Once it
  // equals the length every read below is in bounds, which is also what
  // makes reserving from the counts safe.
  uint64_t pairs_at = HEADER + RECORD * *n;
  if (pairs_at + PAIR * *m != data.size()) return std::unexpected("size mismatch: not a LOB");

  Lob lob;
  lob.points.reserve(*n);
  lob.rest.reserve(*n);
  lob.pairs.reserve(*m);
  for (uint64_t i = 0; i < *n; ++i) {
    uint64_t at = HEADER + RECORD * i;
    Vec3 p;
    std::memcpy(p.data(), data.data() + at, sizeof p);
    lob.points.push_back(p);
    std::array<uint8_t, 20> r;
    std::memcpy(r.data(), data.data() + at + REST_OFFSET, r.size());
    lob.rest.push_back(r);
  }
  for (uint64_t j = 0; j < *m; ++j) {
    std::array<float, 2> pr;
    std::memcpy(pr.data(), data.data() + pairs_at + PAIR * j, sizeof pr);
    lob.pairs.push_back(pr);
  }
  return lob;
}

}  // namespace kelv_data::lob
