/*
 * Scans the car list front to back and copies out the name at the first match.
 */
#include "kelvrun/menu_modern/analysis_data.hpp"

namespace kelvrun::menu_modern::analysis_data {

std::string car_name_of(std::span<const front::CarInfo> cars, uint32_t id) {
  for (const auto& c : cars)
    if (c.number == id) return c.name;
  return {};
}

}  // namespace kelvrun::menu_modern::analysis_data
