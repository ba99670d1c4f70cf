#pragma once
// Building the signed-distance-field atlas: one field per "map:" image of the
// UI atlas, per classic bitmap-font glyph and per embedded-font glyph, built
// on scoped worker threads (each takes one consecutive chunk of the job list)
// and packed into shelves WIDTH texels wide.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelvview/ui/atlas.hpp"
#include "kelvview/ui/classic_font.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/sdf/sdf_atlas.hpp"

namespace kelvview::ui::sdf {

// One field to build: a "map:" image of the UI atlas (by name), a glyph of a
// classic bitmap font (by character code) with its rectangle in the UI atlas,
// or an embedded-font glyph.
struct SdfJob {
  enum class Kind : uint8_t { Image, ClassicHudGlyph, ClassicMenuGlyph, FontGlyph };
  Kind kind = Kind::Image;
  std::string name;      // Image
  uint32_t code = 0;     // classic glyphs
  ui::AtlasRect rect{};  // everything but FontGlyph
  font::HudFont font{};  // FontGlyph
  char32_t ch = 0;       // FontGlyph

  static SdfJob image(std::string name, ui::AtlasRect r) {
    return {Kind::Image, std::move(name), 0, r, {}, 0};
  }
  static SdfJob hud_glyph(uint32_t code, ui::AtlasRect r) {
    return {Kind::ClassicHudGlyph, {}, code, r, {}, 0};
  }
  static SdfJob menu_glyph(uint32_t code, ui::AtlasRect r) {
    return {Kind::ClassicMenuGlyph, {}, code, r, {}, 0};
  }
  static SdfJob font_glyph(font::HudFont f, char32_t ch) {
    return {Kind::FontGlyph, {}, 0, {}, f, ch};
  }
};

struct SdfField {
  SdfJob key;
  std::vector<uint8_t> texels;  // (R, G) per texel, w x h
  uint32_t src_w = 0, src_h = 0;
  uint32_t w = 0, h = 0;
  std::array<float, 3> fill{};
  std::array<float, 3> outline{};
};

// The field of one job; nothing when the job has no shape.
std::optional<SdfField> image_field(const ui::Atlas& atlas, const SdfJob& job);

// Every field in job order: one scoped thread per consecutive chunk of
// `chunk` jobs, joined in chunk order.
std::vector<SdfField> run_jobs(const std::vector<SdfJob>& jobs, size_t chunk,
                               const ui::Atlas& atlas);

// The jobs of the atlas, in build order.
std::vector<SdfJob> atlas_jobs(const ui::Atlas& atlas, const ui::ClassicHudFont* hud_font,
                               const ui::ClassicMenuFont* menu_font);

// Sorts the fields (menu-font glyphs last, taller tiles first, stable) and
// packs them. A field wider than WIDTH - PAD cannot be placed and is left out.
SdfAtlas pack(std::vector<SdfField> fields);

// The whole build, with the system's hardware thread count (4 when unknown).
SdfAtlas build_atlas(const ui::Atlas& atlas, const ui::ClassicHudFont* hud_font,
                     const ui::ClassicMenuFont* menu_font);

}  // namespace kelvview::ui::sdf
