/*
 * Checks how 1280 x 720 design coordinates land on a canvas 480 units high, and how menu text is
 * anchored, upper-cased, wrapped, shortened and matched between lists. Where a result depends on
 * the font, the test measures the same string in the same style first and derives its expectation
 * from that, so no glyph widths are written down. The card-text test instead builds a font with
 * one fixed advance, which lets it count characters exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/league/results.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun::menu_modern;
namespace results_league = kelvrun::menu_modern::results_league;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

using kelv_test::hud_batch;
using kelv_test::shared_ui;

namespace {

// Width is 480 times the window's aspect ratio, scale is the smaller of width / 1280 and 480 /
// 720, and pixel is 480 / window height. For 800 x 600 that gives 640, min(0.5, 0.667) = 0.5 and
// 0.8.
TEST(MenuLayout, ScaleWidthAndPixel) {
  struct Case {
    uint32_t w, h;
    float scale, width, pixel;
  };
  const Case cases[] = {
      {1280, 720, 2.0f / 3, 853.333f, 480.0f / 720},
      {1920, 1080, 2.0f / 3, 853.333f, 480.0f / 1080},
      {800, 600, 0.5f, 640, 0.8f},
      {2560, 720, 2.0f / 3, 1706.667f, 480.0f / 720},
      // A tiny window: one window pixel is larger than a design px.
      {160, 100, 0.6f, 768, 4.8f},
  };
  for (const auto& c : cases) {
    const auto l = MenuLayout::for_window(c.w, c.h);
    EXPECT_NEAR(l.scale, c.scale, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(l.width, c.width, 1e-2) << c.w << "x" << c.h;
    EXPECT_NEAR(l.pixel, c.pixel, 1e-5) << c.w << "x" << c.h;
    // A hairline is at least one design px and at least one window pixel thick. At 800 x 600 the
    // pixel wins with 0.8 over 0.5; at 1920 x 1080 the scale wins with 0.667 over 0.444.
    EXPECT_EQ(l.hairline(), std::max(l.scale, l.pixel));
  }
  // A height ratio that is not a number leaves the width ratio alone.
  const auto nan = MenuLayout::for_canvas(640, 0, 1280, 0);
  // The width ratio is 640 / 1280 = 0.5, while 0 / 0 gives the NaN.
  EXPECT_FLOAT_EQ(nan.pixel, 0.5f);
  MenuLayout odd;
  odd.pixel = std::numeric_limits<float>::quiet_NaN();
  // A NaN pixel must not spread into line thicknesses, so the scale is used alone.
  EXPECT_EQ(odd.hairline(), odd.scale);
}

TEST(MenuLayout, Anchorings) {
  MenuLayout l{0.5f, 1000, 1};
  // The design centre (640, 360) goes to the canvas centre (500, 240), and distances from it
  // shrink by the scale. Right and bottom measure back from the far edges: 1000 - (1280 - 1180) *
  // 0.5 = 950 and 480 - (720 - 700) * 0.5 = 470.
  EXPECT_EQ(l.centred(640, 360), (Point{500, 240}));
  EXPECT_EQ(l.centred(0, 0), (Point{500 - 320, 240 - 180}));
  EXPECT_FLOAT_EQ(l.right(1280), 1000);
  EXPECT_FLOAT_EQ(l.right(1180), 950);
  EXPECT_FLOAT_EQ(l.bottom(700), 470);
  EXPECT_FLOAT_EQ(l.left(100), 50);
  const Rect slot = MenuLayout::for_window(1280, 720).centred_rect({100, 200, 300, 44});
  EXPECT_NEAR(slot.w, 200, 1e-3);
  EXPECT_NEAR(slot.h, 29.333f, 1e-3);
  const Rect in[] = {{640, 360, 10, 20}, {0, 0, 1280, 720}};
  // Positions are centred but sizes are only scaled, so a height of 20 becomes 10 and a width of
  // 1280 becomes 640.
  const auto out = design_rects(in, l);
  EXPECT_FLOAT_EQ(out[0].x, 500);
  EXPECT_FLOAT_EQ(out[0].h, 10);
  EXPECT_FLOAT_EQ(out[1].w, 640);
}

TEST(MenuText, AnchorCentredAndNot) {
  const auto& f = kelvview::ui::font::font(HudFont::Glass);
  for (float s : {0.5f, 2.0f / 3, 1.0f}) {
    const float k = 20 * s / 16;
    // Not centred: the box height does not matter.
    for (float box : {0.0f, 30.0f, 500.0f})
      EXPECT_NEAR(text_anchor(s, HudFont::Glass, 20, 7, false, box),
                  7 + (f.ascent - f.cap_height) * k, 1e-4);
    // Centring adds half of what the scaled box height leaves over after the font's ascent minus
    // descent, on top of the same cap-height offset as before.
    const float centred = text_anchor(s, HudFont::Glass, 20, 7, true, 30);
    EXPECT_NEAR(centred,
                7 + (s * 30 - (f.ascent - f.descent) * k) / 2 + (f.ascent - f.cap_height) * k,
                1e-4);
  }
  // Offsets scale with the screen scale.
  const float a = text_anchor(0.5f, HudFont::GlassMed, 11, 0, true, 18);
  // The y passed here is 0 because y is already in canvas units; any other value would not double
  // with the scale.
  EXPECT_NEAR(text_anchor(1.0f, HudFont::GlassMed, 11, 0, true, 18), 2 * a, 1e-4);
}

TEST(MenuText, UpperUsesSimpleCaseMapping) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Simple mapping never changes the number of code points, which is why the sharp s stays and the
  // digraph becomes its full capital, not its title-case form. The stray byte 0xff is not valid
  // UTF-8 and comes out as U+FFFD.
  const Case cases[] = {
      {"track 1", "TRACK 1"},
      {"élan", "ÉLAN"},
      {"straße", "STRAßE"},  // one code point to one
      {"ÿ", "Ÿ"},            // two bytes become two bytes of another block
      {"ǆ", "Ǆ"},
      {"", ""},
      {"a\xff", "A\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(upper(c.in), c.out) << c.in;
}

TEST(MenuText, FirstCharacter) {
  // The result is a whole code point, not a byte: the cases cover one, two, three and four bytes
  // of UTF-8.
  EXPECT_EQ(first_character(""), "");
  EXPECT_EQ(first_character("Bo"), "B");
  EXPECT_EQ(first_character("Élan"), "É");
  EXPECT_EQ(first_character("€x"), "€");
  EXPECT_EQ(first_character("😀"), "😀");
}

TEST(MenuText, WrapCases) {
  auto b = hud_batch();
  MenuLayout l;
  const auto st = text_style(l, HudFont::Glass, 15, {1, 1, 1, 1}, 1);
  // The measured width includes the letter spacing after the last character, which does not count
  // when a line is tested for fit.
  const float a = b.text_width(HudFont::Glass, "AAAA", st) - st.spacing;
  const float both = b.text_width(HudFont::Glass, "AAAA BBBB", st) - st.spacing;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "", 100), Lines{""});
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "A B", 0.1f), (Lines{"A", "B"}));
  // A single word is never split, even when it is far wider than the line.
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "AAAAAAAAAAAAAAAA", a), Lines{"AAAAAAAAAAAAAAAA"});
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "AAAA BBBB", both - 0.01f), (Lines{"AAAA", "BBBB"}));
  // A line exactly as wide as the limit still fits; 0.01 less, as above, moves the second word
  // down.
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "AAAA BBBB", both), Lines{"AAAA BBBB"});
  // Two spaces make an empty word, kept on the line.
  EXPECT_EQ(wrap_text(b, HudFont::Glass, st, "A  B", 1000), Lines{"A  B"});
  // The league results' wrap measures in its own style and design width.
  EXPECT_EQ(results_league::wrap_text(b, l, HudFont::Glass, 15, 1, "AAAA BBBB", both / l.scale),
            Lines{"AAAA BBBB"});
  EXPECT_EQ(
      results_league::wrap_text(b, l, HudFont::Glass, 15, 1, "AAAA BBBB", both / l.scale - 0.1f),
      (Lines{"AAAA", "BBBB"}));
}

TEST(MenuText, OrdinalsAndLabels) {
  const std::pair<uint32_t, const char*> ordinals[] = {{0, "0TH"},   {1, "1ST"},  {2, "2ND"},
                                                       {3, "3RD"},   {4, "4TH"},  {11, "11TH"},
                                                       {12, "12TH"}, {21, "21TH"}};
  // The suffix is chosen from the whole number, not its last digit, so 21 takes TH just as 11
  // does.
  for (auto [n, t] : ordinals) EXPECT_EQ(place_ordinal(n), t);
  EXPECT_EQ(volume_label(0), (std::pair<float, std::string>{0.0f, "Off"}));
  EXPECT_EQ(volume_label(100), (std::pair<float, std::string>{1.0f, "100%"}));
  EXPECT_EQ(volume_label(35).second, "35%");
  EXPECT_EQ(percent_label(0.25f), "25 %");
  EXPECT_EQ(percent_label(0.999f), "100 %");
  EXPECT_EQ(percent_label(0.0f), "0 %");
  // 12.5 rounds up to 13, and 0.999 reaches 100 the same way.
  EXPECT_EQ(percent_label(0.125f), "13 %");
  EXPECT_EQ(percent_label(std::nullopt), "-");
}

TEST(MenuText, FitCardText) {
  // A classic menu font whose every character advances 10 units.
  static auto* ui = [] {
    // Built once and never deleted, so it stays valid for as long as the test program runs.
    auto* u = new Ui();
    u->menu_font.emplace();
    for (auto& g : u->menu_font->glyphs) g.adv = 10;
    return u;
  }();
  const auto b = Batch::for_hud(*ui, Canvas{640, 400, false}, false);
  const std::string long_name(50, 'a');
  struct Case {
    bool edited;
    std::string_view suffix;
    std::string text, want;
  };
  // At 10 units a character, an edited text keeps its last 43 characters and a shown one its first
  // 44. The room for the suffix is held back even when it is empty, as in the case with 42 a's and
  // the z. The suffix itself appears only while editing.
  const Case cases[] = {
      {false, "", "SHORT", "SHORT"},
      {true, "_", "SHORT", "SHORT_"},
      {true, "", "SHORT", "SHORT"},
      {false, "_", "SHORT", "SHORT"},
      // Edited: the front goes, 430 units stay for the text.
      {true, "_", "b" + long_name, std::string(43, 'a') + "_"},
      {true, "", long_name + "z", std::string(42, 'a') + "z"},
      // Shown: the end goes, 440 units stay.
      {false, "_", "b" + long_name, "b" + std::string(43, 'a')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit_card_text(b, c.edited, c.suffix, c.text), c.want) << c.text << " " << c.edited;
}

TEST(MenuText, LabelEndIsUpperCasedWidthPlusGap) {
  auto b = hud_batch();
  MenuLayout l;
  const auto st = text_style(l, HudFont::Glass, 15, {1, 1, 1, 1}, 1);
  // The width is taken from the upper-cased text, so measuring "Volume" as written would give a
  // different end. An empty label leaves just the gap of 22 design px.
  EXPECT_FLOAT_EQ(label_end_x(b, l.scale, "Volume"),
                  22 * l.scale + b.text_width(HudFont::Glass, "VOLUME", st));
  EXPECT_FLOAT_EQ(label_end_x(b, l.scale, ""), 22 * l.scale);
}

TEST(ResultsLeague, NewNamesAndMatchedRows) {
  using kelvrun::front::CarInfo;
  using kelvrun::front::TrackInfo;
  const TrackInfo tracks[] = {{1, "harbour"}, {2, "mine"}, {3, "élan ring"}};
  const CarInfo cars[] = {{1, "speeder"}, {2, "brick"}};
  using Names = std::vector<std::string>;
  // Each pair is a count before and after; the names in between are listed, tracks first. The end
  // 5 is past the two cars and is cut to the list, which leaves BRICK.
  EXPECT_EQ(results_league::new_names(tracks, {1, 3}, cars, {1, 5}),
            (Names{"MINE", "ÉLAN RING", "BRICK"}));
  EXPECT_EQ(results_league::new_names(tracks, {2, 2}, cars, {0, 0}), Names{});
  // Ranges wholly past the end give no names.
  EXPECT_EQ(results_league::new_names(tracks, {7, 9}, cars, {3, 4}), Names{});

  using results_league::RowKey;
  const RowKey places[] = {{"ANNA", false}, {"YOU", true}, {"BO", false}, {"ANNA", true}};
  const RowKey kept[] = {{"BO", false}, {"YOU", true}, {"ANNA", false}, {"BO", false}};
  // ANNA pairs 0 with 2, YOU 1 with 1 and BO 2 with 0. The fourth row stays unmatched: the flagged
  // ANNA has no flagged partner, and the second BO finds the only other BO already paired.
  const auto m = results_league::match_rows(places, kept);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0], 2u);
  EXPECT_EQ(m[1], 1u);
  EXPECT_EQ(m[2], 0u);
  EXPECT_EQ(m[3], std::nullopt);
}

}  // namespace
