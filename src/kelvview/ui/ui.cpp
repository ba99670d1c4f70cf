#include "kelvview/ui/ui.hpp"

namespace kelvview::ui {

std::shared_ptr<const ui_sdf::SdfAtlas> Ui::sdf() const {
  if (!sdf_) {
    // No field builder is linked in yet: an atlas without tiles (one empty
    // row), so field drawing finds no tile and draws nothing.
    auto a = std::make_shared<ui_sdf::SdfAtlas>();
    a->texels.assign(size_t(a->width) * a->height * 2, 0);
    sdf_ = std::move(a);
  }
  return sdf_;
}

}  // namespace kelvview::ui
