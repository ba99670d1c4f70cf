/*
 * Reads a track sheet's map numbers and picks a map picture's correction from the form of its
 * path, as plain text with no file access.
 */
#include "kelvview/scene/track_map.hpp"

#include <string>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

std::array<float, 4> track_map_info(const kelv_data::Sheet& track_sheet) {
  std::array<float, 4> out{};
  if (const auto* line = track_sheet.get("TrackMapInfo"))
    for (size_t i = 0; i < 4; ++i) out[i] = line->f32(i).value_or(0.0f);
  return out;
}

namespace {

// name is prefix followed by exactly n characters, none of them '\' or '.'.
bool is_map_of(std::string_view name, std::string_view prefix, size_t n) {
  // The first prefix is 19 characters, so with n = 6 only a 25-character name passes.
  if (name.size() != prefix.size() + n || !name.starts_with(prefix)) return false;
  // A deeper folder or a name with an extension fails here and gets no correction.
  return name.substr(prefix.size()).find_first_of("\\.") == std::string_view::npos;
}

}  // namespace

std::array<float, 2> track_map_fix(std::string_view map_name) {
  std::string name(map_name);
  for (char& c : name) c = c == '/' ? '\\' : kelv_data::num::ascii_lower(c);
  if (is_map_of(name, "tracks\\track5\\data\\", 6)) return {-10.0f, 0.0f};
  if (is_map_of(name, "tracks\\track3\\data\\", 7)) return {-12.0f, -2.0f};
  return {0.0f, 0.0f};
}

}  // namespace kelvview::scene
