#pragma once
// Readers of the track and car sheet values the scene load uses. All look up
// the first line of the sheet whose key equals the given key ignoring ASCII
// case; a line without values counts as missing. The car sheet's paint
// colours are read by read_rgb3 (car_model.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sheet.hpp"

namespace kelvview::scene {

using Vec3 = std::array<float, 3>;

// The values that parse as 32-bit floats (decimal form, or inf, infinity and
// nan in any case), in order; the others are skipped.
std::vector<float> parse_floats(const std::vector<std::string>& values);
// parse_floats of the key's values; none when the key is missing.
std::optional<std::vector<float>> key_floats(const kelv_data::Sheet& sheet, std::string_view key);
// The first number of the key, or the default.
float key_float(const kelv_data::Sheet& sheet, std::string_view key, float fallback);
// The first three numbers of the key; the whole default when there are fewer.
Vec3 key_triple(const kelv_data::Sheet& sheet, std::string_view key, Vec3 fallback);
// The key's first value, or none.
std::optional<std::string> first_value(const kelv_data::Sheet& sheet, std::string_view key);
// The key's first value, or "config key {} missing".
kelv_data::Result<std::string> required_value(const kelv_data::Sheet& sheet, std::string_view key);
// The key's values joined by single spaces; empty when missing.
std::string joined_values(const kelv_data::Sheet& sheet, std::string_view key);

}  // namespace kelvview::scene
