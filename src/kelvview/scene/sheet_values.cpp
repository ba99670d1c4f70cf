#include "kelvview/scene/sheet_values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

namespace {

const kelv_data::SheetLine* line_with_values(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  return line && !line->values.empty() ? line : nullptr;
}

}  // namespace

std::vector<float> parse_floats(const std::vector<std::string>& values) {
  std::vector<float> out;
  out.reserve(values.size());
  for (const std::string& v : values)
    if (auto f = kelv_data::num::parse_f32(v)) out.push_back(*f);
  return out;
}

std::optional<std::vector<float>> key_floats(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  return parse_floats(line->values);
}

float key_float(const kelv_data::Sheet& sheet, std::string_view key, float fallback) {
  const auto f = key_floats(sheet, key);
  return f && !f->empty() ? f->front() : fallback;
}

Vec3 key_triple(const kelv_data::Sheet& sheet, std::string_view key, Vec3 fallback) {
  const auto f = key_floats(sheet, key);
  if (!f || f->size() < 3) return fallback;
  return {(*f)[0], (*f)[1], (*f)[2]};
}

std::array<Rgb8, 3> read_rgb3(const kelv_data::Sheet& sheet, std::string_view key1,
                              std::string_view key2, std::string_view key3) {
  std::array<Rgb8, 3> out{};
  const std::string_view keys[3] = {key1, key2, key3};
  for (size_t k = 0; k < 3; ++k) {
    const auto f = key_floats(sheet, keys[k]);
    if (!f || f->size() < 3) continue;
    for (size_t c = 0; c < 3; ++c) {
      const float v = (*f)[c];
      // NaN is not ordered: it reads as 0 like the saturating conversion.
      out[k][c] = std::isnan(v) ? 0 : uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return out;
}

std::optional<std::string> first_value(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = line_with_values(sheet, key);
  if (!line) return std::nullopt;
  return line->values.front();
}

kelv_data::Result<std::string> required_value(const kelv_data::Sheet& sheet, std::string_view key) {
  if (auto v = first_value(sheet, key)) return *v;
  return std::unexpected(fmt::format("config key {} missing", key));
}

std::string joined_values(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return {};
  std::string out;
  for (const std::string& v : line->values) {
    if (!out.empty()) out += ' ';
    out += v;
  }
  return out;
}

}  // namespace kelvview::scene
