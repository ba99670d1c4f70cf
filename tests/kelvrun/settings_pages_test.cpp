// The modern settings pages: the row list's scrolling, the row controls'
// texts, option rows, the graphics, camera, HUD, sound and controls pages,
// their info card and hints, and the pause menu's texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"
#include "kelvrun/menu_modern/pause_menu.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/menu_modern/row_controls.hpp"
#include "support/sample_game_dir.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun::menu_modern;
using namespace kelvrun::menu_modern::pause_settings;
using kelvrun::Screen;
using kelvrun::front::Game;
using kelvrun::front::GfxRow;
using kelvview::render::GraphicsMode;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

using kelv_test::hud_batch;
using kelv_test::shared_ui;

namespace {

// The sample game loaded once; each test starts from a copy.
Game sample() {
  // The loaded game lives for the rest of the test process and is not deleted. The lambda runs on
  // the first call, so later calls skip the load and pay for the copy alone. The two settings made
  // here are the baseline for every test that uses sample(): Remaster mode with the modern menu.
  static const Game* g = [] {
    auto* game = new Game(Game::load(kelv_test::sample_game_dir()));
    game->prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
    game->prefs->settings.view.modern_menu = true;
    return game;
  }();
  Game copy = *g;
  copy.ui = nullptr;
  return copy;
}

std::vector<float> rows_of(size_t n, float h) {
  return std::vector<float>(n, h);
}

// Takes an item index, not a row index, so captions don't count. The index must name an existing
// item, because the result is dereferenced even after the expectation has failed.
const RowItem& item(const std::vector<SettingsRow>& rows, size_t i) {
  const RowItem* it = item_at(rows, i);
  EXPECT_NE(it, nullptr);
  return *it;
}

std::string label_at(const std::vector<SettingsRow>& rows, size_t i) {
  return item(rows, i).label;
}

// The first item with the label wins, captions are skipped, and a missing label gives null. The
// pointer points into rows, so it is good only as long as that vector lives and is not reassigned.
const RowItem* find_row(const std::vector<SettingsRow>& rows, std::string_view label) {
  for (const SettingsRow& r : rows)
    if (const auto* it = std::get_if<RowItem>(&r); it && it->label == label) return it;
  return nullptr;
}

}  // namespace

// The cases pin three stretches. Rows 0 to 4 leave the list at its top, then the start trails the
// selected row by four (5 gives 1, 7 gives 3), and near the end the latest start wins: row 13
// would ask for 9 but gets 5. Nine rows need 324 of the 352, so that list does not scroll.
TEST(SettingsRowList, FirstVisibleRow) {
  struct Case {
    size_t rows;
    size_t selected;
    size_t first;
  };
  // 14 rows of 36 in a window of 352: 9 fit; the latest start is row 5.
  for (const Case c : {Case{14, 0, 0}, Case{14, 4, 0}, Case{14, 5, 1}, Case{14, 7, 3},
                       Case{14, 13, 5}, Case{9, 8, 0}, Case{3, 2, 0}})
    EXPECT_EQ(first_visible_row(rows_of(c.rows, ROW_H), c.selected, LIST_H), c.first)
        << c.rows << " rows, row " << c.selected;
  // A caption above shortens what row k needs.
  const std::vector<float> mixed = {HEAD_H, ROW_H, ROW_H, ROW_H, ROW_H, ROW_H, ROW_H,
                                    ROW_H,  ROW_H, ROW_H, ROW_H, ROW_H, ROW_H, ROW_H};
  // Rows 5 to 13 are nine rows of 36, or 324; taking in row 4 as well would need 360 and overflow
  // 352. The start is therefore 5 whatever height the caption at the top has.
  EXPECT_EQ(first_visible_row(mixed, 13, LIST_H), 5u);
  // The last row alone taller than the window: the latest start is past the end.
  EXPECT_EQ(first_visible_row(std::vector<float>{10, 10, 400}, 2, 100), 2u);
}

// The pair is the first visible row and the number of visible rows. Eight rows fit here, so for 20
// rows the latest start is 20 - 8 = 12, which both the last row and any selection beyond it reach.
TEST(SettingsRowList, TableWindow) {
  table::Table t{20, {62, 228, 1156, 372}, 0, 62, 36};
  EXPECT_EQ(table::visible_rows(t), (std::pair<size_t, size_t>{0, 8}));
  t.selected = 19;
  EXPECT_EQ(table::visible_rows(t), (std::pair<size_t, size_t>{12, 8}));
  t.selected = 500;  // past the end: the last row
  EXPECT_EQ(table::visible_rows(t).first, 12u);
  // The selection is still 500 here, so an empty table has to give an empty window at 0 instead of
  // counting back from the selection.
  t.rows = 0;
  EXPECT_EQ(table::visible_rows(t), (std::pair<size_t, size_t>{0, 0}));
}

TEST(SettingsRowList, CursorCountsItemsOnly) {
  const std::vector<SettingsRow> rows = {RowCaption{"A"}, RowItem{"x", "", SwitchControl{}, 1},
                                         RowCaption{"B"}, RowItem{"y", "", SwitchControl{}, 1}};
  // The cursor counts items while the list is drawn by rows, and item_row translates between them:
  // items 0 and 1 sit at rows 1 and 3 because a caption precedes each.
  EXPECT_EQ(item_row(rows, 0), 1u);
  EXPECT_EQ(item_row(rows, 1), 3u);
  // The two lookups treat a cursor past the end differently: item_row falls back to row 0, while
  // item_at reports null, which callers have to check.
  EXPECT_EQ(item_row(rows, 9), 0u);
  EXPECT_EQ(item_count(rows), 2u);
  EXPECT_EQ(item_at(rows, 2), nullptr);
}

TEST(RowControls, FitText) {
  const Batch b = hud_batch();
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  const TextStyle st = text_style(l, HudFont::GlassMed, 16, {1, 1, 1, 1}, 1);
  // One letter spacing is taken off the measured width, so the limits passed below are exact fits.
  // If fit_text measured the text any wider, the first case would already be shortened.
  const auto width = [&](std::string_view s) {
    return b.text_width(HudFont::GlassMed, s, st) - st.spacing;
  };
  const std::string text = "ABCDEFGHIJ";
  EXPECT_EQ(fit_text(b, HudFont::GlassMed, st, text, width(text), false), text);
  // The last argument picks the end that survives. With false the start is kept and ".." marks the
  // cut; with true the tail is kept without a mark, as in "GHIJ".
  EXPECT_EQ(fit_text(b, HudFont::GlassMed, st, text, width("ABCD.."), false), "ABCD..");
  EXPECT_EQ(fit_text(b, HudFont::GlassMed, st, text, width("GHIJ"), true), "GHIJ");
  // The two limits, 0.01 on either side of the width of "..", fix the edge: when even the dots
  // don't fit, the result is empty rather than a single dot.
  EXPECT_EQ(fit_text(b, HudFont::GlassMed, st, text, width("..") - 0.01f, false), "");
  EXPECT_EQ(fit_text(b, HudFont::GlassMed, st, text, width("..") + 0.01f, false), "..");
  // Characters, not bytes, are dropped.
  const std::string wide = "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc";
  // Each of these letters takes two bytes in UTF-8, so cutting by bytes could split one and leave
  // invalid text. The room for two letters must give back the last two whole letters.
  const std::string kept = fit_text(b, HudFont::GlassMed, st, wide, width("\u00dc\u00c4"), true);
  EXPECT_EQ(kept, "\u00d6\u00dc");
}

TEST(RowControls, CounterAndCaret) {
  // The counter is characters over the limit. The second case has two letters in four bytes and
  // must read 2/4, not 4/4. Fields with the larger limits of 24 and 127 get no counter.
  EXPECT_EQ(text_counter("ABC", 15), "3/15");
  EXPECT_EQ(text_counter("\u00c4\u00d6", 4), "2/4");
  EXPECT_EQ(text_counter("ABC", 24), std::nullopt);
  EXPECT_EQ(text_counter("ABC", 127), std::nullopt);
  // The caret blinks with a period of one second, shown in the first half and hidden from 0.5 on.
  // Only the fraction of the time matters: 7.25 falls in the shown half, 3.75 in the hidden one.
  for (float t : {0.0f, 0.49f, 1.0f, 7.25f}) EXPECT_TRUE(caret_visible(t)) << t;
  for (float t : {0.5f, 0.99f, 3.75f}) EXPECT_FALSE(caret_visible(t)) << t;
}

TEST(RowControls, BindingChipWidths) {
  const Batch b = hud_batch();
  const float s = 2.0f / 3.0f;
  // With the last argument true, 34 is the floor: a size of 22 still gives 34, while 40 gives 40.
  // With false a blank key gives 26, and a long key name widens the chip past that.
  EXPECT_FLOAT_EQ(binding_chip_width(b, s, ChipKey{"-"}, 22 * s, true), 34 * s);
  EXPECT_FLOAT_EQ(binding_chip_width(b, s, ChipKey{"-"}, 40 * s, true), 40 * s);
  EXPECT_FLOAT_EQ(binding_chip_width(b, s, ChipKey{""}, 22 * s, false), 26 * s);
  EXPECT_GT(binding_chip_width(b, s, ChipKey{"BACKSPACE"}, 22 * s, false), 26 * s);
  // The wider chips of the info card use the bigger text.
  EXPECT_GT(binding_chip_width(b, s, ChipKey{"BACKSPACE"}, 30 * s, false),
            binding_chip_width(b, s, ChipKey{"BACKSPACE"}, 22 * s, false));
}

TEST(OptionRows, MakeRow) {
  using C = kelvrun::front::OptionRowView::Choice;
  using T = kelvrun::front::OptionRowView::Slider;
  using S = kelvrun::front::OptionRowView::Switch;
  struct Case {
    OptionView view;
    std::string label;
    RowControl control;
  };
  // A choice turns into a switch when its options are exactly "Off" then "On"; the reversed pair
  // and the three-way list stay choices. Trailing colons go from the label, however many there
  // are, and "<", ">" and outer spaces go from the option texts, so "< 1280x720 >" becomes
  // "1280x720".
  const Case cases[] = {
      {{"Fog:", C{{"Off", "On"}, 1}, "", 1}, "Fog", SwitchControl{true}},
      {{"Fog::", C{{"Off", "On"}, 0}, "", 1}, "Fog", SwitchControl{false}},
      {{"Mode", C{{"On", "Off"}, 0}, "", 1}, "Mode", ChoiceControl{{"On", "Off"}, 0}},
      {{"Mode", C{{"Off", "On", "Max"}, 2}, "", 1}, "Mode", ChoiceControl{{"Off", "On", "Max"}, 2}},
      {{"Checkpoint splits:", S{true}, "", 1}, "Checkpoint splits", SwitchControl{true}},
      {{"Size:", C{{"< 1280x720 >", " <Wide> "}, 1}, "", 1},
       "Size",
       ChoiceControl{{"1280x720", "Wide"}, 1}},
      {{"Bright", T{"100%", 0.25f}, "", 0.4f}, "Bright", BarControl{"100%", 0.25f}},
  };
  for (const Case& c : cases) {
    const RowItem r = make_row(c.view, "help");
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.control, c.control) << c.label;
    EXPECT_EQ(r.help, "help");
    EXPECT_FLOAT_EQ(r.alpha, c.view.alpha);
  }
  EXPECT_EQ(upper("Checkpoint splits"), "CHECKPOINT SPLITS");
}

TEST(InfoCard, RuleAndPositionLines) {
  // With a first argument of 1 the rule's height depends on the page and the control. Raising it
  // to 5 moves the graphics page's rule from 160 down to 184. The HUD page's 124 and the 184 come
  // back as inputs in the Thumbnail test.
  EXPECT_FLOAT_EQ(rule_y(1, Screen::PauseGfx, SwitchControl{}), 160);
  EXPECT_FLOAT_EQ(rule_y(1, Screen::Sound, DeviceControl{}), 152);
  EXPECT_FLOAT_EQ(rule_y(1, Screen::PauseHud, SwitchControl{}), 124);
  EXPECT_FLOAT_EQ(rule_y(5, Screen::PauseGfx, SwitchControl{}), 184);

  Game g = sample();
  g.screen = Screen::PauseCam;
  std::vector<SettingsRow> rows = page_rows(g, nullptr, 853.333f);
  // The number is the zero-based item index plus one, over the count of items without captions.
  // Where the line names a section, as for the last controls item, it goes between the page name
  // and the number.
  EXPECT_EQ(position_line(rows, "Camera", 1), "CAMERA \u00b7 2 OF 5");
  g.screen = Screen::PauseSfx;
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(position_line(rows, "Sound", 0), "SOUND \u00b7 1 OF 5");
  g.screen = Screen::Sound;
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(position_line(rows, "Sound", 0), "SOUND \u00b7 1 OF 8");
  g.screen = Screen::Controls;
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(position_line(rows, "Controls", 0), "CONTROLS \u00b7 1 OF 16");
  EXPECT_EQ(position_line(rows, "Controls", 15), "CONTROLS // CONTROLLER \u00b7 16 OF 16");
  g.screen = Screen::PauseHud;
  rows = page_rows(g, nullptr, 853.333f);
  // The cursor position of the map row is looked up rather than written as a number, so adding
  // rows before it doesn't break the test. The comparison stops after 11 characters, the length of
  // "HUD // MAP ", because what follows depends on the position and the row count.
  const std::vector<GfxRow> order = gfx_page_items(g, Screen::PauseHud);
  const size_t map =
      size_t(std::find(order.begin(), order.end(), GfxRow::HudMapMode) - order.begin());
  EXPECT_EQ(position_line(rows, "HUD", map).substr(0, 11), "HUD // MAP ");
}

TEST(GraphicsPages, ItemCounts) {
  Game g = sample();
  auto& v = g.prefs->settings.view;
  // Each kind of anti-aliasing brings one more row while it is on. Both start on, so the Graphics
  // page has 14 items, then 13 and 12 as they are switched off below.
  v.render_aa = kelvview::render::RenderAaKind::Msaa;
  v.post_aa = kelvview::render::PostAaKind::Fxaa;
  g.screen = Screen::PauseGfx;
  const std::vector<SettingsRow> both = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(item_count(both), 54u);
  EXPECT_TRUE(std::holds_alternative<RowCaption>(both[0]));
  g.screen = Screen::Graphics;
  EXPECT_EQ(item_count(page_rows(g, nullptr, 853.333f)), 14u);
  EXPECT_TRUE(std::holds_alternative<RowItem>(page_rows(g, nullptr, 853.333f)[0]));
  v.render_aa = kelvview::render::RenderAaKind::Off;
  EXPECT_EQ(item_count(page_rows(g, nullptr, 853.333f)), 13u);
  v.post_aa = kelvview::render::PostAaKind::Off;
  EXPECT_EQ(item_count(page_rows(g, nullptr, 853.333f)), 12u);
  // The camera tab keeps its five rows in the classic mode.
  v.graphics_mode = GraphicsMode::Classic;
  g.screen = Screen::PauseCam;
  EXPECT_EQ(item_count(page_rows(g, nullptr, 853.333f)), 5u);
}

TEST(GraphicsPages, ValuesAndFallbacks) {
  Game g = sample();
  g.screen = Screen::Graphics;
  // The stored values in this block match none of the choices on offer. The rows must still show a
  // valid choice: "Default" with no monitor names, the first resolution for 1234x567, and 60 for a
  // limit of 75.
  g.installed->monitor_names.clear();
  g.prefs->settings.resolution = {1234, 567};
  g.prefs->settings.view.brightness = 1.0f;
  g.prefs->settings.frame_limit = 75;
  std::vector<SettingsRow> rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(find_row(rows, "Primary screen")->control, (RowControl{ChoiceControl{{"Default"}, 0}}));
  const auto& res = std::get<ChoiceControl>(find_row(rows, "Resolution")->control);
  EXPECT_EQ(res.index, 0u);
  EXPECT_EQ(res.options[0], "1280x720");
  const auto& bright = std::get<BarControl>(find_row(rows, "Brightness")->control);
  EXPECT_EQ(bright.text, "100%");
  // The text and the bar measure different things. The text is the setting itself, 1.0 as 100%,
  // and the bar is its place within the allowed range, here a third of the way along.
  EXPECT_NEAR(bright.value, 1.0f / 3.0f, 1e-6f);
  const auto& limit = std::get<ChoiceControl>(find_row(rows, "Frame limit")->control);
  EXPECT_EQ(limit.options[limit.index], "60");
  g.installed->monitor_names = {"Left", "Right"};
  // Only two monitors are named, so index 7 is shown as the last of them, index 1.
  g.prefs->settings.monitor = 7;
  g.prefs->settings.wide = false;
  g.prefs->settings.resolution = {1024, 768};
  // Assigning rows again destroys the old rows that res, bright and limit refer into, so none of
  // those three may be read from here on.
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(find_row(rows, "Primary screen")->control,
            (RowControl{ChoiceControl{{"Left", "Right"}, 1}}));
  const auto& res43 = std::get<ChoiceControl>(find_row(rows, "Resolution")->control);
  EXPECT_EQ(res43.options[res43.index], "1024x768");
  // Fog strength applies only to the enhanced and volumetric fog.
  g.prefs->display_snapshot.reset();
  g.prefs->display_snapshot = kelvrun::front::snapshot_display_settings(g.prefs->settings);
  // Fog strength is looked up among the rows of this page, so the page has to be set before
  // page_rows runs.
  g.prefs->display_snapshot->page = 1;
  auto& v = g.prefs->settings.view;
  v.fog = true;
  v.fog_style = kelvview::render::FogStyle::Classic;
  // The temporary rows live until the end of the full expression, so reading alpha through the
  // pointer is fine here, but keeping the pointer for a later statement would not be. A row that
  // doesn't apply stays in the list at alpha 0.4.
  EXPECT_FLOAT_EQ(find_row(page_rows(g, nullptr, 853.333f), "Fog strength")->alpha, 0.4f);
  v.fog_style = kelvview::render::FogStyle::Enhanced;
  EXPECT_FLOAT_EQ(find_row(page_rows(g, nullptr, 853.333f), "Fog strength")->alpha, 1.0f);
}

TEST(HudPage, SwitchesLitAndShown) {
  Game g = sample();
  auto& s = g.prefs->settings;
  s.hud_cluster = false;
  s.hud_clocks = {true, false, true};
  s.hud_lap = false;
  s.hud_pos = true;
  s.info_detail = 1;  // Selective: the level decides
  // The player's own switches above are the exact opposite of what level 1 gives, so reading the
  // wrong source would flip all six values. The order is the cluster, the three clocks, the lap
  // and the position.
  EXPECT_EQ(hud_piece_switches(s), (std::array<bool, 6>{true, false, true, false, true, false}));
  s.info_detail = 3;  // Custom: the player's own
  EXPECT_EQ(hud_piece_switches(s), (std::array<bool, 6>{false, true, false, true, false, true}));
  // Each HUD piece has one bit. Info detail lights bits 0 to 5, the scale lights all eleven, 0 to
  // 10, and rows for a single piece light one bit.
  EXPECT_EQ(hud_lit(GfxRow::InfoDetail), 0x3fu);
  EXPECT_EQ(hud_lit(GfxRow::HudScale), 0x7ffu);
  EXPECT_EQ(hud_lit(GfxRow::HudLiveGaps), 1u << 9);
  EXPECT_EQ(hud_lit(GfxRow::HudBest), 1u << 3);
  // The classic HUD style hides the arrows and lap times and dims its rows.
  s.view.modern_hud = false;
  // Arrows and lap times are both turned on here, so the two cleared bits below can come from the
  // classic style alone.
  s.hud_proximity = true;
  s.hud_lap_delay = 4;
  const uint32_t shown = hud_pieces_shown(s);
  EXPECT_EQ(shown & (1u << 7), 0u);
  EXPECT_EQ(shown & (1u << 10), 0u);
  g.screen = Screen::PauseHud;
  const auto rows = page_rows(g, nullptr, 853.333f);
  for (std::string_view label : {"Scale", "Margin", "Lap times on screen", "Sector delta",
                                 "Plate frame", "Proximity arrows", "Live gaps"})
    EXPECT_FLOAT_EQ(find_row(rows, label)->alpha, 0.4f) << label;
  EXPECT_FLOAT_EQ(find_row(rows, "Info detail")->alpha, 1.0f);
}

TEST(HudPage, DimmingAndFitSentence) {
  Game g = sample();
  g.screen = Screen::PauseHud;
  auto& s = g.prefs->settings;
  s.view.modern_hud = true;
  s.checkpoint_info = 0;
  s.checkpoint_delay = 0;
  s.hud_map = true;
  s.hud_map_close = false;
  auto rows = page_rows(g, nullptr, 853.333f);
  // With no checkpoint info the time on screen has nothing to act on, so the row is dimmed, and a
  // delay of 0 reads "Off" instead of a time.
  EXPECT_FLOAT_EQ(find_row(rows, "Splits on screen")->alpha, 0.4f);
  EXPECT_EQ(std::get<BarControl>(find_row(rows, "Splits on screen")->control).text, "Off");
  // The map rows depend on each other in steps. The map is on but not in its close view, so Map
  // turns is dimmed and Map view is not; with the map off below, Map view and Map numbers dim too.
  EXPECT_FLOAT_EQ(find_row(rows, "Map turns")->alpha, 0.4f);
  EXPECT_FLOAT_EQ(find_row(rows, "Map view")->alpha, 1.0f);
  s.hud_map = false;
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_FLOAT_EQ(find_row(rows, "Map view")->alpha, 0.4f);
  EXPECT_FLOAT_EQ(find_row(rows, "Map numbers")->alpha, 0.4f);
  // The Scale help names the scale the HUD is really drawn at.
  s.hud_scale = 100;
  // The help is copied into a string because the rows it comes from are a temporary that ends with
  // this statement.
  const std::string plain =
      find_row(gfx_page_rows(g, Screen::PauseHud, std::nullopt), "Scale")->help;
  EXPECT_EQ(find_row(gfx_page_rows(g, Screen::PauseHud, 0.85f), "Scale")->help,
            plain + " Now drawn at 85% to fit.");
  // 0.996 rounds to 100%, the same as the setting, so adding the sentence would tell the player
  // nothing.
  EXPECT_EQ(find_row(gfx_page_rows(g, Screen::PauseHud, 0.996f), "Scale")->help, plain);
  // Every caption shows in the classic mode, with the four rows left.
  s.view.graphics_mode = GraphicsMode::Classic;
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(item_count(rows), 4u);
  // Four items and four captions make the eight rows.
  EXPECT_EQ(rows.size(), 8u);
}

TEST(SoundPage, Rows) {
  Game g = sample();
  g.prefs->settings.sfx_volume = 0;
  g.installed->song_numbers = {2, 5, 9};
  g.prefs->settings.menu_cd_track = 40;
  g.screen = Screen::PauseSfx;
  auto rows = page_rows(g, nullptr, 853.333f);
  // The count is asserted, not just expected, because the lines below index these five items and
  // must not run on a shorter list.
  ASSERT_EQ(item_count(rows), 5u);
  const std::vector<std::string> pause = {label_at(rows, 0), label_at(rows, 1), label_at(rows, 2),
                                          label_at(rows, 3), label_at(rows, 4)};
  EXPECT_EQ(pause, (std::vector<std::string>{"SFX volume", "CD volume", "CD music",
                                             "Ambient volume", "Engine sound"}));
  EXPECT_EQ(item(rows, 0).control, (RowControl{BarControl{"0%", 0}}));
  EXPECT_TRUE(std::holds_alternative<SwitchControl>(item(rows, 2).control));
  g.screen = Screen::Sound;
  rows = page_rows(g, nullptr, 853.333f);
  ASSERT_EQ(item_count(rows), 8u);
  // Track 40 is not on the CD and lies beyond every track, so the last one is shown, at index 2.
  // Track 3 below lies between 2 and 5 and moves up to Track 5, index 1, although 2 is nearer.
  EXPECT_EQ(item(rows, 5).control,
            (RowControl{ChoiceControl{{"Track 2", "Track 5", "Track 9"}, 2}}));
  g.prefs->settings.menu_cd_track = 3;
  EXPECT_EQ(std::get<ChoiceControl>(item(page_rows(g, nullptr, 853.333f), 5).control).index, 1u);
  g.installed->song_numbers.clear();
  EXPECT_EQ(item(page_rows(g, nullptr, 853.333f), 5).control,
            (RowControl{ChoiceControl{{"No CD tracks"}, 0}}));
  EXPECT_TRUE(std::holds_alternative<DeviceControl>(item(rows, 7).control));
}

TEST(SoundPage, OutputWindow) {
  // At most six outputs are shown. With nine and the cursor on 7 the window starts at 9 - 6 = 3,
  // and the label counts from one, hence "4-9". When all of them fit, there is no label.
  EXPECT_EQ(output_window(9, 7), (std::pair<size_t, std::optional<std::string>>{3, "4-9 OF 9"}));
  EXPECT_EQ(output_window(9, 0), (std::pair<size_t, std::optional<std::string>>{0, "1-6 OF 9"}));
  EXPECT_EQ(output_window(4, 3), (std::pair<size_t, std::optional<std::string>>{0, std::nullopt}));
  EXPECT_EQ(output_window(0, 0), (std::pair<size_t, std::optional<std::string>>{0, std::nullopt}));
}

TEST(SoundPageDeathTest, ItemTakenTwiceStops) {
  const std::vector<OptionView> options(3);
  const size_t twice[] = {0, 2, 0};
  // Index 0 appears twice in the order. The call ends the process, so googletest runs it in a
  // child process and checks for exit code 101 and for "sound item" in the error output.
  EXPECT_EXIT(sound_item(options, twice), ::testing::ExitedWithCode(101), "sound item");
}

TEST(ControlsPage, RowsAndHelp) {
  Game g = sample();
  g.screen = Screen::Controls;
  auto rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(item_count(rows), 16u);
  EXPECT_EQ(rows.size(), 18u);
  const std::string base =
      "Press Enter, then the key or button for this task. Esc cancels; Start cancels a pad "
      "binding.";
  auto& layouts = g.prefs->controls.layouts;
  ASSERT_FALSE(layouts.empty());
  // The stored index may lie past the last layout, so it is limited to the last one. The ASSERT
  // above keeps size() - 1 from wrapping round on an empty list.
  const size_t active = std::min(g.prefs->controls.active, layouts.size() - 1);
  // This has to be a copy, not a reference, because the layout is renamed below while the first
  // expectation needs the old name.
  const std::string name = layouts[active].name;
  EXPECT_EQ(binding_help(g),
            base + " Binding a key copies the " + name + " layout to Custom first.");
  // The odd capitals show that the name is compared without regard to case: this layout already
  // counts as Custom, so the sentence about copying goes away.
  layouts[active].name = "cUsToM";
  EXPECT_EQ(binding_help(g), base);
  // A layout driving the pad fades every pad chip and says so.
  layouts[active].keys[2] =
      kelvrun::controls::Binding{kelvrun::controls::Binding::Kind::JoyButton, 1};
  EXPECT_EQ(binding_help(g),
            base + " The cUsToM layout drives the pad itself, so the pad bindings are off.");
  rows = page_rows(g, nullptr, 853.333f);
  // One joystick button on task 2 is enough to dim the pad chip of all 11 tasks. Items 0 to 10 are
  // the bindings and the sliders follow, so std::get would throw from item 11 on.
  for (size_t i = 0; i < 11; ++i)
    EXPECT_TRUE(std::get<BindingControl>(item(rows, i).control).dim_second) << i;
  // A task without a key shows "-"; capture marks only its own row.
  layouts[active].keys[0].reset();
  g.bind_capture = kelvrun::front::BindCapture{2};
  rows = page_rows(g, nullptr, 853.333f);
  EXPECT_EQ(std::get<BindingControl>(item(rows, 0).control).first, (BindingChip{ChipKey{"-"}}));
  for (size_t i = 0; i < 11; ++i)
    EXPECT_EQ(std::get<BindingControl>(item(rows, i).control).capture, i == 2) << i;
  // The sliders: a value below the range gives a negative fraction.
  g.prefs->settings.pad_tune[2] = 50;
  // Item 14 shows pad_tune[2]. A value of 50 is the low end of the range, so the text reads 50%
  // while the bar is at 0.
  EXPECT_EQ(item(page_rows(g, nullptr, 853.333f), 14).control, (RowControl{BarControl{"50%", 0}}));
  g.prefs->settings.pad_tune[2] = 0;
  EXPECT_LT(std::get<BarControl>(item(page_rows(g, nullptr, 853.333f), 14).control).value, 0);
}

TEST(SettingsPage, DrawResultAndEmptyPages) {
  Game g = sample();
  Batch b = hud_batch();
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  g.screen = Screen::Statistics;
  // The result is true when the cursor is on a binding row. A page without rows gives false, and
  // so does item 11, the first slider.
  EXPECT_FALSE(draw(g, b, l, nullptr, 0));
  g.screen = Screen::Controls;
  g.cursor = 3;
  EXPECT_TRUE(draw(g, b, l, nullptr, 0));
  g.cursor = 11;
  EXPECT_FALSE(draw(g, b, l, nullptr, 0));
  g.cursor = 500;  // past the last item: the last slider
  EXPECT_FALSE(draw(g, b, l, nullptr, 0));
}

TEST(SettingsPage, HintLists) {
  const auto labels = [](const std::vector<HintItem>& items) {
    std::vector<std::string> out;
    for (const HintItem& i : items) out.push_back(i.label);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(labels(page_hints(Screen::Graphics, false)),
            (V{"PAGE", "MOVE", "CHANGE", "APPLY", "DEFAULTS", "BACK"}));
  EXPECT_EQ(labels(page_hints(Screen::Sound, false)), (V{"PAGES", "MOVE", "CHANGE", "BACK"}));
  EXPECT_EQ(labels(page_hints(Screen::Controls, true)), (V{"MOVE", "CHANGE", "DEFAULTS", "BACK"}));
  // The flag changes the key rather than the label: CHANGE is Confirm when it is set, as for a
  // binding row, and Left and Right when it is not.
  EXPECT_EQ(page_hints(Screen::Controls, true)[1].keys, std::vector<HintKey>{HintKey::Confirm});
  EXPECT_EQ(page_hints(Screen::Controls, false)[1].keys,
            (std::vector<HintKey>{HintKey::Left, HintKey::Right}));
  EXPECT_EQ(pause_hints(Screen::PauseSfx, 0, false).size(), 4u);
  EXPECT_EQ(pause_hints(Screen::PauseGfx, 0, false).size(), 6u);
  EXPECT_EQ(pause_hints(Screen::PauseHud, 0, false).size(), 5u);
  EXPECT_EQ(labels(pause_hints(Screen::Pause, 0, false)), (V{"TABS", "MOVE", "SELECT", "RESUME"}));
  // On the pause page the hint follows the cursor: item 1 has to be held, so SELECT becomes HOLD.
  EXPECT_EQ(labels(pause_hints(Screen::Pause, 1, false)), (V{"TABS", "MOVE", "HOLD", "RESUME"}));
}

TEST(PauseMenu, Texts) {
  EXPECT_EQ(race_time_text(83456), "01:23.456");
  // Times are in milliseconds. Negative ones become zero, fractions are cut off, and minutes run
  // past 59 without hours. The huge value stops at 4294967295 ms, the largest 32-bit number, which
  // is 71582 minutes and 47.295 seconds.
  EXPECT_EQ(race_time_text(-5), "00:00.000");
  EXPECT_EQ(race_time_text(6000000.9), "100:00.000");
  EXPECT_EQ(race_time_text(1e30), "71582:47.295");
  struct Gap {
    uint32_t kind, value;
    std::string text;
  };
  // Kind 0 is a time in milliseconds that shows minutes once there are any, kind 1 is a number of
  // laps with its own singular, and kind 2 shows dashes whatever its value.
  for (const Gap& c : {Gap{0, 1234, "+1.234"}, Gap{0, 61005, "+1:01.005"}, Gap{0, 0, "+0.000"},
                       Gap{1, 1, "+1 LAP"}, Gap{1, 3, "+3 LAPS"}, Gap{2, 77, "--.---"}})
    EXPECT_EQ(format_gap(c.kind, c.value), c.text);
  EXPECT_EQ(hold_text(PromptFamily::Keyboard, 1, 0.5f), "Hold Enter to restart \u00b7 50%");
  EXPECT_EQ(hold_text(PromptFamily::PlayStation, 2, 0.994f),
            "Hold Cross to leave the race \u00b7 99%");
  // A fraction above 1 is capped at 100%. The button's name comes from the prompt family and the
  // action from the index, 1 for restart and 2 for leave.
  EXPECT_EQ(hold_text(PromptFamily::Xbox, 2, 7.0f), "Hold A to leave the race \u00b7 100%");
  EXPECT_EQ(sector_of(500, std::nullopt), 1u);
  EXPECT_EQ(sector_of(10, std::array<float, 2>{100, 200}), 1u);
  // A distance exactly on a split belongs to the sector that begins there. Without splits,
  // everything is sector 1.
  EXPECT_EQ(sector_of(100, std::array<float, 2>{100, 200}), 2u);
  EXPECT_EQ(sector_of(250, std::array<float, 2>{100, 200}), 3u);
  EXPECT_TRUE(personal_best(61000, std::nullopt));
  // Equalling the stored best counts, and so does any real time when no best is stored. A missing
  // or zero time is no result and can't be a best.
  EXPECT_TRUE(personal_best(61000, 61000));
  EXPECT_FALSE(personal_best(61000, 60000));
  EXPECT_FALSE(personal_best(std::nullopt, std::nullopt));
  EXPECT_FALSE(personal_best(0, std::nullopt));
  EXPECT_EQ(pause_tab(Screen::Pause), 0u);
  EXPECT_EQ(pause_tab(Screen::PauseCam), 4u);
  EXPECT_EQ(pause_tab(Screen::PauseHud), 5u);
}

TEST(OptionsScreens, CardRects) {
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  const std::vector<GlassCard> cards = options_card_rects(l);
  ASSERT_EQ(cards.size(), 3u);
  // The expected edges are design values times 2/3: card 1 spans 62 to 762 across and 228 to 600
  // down, giving 41.33 to 508 and 152 to 400.
  EXPECT_NEAR(cards[1].rect.x, 41.33f, 0.01f);
  EXPECT_NEAR(cards[1].rect.x + cards[1].rect.w, 508.0f, 0.01f);
  EXPECT_NEAR(cards[1].rect.y, 152.0f, 0.01f);
  EXPECT_NEAR(cards[1].rect.y + cards[1].rect.h, 400.0f, 0.01f);
  EXPECT_NEAR(cards[2].rect.x, 521.33f, 0.01f);
  EXPECT_NEAR(cards[2].rect.x + cards[2].rect.w, 812.0f, 0.01f);
  EXPECT_NEAR(cards[0].rect.x, 680.67f, 0.01f);
  EXPECT_NEAR(cards[0].rect.x + cards[0].rect.w, 836.67f, 0.01f);
  EXPECT_FLOAT_EQ(cards[0].radius, 8.0f);
}

TEST(HudPage, Thumbnail) {
  const Rect t = hud_thumbnail(124);
  // The picture starts 26 below the rule (124 + 26 = 150) and ends at 372 - 13 = 359, which leaves
  // a height of 209. The width follows at 16:9, 209 x 16 / 9 = 371.6.
  EXPECT_FLOAT_EQ(t.y, 150);
  EXPECT_FLOAT_EQ(t.h, 209);
  EXPECT_NEAR(t.w, 371.6f, 0.05f);
  EXPECT_NEAR(t.x + t.w / 2, 218, 1e-3f);  // centred in the 436-wide card
  // A long help pushes the rule down and the thumbnail shrinks.
  const Rect low = hud_thumbnail(184);
  EXPECT_FLOAT_EQ(low.h, 372 - 13 - 210);
}

TEST(PauseMenu, CaptureKeysAndTrackLine) {
  using K = std::array<CompactKey, 2>;
  // Capture can be cancelled from either device, so the pair has a keyboard key and a pad button.
  // A keyboard player sees the Xbox button for the pad, and a PlayStation player their own
  // family's.
  EXPECT_EQ(capture_keys(PromptFamily::Keyboard),
            (K{{{PromptFamily::Keyboard, HintKey::Back}, {PromptFamily::Xbox, HintKey::Menu}}}));
  EXPECT_EQ(capture_keys(PromptFamily::PlayStation)[1].family, PromptFamily::PlayStation);
  kelvrun::front::TrackInfo bare;
  EXPECT_EQ(track_card_line(bare, 1, 3), "0.00 KM \u00b7 LAP 1/3");
  bare.length = 1234;
  // The length goes from metres to kilometres with two decimals, and lap 5 of 3 is shown as 3/3.
  EXPECT_EQ(track_card_line(bare, 5, 3), "1.23 KM \u00b7 LAP 3/3");
}

namespace {

// Alpha is left out on purpose, since extent() tests it separately. The tolerance absorbs rounding
// in the colour values.
bool same_rgb(const Colour& a, const Colour& b) {
  return std::abs(a[0] - b[0]) < 2e-3f && std::abs(a[1] - b[1]) < 2e-3f &&
         std::abs(a[2] - b[2]) < 2e-3f;
}

// Bounds (x0, y0, x1, y1) of the vertices in the colour with alpha above min_alpha.
std::array<float, 4> extent(const Batch& b, Colour rgb, float min_alpha) {
  // The box starts inside out, so the first matching vertex sets all four sides. If none matches,
  // e[0] stays at 1e9, which the tests below read as "nothing drawn in this colour".
  std::array<float, 4> e{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& v : b.vertices)
    if (same_rgb(v.color, rgb) && v.color[3] > min_alpha)
      e = {std::min(e[0], v.pos[0]), std::min(e[1], v.pos[1]), std::max(e[2], v.pos[0]),
           std::max(e[3], v.pos[1])};
  return e;
}

}  // namespace

TEST(RowControls, BarTextAndArrowsGeometry) {
  const Game g = sample();
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  const float s = l.scale, x0 = 300, x1 = 440, y = 200;
  const Colour knob_face{0.956863f, 0.984314f, 1.0f, 1};
  // A bar at 0 lights nothing and its knob stands at x0; 1.5 draws as 1.
  {
    // Each draw gets a fresh batch, because extent() looks at all vertices and would mix in those
    // of an earlier control.
    Batch b = hud_batch();
    draw_row_control(g, b, l, BarControl{"0%", 0}, x0, x1, y, false, 1);
    EXPECT_EQ(extent(b, G_S1, 0.5f)[0], 1e9f);
    const auto knob = extent(b, knob_face, 0.5f);
    EXPECT_NEAR((knob[0] + knob[2]) / 2, x0, 0.05f);
  }
  {
    Batch b = hud_batch();
    draw_row_control(g, b, l, BarControl{"150%", 1.5f}, x0, x1, y, false, 1);
    const auto knob = extent(b, knob_face, 0.5f);
    // The track ends 54 scaled units short of x1, and a value of 1.5 must put both the knob and
    // the lit part exactly there, not beyond.
    EXPECT_NEAR((knob[0] + knob[2]) / 2, x1 - 54 * s, 0.05f);
    const auto lit = extent(b, G_S1, 0.5f);
    EXPECT_NEAR(lit[2], x1 - 54 * s, 0.05f);
  }
  // An empty text under edit shows only its caret, 12 right of the box's left end.
  {
    Game at = g;
    at.screen_time = 0.25f;
    Batch b = hud_batch();
    // The row is drawn at alpha 0.4, yet the caret is searched for above 0.99: it must keep full
    // strength on a dimmed row. The times 0.25 and 0.75 pick the shown and hidden halves of the
    // blink.
    draw_row_control(at, b, l, TextControl{"", 24, true}, x0, x1, y, false, 0.4f);
    const auto caret = extent(b, G_ORANGE, 0.99f);
    EXPECT_NEAR(caret[0], x0 + 12 * s, 0.05f);
    EXPECT_NEAR(caret[2], x0 + 14 * s, 0.05f);
    at.screen_time = 0.75f;
    Batch hidden = hud_batch();
    draw_row_control(at, hidden, l, TextControl{"", 24, true}, x0, x1, y, false, 0.4f);
    EXPECT_EQ(extent(hidden, G_ORANGE, 0.99f)[0], 1e9f);
  }
  // A choice past its end fades the right arrow (its outline at 0.2 alpha).
  {
    Batch b = hud_batch();
    const Colour outline{0.847059f, 0.94902f, 1.0f, 1};
    draw_row_control(g, b, l, ChoiceControl{{"A", "B"}, 5}, x0, x1, y, false, 1);
    // The same colour is measured at two alpha limits. Above 0.5 just the bright left arrow
    // counts; above 0.001 the faded right one counts too, which proves that it is still drawn.
    EXPECT_LT(extent(b, outline, 0.5f)[2], x0 + 10 * s);  // only the left arrow is bright
    EXPECT_GT(extent(b, outline, 0.001f)[2], x1 - 9 * s);
  }
}
