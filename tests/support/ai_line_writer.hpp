#pragma once
// Builds AI line files ("ai.dat") from their in-memory form.

#include <cstdint>
#include <vector>

#include "kelv-data/ai_line.hpp"

namespace kelv_test {

// n, the 36-byte points, m, the 12-byte sections (their two unused words zero).
std::vector<uint8_t> ai_line_bytes(const kelv_data::ai_line::AiLineFile& file);

}  // namespace kelv_test
