/*
 * Lays out and draws the centred row of mode labels, and separately the WRONG WAY warning. The row
 * is walked twice: mode_row_plan measures the parts and centres the whole, then draw_mode_row
 * advances by those widths, first collecting rules, dividers, glows and the dot in one mesh, then
 * drawing icons and labels over it. Both read kind_of and label_style, so a change to a gap, cell
 * or label has to keep the measured and the drawn advance equal.
 */
#include "kelvrun/hud/mode_row.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;
namespace icon = kelvview::ui::font::icon;

namespace {

// Splits 0xRRGGBB into channels from 0 to 1: 0xFF8A7A gives 1, 138/255 and 122/255. Alpha comes
// separately, since bits above the low 24 are masked away.
constexpr Colour hex(uint32_t h, float a = 1) {
  return {float((h >> 16) & 0xff) / 255, float((h >> 8) & 0xff) / 255, float(h & 0xff) / 255, a};
}
constexpr Colour bytes(int r, int g, int b, float a) {
  return {float(r) / 255, float(g) / 255, float(b) / 255, a};
}

struct Kind {
  std::string_view label;
  Colour colour;
  Colour glow;
  char32_t icon;  // 0: the dot
  float cell;
};

Kind kind_of(ModeKind k) {
  switch (k) {
    case ModeKind::Recording:
      return {"REC", hex(0xFF8A7A), bytes(255, 80, 60, 0.3f), 0, MODE_DOT};
    case ModeKind::Ghost:
      return {"GHOST", hex(0x8FD0FF), bytes(120, 200, 255, 0.3f), icon::GHOST, MODE_LINE};
    case ModeKind::Demo:
      break;
  }
  // Demo leaves the switch to land here, so a value outside the enum also gets a usable Kind.
  return {"DEMO", hex(0xF4FBFF), bytes(190, 230, 255, 0.26f), icon::VIDEO, MODE_LINE};
}

TextStyle label_style(float s, Colour c) {
  return style(HudFont::Glass, 18, s, c, 4);
}

std::string utf8(char32_t c) {
  char buf[4];
  return std::string(kelvview::ui::encode_utf8(c, buf));
}

// st is a copy, so the caller's style keeps its colour for the text drawn over the shadow.
TextStyle black(TextStyle st, float a) {
  st.color = {0, 0, 0, a};
  return st;
}

}  // namespace

// The cosine starts at its peak, so clock 0 gives 1; a quarter period on, at 0.3 s, the result is
// 1 - 0.75 * 0.5 = 0.625.
float rec_pulse(float clock) {
  return 1 - 0.75f * (0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * clock / MODE_PULSE));
}

ModeRowPlan mode_row_plan(const Batch& batch, const GlassScale& sc,
                          std::span<const ModeKind> modes) {
  const float s = sc.s;
  ModeRowPlan p;
  for (ModeKind m : modes) {
    const Kind k = kind_of(m);
    const float part = (k.cell + MODE_ICON_GAP + MODE_INDENT) * s +
                       batch.text_width(HudFont::Glass, k.label, label_style(s, k.colour));
    p.parts.push_back(part);
    p.total += part;
  }
  // size() is unsigned, so without the check an empty list would wrap to a huge gap count. Two
  // modes at s = 1 add a single 18 + 19 = 37.
  if (!modes.empty()) p.total += (MODE_GAP + MODE_DIVIDER) * s * float(modes.size() - 1);
  p.total += (2 * MODE_RULE + 2 * MODE_GAP) * s;
  p.left = sc.w / 2 - p.total / 2;
  return p;
}

void draw_mode_row(Batch& batch, const GlassScale& sc, float clock,
                   std::span<const ModeKind> modes) {
  if (modes.empty()) return;
  const float s = sc.s, px = sc.px, hw = sc.hairline();
  const ModeRowPlan plan = mode_row_plan(batch, sc, modes);
  const float mid = (MODE_TOP + MODE_LINE / 2) * s;
  const float rule = MODE_RULE * s;
  Mesh mesh;
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? plan.left : plan.left + plan.total - rule;
    mesh.fill_with(
        ui_vector::rounded_rect(x, mid - hw / 2, rule, hw, hw / 2),
        [&](Point p) {
          // t runs from 0 to 1 left to right, so either rule is strongest beside the row and fades
          // to nothing at its outer end.
          const float t = std::clamp((p[0] - x) / rule, 0.0f, 1.0f);
          return bytes(190, 230, 255, side == 0 ? 0.55f * t : 0.55f * (1 - t));
        },
        px);
  }
  std::vector<float> xs;
  float x = plan.left + rule + MODE_GAP * s;
  const float pulse = rec_pulse(clock);
  for (size_t i = 0; i < modes.size(); ++i) {
    const Kind k = kind_of(modes[i]);
    if (i > 0) {
      // x already stands MODE_GAP past the previous part; the line goes there and the next part
      // starts MODE_DIVIDER further on, as the plan counted.
      const Point line[2] = {Point{x, MODE_TOP * s}, Point{x, (MODE_TOP + MODE_LINE) * s}};
      mesh.stroke(line, false, hw, false, bytes(190, 230, 255, 0.28f), px);
      x += MODE_DIVIDER * s;
    }
    mesh.soft_fill(ui_vector::rounded_rect(x + 4 * s, MODE_TOP * s, plan.parts[i] - 8 * s,
                                           MODE_LINE * s, 8 * s),
                   12 * s, k.glow);
    if (modes[i] == ModeKind::Recording) {
      auto dot =
          ui_vector::arc({x + 5.5f * s, mid}, 5.5f * s, 0, 2 * std::numbers::pi_v<float>, 96);
      // A full turn ends on its starting point, so the repeated point is dropped before the
      // outline is filled.
      dot.pop_back();
      mesh.shadow(dot, 10 * s, bytes(255, 74, 58, 0.6f * pulse));
      mesh.fill(dot, bytes(255, 74, 58, pulse), px);
    }
    // Stored after the divider's advance, so the text pass can place icon and label without
    // repeating the layout.
    xs.push_back(x);
    x += plan.parts[i] + MODE_GAP * s;
  }
  batch.mesh(mesh);
  for (size_t i = 0; i < modes.size(); ++i) {
    const Kind k = kind_of(modes[i]);
    if (k.icon != 0) {
      const TextStyle is = style(HudFont::Icons, MODE_LINE, s, k.colour);
      const float iy = (MODE_TOP + MODE_LINE / 2) * s - is.size / 2;
      const std::string ic = utf8(k.icon);
      batch.text(HudFont::Icons, ic, xs[i], iy + s, black(is, 0.4f));
      batch.text(HudFont::Icons, ic, xs[i], iy, is);
    }
    const TextStyle ls = label_style(s, k.colour);
    const float lx = xs[i] + (k.cell + MODE_ICON_GAP + MODE_INDENT) * s;
    const float ly = cap_top(HudFont::Glass, 18, MODE_TOP, MODE_LINE, s);
    batch.text(HudFont::Glass, k.label, lx, ly + s, black(ls, 0.4f));
    batch.text(HudFont::Glass, k.label, lx, ly, ls);
  }
}

void draw_wrong_way(Batch& batch, const GlassScale& sc) {
  const float s = sc.s;
  const Colour red = bytes(255, 90, 74, 1);
  const TextStyle ts = style(HudFont::Glass, 40, s, red, 2);
  const TextStyle is = style(HudFont::Icons, 36, s, red);
  const std::string ic = utf8(icon::ALERT);
  const float tw = batch.text_width(HudFont::Glass, "WRONG WAY", ts);
  const float iw = batch.text_width(HudFont::Icons, ic, is);
  // The icon's cell is at least 36 px wide, so a narrow glyph does not pull the text closer.
  const float cell = std::max(iw, 36 * s);
  const float total = tw + 10 * s + cell;
  const float left = sc.w / 2 - total / 2;
  const float y = cap_top(HudFont::Glass, 40, 280, s);
  Mesh glow;
  glow.soft_fill(
      ui_vector::rounded_rect(left + 4 * s, y + 4 * s, total - 8 * s, ts.size - 8 * s, 10 * s),
      18 * s, bytes(255, 60, 40, 0.3f));
  batch.mesh(glow);
  // Puts the bottom of the icon's box 6 px below the bottom of the text's box.
  const float iy = y + ts.size + 6 * s - is.size;
  batch.text(HudFont::Icons, ic, left, iy + 2 * s, black(is, 0.4f));
  batch.text(HudFont::Icons, ic, left, iy, is);
  const float tx = left + cell + 10 * s;
  batch.text(HudFont::Glass, "WRONG WAY", tx, y + 2 * s, black(ts, 0.4f));
  batch.text(HudFont::Glass, "WRONG WAY", tx, y, ts);
}

}  // namespace kelvrun::hud::glass
