#include "kelvview/ui/classic_font.hpp"

#include <algorithm>
#include <cstdint>

#include "kelv-data/fnt.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/iff.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvview::ui {

std::optional<ClassicHudFont> load_hud_font(const std::filesystem::path& game, Atlas& atlas) {
  auto bytes = kelv_data::game::read_file(game, "Data/d3d/myfont.iff");
  if (!bytes) return std::nullopt;
  auto ilbm = kelv_data::iff::Ilbm::parse(*bytes);
  if (!ilbm) return std::nullopt;
  auto rgba = ilbm->to_rgba();
  const uint32_t w = ilbm->width, h = ilbm->height;
  if (rgba.size() < size_t(w) * h * 4) return std::nullopt;
  // The dark background turns transparent; the light glyph pixels stay.
  for (size_t i = 0; i < size_t(w) * h * 4; i += 4)
    if (int(rgba[i]) + rgba[i + 1] + rgba[i + 2] < 300) rgba[i + 3] = 0;
  store_image(atlas, atlas_key::HUD_FONT, w, h, rgba);

  ClassicHudFont font;
  // A picture narrower than one cell holds no glyph cell: every code then
  // gets the default glyph, as for a picture too short for its row.
  const uint32_t cols = w / font.cell_w;
  for (uint32_t k = 32; k <= 255; ++k) {
    auto& g = font.glyphs[k - 32];
    if (cols == 0) {
      g = {0, 0, 5};
      continue;
    }
    const uint32_t row = k / cols, col = k % cols;
    if (uint64_t(row + 1) * font.line_h > h) {
      g = {0, 0, 5};
      continue;
    }
    int left = -1, right = -1;
    for (uint32_t y = 0; y < font.line_h; ++y)
      for (uint32_t x = 0; x < font.cell_w; ++x) {
        size_t px = (size_t(row * font.line_h + y) * w + col * font.cell_w + x) * 4;
        if (rgba[px + 3] == 0) continue;
        if (left < 0 || int(x) < left) left = int(x);
        if (int(x) > right) right = int(x);
      }
    if (left < 0)
      g = {col * font.cell_w, row * font.line_h, 5};
    else
      g = {col * font.cell_w + uint32_t(left), row * font.line_h, uint32_t(right - left + 1)};
  }
  return font;
}

std::optional<ClassicMenuFont> load_menu_font(const std::filesystem::path& game, Atlas& atlas) {
  auto bytes = kelv_data::game::read_file(game, "Data/FONT1.FNT");
  if (!bytes) return std::nullopt;
  auto fnt = kelv_data::fnt::FntFont::parse(*bytes, 1);
  if (!fnt) return std::nullopt;
  const uint32_t H = fnt->height;
  uint64_t C = 1;
  for (uint32_t k = 32; k <= 255; ++k) C = std::max<uint64_t>(C, fnt->glyphs[k].width);
  // The slot is reserved before the picture is drawn: a width the file
  // declares can be anything, and a picture too wide for the atlas is dropped
  // before it is allocated.
  const uint64_t pw64 = 16 * C, ph64 = 14 * uint64_t(H);
  auto slot = atlas.insert(atlas_key::MENU_FONT, uint32_t(std::min<uint64_t>(pw64, UINT32_MAX)),
                           uint32_t(std::min<uint64_t>(ph64, UINT32_MAX)));
  if (!slot) return std::nullopt;
  const uint32_t pw = uint32_t(pw64), ph = uint32_t(ph64);
  std::vector<uint8_t> pic(size_t(pw) * ph * 4, 0);
  ClassicMenuFont font;
  font.line_h = H;
  for (uint32_t k = 32; k <= 255; ++k) {
    const auto& src = fnt->glyphs[k];
    const uint32_t cx = uint32_t(C) * (k % 16), cy = H * ((k - 32) / 16);
    for (uint32_t r = 0; r < src.rows.size() && r < H; ++r)
      for (uint32_t n = 0; n < 32 && n < C; ++n)
        if (src.rows[r] & (1u << n)) {
          uint8_t* p = pic.data() + (size_t(cy + r) * pw + cx + n) * 4;
          p[0] = p[1] = p[2] = p[3] = 255;
        }
    font.glyphs[k - 32] = {cx, cy, src.width, src.entry_width};
  }
  if (!atlas.write(*slot, atlas_key::MENU_FONT, pw, ph, pic)) return std::nullopt;
  return font;
}

std::optional<std::string> digit_sprite_name(char32_t c, bool big) {
  if (c >= '0' && c <= '9') return std::string(big ? "h:bnum" : "h:snum") + char(c) + "00";
  switch (c) {
    // clang-format off
    case '+': return "h:plus00";
    case '-': return "h:minus00";
    case '/': return "h:tof00";
    case ':': return "h:kolon00";
    case 'R': return "h:snumr00";
    default: return std::nullopt;
      // clang-format on
  }
}

float Ui::digit_size(char32_t c, bool big) const {
  auto name = digit_sprite_name(c, big);
  if (!name) return 8;
  // Digits and 'R' all advance like the zero of their size.
  if ((c >= '0' && c <= '9') || c == 'R') name = big ? "h:bnum000" : "h:snum000";
  auto r = atlas.find(*name);
  return r ? float(r->w) + 1 : 1;
}

}  // namespace kelvview::ui
