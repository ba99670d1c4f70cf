/*
 * Writes a LOB list as two counts, then per record a point and 20 further bytes, then the pairs;
 * points without a `rest` entry get zeros.
 */
#include "support/lob_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

std::vector<uint8_t> lob_bytes(const kelv_data::lob::Lob& lob) {
  ByteWriter w;
  w.u32(uint32_t(lob.points.size())).u32(uint32_t(lob.pairs.size()));
  for (size_t i = 0; i < lob.points.size(); ++i) {
    const auto& p = lob.points[i];
    w.vec3(p[0], p[1], p[2]);
    if (i < lob.rest.size())
      w.bytes(lob.rest[i]);
    else
      w.zeros(20);
  }
  for (const auto& pr : lob.pairs) w.f32(pr[0]).f32(pr[1]);
  return std::move(w).data();
}

}  // namespace kelv_test
