#include "kelvview/ui/app_icon.hpp"

#include "kelvview/embedded.hpp"

namespace kelvview::ui::app_icon {

std::span<const uint8_t> png_256() {
  return embedded::bytes(embedded::Blob::Icon256);
}

std::optional<ui::Image> decode() {
  return ui::decode_png(png_256());
}

}  // namespace kelvview::ui::app_icon
