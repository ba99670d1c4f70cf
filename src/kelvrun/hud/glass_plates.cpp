/*
 * Lays out the name plates and then paints them. layout_plates sorts an index list by distance,
 * measures each plate and drops those off the canvas or mostly covered; draw_plates walks the
 * result backwards so that nearer plates land over farther ones. Both take their offsets from
 * measures() for the same style, so the width laid out matches the pieces drawn into it. Each
 * plate's shapes are gathered in one mesh and handed to the batch before its text.
 */
#include "kelvrun/hud/glass_plates.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;

namespace {

constexpr Colour LINE{190 / 255.0f, 230 / 255.0f, 1, 1};
constexpr Colour NAME{0xF4 / 255.0f, 0xFB / 255.0f, 1, 1};
constexpr Colour NUMBER{143 / 255.0f, 181 / 255.0f, 201 / 255.0f, 1};

// Design px, except shadow, which is the opacity of the name's shadow. margins is the plate's
// width without its texts: stripe_x, then 11 for the stripe (3) and the gap to the name (8), then
// the right pad. For Glass that is 17 + 11 + 12 = 40, so a change to stripe_x needs the same
// change to margins.
struct Measures {
  float margins, number_x, stripe_x, stripe_h, shadow;
  bool number;
};
Measures measures(PlateStyle st) {
  switch (st) {
    case PlateStyle::Glass:
      return {40, 9, 17, 15, 0.35f, true};
    case PlateStyle::Flat:
      return {31, 6, 14, 12, 0.9f, true};
    case PlateStyle::Plain:
      break;
  }
  return {23, 0, 6, 12, 0.9f, false};
}

// Replaces the alpha rather than scaling it, so callers multiply the plate's opacity in
// themselves.
Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

// The edges of a closed path cut into pieces of at most `step`.
std::vector<Point> subdivide(const std::vector<Point>& path, float step) {
  std::vector<Point> out;
  for (size_t i = 0; i < path.size(); ++i) {
    const Point a = path[i], b = path[(i + 1) % path.size()];
    const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
    // An edge of 10 with step 3 gives 4 pieces of 2.5. The minimum of 1 keeps the point of a
    // zero-length edge.
    const int n = std::max(int(std::ceil(len / step)), 1);
    // k stops short of n because the edge's end point is added as the start of the next edge.
    for (int k = 0; k < n; ++k) {
      const float t = float(k) / float(n);
      out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
    }
  }
  return out;
}

}  // namespace

PlateLook plate_look(float d) {
  // Held at 0 up to PLATE_NEAR and at 1 from PLATE_FAR on. At 72 m it is 68 / 136 = 0.5, which
  // gives a scale of 0.75 * 0.86 = 0.645 and an opacity of 0.75.
  const float far = std::clamp((d - PLATE_NEAR) / (PLATE_FAR - PLATE_NEAR), 0.0f, 1.0f);
  return {PLATE_SIZE * (1 - 0.28f * far), 1 - 0.5f * far};
}

std::vector<PlateBox> layout_plates(const Batch& batch, const GlassScale& sc,
                                    PlateStyle plate_style, const std::vector<PlateInfo>& plates) {
  // Indexes are sorted instead of the plates, so that PlateBox::index still points into the
  // caller's list.
  std::vector<size_t> order(plates.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A total order on the distances: NaN sorts after every number.
  std::ranges::stable_sort(order, [&](size_t a, size_t b) {
    // stable_sort needs a strict weak order, which a plain < does not give once a NaN is among the
    // distances.
    return std::strong_order(plates[a].distance, plates[b].distance) < 0;
  });
  const Measures m = measures(plate_style);
  std::vector<PlateBox> kept;
  for (size_t i : order) {
    const PlateInfo& p = plates[i];
    const PlateLook look = plate_look(p.distance);
    const float st = sc.s * look.t;
    const float nw = m.number ? batch.text_width(HudFont::Clock, fmt::format("{}", p.place),
                                                 style(HudFont::Clock, 11, st, NUMBER))
                              : 0;
    const float namew =
        batch.text_width(HudFont::Glass, p.name, style(HudFont::Glass, 15, st, NAME, 0.6f));
    const float w = m.margins * st + nw + namew, h = PLATE_H * st;
    const Rect r{p.x - w / 2, p.y - h, w, h};
    // Tested before the cover check, so a plate outside the canvas cannot hide one that is inside.
    if (r.x > batch.canvas.w || r.x + w < 0 || r.y > batch.canvas.h || r.y + h < 0) continue;
    // Compared with the kept plates, all at least as near; a dropped plate hides nothing. The
    // limit is half of the smaller area: a 60 x 13 plate (780) behind a 100 x 18 one (1800) goes
    // once the overlap exceeds 390.
    const bool covered = std::ranges::any_of(kept, [&](const PlateBox& k) {
      const float ow = std::min(r.x + r.w, k.rect.x + k.rect.w) - std::max(r.x, k.rect.x);
      const float oh = std::min(r.y + r.h, k.rect.y + k.rect.h) - std::max(r.y, k.rect.y);
      // Both signs are checked first, as two negative overlaps would multiply to a positive area.
      return ow > 0 && oh > 0 && ow * oh > 0.5f * std::min(k.rect.w * k.rect.h, w * h);
    });
    if (covered) continue;
    kept.push_back({i, r, look, nw, namew});
  }
  return kept;
}

void draw_plates(Batch& batch, const GlassScale& sc, PlateStyle st_kind,
                 std::vector<PlateInfo> plates) {
  const auto kept = layout_plates(batch, sc, st_kind, plates);
  const Measures m = measures(st_kind);
  const float px = sc.px;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    const PlateInfo& p = plates[it->index];
    const Rect r = it->rect;
    const float st = sc.s * it->look.t, a = it->look.alpha, hw = std::max(st, px);
    const Colour car{float(p.colour[0]) / 255, float(p.colour[1]) / 255, float(p.colour[2]) / 255,
                     1};
    // One mesh for every plate, kept from frame to frame with its room.
    thread_local Mesh mesh;
    // The mesh outlives the loop and the call, so without this the shapes of earlier plates would
    // be drawn again.
    mesh.clear();
    if (st_kind == PlateStyle::Glass) {
      const auto path = ui_vector::rounded_rect(r.x, r.y, r.w, r.h, 12 * st);
      mesh.shadow_offset(path, 0, 8 * st, 18 * st, {0, 0, 0, 0.4f * a});
      mesh.shadow(path, 14 * st, with_alpha(car, 0.22f * a));
      const PlateFill fill{r.y, r.h, r.x, r.w, car, 1};
      mesh.fill_with(
          subdivide(path, 3 * st),
          [&](Point v) {
            Colour c = fill(v);
            // The gradient's own alpha is scaled here, so the fill fades with distance like the
            // other layers.
            c[3] *= a;
            return c;
          },
          px);
      mesh.stroke(path, true, hw, true, with_alpha(LINE, 0.38f * a), px);
      // Inset by the corner radius of 12, so the highlight stays on the straight part of the
      // bottom edge.
      const Point hl[2] = {Point{r.x + 12 * st, r.y + r.h - 1.5f * st},
                           Point{r.x + r.w - 12 * st, r.y + r.h - 1.5f * st}};
      mesh.stroke(hl, false, hw, false, {1, 1, 1, 0.08f * a}, px);
      // Three stem pieces of 3 * st, fading downwards, reach 9 * st below the plate. The dot's
      // core is centred at 10.5 with radius 2.5, so it starts at 8 and overlaps the stem's end.
      const float stem_alpha[3] = {0.6f, 0.4f, 0.2f};
      for (int k = 0; k < 3; ++k) {
        const float y0 = r.y + r.h + 3 * st * float(k);
        const Point seg[2] = {Point{p.x, y0}, Point{p.x, y0 + 3 * st}};
        mesh.stroke(seg, false, hw, false, with_alpha(LINE, stem_alpha[k] * a), px);
      }
      const Point dot{p.x, r.y + r.h + 10.5f * st};
      mesh.circle_gradient(dot, 8 * st, with_alpha(car, 0.35f * a), with_alpha(car, 0), 24);
      mesh.circle_gradient(dot, 2.5f * st, with_alpha(car, a), with_alpha(car, a), 16);
    } else {
      mesh.soft_fill(ui_vector::rounded_rect(r.x, r.y + 4 * st, r.w, r.h - 8 * st, 8 * st), 8 * st,
                     {0, 0, 0, 0.45f * a});
    }
    // number_w is 0 in a style without a number, so the stripe then sits at stripe_x itself.
    const float sx = r.x + m.stripe_x * st + it->number_w;
    const auto stripe = ui_vector::rounded_rect(sx, r.y + (r.h - m.stripe_h * st) / 2, 3 * st,
                                                m.stripe_h * st, 1.5f * st);
    mesh.soft_fill(stripe, 8 * st, with_alpha(car, 0.6f * a));
    mesh.fill(stripe, with_alpha(car, a), px);
    batch.mesh(mesh);
    if (m.number) {
      const TextStyle ns = style(HudFont::Clock, 11, st, with_alpha(NUMBER, a));
      // r.y is divided by st to bring it back to design px, the unit of PLATE_H beside it.
      batch.text(HudFont::Clock, fmt::format("{}", p.place), r.x + m.number_x * st,
                 cap_top(HudFont::Clock, 11, r.y / st, PLATE_H, st), ns);
    }
    const TextStyle name = style(HudFont::Glass, 15, st, with_alpha(NAME, a), 0.6f);
    TextStyle shadow = name;
    shadow.color = {0, 0, 0, m.shadow * a};
    const float ny = cap_top(HudFont::Glass, 15, r.y / st, PLATE_H, st);
    // The shadow goes first and st lower, so the name covers all but its lower rim.
    batch.text(HudFont::Glass, p.name, sx + 11 * st, ny + st, shadow);
    batch.text(HudFont::Glass, p.name, sx + 11 * st, ny, name);
  }
}

}  // namespace kelvrun::hud::glass
