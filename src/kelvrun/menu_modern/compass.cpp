/*
 * Builds the dial from the back to the front: shadows, bezel and dark ground, then the picture,
 * then the glass disc that covers it, then the labels. draw_compass runs the whole sequence with
 * the arcs unturned, while the single steps can be called with another turn or disc style and must
 * then keep that order. The radii fit together: the picture ends at 170 s, the dark ring fills 170
 * s to 176 s and the bezel 176 s to 186 s.
 */
#include "kelvrun/menu_modern/compass.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/glass/paints.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

namespace {
constexpr float PI = std::numbers::pi_v<float>;
}  // namespace

Point compass_centre(const MenuLayout& l) {
  // Ring and disc follow this point, but the label positions repeat the offset inside their own
  // numbers and must be changed with it.
  return {l.width / 2 - 18 * l.scale, 240 - 72 * l.scale};
}

void draw_compass_ring(Batch& batch, const MenuLayout& l, float turn) {
  const float s = l.scale, px = l.pixel;
  const Point c = compass_centre(l);
  Mesh m;
  // The 60 fine ticks stand 6 degrees apart and the 10 heavy ones 36 degrees, both counted from
  // the top of the dial at -PI / 2.
  m.ticks(c, 192 * s, 60, 8 * s, std::max(1.5f * s, px), with_alpha(G_TEXT, 0.55f), -PI / 2, px);
  m.ticks(c, 189 * s, 10, 14 * s, std::max(2.5f * s, px), {0.956863f, 0.984314f, 1.0f, 0.9f},
          -PI / 2, px);
  for (const auto& [from, to] : {std::pair{30.0f, 70.0f}, std::pair{250.0f, 290.0f}}) {
    // The arcs are written in degrees from the top while arc counts from the right, hence the 90:
    // 250 becomes 160 degrees before the turn is added.
    const float a0 = (from - 90) * PI / 180 + turn, a1 = (to - 90) * PI / 180 + turn;
    const auto pts = kelvview::ui::vector::arc(c, 208 * s, a0, a1, 24);
    m.glow_stroke(pts, false, 3 * s, 5 * s, with_alpha(G_ORANGE, 0.6f));
    m.stroke(pts, false, std::max(3 * s, px), false, G_ORANGE, px);
  }
  const auto edge = circle_points(c, 186 * s);
  m.shadow_offset(edge, 0, 24 * s, 54 * s, {0, 0, 0, 0.65f});
  m.shadow(edge, 70 * s, {0.313726f, 0.666667f, 1.0f, 0.28f});
  m.hue_ring(
      c, 176 * s, 186 * s, 180, [](float a) { return bezel_hue(a); }, px);
  m.circle_gradient(c, 176 * s, G_DARK, G_DARK, 96);
  batch.mesh(m);
}

void draw_compass_disc(Batch& batch, const MenuLayout& l, const CompassStyle& st) {
  const float s = l.scale;
  const Point c = compass_centre(l);
  Mesh m;
  DiscStyle disc;
  disc.hatch_px = st.hatch_px;
  disc.hatch = st.hatch;
  disc.gloss = st.gloss;
  disc.gloss_reach = 0.36f;
  disc.shadow = st.shadow;
  disc.shadow_start = 0.62f;
  disc.rim_px = 36;
  disc.rim_alpha = 0.7f;
  draw_hatched_disc(m, l, c, 170 * s, disc);
  draw_dark_ring(m, l, c, 170 * s, 176 * s);
  batch.mesh(m);
}

void draw_compass_labels(Batch& batch, float s, float W) {
  MenuLayout l;
  l.scale = s;
  l.width = W;
  const TextStyle st = text_style(l, HudFont::Glass, 10, G_TEXT, 1.5f);
  const auto width = [&](std::string_view t) {
    return batch.text_width(HudFont::Glass, t, st) - 2.4f;
  };
  const float cx = compass_centre(l)[0];
  batch.text(HudFont::Glass, "000", cx - width("000") / 2, 240 - 278 * s - st.size, st);
  const float side = 240 - 69 * s - st.size;
  // Both side labels keep 210 s from the dial's centre, which lies 18 s left of the middle: 210 -
  // 18 = 192 and 210 + 18 = 228.
  batch.text(HudFont::Glass, "090", W / 2 + 192 * s, side, st);
  batch.text(HudFont::Glass, "270", W / 2 - 228 * s - width("270"), side, st);
}

void draw_compass(Batch& batch, const MenuLayout& l, std::string_view picture) {
  const float s = l.scale, r = 170 * s;
  const Point c = compass_centre(l);
  draw_compass_ring(batch, l, 0);
  batch.clip = {c[0], c[1], r, r};
  // The picture is 2.4 r by 2 r, so the round clip trims 0.2 r at each side. The clip has to be
  // cleared afterwards, or the disc's ring and the labels would be cut to it as well.
  batch.image_tinted(picture, c[0] - 1.2f * r, c[1] - r, 2.4f * r, 2 * r, {1, 1, 1, 1});
  batch.clip = {};
  draw_compass_disc(batch, l, CompassStyle{});
  draw_compass_labels(batch, s, l.width);
}

}  // namespace kelvrun::menu_modern
