// The modern menus' shell: frame metrics and animation, prompt glyphs, hint
// and tab bars, cards and selectors, the backdrop and car preview requests,
// the track map, the dial hub and the track select screen.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>

#include "kelvrun/front/dial_hub.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/compass.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/pause_menu.hpp"
#include "kelvrun/menu_modern/track_length.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/screens/track_car/track_select.hpp"
#include "kelvrun/stats.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::menu_modern;
using kelvrun::Screen;
using kelvrun::front::Game;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using kelvview::ui::UiLayer;
namespace track_car = kelvrun::screens::track_car;

namespace {

// The static pointer is set once, on first use, and the object is not deleted, so it outlives the
// tests and the other statics at exit. Every batch in these tests draws through this one Ui.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

Batch batch(float w = 853.333f) {
  return Batch::for_hud(shared_ui(), Canvas{w, 480, false}, false);
}

// At 1280x720 the layout has scale 2/3 and width 853.333 in a space 480 high, so a design px is
// 2/3 of a layout unit and a layout unit is 1.5 window pixels. The two cancel out: at this size
// one design px is one window pixel, which the viewport and dial radius checks below make use of.
const MenuLayout L169 = MenuLayout::for_window(1280, 720);

// The sample game loaded once for the process (its folder is removed at exit).
Game& sample() {
  // The folder is declared before the game, so it exists when the initialiser below writes the
  // sample into it. Tests that use this game share its state: each has to set the screen, settings
  // and scene it depends on, and put back what a later test could trip over.
  static kelv_test::TempDir dir;
  static Game* g = [] {
    EXPECT_TRUE(kelv_sample::write_sample_game(dir.path()));
    // The game is allocated and not deleted, so no Game destructor runs during static teardown,
    // when the folder it was loaded from is being removed.
    auto* game = new Game(Game::load(dir.path()));
    game->prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    game->prefs->settings.view.modern_menu = true;
    return game;
  }();
  return *g;
}

// Alpha is left out on purpose: the tests pick out a part by its colour and then look at its
// alpha. The tolerance of 0.002 is about half a step of an 8-bit channel (1/255 is about 0.0039).
bool same_rgb(const Colour& a, const Colour& b) {
  return std::abs(a[0] - b[0]) < 2e-3f && std::abs(a[1] - b[1]) < 2e-3f &&
         std::abs(a[2] - b[2]) < 2e-3f;
}

// Bounds (x0, y0, x1, y1) of the vertices in the colour with alpha above min_alpha.
std::array<float, 4> extent(std::span<const kelvview::ui::UiVertex> verts, Colour rgb,
                            float min_alpha = 0.0f) {
  // The box starts inside out, so with no matching vertex it stays at 1e9 and -1e9. Comparisons
  // with real coordinates then fail in most directions instead of passing by accident on a box at
  // zero.
  std::array<float, 4> e{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& v : verts)
    if (same_rgb(v.color, rgb) && v.color[3] > min_alpha)
      e = {std::min(e[0], v.pos[0]), std::min(e[1], v.pos[1]), std::max(e[2], v.pos[0]),
           std::max(e[3], v.pos[1])};
  return e;
}

float max_alpha(std::span<const kelvview::ui::UiVertex> verts, Colour rgb) {
  // A result of -1 means that no vertex has the colour, which keeps it apart from 0, a part that
  // is there but fully transparent.
  float a = -1;
  for (const auto& v : verts)
    if (same_rgb(v.color, rgb)) a = std::max(a, v.color[3]);
  return a;
}

}  // namespace

// ---- Frame ----

TEST(MenuFrame, LayoutOfCommonWindows) {
  struct Case {
    uint32_t w, h;
    float scale, width;
  };
  // The width is 480 times the aspect ratio, and the scale is the smaller of width / 1280 and 480
  // / 720. At 640x480 the width decides: 640 / 1280 = 0.5. At 2560x720 the height decides: 1706.67
  // / 1280 is above 1, so the scale stays 2/3 and the extra width becomes side room.
  const Case cases[] = {
      {1280, 720, 2.0f / 3, 853.333f}, {640, 480, 0.5f, 640}, {2560, 720, 2.0f / 3, 1706.67f}};
  for (const Case& c : cases) {
    const MenuLayout l = MenuLayout::for_window(c.w, c.h);
    EXPECT_NEAR(l.scale, c.scale, 1e-4) << c.w;
    EXPECT_NEAR(l.width, c.width, 1e-2) << c.w;
  }
  // The right edge at 836.7 is 25 design px from the window's edge (853.33 - 25 * 2/3), and the
  // block is 156 units wide, which is 234 design px.
  const Rect logo = logo_rect(L169);
  EXPECT_NEAR(logo.x, 680.7f, 0.05f);
  EXPECT_NEAR(logo.x + logo.w, 836.7f, 0.05f);
}

TEST(MenuFrame, LogoBlockCardSpansItsRectangle) {
  auto b = batch();
  const Rect r = logo_rect(L169);
  draw_logo_block(b, L169, r, "187-C-35", "MAINSCREEN");
  // The barcode in G_PLATE ends 12 s inside the right edge.
  const auto bars = extent(b.vertices, G_PLATE, 0.99f);
  EXPECT_NEAR(bars[2], r.x + r.w - 12 * L169.scale, 2 * L169.scale);
  // With the right end 12 design px in, this bounds the barcode to about 77 design px. It also
  // fails if anything else opaque in G_PLATE is drawn farther left in the block.
  EXPECT_GT(bars[0], r.x + r.w - 89 * L169.scale);
}

// The backdrop kept per layout draws what a fresh mesh of that layout draws,
// and another layout gets its own.
TEST(MenuFrame, GridBackdropKeptPerLayout) {
  // Positions are enough here: two layouts of different width give different coordinates, so a
  // mesh kept for the wrong layout shows up in the comparison.
  auto positions = [](const Batch& b) {
    std::vector<std::array<float, 2>> out;
    for (const auto& v : b.vertices) out.push_back(v.pos);
    return out;
  };
  const MenuLayout narrow = MenuLayout::for_window(640, 480);
  auto fresh = [&](const MenuLayout& l) {
    auto b = batch(l.width);
    b.mesh(grid_backdrop_mesh(l));
    return positions(b);
  };
  auto drawn = [&](const MenuLayout& l) {
    auto b = batch(l.width);
    draw_grid_backdrop(b, l);
    return positions(b);
  };
  const auto wide = drawn(L169);
  EXPECT_FALSE(wide.empty());
  EXPECT_EQ(wide, fresh(L169));
  EXPECT_EQ(drawn(narrow), fresh(narrow));
  EXPECT_NE(drawn(narrow), wide);
  // Drawing the first layout again after the narrow one shows that the second entry has not
  // overwritten or displaced the first with something different.
  EXPECT_EQ(drawn(L169), wide);
}

TEST(MenuFrame, StatusDotPulses) {
  // The pulse has a period of 1.6 s between 1 and 0.25. A quarter period in, at 0.4 s, it is at
  // the midpoint, (1 + 0.25) / 2 = 0.625.
  const std::pair<float, float> cases[] = {{0, 1}, {0.8f, 0.25f}, {1.6f, 1}, {0.4f, 0.625f}};
  for (auto [t, a] : cases) EXPECT_NEAR(status_dot_alpha(t), a, 1e-4) << t;
}

TEST(MenuFrame, TitleFitsInto410DesignPx) {
  auto b = batch();
  // A short title keeps the full size of 74. A size below that comes back only when the text would
  // be wider than the 410 design px it has.
  EXPECT_FLOAT_EQ(title_em(b, L169, "main"), 74);
  const std::string wide = "graphicsgraphics";
  const float em = title_em(b, L169, wide);
  ASSERT_LT(em, 74);
  // The width is measured again at the returned size, so the test checks the fit itself and not a
  // particular font size. The limit is 410 * 2/3, about 273.3 units.
  const float w = b.text_width(HudFont::Title, wide, text_style(L169, HudFont::Title, em, G_TEXT));
  EXPECT_NEAR(w, 410 * L169.scale, 0.5f);
}

TEST(MenuFrame, StatusStripRulesByMode) {
  // Mode 0 draws no accent rule at the rule height; mode 1 reaches both edges.
  const float y = 240 - 73 * L169.scale;
  // Returns the leftmost and rightmost G_LINE vertex within 2 units of the rule height, 240 - 73 *
  // 2/3 = 191.33. Vertices in the outer 20 units on either side are skipped, so a rule that
  // reaches both edges shows as a start between 20 and 30 and an end in the matching band on the
  // right.
  const auto rule_extent = [&](StatusStripMode mode) {
    auto b = batch();
    draw_status_strip(b, L169, 0, "PATH", "LIVE", mode);
    std::array<float, 2> e{1e9f, -1e9f};
    for (const auto& v : b.vertices)
      if (same_rgb(v.color, G_LINE) && std::abs(v.pos[1] - y) < 2 && v.pos[0] > 20 &&
          v.pos[0] < L169.width - 20)
        e = {std::min(e[0], v.pos[0]), std::max(e[1], v.pos[0])};
    return e;
  };
  // The start value of 1e9 is left untouched when no vertex passed the filter, so equality with it
  // means that no rule was drawn.
  EXPECT_EQ(rule_extent(StatusStripMode::None)[0], 1e9f);
  const auto track = rule_extent(StatusStripMode::TrackSelect);
  EXPECT_LT(track[0], 30);
  EXPECT_GT(track[1], L169.width - 30);
}

TEST(MenuFrame, CornerPathStartsTopRightAndGoesClockwise) {
  // Each of the four arcs has 7 points, so arc n starts at index 7n. The path runs top-right,
  // bottom-right, bottom-left, top-left, but the radii are given from the top-left: {1, 2, 3, 4}
  // puts 2 at the top right, hence x = 100 - 2 = 98 for the first point, and 3 at the bottom
  // right, hence y = 50 - 3 = 47.
  const auto p = rounded_rect_corners(0, 0, 100, 50, {1, 2, 3, 4});
  ASSERT_EQ(p.size(), 28u);
  EXPECT_NEAR(p[0][0], 98, 1e-4);  // top edge end of the top-right arc
  EXPECT_NEAR(p[0][1], 0, 1e-4);
  EXPECT_NEAR(p[6][0], 100, 1e-4);
  EXPECT_NEAR(p[7][1], 47, 1e-4);  // bottom-right arc of radius 3
  EXPECT_NEAR(p[21][0], 0, 1e-4);  // the top-left arc starts on the left edge
  EXPECT_NEAR(p[21][1], 1, 1e-4);
  EXPECT_NEAR(p[27][0], 1, 1e-4);  // and ends on the top edge
  EXPECT_NEAR(p[27][1], 0, 1e-4);
}

// ---- Prompts, hint and tab bars ----

TEST(PromptGlyphs, TableByFamily) {
  struct Case {
    PromptFamily f;
    HintKey key;
    uint32_t code;
    Colour tint;
  };
  // Face buttons on a pad carry the tint of their family, while keyboard keys and the pad's tab
  // button get the neutral GLYPH_TINT. The last three rows cast plain numbers to HintKey: a key
  // value like 99 or 1000 must still give a glyph and a tint, because callers use the result
  // without a check.
  const Case cases[] = {
      {PromptFamily::Keyboard, HintKey::Confirm, 0x242E, GLYPH_TINT},
      {PromptFamily::Xbox, HintKey::Confirm, 0x21D3, FACE_FAMILY1[0]},
      {PromptFamily::PlayStation, HintKey::Back, 0x21E2, FACE_FAMILY2[1]},
      {PromptFamily::PlayStation, HintKey::Space, 0x21E1, FACE_FAMILY2[3]},
      {PromptFamily::Xbox, HintKey::Delete, 0x21D0, FACE_FAMILY1[2]},
      {PromptFamily::Keyboard, HintKey::RightTrigger, 0xFF23, GLYPH_TINT},
      {PromptFamily::PlayStation, HintKey::PrevTab, 0x21B0, GLYPH_TINT},
      {PromptFamily::Keyboard, HintKey(99), 0xFF32, GLYPH_TINT},
      {PromptFamily::Xbox, HintKey(18), 0x21D0, FACE_FAMILY1[2]},
      {PromptFamily::PlayStation, HintKey(1000), 0x21E0, FACE_FAMILY2[2]},
  };
  for (const Case& c : cases) {
    const HintGlyph g = hint_glyph(c.f, c.key);
    EXPECT_EQ(g.code, c.code) << int(c.f) << " " << uint64_t(c.key);
    EXPECT_EQ(g.tint, c.tint) << int(c.f) << " " << uint64_t(c.key);
  }
}

TEST(HintBar, DimmedItemsKeepTheirPlace) {
  // The third item has no keys, so the row also covers a hint that is text alone.
  const HintItem items[] = {
      {{HintKey::Left, HintKey::Right}, "CHOOSE"}, {{HintKey::Confirm}, "SELECT"}, {{}, "NOTE"}};
  const Colour label{0.662745f, 0.827451f, 0.901961f, 1};
  const auto draw = [&](std::span<const size_t> dimmed) {
    auto b = Batch::with_opacity(shared_ui(), Canvas{853.333f, 480, false}, 1);
    draw_hint_bar(b, L169, PromptFamily::Keyboard, items, 640, 600, 1, 30, dimmed);
    return b;
  };
  const auto plain = draw({});
  // Dimming goes by index into the items, so 1 is SELECT.
  const size_t one[] = {1};
  const auto dim = draw(one);
  // The vertices are compared pairwise by index below, so a different count has to end the test
  // here.
  ASSERT_EQ(plain.vertices.size(), dim.vertices.size());
  size_t dimmed = 0;
  for (size_t i = 0; i < plain.vertices.size(); ++i) {
    EXPECT_EQ(plain.vertices[i].pos, dim.vertices[i].pos);
    if (plain.vertices[i].color[3] != dim.vertices[i].color[3]) {
      // Dimming multiplies the alpha a vertex already has: an opaque one falls from 1 to 0.35 and
      // a half transparent one from 0.5 to 0.175. Positions stay equal, so the row does not jump
      // when an item becomes unavailable.
      EXPECT_NEAR(dim.vertices[i].color[3], 0.35f * plain.vertices[i].color[3], 1e-5);
      ++dimmed;
    }
  }
  EXPECT_GT(dimmed, 0u);
  // The row is centred on the design x: its labels span both sides of W / 2.
  const auto e = extent(plain.vertices, label, 0.5f);
  // The design x of 640 is half of 1280 and lands on W / 2. Fifty units on each side is well short
  // of the row's ends, so the check holds up against small changes in glyph widths.
  EXPECT_LT(e[0], L169.width / 2 - 50);
  EXPECT_GT(e[2], L169.width / 2 + 50);
}

TEST(TabBar, KeyCapsForTheKeyboardGlyphsForAPad) {
  // A default Game is enough here: the bar takes the prompt family from its prefs, and no
  // installed files are read by the test.
  Game g;
  const Tab tabs[] = {{"VOLUME", std::nullopt, false}, {"SONGS", char32_t(0xE122), true}};
  auto caps = [&](kelvrun::controls::PadFamily f) {
    g.prefs->controls.prompt = f;
    auto b = Batch::with_opacity(shared_ui(), Canvas{853.333f, 480, false}, 1);
    draw_tab_bar(g, b, L169, tabs, 1);
    return b;
  };
  const auto keys = caps(PromptFamily::Keyboard);
  const auto pad = caps(PromptFamily::Xbox);
  // The key caps' gloss (white at 0.28 along their top) shows only with the keyboard.
  const auto shade = [](const Batch& b) {
    return std::count_if(b.vertices.begin(), b.vertices.end(), [](const auto& v) {
      return same_rgb(v.color, {1, 1, 1, 1}) && std::abs(v.color[3] - 0.28f) < 1e-4f;
    });
  };
  EXPECT_GT(shade(keys), 0);
  EXPECT_EQ(shade(pad), 0);
  // The underline sits under the selected (second) tab.
  const Rect strip = L169.centred_rect({62, 160, 1156, 52});
  // The tabs share 1044 design px centred in the window, so each of the two is 348 units wide and
  // the row starts at 78.67. The second tab starts at 426.67, and its underline 30 design px
  // further in, at 446.67.
  const float tw = 1044 * L169.scale / 2, x0 = L169.width / 2 - 522 * L169.scale;
  std::array<float, 2> e{1e9f, 1e9f};
  // Orange higher up in the strip does not count: the height limit of 45 design px leaves the
  // underline, expected at 51. Since the minimum starts at 1e9, a missing underline fails both
  // checks.
  for (const auto& v : keys.vertices)
    if (same_rgb(v.color, G_ORANGE) && v.color[3] > 0.99f && v.pos[1] > strip.y + 45 * L169.scale)
      e = {std::min(e[0], v.pos[0]), std::min(e[1], v.pos[1])};
  EXPECT_NEAR(e[0], x0 + tw + 30 * L169.scale, 1);
  EXPECT_NEAR(e[1], strip.y + 51 * L169.scale, 1);
}

// ---- Cards and selectors ----

TEST(LockedOverlay, ChipBlinksOnBit9) {
  // Bit 9 of the time in milliseconds has the value 512, so the chip is shown for 512 ms and
  // hidden for 512 ms. 511 has the bit clear; 512 and 1000 (512 + 488) have it set; 1024 has it
  // clear again. A negative time must give a usable answer too.
  const std::pair<float, bool> cases[] = {{0, true},     {0.511f, true}, {0.512f, false},
                                          {1.0f, false}, {1.024f, true}, {-3, true}};
  for (auto [t, shown] : cases) EXPECT_EQ(locked_chip_shown(t), shown) << t;
}

TEST(ValueSelector, ArrowsMoveOutOnlyForWideTexts) {
  const float s = L169.scale;
  // The arrows leave room for 224 design px of text, so 200 fits and they stay at their home
  // places. These are not symmetric about the centre: 161 design px to the left and 125 to the
  // right, measured at the middle point of each arrow.
  const auto home = selector_arrows(L169, 200 * s);
  EXPECT_NEAR(home.first[1][0], L169.width / 2 - 161 * s, 1e-3);
  EXPECT_NEAR(home.second[1][0], L169.width / 2 + 125 * s, 1e-3);
  const auto wide = selector_arrows(L169, 300 * s);  // 76 design px too wide: 38 each side
  EXPECT_NEAR(wide.first[1][0], L169.width / 2 - 161 * s - 38 * s, 1e-3);
  EXPECT_NEAR(wide.second[1][0], L169.width / 2 + 125 * s + 38 * s, 1e-3);
}

TEST(ValueSelector, DisabledArrowsAtOneFifthWithoutGlow) {
  auto b = batch();
  // The last two arguments disable the two arrows. The second batch differs in these alone, so the
  // difference in coverage and glow comes from the disabled state.
  draw_value_selector(b, L169, "OVAL", false, 0, true, true);
  auto on = batch();
  draw_value_selector(on, L169, "OVAL", false, 0, false, false);
  const Colour outline{0.847059f, 0.94902f, 1.0f, 1};
  // The outline's stacked layers composite to its alpha: 0.2 disabled, 1 enabled.
  const auto coverage = [&](const Batch& x) {
    // Layers are told apart by their alpha, so the many vertices of one layer count once. What
    // shows through is the product of 1 - alpha over the layers: alphas 0.5 and 0.6 leave 0.5 *
    // 0.4 = 0.2 clear, a coverage of 0.8. Checking the composite leaves the number of layers free
    // to change.
    std::set<float> layers;
    for (const auto& v : x.vertices)
      if (same_rgb(v.color, outline) && v.color[3] > 0) layers.insert(v.color[3]);
    float clear = 1;
    for (float a : layers) clear *= 1 - a;
    return 1 - clear;
  };
  EXPECT_NEAR(coverage(b), 0.2f, 1e-3);
  EXPECT_NEAR(coverage(on), 1.0f, 1e-3);
  EXPECT_TRUE(b.glow.empty());
  EXPECT_FALSE(on.glow.empty());
  auto c = batch();
  draw_value_selector(c, L169, "OVAL", true, 1, false, false);
  EXPECT_FALSE(c.glow.empty());
  EXPECT_NEAR(max_alpha(c.vertices, G_ORANGE), 1, 1e-4);
}

TEST(RaceSettingCard, LabelColumnsKeepTheirMinimumWidth) {
  // With one-letter labels the values start at the minimum widths.
  auto b = Batch::with_opacity(shared_ui(), Canvas{853.333f, 480, false}, 1);
  const Rect r = L169.centred_rect({327, 615, 660, 82});
  std::array<CardColumn, 2> cols;
  // A one-letter label is narrower than any minimum column width, so the minimum alone decides
  // where the values start.
  for (auto& col : cols)
    for (auto& row : col) row = {"a", "v"};
  draw_race_setting_card(b, L169, r, "RACE SETTINGS", cols);
  const float s = L169.scale;
  const auto values = extent(b.vertices, {1, 1, 1, 1}, 0.99f);
  // The first value glyph starts at or right of column 0's x + 62 s.
  EXPECT_GE(values[0], r.x + 22 * s + 62 * s - 4);
  // The start is 22 design px of padding plus the 62 of the label column, 84 * 2/3 = 56 units from
  // the card's left edge. The 4 units either way leave room for the gap between a glyph's origin
  // and its ink.
  EXPECT_LT(values[0], r.x + 22 * s + 62 * s + 4);
}

TEST(DimWash, LightestAroundTheCentre) {
  auto b = batch();
  draw_dim_wash(b, L169.scale, L169.width, 0.2f, 0.8f, 360);
  // Both start at the far end from what is expected, so a mesh without vertices near the centre or
  // the corner fails the checks.
  float centre = 1, corner = 0;
  // The wash grows with the distance from the centre, measured in an ellipse of 900 by 560 design
  // px. The corner lies at hypot(426.67 / 600, 240 / 373.33), about 0.959, so its alpha is 0.2 +
  // 0.6 * 0.959, about 0.775, just short of the outer 0.8.
  const float d = std::hypot(L169.width / 2 / (900 * L169.scale), 240 / (560 * L169.scale));
  for (const auto& v : b.vertices) {
    if (std::abs(v.pos[0] - L169.width / 2) < 20 && std::abs(v.pos[1] - 240) < 20)
      centre = std::min(centre, v.color[3]);
    if (v.pos[0] > L169.width - 1 && v.pos[1] > 479) corner = std::max(corner, v.color[3]);
  }
  EXPECT_NEAR(centre, 0.2f, 0.02f);
  EXPECT_NEAR(corner, 0.2f + 0.6f * d, 1e-3);
}

// ---- Backdrop request and car preview ----

TEST(HoloView, SceneKinds) {
  Game g;
  // C++ has no arrays of length zero, so one unused card backs the empty span passed below.
  const GlassCard none[1] = {};
  for (uint8_t kind : {0, 3, 2}) {  // 2 without a running drive
    g.backdrops->menu_scene.kind = kind;
    EXPECT_TRUE(holo_view(g, 1280, 720, std::nullopt, std::span(none, 0), std::nullopt).empty())
        << int(kind);
  }
  g.backdrops->menu_scene.kind = 1;
  const auto layers = holo_view(g, 1280, 720, std::nullopt, std::span(none, 0), std::nullopt);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kelvrun::front::MenuBackdropLayer>(layers[0]));
}

TEST(HoloView, GlassCardsDialAndBlur) {
  Game g;
  g.backdrops->menu_scene.kind = 1;
  std::vector<GlassCard> cards;
  // One card more than the request holds: the count stops at 16 and the last card is dropped, so
  // index 15 is the last one to check.
  for (int i = 0; i < 17; ++i) cards.push_back({{float(i), 10, 20, 40}, 12});
  const auto v = holo_request(g, 2000, 1125, std::nullopt, cards, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->glass.card_count, 16u);
  EXPECT_NEAR(v->glass.blur, 4.5f, 1e-4);
  EXPECT_EQ(v->glass.dial_radius, 0) << "cards without disc or dial drop the dial face";
  EXPECT_EQ(v->glass.dial_chord, -1);
  // The factor from layout units to framebuffer pixels, 1125 / 480 = 2.34375. The window is 16:9
  // like the layout, so the side offset on the next line comes to 0 apart from rounding.
  const float k = 1125.0f / 480;
  const float ox = (2000 - 480 * 2000.0f / 1125 * k) / 2;
  // A card goes in as left, top, width and height and comes out as centre and half size in pixels.
  // Card 15 has x 15 and width 20, so its centre is 25 * 2.34375 = 58.6; its height of 40 gives a
  // half height of 20 * 2.34375 = 46.9.
  EXPECT_NEAR(v->glass.cards[15][0], (15 + 10) * k + ox, 1e-2);
  EXPECT_NEAR(v->glass.cards[15][3], 20 * k, 1e-3);
  EXPECT_NEAR(v->glass.card_radius, 12 * k, 1e-3);

  // With neither cards nor a disc the request describes the dial hub: the face at its default
  // place, cut off by a chord below its centre, and a weaker blur than with cards (1.8 against
  // 4.5).
  const auto plain = holo_request(g, 2000, 1125, std::nullopt, {}, std::nullopt);
  EXPECT_NEAR(plain->glass.blur, 1.8f, 1e-5);
  EXPECT_NEAR(plain->glass.dial_radius, DIAL_R * k, 1e-3);
  EXPECT_NEAR(plain->glass.dial_chord, DIAL_CY * k + CHORD * DIAL_R * k, 1e-2);
  EXPECT_EQ(plain->glass.disc, 0u);
  EXPECT_EQ(plain->glass.disc_centre,
            (std::array<float, 2>{(480 * 2000.0f / 1125 / 2 + DIAL_DX) * k, DIAL_CY * k}));

  // The disc's rectangle is 100 wide, so its half width is 50 units. The same cards that drop the
  // dial on their own keep it once a disc is given.
  const auto disc = holo_request(g, 2000, 1125, Rect{10, 20, 100, 50}, cards, std::nullopt);
  EXPECT_EQ(disc->glass.disc, 1u);
  EXPECT_GT(disc->glass.dial_radius, 0) << "a disc keeps the default dial";
  EXPECT_NEAR(disc->glass.disc_half[0], 50 * k, 1e-3);
}

TEST(HoloView, HologramCarAndDriveCamera) {
  Game g;
  g.backdrops->menu_scene.kind = 1;
  g.backdrops->menu_scene.spot = {1, 0, 2};
  g.backdrops->menu_scene.heading = {0, 0};  // a zero heading counts as (0, 1)
  // The wheel table has one record, so car 0 has wheels and higher car numbers do not. Its four
  // wheel centres are 0.3 above the ground, and the spot has height 0, so a wheel's instance keeps
  // that height.
  g.backdrops->menu_scene.wheels = {kelvrun::front::WheelRecord{
      {{{1, 0.3f, 1}, {-1, 0.3f, 1}, {1, 0.3f, -1}, {-1, 0.3f, -1}}}, 0.3f}};
  g.prefs->settings.car = 0;
  auto v = holo_request(g, 1280, 720, std::nullopt, {}, std::nullopt);
  // The body is part 0 and the wheels are parts 1 to 4. Each instance pairs the part number with a
  // 4x4 matrix whose elements 12 to 14 are the translation.
  ASSERT_EQ(v->instances.size(), 5u);
  EXPECT_EQ(v->instances[0].first, 0u);
  EXPECT_EQ(v->instances[4].first, 4u);
  EXPECT_NEAR(v->instances[0].second[12], 1, 1e-6);  // the body stands on the spot
  EXPECT_NEAR(v->instances[1].second[13], 0.3f, 1e-6);
  EXPECT_NEAR(v->camera.eye[1], HOLO_HEIGHT, 1e-5);
  EXPECT_EQ(v->camera.zoom, 1);
  EXPECT_EQ(v->road_fade, 0);
  g.prefs->settings.car = 3;  // past the wheel table: the body alone
  EXPECT_EQ(holo_request(g, 1280, 720, std::nullopt, {}, std::nullopt)->instances.size(), 1u);

  // The drive camera is half way round the car after half an orbit.
  g.backdrops->menu_scene.kind = 2;
  g.backdrops->menu_scene.drive = kelvrun::front::MenuDrive{{}, {10, 0, 10}, {0, 1}};
  const auto eye_at = [&](float t) {
    g.anim_time = t;
    return holo_request(g, 1280, 720, std::nullopt, {}, std::nullopt)->camera.eye;
  };
  // Thirty seconds are half an orbit, so a full one takes 60. Seen from the car at (10, 10) the
  // two eyes are opposite, their x and z offsets equal with the sign turned. The height does not
  // change on the way round.
  const auto a = eye_at(0), b = eye_at(30);
  EXPECT_NEAR(a[0] - 10, -(b[0] - 10), 1e-4);
  EXPECT_NEAR(a[2] - 10, -(b[2] - 10), 1e-4);
  EXPECT_NEAR(a[1], HOLO_DRIVE_HEIGHT, 1e-5);
  EXPECT_EQ(holo_request(g, 1280, 720, std::nullopt, {}, std::nullopt)->road_fade, HOLO_ROAD_FADE);
}

TEST(CarView, FramesTheBoundingSphere) {
  Game g;
  g.installed->cars.resize(2);
  // Read as the centre (0, 0.7, 0) and the radius 2.4 of the model's bounding sphere: the camera
  // aims at the centre and stands back by the radius.
  g.installed->cars[0].model_extent = {0, 0.7f, 0, 2.4f};
  g.backdrops->menu_scene.kind = 1;
  g.backdrops->menu_scene.spot = {0, 0, 0};
  g.backdrops->menu_scene.heading = {0, 0};  // zero: placed as for (0, -1)
  g.prefs->settings.car = 0;
  const auto p = car_view(g, 1280, 720, L169.scale, L169.width, 622, 288, 328, 0, 4);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->view_slope, 0.25f, 1e-6);
  const float dx = p->camera.eye[0], dy = p->camera.eye[1] - 0.7f, dz = p->camera.eye[2];
  // The distance makes the sphere touch the edges of the view: radius * sqrt(1 + 1 / slope^2) =
  // 2.4 * sqrt(17), about 9.895 for a slope of 0.25. Plain radius / slope would give 9.6 and clip
  // the sphere a little.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 9.895f, 2e-3);
  EXPECT_NEAR(dx, 0, 1e-4);
  EXPECT_LT(dz, 0) << "straight ahead along (0, -1)";
  EXPECT_EQ(p->instances.size(), 1u);
  EXPECT_EQ(p->height_offset, 0);
  // A design px is scaled by 2/3 into layout units and by 1.5 into window pixels, so the viewport
  // is 328 pixels wide here and is centred on pixel 622.
  EXPECT_NEAR(p->viewport[2], 328 * L169.scale * 1.5f, 1e-3);
  EXPECT_NEAR(p->viewport[0] + p->viewport[2] / 2, 622, 1e-2);
  // The view matrix takes the aim point onto the -z axis.
  const auto& m = p->view;
  const float vx = m[1] * 0.7f + m[12], vy = m[5] * 0.7f + m[13], vz = m[9] * 0.7f + m[14];
  EXPECT_NEAR(vx, 0, 1e-4);
  EXPECT_NEAR(vy, 0, 1e-4);
  EXPECT_NEAR(vz, -9.895f, 2e-3);

  // Kind 2 has no preview. The kind goes back to 1 before the car changes, so the last check fails
  // to get a view for one reason alone: index 2 is past the two cars.
  g.backdrops->menu_scene.kind = 2;
  EXPECT_FALSE(car_view(g, 1280, 720, L169.scale, L169.width, 622, 288, 328, 0, 4));
  g.backdrops->menu_scene.kind = 1;
  g.prefs->settings.car = 2;
  EXPECT_FALSE(car_view(g, 1280, 720, L169.scale, L169.width, 622, 288, 328, 0, 4));
}

// ---- Track map ----

TEST(TrackMap, DotsPlainFirstThenHighlighted) {
  const MapDot dots[] = {{.highlight = true}, {}, {.highlight = true}, {}};
  // Later dots cover earlier ones, so the highlighted ones come last and stay visible. Within each
  // group the given order is kept: 1 before 3, then 0 before 2.
  EXPECT_EQ(dot_order(dots), (std::vector<size_t>{1, 3, 0, 2}));
}

TEST(TrackMap, StartLineAndTurnLabels) {
  kelvrun::front::TrackInfo t;
  t.map_info = {0, 100, 0, 0};
  kelv_sim::race::TrackAnalysis shape;
  shape.outline = {{0, 0, 0}};
  shape.outline_distances = {0};
  shape.splits = {10, 20};
  kelv_sim::race::Turn turn;
  // The apex lies on the start point and the label goes out along +x. The turn stays in place for
  // the second drawing and for the label check at the end.
  turn.apex = {0, 0, 0};
  turn.outward = {1, 0};
  shape.turns = {turn};
  t.shape = shape;
  // One point: a zero-length start line; nothing white strays from the point.
  auto b = Batch::with_opacity(shared_ui(), Canvas{853.333f, 480, false}, 1);
  draw_track_map(b, L169, t, TRACK_SELECT_MAP, {});
  const Point c = L169.centred(1013, 288);
  for (const auto& v : b.vertices)
    if (v.color == Colour{1, 1, 1, 1}) {
      EXPECT_LT(std::hypot(v.pos[0] - c[0], v.pos[1] - c[1]), 3);
    }
  // Two points along x: the start line runs across the track, 16 s long.
  t.shape->outline = {{-10, 0, 0}, {10, 0, 0}};
  t.shape->outline_distances = {0, 5};
  auto b2 = Batch::with_opacity(shared_ui(), Canvas{853.333f, 480, false}, 1);
  draw_track_map(b2, L169, t, TRACK_SELECT_MAP, {});
  // The larger side of the box is taken, so the check does not depend on which way the map turns
  // the track. The length is 16 * 2/3, about 10.7 units.
  const auto e = extent(b2.vertices, {1, 1, 1, 1}, 0.99f);
  EXPECT_NEAR(std::max(e[2] - e[0], e[3] - e[1]), 16 * L169.scale, 2);
  // The turn's label stands 11 design px out from the apex.
  const MapView v = fit_track_map(t, c, 114 * L169.scale);
  const Point p = turn_label_point(t, v, 0, L169.scale);
  EXPECT_NEAR(std::hypot(p[0] - c[0], p[1] - c[1]), 11 * L169.scale, 1e-3);
}

// ---- Dial hub ----

TEST(DialHub, Geometry) {
  const Point c = kelvrun::front::dial_centre(L169);
  // The dial stands 11 units right of the middle of the window (426.67) and 23 below the middle of
  // its height (240).
  EXPECT_NEAR(c[0], 437.67f, 0.01f);
  EXPECT_NEAR(c[1], 263, 1e-3);
  const auto o = kelvrun::front::dial_outlines(L169);
  // The face is a circle of radius 143.33, which is 215 design px, cut off 73.46 below its centre.
  // Its outline is an open arc, so the first and last points both lie on the cut.
  EXPECT_NEAR(o.face_bottom - c[1], 73.46f, 0.01f);
  float top = 1e9f;
  for (const Point& p : o.face) top = std::min(top, p[1]);
  EXPECT_NEAR(c[1] - top, 143.33f, 0.01f);
  EXPECT_NEAR(o.face.front()[1], o.face_bottom, 1e-3);
  EXPECT_NEAR(o.face.back()[1], o.face_bottom, 1e-3);
}

TEST(DialHub, TicksAndMajors) {
  struct Case {
    size_t items, drawn;
  };
  // There are 12 steps between neighbouring items: 4 * 12 + 1 = 49 ticks for five items and 5 * 12
  // + 1 = 61 for six. One tick per gap is left out, which leaves 45 and 56. The majors, one per
  // item, span the whole sweep from end to end.
  for (const Case c : {Case{5, 49 - 4}, Case{6, 61 - 5}}) {
    const auto ticks = kelvrun::front::dial_ticks(c.items);
    EXPECT_EQ(ticks.size(), c.drawn);
    std::vector<float> majors;
    for (auto [a, major] : ticks)
      if (major) majors.push_back(a);
    ASSERT_EQ(majors.size(), c.items);
    EXPECT_NEAR(majors.front(), kelvrun::front::TICK_FROM, 1e-6);
    EXPECT_NEAR(majors.back(), kelvrun::front::TICK_FROM + kelvrun::front::TICK_SWEEP, 1e-5);
  }
}

TEST(DialHub, LabelsStayClearAndInside) {
  using namespace kelvrun::front;
  const auto outline = label_outline(L169);
  ASSERT_EQ(outline.size(), 121u + 31u);
  const Point c = dial_centre(L169);
  const float s = L169.scale;
  // The y axis points down, so up is -1.
  const Point up{0, -1};
  // Wider labels stand farther out along a sideways slot.
  const Point side{-1, 0};
  const float hard = label_distance(outline, c, side, 100, 14, 18 * s, s);
  const float beginner = label_distance(outline, c, side, 130, 14, 18 * s, s);
  EXPECT_GT(beginner, hard);
  const float d = label_distance(outline, c, up, 50, 14, 18 * s, s);
  // The second size, 14, is half the label's height. The bottom edge has to end 18 design px above
  // the rim of radius 231: the distance is 154 + 12 + 14 = 180 units.
  EXPECT_NEAR(c[1] - d + 14, c[1] - 231 * s - 18 * s, 0.1f) << "18 design px over the rim";
  // A label wider than the room between the margins goes to the left margin.
  EXPECT_EQ(label_left(400, 900, 853.333f), 8);
  // The first argument is the label's centre. A centre of 10 and a width of 100 would start at
  // -40, so it is moved to the margin of 8. On the right, 850 would end at 900, so the start moves
  // back to 853.33 - 8 - 100 = 745.33.
  EXPECT_EQ(label_left(10, 100, 853.333f), 8);
  EXPECT_NEAR(label_left(850, 100, 853.333f), 853.333f - 108, 1e-3);
}

TEST(DialHub, MeshesStayInTheirBounds) {
  Mesh dial;
  kelvrun::front::build_dial_mesh(dial, L169, 5);
  const Point c = kelvrun::front::dial_centre(L169);
  const float s = L169.scale;
  for (const auto& v : dial.verts) {
    // Everything but the shadow and glow lies within the bezel.
    if (v.colour[3] > 0.5f && v.colour[0] > 0.05f) {
      EXPECT_LE(std::hypot(v.pos[0] - c[0], v.pos[1] - c[1]), 231 * s + 2);
    }
  }
  Mesh needle;
  // The angle is in radians, about 147 degrees. With y pointing down that is to the left and below
  // the centre, so both the cosine and the sine matter in the projection below.
  const float theta = 2.5638888f;
  kelvrun::front::build_needle_mesh(needle, L169, theta);
  const Colour lit = kelvrun::front::NEEDLE_LIT;
  float reach = 0;
  for (const auto& v : needle.verts)
    if (same_rgb(v.colour, lit) && v.colour[3] > 0.95f)
      reach = std::max(reach,
                       (v.pos[0] - c[0]) * std::cos(theta) + (v.pos[1] - c[1]) * std::sin(theta));
  EXPECT_NEAR(reach, 0.845f * 231 * s, 1.5f) << "the lit facet reaches the tip";
  EXPECT_FALSE(needle.glow_verts.empty());
}

TEST(DialHub, LayersAndTheOptionsDifficulty) {
  Game& g = sample();
  g.set_screen(Screen::Options);
  g.prefs->settings.difficulty = 3;
  EXPECT_EQ(kelvrun::front::hub_screen(g).items[4], "DIFFICULTY: Beginner");
  g.backdrops->menu_scene.kind = 0;
  auto layers = kelvrun::front::draw_screen(g, 1280, 720);
  EXPECT_EQ(layers.size(), 2u) << "no 3D scene: background and foreground";
  // With a scene the request is put between the two flat layers, so the background is drawn under
  // it and the dial and texts over it. Code that looks for the foreground takes the last layer,
  // not index 1.
  g.backdrops->menu_scene.kind = 1;
  layers = kelvrun::front::draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 3u);
  const auto& view = std::get<kelvrun::front::MenuBackdropLayer>(layers[1]).view;
  EXPECT_EQ(view.glass.card_count, 1u) << "the logo block";
  EXPECT_NEAR(view.glass.dial_radius, 215 * L169.scale * 1.5f, 1e-3);
  g.backdrops->menu_scene.kind = 0;
  g.set_screen(Screen::Single);
  layers = kelvrun::front::draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 2u);
  // The settings card's accent bar (orange) stands at its left edge.
  const Rect card = L169.centred_rect({327, 615, 660, 82});
  const auto& fg = std::get<UiLayer>(layers[1]);
  bool bar = false;
  // The bar is looked for between 10 and 50 units down the card, which is about 54.7 high, so its
  // top and bottom corners do not count.
  for (const auto& v : fg.vertices)
    bar |= same_rgb(v.color, G_ORANGE) && v.color[3] > 0.99f && std::abs(v.pos[0] - card.x) < 1 &&
           v.pos[1] > card.y + 10 && v.pos[1] < card.y + 50;
  EXPECT_TRUE(bar);
}

// What the hub keeps from frame to frame (the dial, the labels' places, the
// selected label's glow) gives the layers a fresh drawing gives: each frame
// of the table drawn after the ones above it matches the same frame drawn
// first on a thread of its own.
TEST(DialHub, KeptPartsDrawAsAFreshHub) {
  struct Case {
    Screen screen;
    uint32_t w, h;
    size_t cursor;
    float time;
    uint8_t difficulty;
  };
  // Each step changes something a kept part could depend on: the cursor, the time alone, the
  // screen, the difficulty in a label's text, and the window size. The last row repeats the size
  // and screen of the first after another size, so parts kept for 1920x1080 must not be used for
  // it.
  const Case cases[] = {
      {Screen::Main, 1280, 720, 0, 1.0f, 0},    {Screen::Main, 1280, 720, 2, 1.3f, 0},
      {Screen::Main, 1280, 720, 2, 1.7f, 0},    {Screen::Single, 1280, 720, 1, 2.0f, 0},
      {Screen::Options, 1280, 720, 4, 0.4f, 0}, {Screen::Options, 1280, 720, 4, 0.9f, 3},
      {Screen::Main, 1920, 1080, 0, 1.0f, 0},   {Screen::Main, 1280, 720, 0, 1.0f, 0},
  };
  Game& g = sample();
  g.backdrops->menu_scene.kind = 0;
  const uint8_t difficulty = g.prefs->settings.difficulty;
  const auto ui_layers = [](const std::vector<kelvrun::front::ScreenLayer>& layers) {
    // These point into the vectors of layers, so both drawings have to stay alive until the
    // comparison is done.
    std::vector<const UiLayer*> out;
    for (const auto& l : layers)
      if (const auto* u = std::get_if<UiLayer>(&l)) out.push_back(u);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("screen {} {}x{} cursor {} time {}", int(c.screen), c.w, c.h, c.cursor,
                             c.time));
    g.set_screen(c.screen);
    g.cursor = c.cursor;
    g.screen_time = c.time;
    g.prefs->settings.difficulty = c.difficulty;
    const auto kept = kelvrun::front::draw_dial_hub(g, c.w, c.h);
    std::vector<kelvrun::front::ScreenLayer> fresh;
    // A new thread starts without kept parts, so it has to build everything. It is joined at once:
    // the game is read by one thread at a time, and the result is complete before it is compared.
    std::thread([&] { fresh = kelvrun::front::draw_dial_hub(g, c.w, c.h); }).join();
    const auto a = ui_layers(kept), b = ui_layers(fresh);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i]->vertices.size(), b[i]->vertices.size()) << "layer " << i;
      EXPECT_EQ(a[i]->indices, b[i]->indices) << "layer " << i;
      EXPECT_EQ(a[i]->glow_indices, b[i]->glow_indices) << "layer " << i;
      const auto same = [](const std::vector<kelvview::ui::UiVertex>& x,
                           const std::vector<kelvview::ui::UiVertex>& y) {
        // The sizes are compared first because this form of std::equal reads as many elements from
        // the second range as the first has. Values are compared exactly, without a tolerance: a
        // kept part has to be the same data, not a close one.
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                 return p.pos == q.pos && p.uv == q.uv && p.color == q.color && p.clip == q.clip &&
                        p.aux == q.aux;
               });
      };
      EXPECT_TRUE(same(a[i]->vertices, b[i]->vertices)) << "layer " << i;
      EXPECT_TRUE(same(a[i]->glow, b[i]->glow)) << "layer " << i << " glow";
    }
  }
  g.prefs->settings.difficulty = difficulty;
}

// ---- Track select ----

TEST(TrackSelect, Texts) {
  // The time is in milliseconds: 83456 is one minute, 23 seconds and 456. 3599999 is the last
  // value below an hour.
  EXPECT_EQ(track_car::best_lap_text(83456), "01:23.456");
  EXPECT_EQ(track_car::best_lap_text(std::nullopt), "--:--.---");
  EXPECT_EQ(track_car::best_lap_text(3599999), "59:59.999");
  kelvrun::front::TrackInfo t;
  // A length of 0 counts as not given, and the measured length of the shape takes its place. A
  // given length wins over the shape, and with neither the text is still a number, 0.00.
  t.length = 0;
  kelv_sim::race::TrackAnalysis shape;
  shape.length = 4230;
  t.shape = shape;
  EXPECT_EQ(track_length_text(t), "4.23 KM");
  t.length = 1234;
  EXPECT_EQ(track_length_text(t), "1.23 KM");
  t.shape.reset();
  t.length = 0;
  EXPECT_EQ(track_length_text(t), "0.00 KM");
}

// Every screen reads a track's Length as metres, whatever word the sheet
// writes after the number, and shows it as one text.
TEST(TrackSelect, LengthIsMetresOnEveryScreen) {
  struct Case {
    float length;
    const char* text;
    std::optional<float> measured;
    std::string_view want;
  };
  // In the second row 0.55 is taken as 0.55 m, which rounds to 0.00 KM, although the text says km.
  // In the third the given 2500 wins over the measured 4230; in the last the length is 0 and the
  // measured one is used.
  const Case cases[] = {
      {550, "550", std::nullopt, "0.55 KM"},
      {0.55f, "0.55 km", std::nullopt, "0.00 KM"},
      {2500, "2500 m", 4230, "2.50 KM"},
      {0, "", 4230, "4.23 KM"},
  };
  for (const Case& c : cases) {
    kelvrun::front::TrackInfo t;
    t.length = c.length;
    t.length_text = c.text;
    if (c.measured) {
      kelv_sim::race::TrackAnalysis shape;
      shape.length = *c.measured;
      t.shape = shape;
    }
    EXPECT_EQ(track_length_text(t), c.want) << c.text;
    EXPECT_EQ(fmt::format("{:.2f} KM", track_length_km(t)), c.want) << c.text;
    EXPECT_EQ(track_card_line(t, 1, 3), fmt::format("{} \u00b7 LAP 1/3", c.want)) << c.text;
  }
}

TEST(TrackSelect, KnockoutLapsBestLapAndLock) {
  Game& g = sample();
  g.set_screen(Screen::Track);
  g.prefs->settings.laps = 3;
  g.kind = kelvrun::front::GameKind::Knockout;
  // A knockout shows its own number of laps and leaves the setting of 3 alone, as the quick race
  // after it shows.
  EXPECT_EQ(track_car::shown_laps(g), 7u);
  g.kind = kelvrun::front::GameKind::QuickRace;
  EXPECT_EQ(track_car::shown_laps(g), 3u);
  g.prefs->settings.track = 0;
  const auto draw = [&] {
    auto layers = kelvrun::front::draw_screen(g, 1280, 720);
    EXPECT_EQ(layers.size(), 2u);
    // Returned as a copy, because the layers are gone when the lambda ends.
    return std::get<UiLayer>(layers.back());
  };
  // A best lap brings the orange PB; no best lap none.
  const Rect best = L169.centred_rect({115, 396, 204, 58});
  // The mark is looked for in the top right corner of the best lap card, 40 units wide and 20
  // high, so orange elsewhere on the screen does not count.
  const auto pb_near = [&](const UiLayer& fg) {
    for (const auto& v : fg.vertices)
      if (same_rgb(v.color, G_ORANGE) && v.pos[0] > best.x + best.w - 40 &&
          v.pos[0] < best.x + best.w && v.pos[1] > best.y && v.pos[1] < best.y + 20)
        return true;
    return false;
  };
  // The shared game may already hold a lap for this track, so the entry is removed before the
  // drawing without a best lap.
  g.statistics->stats.tracks.erase(g.installed->tracks[0].name);
  EXPECT_FALSE(pb_near(draw()));
  g.statistics->stats.tracks[g.installed->tracks[0].name].best_lap =
      kelvrun::stats::TrackLap{83456, 1};
  EXPECT_TRUE(pb_near(draw()));
  // Locked: the disc darkens and SELECT fades.
  g.anim_time = 0;
  const Colour label{0.662745f, 0.827451f, 0.901961f, 1};
  g.locked_tracks.clear();
  const auto open = draw();
  // The list is split at the comma, and the first track is marked although its name comes second.
  // The entry that matches no track does no harm.
  g.locked_tracks = kelvrun::front::locked_track_marks(g.installed->tracks, "none,OVAL park");
  EXPECT_EQ(g.locked_tracks[0], 1u);
  EXPECT_EQ(g.unlocked().open_tracks, 0u);
  const auto locked = draw();
  const auto alphas = [&](const UiLayer& fg) {
    std::vector<float> a;
    for (const auto& v : fg.vertices)
      if (same_rgb(v.color, label)) a.push_back(v.color[3]);
    return a;
  };
  const auto oa = alphas(open);
  // 0.35 is the factor for a dimmed hint. Open, no label vertex has that alpha; locked, those of
  // SELECT do.
  EXPECT_EQ(std::count_if(oa.begin(), oa.end(), [](float a) { return std::abs(a - 0.35f) < 1e-5; }),
            0);
  const auto la = alphas(locked);
  EXPECT_GT(std::count_if(la.begin(), la.end(), [](float a) { return std::abs(a - 0.35f) < 1e-5; }),
            0);
  const Point c = compass_centre(L169);
  const auto dark = [&](const UiLayer& fg) {
    return std::count_if(fg.vertices.begin(), fg.vertices.end(), [&](const auto& v) {
      // Counts vertices of the dark overlay that lie on a circle of 170 design px (113.3 units)
      // about the compass, within 1 unit. More than 90 of them means a whole rim and not a few
      // stray points.
      return v.color == Colour{0, 0, 0, 0.6f} &&
             std::abs(std::hypot(v.pos[0] - c[0], v.pos[1] - c[1]) - 170 * L169.scale) < 1;
    });
  };
  EXPECT_GT(dark(locked), 90) << "the disc's rim";
  EXPECT_EQ(dark(open), 0);
  // The marks are cleared because the game is shared with the other tests.
  g.locked_tracks.clear();
}
