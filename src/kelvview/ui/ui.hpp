#pragma once
// The loaded 2D assets shared by every batch: the UI atlas and the
// signed-distance-field atlas built from it on first use.

#include <memory>
#include <optional>
#include <string_view>

#include "kelvview/ui/atlas.hpp"
#include "kelvview/ui_sdf/sdf_atlas.hpp"

namespace kelvview::ui {

struct Ui {
  Atlas atlas;

  // The rectangle recorded for the key, nothing when absent.
  std::optional<AtlasRect> atlas_rect(std::string_view key) const { return atlas.find(key); }

  // The field atlas, built on the first call and shared afterwards. Main
  // thread only.
  std::shared_ptr<const ui_sdf::SdfAtlas> sdf() const;

 private:
  mutable std::shared_ptr<const ui_sdf::SdfAtlas> sdf_;
};

}  // namespace kelvview::ui
