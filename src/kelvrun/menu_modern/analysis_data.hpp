#pragma once
// Helpers of the lap analysis data.

#include <cstdint>
#include <span>
#include <string>

#include "kelvrun/front/tables.hpp"

namespace kelvrun::menu_modern::analysis_data {

// The name of the first car whose number is id; empty when none is.
std::string car_name_of(std::span<const front::CarInfo> cars, uint32_t id);

}  // namespace kelvrun::menu_modern::analysis_data
