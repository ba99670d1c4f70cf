#pragma once
// The built-in window icon: a 256 x 256 8-bit RGBA PNG. The window shell
// decodes it and hands the pixels to the window service when it creates the
// window; without a decodable icon the window simply gets none. The desktop
// icons the build installs are this picture too, at 256 and smaller sides.

#include <cstdint>
#include <optional>
#include <span>

#include "kelvview/ui/image.hpp"

namespace kelvview::ui::app_icon {

// The PNG file's bytes.
std::span<const uint8_t> png_256();

// The icon's pixels, decoded as ui::decode_png does (only 8-bit RGBA).
std::optional<ui::Image> decode();

// The icon's pixels reduced to side x side (1 to the icon's own side) with
// ui::shrink; nothing when the icon does not decode or side is out of range.
std::optional<ui::Image> at_side(uint32_t side);

}  // namespace kelvview::ui::app_icon
