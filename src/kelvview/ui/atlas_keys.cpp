/*
 * Builds the text keys for atlas pictures. Each kind has its own prefix, so track 3 ("trk:3") and
 * map 3 ("map:3") stay apart, and file and set names are lowered so that case makes no difference.
 */
#include "kelvview/ui/atlas_keys.hpp"

#include <fmt/format.h>

#include "kelv-data/text.hpp"

namespace kelvview::ui::atlas_key {

namespace {

using kelv_data::text::lower;

// The name up to its last dot; a name whose only dot leads it has no extension.
std::string_view without_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string menu_sprite(std::string_view set, uint32_t frame) {
  return fmt::format("m:{}:{}", lower(set), frame);
}
// Names differing only in extension share a key: "Dial.tga" and "dial.png" both give "h:dial".
std::string hud(std::string_view file_name) {
  return fmt::format("h:{}", lower(without_extension(file_name)));
}
std::string track(uint32_t n) {
  return fmt::format("trk:{}", n);
}
std::string map(uint32_t n) {
  return fmt::format("map:{}", n);
}
// The extension stays in the key here, unlike in hud.
std::string picture(std::string_view file_name) {
  return fmt::format("pic:{}", lower(file_name));
}
std::string duotone(std::string_view file_name) {
  return fmt::format("duo:{}", lower(file_name));
}
std::string car(uint32_t n) {
  return fmt::format("car:{}", n);
}
std::string countdown(uint32_t n) {
  return fmt::format("cd:{}", n);
}

}  // namespace kelvview::ui::atlas_key
