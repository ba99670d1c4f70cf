/*
 * Hands out the icon built into the program, decoding it again on each call.
 */
#include "kelvview/ui/app_icon.hpp"

#include "kelvview/embedded.hpp"

namespace kelvview::ui::app_icon {

std::span<const uint8_t> png_256() {
  return embedded::bytes(embedded::Blob::Icon256);
}

std::optional<ui::Image> decode() {
  return ui::decode_png(png_256());
}

std::optional<ui::Image> at_side(uint32_t side) {
  auto icon = decode();
  // The icon is never enlarged: side 512 of a 256 x 256 icon gives nothing.
  if (!icon || side == 0 || side > icon->w || side > icon->h) return std::nullopt;
  return ui::shrink(*icon, side, side);
}

}  // namespace kelvview::ui::app_icon
