#pragma once
// Builds LOB object lists (no TBL container) from their in-memory form.

#include <cstdint>
#include <vector>

#include "kelv-data/lob.hpp"

namespace kelv_test {

// n, m, the 32-byte records (point then rest), the pairs.
std::vector<uint8_t> lob_bytes(const kelv_data::lob::Lob& lob);

}  // namespace kelv_test
