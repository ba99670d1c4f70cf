/*
 * Draws each menu widget into an empty batch or mesh and inspects the vertices it leaves, since no
 * picture is rendered here. A part of a widget is recognised by its colour and alpha: the helpers
 * collect the alphas found in one colour, or the bounding box of one colour at one alpha, and the
 * tests compare those with sizes worked out from the layout. Other checks compare two draws vertex
 * by vertex or by vertex count, to show that an input changes only what it should. One test also
 * runs draws on separate threads, because some meshes are kept per thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/glow_frame.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/vector/path.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun::menu_modern;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

using kelv_test::hud_batch;
using kelv_test::shared_ui;

namespace {

// One design px is 2/3 of a canvas unit and one window pixel is 0.5, so the hairline is 2/3. The
// two differ on purpose of the checks: code that mixed them up would give other sizes.
const MenuLayout L{2.0f / 3, 853.333f, 0.5f};

// Alpha is left out because the callers look for a colour at whatever alphas it was drawn with.
bool same_rgb(const Colour& a, const Colour& b) {
  return std::abs(a[0] - b[0]) < 1e-5f && std::abs(a[1] - b[1]) < 1e-5f &&
         std::abs(a[2] - b[2]) < 1e-5f;
}

// The alphas (rounded to 1e-4) of the batch's vertices in the colour.
std::set<int> alphas(const Batch& b, Colour rgb) {
  std::set<int> out;
  for (const auto& v : b.vertices)
    if (same_rgb(v.color, rgb)) out.insert(int(std::lround(v.color[3] * 10000)));
  return out;
}
// The same for a mesh, which has not yet been added to a batch.
std::set<int> alphas(const Mesh& m, Colour rgb) {
  std::set<int> out;
  for (const auto& v : m.verts)
    if (same_rgb(v.colour, rgb)) out.insert(int(std::lround(v.colour[3] * 10000)));
  return out;
}
// Rounds the same way as the sets were filled, so a product such as 0.6 / 6 is found as 1000
// despite float error.
bool has(const std::set<int>& s, float alpha) {
  return s.contains(int(std::lround(alpha * 10000)));
}

TEST(Tag, WidthAndBox) {
  auto b = hud_batch();
  const float w = draw_tag(b, L, "", 10, 10, G_ORANGE, 0.6f);
  // With no text the padding alone remains: 16 * 2/3 - 2.4 = 8.267 canvas units. Text adds its
  // measured width to that.
  EXPECT_NEAR(w, 16 * L.scale - 2.4f, 1e-5);
  EXPECT_FALSE(alphas(b, DARK_TILE).empty()) << "the box is drawn";
  // The outline is built from faint layers, each at a sixth of the asked opacity, here 0.1.
  EXPECT_TRUE(has(alphas(b, G_ORANGE), 0.6f / 6)) << "outline layers at the outline opacity";
  auto c = hud_batch();
  const float text = c.text_width(HudFont::Glass, "BEST", tag_style(L, G_S1));
  EXPECT_NEAR(draw_tag(c, L, "BEST", 0, 0, G_S1, 0.55f), 16 * L.scale + text - 2.4f, 1e-4);
}

// The bounding box (x0, y0, x1, y1) of the batch's vertices in the colour
// at the alpha.
std::array<float, 4> extent(const Batch& b, Colour rgb, float alpha) {
  // Starts inside out, so if no vertex matches, the huge values make the caller's checks fail
  // instead of passing by chance.
  std::array<float, 4> e{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& v : b.vertices)
    if (same_rgb(v.color, rgb) && std::abs(v.color[3] - alpha) < 1e-6f)
      e = {std::min(e[0], v.pos[0]), std::min(e[1], v.pos[1]), std::max(e[2], v.pos[0]),
           std::max(e[3], v.pos[1])};
  return e;
}

TEST(Tag, BadgeAndPill) {
  auto b = hud_batch();
  draw_badge(b, L, "BUILT-IN TIMES", 50, 60, 120, G_DIM);
  const auto box = extent(b, SMOKED, 0.5f);
  // The badge's x and width are canvas units and are used unscaled, 50 to 170, while its height is
  // 18 design px, or 12 units.
  EXPECT_NEAR(box[0], 50, 1e-3);
  EXPECT_NEAR(box[2], 170, 1e-3);
  EXPECT_NEAR(box[3] - box[1], 18 * L.scale, 1e-3);
  EXPECT_FALSE(alphas(b, G_LINE).empty());
  auto p = hud_batch();
  draw_pill(p, L, 300, 40, 15, with_alpha(NONE, 0.35f));
  const auto bar = extent(p, NONE, 0.35f);
  // The pill is placed by its right edge and grows leftwards: 15 design px are 10 units, so it
  // spans 290 to 300. Its thickness of 1.5 design px is 1 unit, from 40 down to 41.
  EXPECT_NEAR(bar[2], 300, 1e-3);
  EXPECT_NEAR(bar[0], 300 - 15 * L.scale, 1e-3);
  EXPECT_NEAR(bar[1], 40, 1e-3);
  EXPECT_NEAR(bar[3], 40 + 1.5f * L.scale, 1e-3);
}

TEST(Tag, OutputStateChipsSizeBackFromTheRight) {
  auto b = hud_batch();
  const float w = pause_settings::draw_output_state(b, L, false, 400, 100);
  // The returned width lets a caller know how much room the chip took to the left of x = 400.
  EXPECT_NEAR(w, tag_width(b, L, "IN USE"), 1e-5);
  float lo = 1e9f, hi = -1e9f, top = 1e9f;
  // The chip's fill is the only thing wanted here; its alpha 0.14 tells it from text and outline
  // in the same colour.
  for (const auto& v : b.vertices)
    if (same_rgb(v.color, G_S1) && v.color[3] == 0.14f)
      lo = std::min(lo, v.pos[0]), hi = std::max(hi, v.pos[0]), top = std::min(top, v.pos[1]);
  EXPECT_NEAR(hi, 400, 1e-3);
  EXPECT_NEAR(lo, 400 - w, 1e-3);
  // The top is 9 design px, or 6 units, above the y passed in, which gives 94.
  EXPECT_NEAR(top, 100 - 9 * L.scale, 1e-3);
  auto u = hud_batch();
  pause_settings::draw_output_state(u, L, true, 400, 100);
  // The other state uses the smoked badge and none of the accent colour.
  EXPECT_TRUE(alphas(u, G_S1).empty());
  EXPECT_TRUE(has(alphas(u, SMOKED), 0.5f));
}

TEST(TableFrame, RowsByFlags) {
  struct Case {
    bool rule;
    RowFlags flags;
    float pulse;
    bool want_rule, want_lit;
    float want_glow;  // orange halo alpha, 0: no orange
  };
  // The rule is drawn only if asked for and if neither the first nor the third flag is set. The
  // first flag lights the row, and the second adds an orange halo with its outline. In the flag
  // word, bit 0 is the first flag and bit 16 the third.
  const Case cases[] = {
      {false, {}, 0, false, false, 0},
      {true, {}, 0, true, false, 0},
      {true, {false, false, true}, 0, false, false, 0},
      {true, {true, false, false}, 0, false, true, 0},
      {false, {false, true, false}, 0, false, false, 0.3f},
      {true, {true, true, false}, 0, false, true, 0.3f},
      {true, {true, true, false}, 1, false, true, 0.5f},
      // The league tables' flag word.
      {true, RowFlags::from_bits(1), 0, false, true, 0},
      {true, RowFlags::from_bits(1u << 16), 0, false, false, 0},
      {true, RowFlags::from_bits(0), 0, true, false, 0},
  };
  for (const auto& c : cases) {
    auto b = hud_batch();
    // The halo's alpha is 0.3 + 0.2 * pulse, so it runs from 0.3 to 0.5.
    draw_table_frame(b, L, 100, 1000, 40, 200, c.rule, c.flags, c.pulse);
    EXPECT_EQ(has(alphas(b, G_LINE), 0.08f), c.want_rule);
    EXPECT_EQ(has(alphas(b, G_S1), 0.10f), c.want_lit);
    const auto orange = alphas(b, G_ORANGE);
    if (c.want_glow == 0) {
      EXPECT_TRUE(orange.empty());
    } else {
      EXPECT_TRUE(has(orange, c.want_glow));
      EXPECT_TRUE(has(orange, 1.0f)) << "the outline does not pulse";
      if (c.pulse == 1) {
        // At full pulse the resting alpha must be gone, or a second halo would lie under the
        // first.
        EXPECT_FALSE(has(orange, 0.3f));
      }
    }
  }
  // The rule sits one hairline above the row, 9 px in from each end.
  auto b = hud_batch();
  // Design x 640 is the canvas centre, 426.667, and 9 px inset are 6 units. The rule therefore
  // runs from 432.667 to 820.667 and from y 199.333 to 200. With no flags set, alpha 0.08 picks
  // out the rule alone.
  draw_table_frame(b, L, 640, 600, 40, 200, true, {}, 0);
  float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const auto& v : b.vertices)
    if (v.color[3] == 0.08f)
      lo = std::min(lo, v.pos[0]), hi = std::max(hi, v.pos[0]), top = std::min(top, v.pos[1]),
      bottom = std::max(bottom, v.pos[1]);
  const float s = L.scale;
  EXPECT_NEAR(lo, L.width / 2 + 9 * s, 1e-3);
  EXPECT_NEAR(hi, L.width / 2 + 600 * s - 9 * s, 1e-3);
  EXPECT_NEAR(top, 200 - L.hairline(), 1e-4);
  EXPECT_NEAR(bottom, 200, 1e-4);
}

TEST(Portrait, PictureOrLetterTile) {
  const Rect r{100, 100, 46 * L.scale, 29 * L.scale};
  auto missing = hud_batch();
  // No picture is found under this name, so the tile is drawn in its place.
  draw_portrait(missing, L, "pic:nobody.tga", "", r);
  EXPECT_TRUE(has(alphas(missing, DARK_TILE), 1)) << "the dark tile";
  EXPECT_TRUE(has(alphas(missing, G_LINE), 0.35f / 6)) << "the outline";
  // The gloss: 0.22 at the upper left, fading along the diagonal.
  const float e = 0.6427876f * r.w + 0.7660444f * r.h;
  int gloss = 0;
  for (const auto& v : missing.vertices)
    if (v.color[0] == 1 && v.color[1] == 1 && v.color[2] == 1 && v.color[3] > 0) {
      const float u =
          ((v.pos[0] - (r.x + r.w / 2)) * 0.6427876f + (v.pos[1] - (r.y + r.h / 2)) * 0.7660444f) /
          e;
      // The gloss is 0.22 at the corner, 0.11 a fifth of the way along and 0 from two fifths on.
      // Every visible white vertex has to fit this, so the tile may have no other white part.
      EXPECT_NEAR(v.color[3], 0.22f * std::max(0.0f, 1 - (u + 0.5f) / 0.4f), 1e-5);
      ++gloss;
    }
  // Keeps the loop from passing without having checked a single vertex.
  EXPECT_GT(gloss, 0);
  auto picture = hud_batch();
  draw_portrait(picture, L, "white", "Ann", r);
  EXPECT_TRUE(alphas(picture, DARK_TILE).empty()) << "the picture replaces the tile";
}

// Portraits of one size are one frame moved to each place; another size
// gets its own frame.
TEST(Portrait, SameSizeFramesAreMovedCopies) {
  // Takes the width apart from the rectangle so that one call can change the size while keeping
  // the place.
  auto positions = [](const Rect& r, float w) {
    auto b = hud_batch();
    draw_portrait(b, L, "pic:nobody.tga", "", {r.x, r.y, w, r.h});
    std::vector<std::array<float, 2>> out;
    for (const auto& v : b.vertices) out.push_back(v.pos);
    return out;
  };
  const float w = 46 * L.scale, h = 29 * L.scale;
  const auto a = positions({100, 100, w, h}, w), b = positions({300, 250, w, h}, w);
  // Equal counts are required before the loop indexes both lists together.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(b[i][0] - a[i][0], 200, 1e-3) << i;
    EXPECT_NEAR(b[i][1] - a[i][1], 150, 1e-3) << i;
  }
  // A wider one spans its own width.
  const auto wide = positions({100, 100, w, h}, 2 * w);
  float lo = 1e9f, hi = -1e9f;
  for (const auto& p : wide) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
  float lo_a = 1e9f, hi_a = -1e9f;
  for (const auto& p : a) lo_a = std::min(lo_a, p[0]), hi_a = std::max(hi_a, p[0]);
  // Taking the difference of the two spans cancels whatever the frame adds outside the rectangle,
  // leaving just the extra width w.
  EXPECT_NEAR((hi - lo) - (hi_a - lo_a), w, 1e-3);
}

TEST(Checkbox, OnOffAndOpacity) {
  Mesh off, on, faded;
  draw_checkbox(off, L, 10, 10, 22, 6, false, 1);
  draw_checkbox(on, L, 10, 10, 22, 6, true, 1);
  draw_checkbox(faded, L, 10, 10, 22, 6, true, 0);
  EXPECT_TRUE(has(alphas(off, {1, 1, 1, 1}), 0.08f));
  // This dark colour belongs to the tick, so an unticked box must not have it at all.
  EXPECT_TRUE(alphas(off, rgb(0x04243a)).empty());
  EXPECT_TRUE(has(alphas(on, rgb(0x6fdcff)), 1)) << "fill colour at the box's top";
  EXPECT_TRUE(has(alphas(on, rgb(0x2aa6d4)), 1)) << "and at its bottom";
  EXPECT_TRUE(has(alphas(on, rgb(0x50c8ff)), 0.75f));
  EXPECT_FALSE(alphas(on, rgb(0x04243a)).empty()) << "the tick";
  // Opacity 0: the same shapes, nothing visible.
  ASSERT_EQ(faded.verts.size(), on.verts.size());
  for (size_t i = 0; i < on.verts.size(); ++i) {
    EXPECT_EQ(faded.verts[i].pos, on.verts[i].pos);
    EXPECT_EQ(faded.verts[i].colour[3], 0);
  }
}

bool has_vertex(const Mesh& m, Point p) {
  return std::any_of(m.verts.begin(), m.verts.end(), [&](const auto& v) {
    return std::abs(v.pos[0] - p[0]) < 1e-4f && std::abs(v.pos[1] - p[1]) < 1e-4f;
  });
}

// Tag boxes, row frames and checkboxes keep the meshes of their last inputs
// on the drawing thread. A kept mesh must be byte for byte the one a fresh
// build gives: each draw in a sequence of repeated, changed and signed-zero
// inputs is compared with the same draw on a thread of its own, whose memos
// are empty.
TEST(WidgetMemo, KeptMeshesAreTheFreshBuilds) {
  using Draw = std::function<void(Batch&)>;
  // The factories capture by value because the returned functions run after the arguments here
  // have gone.
  auto tag = [](float x, float y, Colour c) -> Draw {
    return [=](Batch& b) { draw_tag(b, L, "NEW", x, y, c, 0.55f); };
  };
  auto row = [](float y, RowFlags f, float pulse) -> Draw {
    return [=](Batch& b) { draw_table_frame(b, L, 640, 1100, 15, y, true, f, pulse); };
  };
  auto box = [](float x, bool on, float opacity) -> Draw {
    return [=](Batch& b) {
      Mesh m;
      // With vertices already in the mesh, a kept checkbox has to be appended with its indices
      // shifted. Copied as they were, they would point at this rectangle instead.
      m.fill(kelvview::ui::vector::rounded_rect(1, 1, 4, 4, 1), G_S1, L.pixel);  // not empty
      draw_checkbox(m, L, x, 20, 16, 4, on, opacity);
      b.mesh(m);
    };
  };
  // Each input returns after a different one, so a memo that missed a change would show up as the
  // wrong mesh. The zeros matter because -0.0 == 0.0 is true though their bytes differ: a key
  // compared with == could hand back the mesh built for the other zero.
  const std::vector<Draw> draws = {tag(10, 10, G_S1),
                                   tag(10, 20, G_S1),
                                   tag(10, 10, G_S1),
                                   tag(-0.0f, 10, G_S1),
                                   tag(0.0f, 10, G_S1),
                                   tag(10, 10, G_ORANGE),
                                   row(30, {}, 0.5f),
                                   row(30, {true, false, false}, 0.5f),
                                   row(30, {}, 0.5f),
                                   row(30, {false, true, false}, 0.5f),
                                   row(30, {false, true, false}, 0.25f),
                                   box(5, true, 1),
                                   box(5, false, 1),
                                   box(5, true, 1),
                                   box(5, true, 0.5f),
                                   box(-0.0f, true, 1),
                                   box(0.0f, true, 1)};
  auto bytes = [](const Batch& b) {
    // Comparing raw bytes catches what == on floats lets through, such as a zero of the wrong
    // sign. Vertices come first, then the indices at 4 bytes each.
    std::vector<uint8_t> out(b.vertices.size() * sizeof(b.vertices[0]) + b.indices.size() * 4);
    std::memcpy(out.data(), b.vertices.data(), b.vertices.size() * sizeof(b.vertices[0]));
    std::memcpy(out.data() + b.vertices.size() * sizeof(b.vertices[0]), b.indices.data(),
                b.indices.size() * 4);
    return out;
  };
  auto drawn = [&](const Draw& d) {
    auto b = hud_batch();
    d(b);
    return bytes(b);
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    std::vector<uint8_t> fresh;
    // A new thread starts with empty memos. It is joined before the next line, so the result is
    // complete and the two draws do not overlap.
    std::thread([&] { fresh = drawn(draws[i]); }).join();
    EXPECT_FALSE(fresh.empty()) << i;
    // This draw runs on the test's own thread, where the memos still hold what the earlier rounds
    // left.
    EXPECT_EQ(drawn(draws[i]), fresh) << "draw " << i;
  }
}

TEST(Knob, CornerRadii) {
  const MenuLayout l{0.5f, 640, 0.25f};
  Mesh pill, square, hidden;
  // A pill's radius is half its height, 10, so its left edge has its outermost point at y 10. The
  // square one uses 5 design px, 2.5 units at this scale, and its straight left side runs from 2.5
  // to 17.5.
  draw_knob(pill, l, {0, 0, 60, 20}, true, 1);
  draw_knob(square, l, {0, 0, 60, 20}, false, 1);
  EXPECT_TRUE(has_vertex(pill, {0, 10}));      // the left edge is one round end
  EXPECT_TRUE(has_vertex(square, {0, 2.5f}));  // corners of 5 s
  EXPECT_TRUE(has_vertex(square, {0, 17.5f}));
  EXPECT_FALSE(has_vertex(square, {0, 10}) && has_vertex(pill, {0, 2.5f}));
  EXPECT_TRUE(has(alphas(square, {1, 1, 1, 1}), 0.28f));
  EXPECT_TRUE(has(alphas(square, {1, 1, 1, 1}), 0.08f));
  EXPECT_TRUE(has(alphas(square, {0, 0, 0, 1}), 0.45f));
  draw_knob(hidden, l, {0, 0, 60, 20}, false, 0);
  // At opacity 0 even the shadow must be fully transparent.
  for (const auto& v : hidden.verts) EXPECT_EQ(v.colour[3], 0);
}

TEST(SlotCard, SizeAndSelection) {
  struct Case {
    bool selected;
    float pulse;
    float glow;  // 0: no orange at all
  };
  for (const auto& c :
       {Case{false, 0, 0}, Case{false, 1, 0}, Case{true, 0, 0.3f}, Case{true, 1, 0.5f}}) {
    auto b = hud_batch();
    draw_slot_card(b, L, {100, 200, 300, 44}, c.selected, c.pulse);
    const auto orange = alphas(b, G_ORANGE);
    if (c.glow == 0) {
      EXPECT_TRUE(orange.empty());
    } else {
      EXPECT_TRUE(has(orange, c.glow));
      EXPECT_TRUE(has(orange, 1));
    }
    // The fill (white from 0.13 to 0.04) spans the card's canvas rectangle.
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& v : b.vertices)
      if (v.color[0] == 1 && v.color[1] == 1 && v.color[3] >= 0.04f - 1e-6f &&
          v.color[3] <= 0.13f + 1e-6f)
        lo = std::min(lo, v.pos[0]), hi = std::max(hi, v.pos[0]), top = std::min(top, v.pos[1]),
        bottom = std::max(bottom, v.pos[1]);
    EXPECT_NEAR(hi - lo, 200, 1e-3);
    EXPECT_NEAR(bottom - top, 29.333f, 1e-3);
    // Design x 100 lies 540 px left of the centre, so the card begins at 426.667 - 360 = 66.667.
    EXPECT_NEAR(lo, L.width / 2 - 540 * L.scale, 1e-3);
  }
}

TEST(PanelCard, NavyUnderGlass) {
  Mesh m;
  // Both layers have to be present; the glass fades from 0.11 to 0.03 over a navy base of 0.38.
  draw_panel_card(m, L, {10, 10, 200, 100});
  EXPECT_TRUE(has(alphas(m, G_NAVY), 0.38f));
  EXPECT_TRUE(has(alphas(m, {1, 1, 1, 1}), 0.11f));
  EXPECT_TRUE(has(alphas(m, {1, 1, 1, 1}), 0.03f));
}

TEST(GlowFrame, PulseAndOpacity) {
  // Opacity multiplies halo and outline, pulse the halo only. For pulse 1 and opacity 0.5 the halo
  // is 0.25 and the outline layer 0.0833.
  for (auto [p, o] : {std::pair{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}}) {
    Mesh m;
    kelvrun::front::draw_glow_frame(m, L, {10, 10, 100, 50}, p, o);
    const auto a = alphas(m, G_ORANGE);
    EXPECT_TRUE(has(a, (0.3f + 0.2f * p) * o));
    EXPECT_TRUE(has(a, o / 6)) << "the outline's first layer at a sixth of the opacity";
  }
}

TEST(CentredPoints, DesignRecordsOntoTheCanvas) {
  const MenuLayout l{0.5f, 1000, 1};
  std::vector<std::array<float, 4>> out;
  const std::array<float, 4> rest[] = {{0, 0, 10, 20}};
  kelvrun::front::push_centred_points(out, std::array<float, 4>{640, 360, 2, 4}, rest, l);
  // Points are appended, never replaced, and an absent first record adds nothing, so two calls
  // leave 2 + 1 = 3 entries.
  kelvrun::front::push_centred_points(out, std::nullopt, rest, l);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (std::array<float, 4>{500, 240, 1, 2}));
  // (0, 0) lies half a design screen from the centre: 500 - 320 = 180 and 240 - 180 = 60. The
  // other two values are sizes and are simply halved.
  EXPECT_EQ(out[1], (std::array<float, 4>{180, 60, 5, 10}));
  EXPECT_EQ(out[2], out[1]);
}

TEST(Disc, HatchAndShadowSwitches) {
  const Point c{200, 200};
  DiscStyle st;
  st.gloss = 0.28f;
  st.shadow = 0.45f;
  Mesh full, no_hatch, no_shadow;
  draw_hatched_disc(full, L, c, 100, st);
  // Each variant copies the same style and changes one value, so a difference in vertex count
  // comes from that part alone.
  DiscStyle a = st;
  a.hatch[3] = 0;
  draw_hatched_disc(no_hatch, L, c, 100, a);
  DiscStyle v = st;
  v.shadow = 0;
  draw_hatched_disc(no_shadow, L, c, 100, v);
  EXPECT_FALSE(alphas(full, st.hatch).empty());
  EXPECT_TRUE(alphas(no_hatch, st.hatch).empty()) << "hatch alpha 0 skips the crosshatch";
  EXPECT_FALSE(alphas(no_hatch, {1, 1, 1, 1}).empty()) << "the gloss stays";
  EXPECT_EQ(full.verts.size() - no_shadow.verts.size(), 1u + 10 * 64) << "one disc fewer";
  // The crosshatch: chords every 44 design px across the disc; the first,
  // at the disc's edge, has no length.
  const size_t chords = size_t(std::ceil(200 / (44 * L.scale))) - 1;
  EXPECT_EQ(full.verts.size() - no_hatch.verts.size(), chords * 2 * 8);
}

TEST(Disc, BezelAndDarkRing) {
  Mesh m;
  draw_bezel(m, L, {100, 100}, 50);
  EXPECT_TRUE(has(alphas(m, G_DARK), 1)) << "the face";
  // The ring's brightest stop faces the lower right (t = 0.33 at 28.8 degrees).
  EXPECT_FALSE(alphas(m, {0.313726f, 0.666667f, 1.0f, 1}).empty()) << "the blue glow";
  Mesh r;
  draw_dark_ring(r, L, {100, 100}, 40, 46);
  const auto dark = alphas(r, G_DARK);
  // The dark colour fades between fully clear and fully solid across the ring, so both ends must
  // appear.
  EXPECT_TRUE(has(dark, 0) && has(dark, 1));
  EXPECT_FALSE(alphas(r, {1, 1, 1, 1}).empty()) << "the rim line";
}

}  // namespace
