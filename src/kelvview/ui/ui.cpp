/*
 * Serves the loaded assets at run time: it builds the shared field atlas on first request, looks
 * up sprite frame counts and overwrites the reserved atlas slots with new pixels.
 */
#include "kelvview/ui/ui.hpp"

#include "kelvview/ui/sdf/build.hpp"

namespace kelvview::ui {

std::shared_ptr<const sdf::SdfAtlas> Ui::sdf() const {
  if (!sdf_) {
    sdf_ = std::make_shared<sdf::SdfAtlas>(sdf::build_atlas(atlas, hud_font ? &*hud_font : nullptr,
                                                            menu_font ? &*menu_font : nullptr));
  }
  return sdf_;
}

uint32_t Ui::sprite_frame_count(std::string_view set) const {
  auto it = sprite_frames.find(set);
  return it == sprite_frames.end() ? 0 : it->second;
}

std::optional<AtlasRect> Ui::upload_track_preview(uint32_t track) {
  // Nothing is written when the photo is already in place or no slot was reserved.
  if (shown_preview == track || !preview_slot) return std::nullopt;
  auto it = previews.find(track);
  if (it == previews.end()) return std::nullopt;
  const auto& p = it->second;
  auto r = atlas.write(*preview_slot, "tpv", p.w, p.h, p.pixels);
  // Set only after a successful write, so a failed one is tried again.
  if (r) shown_preview = track;
  return r;
}

std::optional<AtlasRect> Ui::upload_movie_frame(uint32_t w, uint32_t h,
                                                std::span<const uint8_t> pixels) {
  if (!movie_slot) return std::nullopt;
  return atlas.write(*movie_slot, "movie", w, h, pixels);
}

}  // namespace kelvview::ui
