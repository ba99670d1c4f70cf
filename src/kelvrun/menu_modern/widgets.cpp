/*
 * Draws the small parts that tables and cards are made of, reusing outlines that have not changed.
 * WidgetMemo keys include the position, so their meshes come back ready in place; Stamps keys hold
 * only size and look, and the mesh is moved as it is drawn. The pill and the slot card's glow are
 * built afresh in scratch_mesh, while the panel card and knob go straight into the caller's mesh.
 * The kept meshes are thread_local, so threads do not share them. Parameters ending in _px are
 * design px and are multiplied by the layout's scale here.
 */
#include "kelvrun/menu_modern/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "kelvrun/glass/glow_frame.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvview/ui/vector/mesh_memo.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::BitKey;
using kelvview::ui::vector::MeshMemo;
using kelvview::ui::vector::rounded_rect;

namespace {

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

// An empty mesh whose lists keep their capacity on this thread: a widget
// builds into it and hands it to the batch at once, so a frame of many
// widgets does not allocate per widget.
Mesh& scratch_mesh() {
  thread_local Mesh m;
  m.verts.clear();
  m.indices.clear();
  m.glow_verts.clear();
  m.glow_indices.clear();
  return m;
}

// The meshes of the last ROWS distinct inputs of a widget, kept on this
// thread: a table redrawn with unchanged rows appends the vertices it built
// before instead of tessellating them again. The key holds every input of
// the mesh exactly, so a kept mesh is the one a fresh build would give.
constexpr size_t ROWS = 64;
// N is the number of floats in the key. A builder that starts to read another input needs it added
// to the key, or a mesh made for the old value would be drawn.
template <size_t N>
using WidgetMemo = MeshMemo<BitKey<N>, ROWS>;

// Lets a bool take a place in a key made of floats.
float flag(bool b) {
  return b ? 1.0f : 0.0f;
}

// The meshes the memos keep (see draw_table_frame and draw_checkbox).
void table_frame_mesh(Mesh& mesh, const MenuLayout& l, float x, float w, float h, float y,
                      bool rule, RowFlags flags, float pulse);
void checkbox_mesh(Mesh& mesh, const MenuLayout& l, float x, float y, float size_px,
                   float radius_px, bool on, float opacity);

}  // namespace

void draw_tag_box(Batch& batch, const MenuLayout& l, std::string_view text, Rect r, Colour fill,
                  Colour outline, Colour text_colour) {
  const float s = l.scale;
  // The text and its colour are not in the key because the mesh holds only the box; boxes with
  // different words can share one.
  thread_local WidgetMemo<14> boxes;
  const BitKey<14> key{{r.x, r.y, r.w, r.h, fill[0], fill[1], fill[2], fill[3], outline[0],
                        outline[1], outline[2], outline[3], s, l.pixel}};
  batch.mesh(boxes.get_into(key, [&](Mesh& mesh) {
    const auto path = rounded_rect(r.x, r.y, r.w, r.h, 7 * s);
    mesh.fill(path, fill, l.pixel);
    mesh.stroke(path, true, l.hairline(), true, outline, l.pixel);
  }));
  // Centres the line in 18 design px, the height draw_tag and draw_badge give their boxes.
  const float y = text_anchor(s, HudFont::Glass, 10, r.y, true, 18);
  batch.text(HudFont::Glass, text, r.x + 8 * s, y, tag_style(l, text_colour));
}

// Shared by measuring and drawing, so a tag's box fits the text put in it.
TextStyle tag_style(const MenuLayout& layout, Colour colour) {
  return text_style(layout, HudFont::Glass, 10, colour, 1.5f);
}

float tag_width(const Batch& batch, const MenuLayout& layout, std::string_view text) {
  // The 16 is the 8 design px that draw_tag_box leaves before the text and as much after it. At
  // scale 2 a text 50 wide gives 32 + 50 - 2.4 = 79.6.
  return 16 * layout.scale + batch.text_width(HudFont::Glass, text, tag_style(layout, G_TEXT)) -
         2.4f;
}

float draw_tag(Batch& batch, const MenuLayout& l, std::string_view text, float x, float y,
               Colour colour, float outline_alpha) {
  const float w = tag_width(batch, l, text);
  draw_tag_box(batch, l, text, {x, y, w, 18 * l.scale}, DARK_TILE,
               with_alpha(colour, outline_alpha), colour);
  return w;
}

void draw_badge(Batch& batch, const MenuLayout& l, std::string_view text, float x, float y,
                float width, Colour text_colour) {
  draw_tag_box(batch, l, text, {x, y, width, 18 * l.scale}, SMOKED, with_alpha(G_LINE, 0.25f),
               text_colour);
}

// Grows leftwards from its right edge: right_x 500 with width_px 20 at scale 2 covers 460 to 500.
// The corner radius is half the height, so the ends are round.
void draw_pill(Batch& batch, const MenuLayout& l, float right_x, float top_y, float width_px,
               Colour colour) {
  const float s = l.scale, w = width_px * s;
  Mesh& mesh = scratch_mesh();
  mesh.fill(rounded_rect(right_x - w, top_y, w, 1.5f * s, 0.75f * s), colour, l.pixel);
  batch.mesh(mesh);
}

// x, w and h are design px but y is already in canvas units. The pulse is part of the key, so a
// row whose pulse changes is built again.
void draw_table_frame(Batch& batch, const MenuLayout& l, float x, float w, float h, float y,
                      bool rule, RowFlags flags, float pulse) {
  thread_local WidgetMemo<12> frames;
  const BitKey<12> key{{x, w, h, y, flag(rule), flag(flags.lit), flag(flags.cursor),
                        flag(flags.framed_above), pulse, l.scale, l.width, l.pixel}};
  const Mesh& mesh = frames.get_into(
      key, [&](Mesh& mesh) { table_frame_mesh(mesh, l, x, w, h, y, rule, flags, pulse); });
  // A row with no rule and no frame has an empty mesh, which is kept like the others but not sent
  // to the batch. Testing the main indices is enough, since each branch that adds a shadow adds a
  // stroke too.
  if (!mesh.indices.empty()) batch.mesh(mesh);
}

namespace {

void table_frame_mesh(Mesh& mesh, const MenuLayout& l, float x, float w, float h, float y,
                      bool rule, RowFlags flags, float pulse) {
  const float s = l.scale, hw = l.hairline();
  // Design x 640 falls on the middle of the canvas: x = 100 at scale 1.5 on a width of 1920 gives
  // -810 + 960 = 150.
  const Rect r{(x - 640) * s + l.width / 2, y, w * s, h * s};
  // The rule is dropped where this row's frame or the one above already draws an edge. It lies
  // just above y, one hairline high, and stops 9 design px short of each side, the same as the
  // frame's corner radius.
  if (rule && !flags.lit && !flags.cursor && !flags.framed_above) {
    const float x0 = r.x + 9 * s, x1 = r.x + r.w - 9 * s, top = y - hw;
    const Point band[4] = {Point{x0, top}, Point{x1, top}, Point{x1, top + hw},
                           Point{x0, top + hw}};
    mesh.fill(band, with_alpha(G_LINE, 0.08f), l.pixel);
  }
  if (flags.lit || flags.cursor) {
    const auto path = rounded_rect(r.x, r.y, r.w, r.h, 9 * s);
    if (flags.lit) {
      mesh.shadow(path, 14 * s, with_alpha(rgb(0x50aaff), 0.18f));
      mesh.fill(path, with_alpha(G_S1, 0.10f), l.pixel);
      mesh.stroke(path, true, hw, true, with_alpha(G_S1, 0.5f), l.pixel);
    }
    // Drawn after the lit look, so on a row that is both, the orange outline covers the blue one.
    // A pulse from 0 to 1 takes the glow's alpha from 0.3 to 0.5.
    if (flags.cursor) {
      mesh.shadow(path, 14 * s, with_alpha(G_ORANGE, 0.3f + 0.2f * pulse));
      mesh.stroke(path, true, hw, true, G_ORANGE, l.pixel);
    }
  }
}

}  // namespace

void draw_portrait(Batch& batch, const MenuLayout& l, std::string_view key, std::string_view name,
                   Rect r) {
  const float s = l.scale;
  // A width of 0 means there is no picture for the key, and the name's first character stands in.
  const bool picture = batch.image_size(key)[0] > 0;
  // The frame under and over the picture depends on its size alone: a table
  // of drivers draws the same one in every row.
  struct Look {
    float w, h, scale, pixel;
    bool picture;
    bool operator==(const Look&) const = default;
  };
  const Look look{r.w, r.h, s, l.pixel, picture};
  // Built at the origin because the stamps move it to r; adding r.x or r.y here would move it
  // twice.
  const auto path = [&] { return rounded_rect(0, 0, r.w, r.h, 6 * s); };
  // Two sets, since the picture or letter has to be drawn between the shadow and the gloss.
  thread_local Stamps<Look> unders, overs;
  unders.draw(batch, look, {r.x, r.y}, [&] {
    Mesh m;
    const auto p = path();
    m.shadow_offset(p, 0, 4 * s, 10 * s, {0, 0, 0, 0.45f});
    // The dark tile is only needed as a ground for the letter.
    if (!picture) m.fill(p, DARK_TILE, l.pixel);
    return m;
  });
  if (picture) {
    if (batch.sdf)
      batch.image_filtered(key, r.x, r.y, r.w, r.h, kelvview::ui::WHITE);
    else
      batch.image_tinted(key, r.x, r.y, r.w, r.h, kelvview::ui::WHITE);
  } else if (!name.empty()) {
    const std::string_view first = first_character(name);
    const auto st = text_style(l, HudFont::Glass, 18, G_DIM);
    const float w = batch.text_width(HudFont::Glass, first, st);
    const float y = text_anchor(s, HudFont::Glass, 18, r.y, true, 29);
    batch.text(HudFont::Glass, first, r.x + (r.w - w) / 2, y, st);
  }
  // The gloss along the 50-degree diagonal, then the outline.
  overs.draw(batch, look, {r.x, r.y}, [&] {
    Mesh m;
    const auto p = path();
    const Point d{0.6427876f, 0.7660444f}, c{r.w / 2, r.h / 2};
    // The rectangle's extent along d, a unit vector at 50 degrees. Dividing by it makes u run from
    // -0.5 at the top left corner to 0.5 at the bottom right.
    const float e = d[0] * r.w + d[1] * r.h;
    m.fill_with(
        p,
        [&](Point q) {
          const float u = e != 0 ? ((q[0] - c[0]) * d[0] + (q[1] - c[1]) * d[1]) / e : 0.0f;
          // Strongest in the top left corner and gone before the middle: alpha is 0.22 at u =
          // -0.5, 0.11 at -0.3 and 0 from -0.1 on.
          return Colour{1, 1, 1, 0.22f * std::max(0.0f, 1 - (u + 0.5f) / 0.4f)};
        },
        l.pixel);
    m.stroke(p, true, l.hairline(), true, with_alpha(G_LINE, 0.35f), l.pixel);
    return m;
  });
}

// Appends a copy to the caller's mesh, so the kept one stays as built and the box can join other
// shapes in one mesh.
void draw_checkbox(Mesh& mesh, const MenuLayout& l, float x, float y, float size_px,
                   float radius_px, bool on, float opacity) {
  thread_local WidgetMemo<8> boxes;
  const BitKey<8> key{{x, y, size_px, radius_px, flag(on), opacity, l.scale, l.pixel}};
  append_mesh(mesh, boxes.get_into(key, [&](Mesh& m) {
    checkbox_mesh(m, l, x, y, size_px, radius_px, on, opacity);
  }));
}

namespace {

void checkbox_mesh(Mesh& mesh, const MenuLayout& l, float x, float y, float size_px,
                   float radius_px, bool on, float opacity) {
  // The marks inside are laid out for a box of 22, and k fits them to other sizes: at size_px 11
  // the tick starts at 2.5, 5.75 instead of 5, 11.5.
  const float s = l.scale, side = size_px * s, k = size_px / 22;
  const auto path = rounded_rect(x, y, side, side, radius_px * s);
  // An empty box has a faint fill and outline only, with no glow, shine or tick.
  if (!on) {
    mesh.fill(path, {1, 1, 1, 0.08f * opacity}, l.pixel);
    mesh.stroke(path, true, l.hairline(), true, with_alpha(G_LINE, 0.5f * opacity), l.pixel);
    return;
  }
  mesh.shadow(path, 14 * s, with_alpha(rgb(0x50c8ff), 0.75f * opacity));
  const Colour top = rgb(0x6fdcff), bottom = rgb(0x2aa6d4);
  mesh.fill_with(
      path,
      [&](Point p) {
        // Runs from 0 at the top edge to 1 at the bottom, mixing the two colours channel by
        // channel.
        const float t = side > 0 ? clamp01((p[1] - y) / side) : 0.0f;
        return Colour{top[0] + (bottom[0] - top[0]) * t, top[1] + (bottom[1] - top[1]) * t,
                      top[2] + (bottom[2] - top[2]) * t, opacity};
      },
      l.pixel);
  // A highlight one design px below the top edge, kept clear of both corners.
  const Point shine[2] = {Point{x + 5 * k * s, y + s}, Point{x + side - 5 * k * s, y + s}};
  mesh.stroke(shine, false, l.hairline(), false, {1, 1, 1, 0.6f * opacity}, l.pixel);
  auto at = [&](float u, float v) { return Point{x + u * k * s, y + v * k * s}; };
  const Point tick[3] = {at(5, 11.5f), at(9, 15.5f), at(17, 6.5f)};
  // Never thinner than a pixel, so the tick stays visible in a small box.
  mesh.stroke(tick, false, std::max(2.4f * k * s, l.pixel), true,
              with_alpha(rgb(0x04243a), opacity), l.pixel);
}

}  // namespace

// The navy tint goes in first so the glass card lies over it and darkens less of its own edge and
// sheen.
void draw_panel_card(Mesh& mesh, const MenuLayout& l, Rect r) {
  const float radius = 12 * l.scale;
  mesh.fill(rounded_rect(r.x, r.y, r.w, r.h, radius), with_alpha(G_NAVY, 0.38f), l.pixel);
  glass::draw_card(mesh, l.glass(), r, radius, 0.11f, 0.03f, 0.36f, {10, 26, 0.45f}, 0.35f, false,
                   0);
}

void draw_knob(Mesh& mesh, const MenuLayout& l, Rect r, bool pill, float alpha) {
  // Half the height gives a pill its round ends; other knobs have corners of 5 design px.
  const float s = l.scale, radius = pill ? r.h / 2 : 5 * s;
  // The shadow is the same shape set 2 design px lower. It must come before the body, which is
  // translucent and lets it show through.
  mesh.fill(rounded_rect(r.x, r.y + 2 * s, r.w, r.h, radius), {0, 0, 0, 0.45f * alpha}, l.pixel);
  const auto body = rounded_rect(r.x, r.y, r.w, r.h, radius);
  mesh.fill_with(
      body,
      [&](Point p) {
        const float t = r.h > 0 ? clamp01((p[1] - r.y) / r.h) : 0.0f;
        // The body fades from 0.28 at the top to 0.08 at the bottom, and alpha fades all the parts
        // together.
        return Colour{1, 1, 1, (0.28f - 0.2f * t) * alpha};
      },
      l.pixel);
  mesh.stroke(body, true, l.hairline(), true, {1, 1, 1, 0.4f * alpha}, l.pixel);
}

void draw_slot_card(Batch& batch, const MenuLayout& l, Rect design, bool selected, float pulse) {
  const Rect r = l.centred_rect(design);
  // A list's slot cards share their size: the glass is built once for it.
  struct Size {
    float w, h, scale, width, pixel;
    bool operator==(const Size&) const = default;
  };
  // Position is left out of the key and given as the move, so cards that differ only in place
  // share one mesh.
  thread_local Stamps<Size> cards;
  cards.draw(batch, {r.w, r.h, l.scale, l.width, l.pixel}, {r.x, r.y}, [&] {
    Mesh m;
    glass::draw_card(m, l.glass(), {0, 0, r.w, r.h}, 12 * l.scale, 0.13f, 0.04f, 0.36f,
                     {10, 26, 0.45f}, 0.35f, false, 0);
    return m;
  });
  // The glow follows the pulse, so it is built at the card's real place each time and drawn over
  // the shared glass.
  if (selected) {
    Mesh& mesh = scratch_mesh();
    front::draw_glow_frame(mesh, l, r, pulse, 1);
    batch.mesh(mesh);
  }
}

}  // namespace kelvrun::menu_modern
