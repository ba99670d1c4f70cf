#pragma once
// The built-in window icon: a 256 x 256 8-bit RGBA PNG. The window shell
// decodes it and hands the pixels to the window service when it creates the
// window; without a decodable icon the window simply gets none.

#include <cstdint>
#include <optional>
#include <span>

#include "kelvview/ui/image.hpp"

namespace kelvview::ui::app_icon {

// The PNG file's bytes.
std::span<const uint8_t> png_256();

// The icon's pixels, decoded as ui::decode_png does (only 8-bit RGBA).
std::optional<ui::Image> decode();

}  // namespace kelvview::ui::app_icon
