/*
 * Turns the text values of one sheet line into floats, triples or strings. The numeric readers go
 * through key_floats and so parse_floats, while the string readers take the values unparsed; each
 * result is a copy that doesn't point into the sheet.
 */
#include "kelvview/scene/sheet_values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

namespace {

// Non-null only when values has an element, which lets first_value call front() unchecked.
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
  // The vector can be present yet empty, when no value on the line parses, so both tests precede
  // front().
  return f && !f->empty() ? f->front() : fallback;
}

Vec3 key_triple(const kelv_data::Sheet& sheet, std::string_view key, Vec3 fallback) {
  const auto f = key_floats(sheet, key);
  // Counts parsed numbers, not words: "1 x 2 3" gives {1, 2, 3}, but "1 x 2" leaves two and
  // returns the fallback.
  if (!f || f->size() < 3) return fallback;
  return {(*f)[0], (*f)[1], (*f)[2]};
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
    // Tests the text so far, not the position, so leading empty values add no space.
    if (!out.empty()) out += ' ';
    out += v;
  }
  return out;
}

}  // namespace kelvview::scene
