#pragma once
// The loaded 2D assets shared by every batch: the UI atlas with every named
// image, the two classic bitmap fonts, the frame counts of the classic menu
// sprite sets, the track preview photos, the two run-time slots and the
// signed-distance-field atlas built from them on first use.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kelvview/ui/atlas.hpp"
#include "kelvview/ui/classic_font.hpp"
#include "kelvview/ui/previews.hpp"
#include "kelvview/ui/sdf/sdf_atlas.hpp"

namespace kelvview::ui {

inline constexpr uint32_t COUNT_SIZE = 448;  // width the countdown art is filtered down to

struct Ui {
  Atlas atlas;
  std::optional<ClassicHudFont> hud_font;
  std::optional<ClassicMenuFont> menu_font;
  std::optional<uint32_t> shown_preview;  // track whose photo the "tpv" slot holds
  // Sprite set name in lower case -> the number of its frames that decoded.
  std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> sprite_frames;
  std::unordered_map<uint32_t, previews::Preview> previews;  // track -> photo
  std::optional<AtlasRect> preview_slot;                     // "tpv" as reserved (its full size)
  std::optional<AtlasRect> movie_slot;                       // "movie" as reserved (640 x 480)

  // Reads the installed game's 2D art into a new atlas. Never fails: a
  // missing or unreadable file leaves its keys out.
  static Ui load(const std::filesystem::path& game);

  // Only the two classic bitmap fonts, for the font specimen page.
  static Ui for_font_specimen(const std::filesystem::path& game);

  // The rectangle recorded for the key, nothing when absent.
  std::optional<AtlasRect> atlas_rect(std::string_view key) const { return atlas.find(key); }

  // Frames recorded for a classic menu sprite set (lower-case name); 0 for a
  // set it does not hold.
  uint32_t sprite_frame_count(std::string_view set) const;

  // Writes the track's preview photo into the "tpv" slot unless it is there
  // already; the rectangle written, or nothing when nothing changed.
  std::optional<AtlasRect> upload_track_preview(uint32_t track);

  // Writes a movie frame into the "movie" slot; nothing without the slot or
  // when the frame does not fit.
  std::optional<AtlasRect> upload_movie_frame(uint32_t w, uint32_t h,
                                              std::span<const uint8_t> pixels);

  // The advance of one character in digit sprites.
  float digit_size(char32_t c, bool big) const;

  // The field atlas, built on the first call (on scoped worker threads) and
  // shared afterwards. Main thread only.
  std::shared_ptr<const sdf::SdfAtlas> sdf() const;

 private:
  mutable std::shared_ptr<const sdf::SdfAtlas> sdf_;
};

// The atlas keys of a driver picture: "pic:{}" / "duo:{}" with the path's
// file name (after its last '/' or '\\') in ASCII lower case.
std::string pic_key(std::string_view path);
std::string duo_key(std::string_view path);

}  // namespace kelvview::ui
