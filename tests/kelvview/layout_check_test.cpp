// The draw record of a batch and the layout check over it, on fixture
// screens whose faults are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/layout_check.hpp"
#include "support/ui_batch.hpp"

namespace ui = kelvview::ui;
using kelvview::ui::font::HudFont;
using ui::layout::Rule;

namespace {

constexpr ui::Canvas CANVAS{640, 480, false};

// The batch's notes as a 1280 x 960 frame's only layer.
ui::DrawRecord drawn(ui::DrawRecorder& rec, ui::Batch&& b) {
  const ui::UiLayer layer = std::move(b).into_layer();
  rec.drawn(layer.record_id, 0, layer.canvas, 1280, 960, layer.triangles());
  return rec.record();
}

std::vector<Rule> rules_of(const std::vector<ui::layout::Finding>& f) {
  std::vector<Rule> out;
  for (const auto& x : f) out.push_back(x.rule);
  return out;
}

// A fixture screen: a card with its label inside, "LAP" and "GEAR" drawn into
// each other, and a caption with a letter no font has.
ui::DrawRecord fixture_screen(bool hide_text = false) {
  ui::DrawRecorder rec(hide_text);
  ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
  const ui::TextStyle st{.color = {1, 1, 1, 1}, .size = 20};
  b.rect(20, 20, 200, 60, {0.1f, 0.1f, 0.2f, 1});
  b.text(HudFont::Label, "CARD", 30, 40, st);
  b.text(HudFont::Label, "LAP", 300, 100, st);
  b.text(HudFont::Label, "GEAR", 330, 104, st);
  b.text(HudFont::Label, "Tra\xe4\xb8\x80k", 300, 200, st);  // U+4E00 in no font
  return drawn(rec, std::move(b));
}

}  // namespace

TEST(LayoutCheck, FindsTheFixturesOverlapAndMissingLetter) {
  const ui::DrawRecord r = fixture_screen();
  ASSERT_EQ(r.texts.size(), 4u);
  const auto found = ui::layout::check(r, nullptr);
  ASSERT_EQ(rules_of(found), (std::vector<Rule>{Rule::Overlap, Rule::Missing}))
      << (found.empty() ? "" : ui::layout::describe(found[0]));
  EXPECT_EQ(found[0].text, "LAP");
  EXPECT_EQ(found[0].other, "GEAR");
  EXPECT_GT(found[0].amount, 1.0f);
  EXPECT_NE(found[1].detail.find("U+4E00"), std::string::npos) << found[1].detail;
  // The other letters of the caption are drawn: four glyphs, the missing one
  // has none.
  EXPECT_EQ(r.texts[3].glyphs.size(), 4u);
}

TEST(LayoutCheck, RecordIsTheDrawnGeometryInWindowPixels) {
  const ui::DrawRecord r = fixture_screen();
  ASSERT_EQ(r.boxes.size(), 1u);
  // The card: canvas (20, 20, 200 x 60) at two window pixels a unit.
  EXPECT_EQ(r.boxes[0].box, (ui::Box{40, 40, 440, 160}));
  const ui::TextRecord& card = r.texts[0];
  EXPECT_EQ(card.size, 40.0f);
  // Cap top at canvas y 40 and baseline 20 below: the capitals' ink lies in
  // window rows 80..120 within the whole source pixel the glyph bounds are
  // rounded out to (3.6 window px at this size), from the pen at x 60.
  EXPECT_NEAR(card.ink.y0, 80, 3.7f);
  EXPECT_NEAR(card.ink.y1, 120, 3.7f);
  EXPECT_GE(card.ink.x0, 60.0f);
  EXPECT_LT(card.ink.x0, 64.0f);
  EXPECT_LT(card.z, r.texts[1].z);
  EXPECT_LT(r.boxes[0].z, card.z);
  // The JSON form reads back the same.
  const auto back = ui::record_from_json(ui::to_json(r));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->texts.size(), r.texts.size());
  EXPECT_EQ(back->texts[3].text, r.texts[3].text);
  EXPECT_EQ(back->texts[3].missing, U"\u4E00");
  EXPECT_EQ(back->texts[1].glyphs.size(), 3u);
  EXPECT_EQ(back->texts[1].glyphs[2].ink, r.texts[1].glyphs[2].ink);
  EXPECT_EQ(back->boxes[0].box, r.boxes[0].box);
  EXPECT_FALSE(ui::record_from_json("{\"width\": 3}"));
}

TEST(LayoutCheck, RecordingLeavesTheDrawingAsItIs) {
  const auto draw = [](ui::Batch& b) {
    b.rect(20, 20, 200, 60, {0.1f, 0.1f, 0.2f, 1});
    b.text(HudFont::Glass, "Lap 3/5", 30, 40, {.size = 14, .slant = 8});
  };
  ui::Batch plain = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
  draw(plain);
  std::vector<ui::UiVertex> recorded, hidden;
  {
    ui::DrawRecorder rec;
    ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
    draw(b);
    recorded = b.vertices;
  }
  {
    ui::DrawRecorder rec(true);
    ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
    draw(b);
    hidden = b.vertices;
  }
  ASSERT_EQ(recorded.size(), plain.vertices.size());
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), plain.vertices.begin(),
                         [](const ui::UiVertex& a, const ui::UiVertex& b) {
                           return a.pos == b.pos && a.uv == b.uv && a.color == b.color;
                         }));
  // Without texts only the card's six vertices stay.
  EXPECT_EQ(hidden.size(), 6u);
  EXPECT_FALSE(ui::DrawRecorder::active());
}

TEST(LayoutCheck, TurnedTextsRecordTheirTurnedInk) {
  // "SPEED" drawn level, and the same turned a quarter to read upwards about
  // its pen point, as an axis name is: the turned glyph boxes are the level
  // ones turned, in window pixels (two a canvas unit).
  ui::DrawRecorder rec;
  ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
  const ui::TextStyle st{.size = 12};
  const float px = 100, py = 300;
  b.text(HudFont::Label, "SPEED", px, py, st);
  const size_t start = b.vertices.size();
  b.text(HudFont::Label, "SPEED", px, py, st);
  b.rotate_since(start, {px, py}, -std::numbers::pi_v<float> / 2);
  b.text(HudFont::Label, "LEVEL", 300, 100, st);
  const ui::DrawRecord r = drawn(rec, std::move(b));
  ASSERT_EQ(r.texts.size(), 3u);
  const ui::TextRecord &level = r.texts[0], &turned = r.texts[1];
  ASSERT_EQ(turned.glyphs.size(), level.glyphs.size());
  const float wx = 2 * px, wy = 2 * py;  // the pivot in window pixels
  for (size_t i = 0; i < level.glyphs.size(); ++i) {
    const ui::Box a = level.glyphs[i].ink, t = turned.glyphs[i].ink;
    // A quarter turn against the clock (y down): (x, y) goes to
    // (wx + (y - wy), wy - (x - wx)).
    EXPECT_NEAR(t.x0, wx + (a.y0 - wy), 0.01f) << i;
    EXPECT_NEAR(t.x1, wx + (a.y1 - wy), 0.01f) << i;
    EXPECT_NEAR(t.y0, wy - (a.x1 - wx), 0.01f) << i;
    EXPECT_NEAR(t.y1, wy - (a.x0 - wx), 0.01f) << i;
  }
  EXPECT_GT(turned.ink.h(), turned.ink.w()) << "an upright column of letters";
  EXPECT_GT(level.ink.w(), level.ink.h());
  // A text drawn after the turn keeps its level box.
  EXPECT_GT(r.texts[2].ink.w(), r.texts[2].ink.h());
}

TEST(LayoutCheck, TextAcrossACardsEdgeAndOutsideTheWindow) {
  ui::DrawRecorder rec;
  ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
  const ui::TextStyle st{.size = 20};
  b.rect(100, 100, 60, 40, {0, 0, 0, 1});
  b.text(HudFont::Label, "WIDE LABEL", 110, 110, st);  // runs out of its card
  b.text(HudFont::Label, "EDGE", 600, 300, st);        // runs out of the window
  b.clip = {300, 400, 30, 10};
  b.text(HudFont::Label, "ROUND", 280, 395, st);  // cut by the ellipse
  b.clip = {};
  const auto found = ui::layout::check(drawn(rec, std::move(b)), nullptr);
  ASSERT_EQ(rules_of(found), (std::vector<Rule>{Rule::OverCard, Rule::Outside, Rule::Clipped}));
  EXPECT_EQ(found[0].text, "WIDE LABEL");
  EXPECT_EQ(found[1].text, "EDGE");
  EXPECT_EQ(found[2].text, "ROUND");
}

TEST(LayoutCheck, PictureRulesMeasureInkAndContrast) {
  ui::DrawRecord r{100, 40, {}, {}};
  const auto text = [&](std::string s, ui::Box ink) {
    ui::TextRecord t;
    t.text = s;
    t.glyphs = {{U'A', ink}};
    t.ink = ink;
    r.texts.push_back(t);
  };
  text("lost", {2, 2, 12, 12});
  text("dim", {30, 2, 40, 12});
  text("clear", {60, 2, 70, 12});
  ui::Image under{100, 40, std::vector<uint8_t>(100 * 40 * 4, 60)};
  ui::Image shot = under;
  const auto paint = [&](uint32_t x0, uint8_t v) {
    for (uint32_t y = 4; y < 10; ++y)
      for (uint32_t x = x0; x < x0 + 4; ++x)
        for (int c = 0; c < 3; ++c) shot.rgba[(size_t(y) * 100 + x) * 4 + size_t(c)] = v;
  };
  paint(33, 90);   // grey on grey: drawn, too faint
  paint(63, 250);  // white on grey
  const ui::layout::Pictures p{shot, under};
  const auto found = ui::layout::check(r, &p);
  ASSERT_EQ(rules_of(found), (std::vector<Rule>{Rule::LostInk, Rule::Contrast}));
  EXPECT_EQ(found[0].text, "lost");
  EXPECT_EQ(found[1].text, "dim");
  EXPECT_LT(found[1].amount, ui::layout::MIN_CONTRAST);
}

TEST(LayoutCheck, AllowancesLeaveOutWhatTheyName) {
  const ui::DrawRecord r = fixture_screen();
  const ui::layout::Allowance allow[] = {
      {Rule::Overlap, "fixture", "LAP", "GE*", "the two stand on one spot by design"},
  };
  EXPECT_EQ(ui::layout::check(r, nullptr, allow, "fixture 1280x960").size(), 1u);
  EXPECT_EQ(ui::layout::check(r, nullptr, allow, "other 1280x960").size(), 2u);
  const ui::layout::Allowance shadow[] = {{Rule::Overlap, "", "", "", "shadow", true}};
  EXPECT_EQ(ui::layout::check(r, nullptr, shadow).size(), 2u);
}

namespace {

// Paints a box of a picture grey v.
void grey(ui::Image& im, ui::Box b, uint8_t v) {
  for (uint32_t y = uint32_t(b.y0); y < uint32_t(b.y1); ++y)
    for (uint32_t x = uint32_t(b.x0); x < uint32_t(b.x1); ++x)
      for (int c = 0; c < 3; ++c) im.rgba[(size_t(y) * im.w + x) * 4 + size_t(c)] = v;
}

}  // namespace

// A question's box drawn over a screen holds its text: the edges of the cards
// under the box are not the text's. A box drawn before the card does not lie
// over its edge.
TEST(LayoutCheck, ATextOnALaterCardIsNotAcrossTheEdgesUnderIt) {
  const ui::TextStyle st{.size = 20};
  const auto scene = [&](bool box_first, bool box_after) {
    ui::DrawRecorder rec;
    ui::Batch b = ui::Batch::create(kelv_test::shared_ui(), CANVAS);
    if (box_first) b.rect(90, 90, 300, 100, {0, 0, 0.2f, 1});
    b.rect(100, 100, 60, 40, {0, 0, 0, 1});  // a card of the screen
    if (box_after) b.rect(90, 90, 300, 100, {0, 0, 0.2f, 1});
    b.text(HudFont::Label, "WIDE LABEL", 110, 110, st);
    return ui::layout::check(drawn(rec, std::move(b)), nullptr);
  };
  EXPECT_TRUE(scene(false, true).empty());
  const auto under = scene(true, false);
  ASSERT_EQ(rules_of(under), (std::vector<Rule>{Rule::OverCard}));
  EXPECT_EQ(under[0].other, "rect");
  EXPECT_EQ(under[0].other_box.x1, 320.0f);  // the screen's card, 60 canvas units at 2 px
}

// A text under a veil of a later layer (the dimming behind a question) is
// dimmed on purpose: the picture rules leave it out; a faint glass card of a
// later layer does not veil it.
TEST(LayoutCheck, PictureRulesLeaveOutTextsUnderALaterVeil) {
  ui::DrawRecord r{100, 40, {}, {}};
  ui::TextRecord t;
  t.text = "dim";
  t.glyphs = {{U'A', {30, 2, 40, 12}}, {U'B', {2, 2, 12, 12}}};
  t.ink = {2, 2, 40, 12};
  r.texts.push_back(t);
  ui::Image under{100, 40, std::vector<uint8_t>(100 * 40 * 4, 60)};
  ui::Image shot = under;
  grey(shot, {33, 4, 37, 10}, 80);
  const ui::layout::Pictures p{shot, under};
  ASSERT_EQ(rules_of(ui::layout::check(r, &p)), (std::vector<Rule>{Rule::LostInk, Rule::Contrast}));
  ui::BoxRecord veil;
  veil.box = {0, 0, 100, 40};
  veil.fill = 1;
  veil.layer = 1;
  veil.colour = {0, 0, 0, 0.2f};
  r.boxes.push_back(veil);
  EXPECT_EQ(ui::layout::check(r, &p).size(), 2u);
  r.boxes[0].colour[3] = 0.55f;
  EXPECT_TRUE(ui::layout::check(r, &p).empty());
}

// An allowance with a colour names only the texts drawn in it.
TEST(LayoutCheck, AnAllowanceWithAColourNamesOnlyTextsOfThatColour) {
  const ui::DrawRecord r = fixture_screen();
  const auto found = ui::layout::check(r, nullptr);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].colour, 0xffffffu);
  EXPECT_NE(ui::layout::describe(found[0]).find("#ffffff"), std::string::npos);
  const ui::layout::Allowance white[] = {
      {Rule::Overlap, "", "LAP", "GEAR", "white labels", false, 0xffffff}};
  const ui::layout::Allowance red[] = {
      {Rule::Overlap, "", "LAP", "GEAR", "red labels", false, 0xff0000}};
  EXPECT_EQ(ui::layout::check(r, nullptr, white).size(), found.size() - 1);
  EXPECT_EQ(ui::layout::check(r, nullptr, red).size(), found.size());
}

// A shadow pass under its text is not read on its own: a faint text and its
// shadow give one finding, the text's.
TEST(LayoutCheck, PictureRulesMeasureATextNotItsShadowPass) {
  ui::DrawRecord r{100, 40, {}, {}};
  const auto text = [&](ui::Box ink, float red) {
    ui::TextRecord t;
    t.text = "0";
    t.glyphs = {{U'0', ink}};
    t.ink = ink;
    t.colour = {red, 1, 1, 1};
    r.texts.push_back(t);
  };
  text({31, 3, 41, 13}, 0);  // the shadow, one pixel down and right
  text({30, 2, 40, 12}, 1);
  ui::Image under{100, 40, std::vector<uint8_t>(100 * 40 * 4, 200)};
  ui::Image shot = under;
  grey(shot, {30, 2, 41, 13}, 220);
  const ui::layout::Pictures p{shot, under};
  const auto contrast = [&] {
    auto f = ui::layout::check(r, &p);
    std::erase_if(f, [](const auto& x) { return x.rule != Rule::Contrast; });
    return f;
  };
  const auto found = contrast();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].colour, 0xffffffu);
  r.texts[0].text = "8";  // another text, not a shadow: it is measured too
  EXPECT_EQ(contrast().size(), 2u);
}
