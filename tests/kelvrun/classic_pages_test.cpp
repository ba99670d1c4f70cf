// The classic pause pages, league, rankings, recordings and personal
// screens: their texts, windows and filters, and what they draw from the
// sample game.

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/classic/pause_pages.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/menu_modern/league/results.hpp"
#include "kelvrun/screens/personal/personal_classic.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvrun::screens::personal::caret_shown;
using kelvrun::screens::personal::personal_first;
using kelvrun::screens::personal::personal_label;
using kelvrun::screens::personal::personal_slots;

namespace {

class ClassicPages : public testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test works on a game
  // that was not written.
  void SetUp() override {
    ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
    g = Game::load(dir.path());
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  }
  // The vertices of the current screen's one UI layer.
  size_t vertices() {
    // A fixed time keeps anything that moves with the clock equal between calls, so two vertex
    // counts differ only by what the test changed.
    g.screen_time = 2;
    const auto layers = draw_screen(g, 640, 400);
    EXPECT_EQ(layers.size(), 1u);
    // EXPECT_EQ lets the function go on, so this return is what prevents indexing an empty list.
    if (layers.size() != 1) return 0;
    return std::get<kelvview::ui::UiLayer>(layers[0]).vertices.size();
  }
  // Declared before g, so the game is destroyed first and its directory outlives it.
  kelv_test::TempDir dir;
  Game g;
};

kelvrun::league::LeagueDriver driver(std::string name, bool human = false) {
  kelvrun::league::LeagueDriver d;
  d.name = std::move(name);
  d.nick = "NK";
  d.human = human;
  return d;
}

kelvrun::league::League league(std::string name) {
  kelvrun::league::League lg;
  lg.name = std::move(name);
  // Twenty-six drivers, D0 to D25, with the human at index 20.
  for (size_t i = 0; i < 26; ++i) lg.places.push_back(driver(fmt::format("D{}", i), i == 20));
  lg.create_date = 20240131;
  return lg;
}

}  // namespace

// The note appears only when the chosen percentage exceeds the fit: at 1.2, 120 stays plain and
// 121 gets it. A smaller choice such as 50 with a fit of 0.75 also stays plain.
TEST(PausePages, ScaleTexts) {
  const std::tuple<uint32_t, float, std::string_view> cases[] = {
      {150, 1.2f, "150% (fits 120%)"},
      {120, 1.2f, "120%"},
      {121, 1.2f, "121% (fits 120%)"},
      {100, 1.0f, "100%"},
      {50, 0.75f, "50%"},
  };
  for (const auto& [scale, fit, text] : cases) EXPECT_EQ(hud_scale_text(scale, fit), text) << scale;
}

TEST(PausePages, ListItemsAndTheirPlaces) {
  Settings s;
  s.sfx_volume = 80;
  s.music_volume = 70;
  s.ambient_volume = 5;
  const auto pause = pause_list_items(Screen::Pause, s);
  ASSERT_EQ(pause.size(), 6u);
  EXPECT_EQ(pause[0], "Continue race");
  EXPECT_EQ(pause[5], "Quit to menu");
  // The camera page shows the same six items as the pause page, unlike the sound page with its own
  // four.
  EXPECT_EQ(pause_list_items(Screen::PauseCam, s), pause);
  EXPECT_EQ(pause_list_items(Screen::PauseSfx, s),
            (std::vector<std::string>{"SFX Volume: 80%", "CD Volume: 70%", "Ambient Volume: 5%",
                                      "Back"}));
  // The list is centred on y 240 with rows 26 apart, so the first row is at 240 - 13 x n: 162 for
  // six items, 188 for four.
  const float six[] = {162, 188, 214, 240, 266, 292};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pause_item_y(6, i), six[i]);
  const float four[] = {188, 214, 240, 266};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pause_item_y(4, i), four[i]);
}

TEST(PausePages, HudItemsFollowTheInfoLevelUnlessCustom) {
  Settings s;
  // The toggles start switched on, so an "Off" under Selective can only come from the info level.
  s.hud_clocks = {true, true, true};
  s.hud_pos = true;
  s.hud_map_close = true;
  s.hud_margin = 35;
  s.info_detail = 1;  // Selective
  auto items = hud_page_items(s, 1.0f);
  ASSERT_EQ(items.size(), HUD_ROWS);
  EXPECT_EQ(items[0], "Speed and revs: On");
  EXPECT_EQ(items[1], "Total time: Off") << "Selective hides the race clock";
  EXPECT_EQ(items[2], "Lap time: On");
  EXPECT_EQ(items[5], "Position: Off");
  EXPECT_EQ(items[7], "Map view: Close");
  EXPECT_EQ(items[12], "Margin: 35%");
  EXPECT_EQ(items[13], "Back");
  // Level 0 turns off even the speed item, which Selective leaves on.
  s.info_detail = 0;
  EXPECT_EQ(hud_page_items(s, 1.0f)[0], "Speed and revs: Off");
  s.info_detail = 3;  // Custom: the player's own toggles
  // Clearing this one toggle turns Lap time off while Total time, hidden under Selective, is back
  // on. The toggles kept their values while the level overrode them.
  s.hud_clocks[1] = false;
  items = hud_page_items(s, 1.2f);
  EXPECT_EQ(items[1], "Total time: On");
  EXPECT_EQ(items[2], "Lap time: Off");
  // The text keeps the chosen 150 and adds the limit, rather than replacing the choice with 120.
  s.hud_scale = 150;
  EXPECT_EQ(hud_page_items(s, 1.2f)[11], "Scale: 150% (fits 120%)");
}

TEST(LeagueScreens, DatesAndBanners) {
  // The number reads as yyyymmdd. Month and day are padded to two digits but the year is not,
  // hence "0-00-00" for zero.
  EXPECT_EQ(league_date(20240131), "2024-01-31");
  EXPECT_EQ(league_date(19991205), "1999-12-05");
  EXPECT_EQ(league_date(0), "0-00-00");
  using K = kelvrun::league::SeasonOutcome;
  using O = kelvrun::league::LeagueOutcome;
  const std::pair<std::optional<O>, std::optional<std::string_view>> cases[] = {
      {std::nullopt, std::nullopt},
      {O{K::GoesOn, 3}, std::nullopt},
      {O{K::Promoted, 3}, "Promoted to Division 2!"},
      {O{K::Promoted, 2}, "Promoted to Division 1!"},
      {O{K::Promoted, 1}, "On to the final!"},
      {O{K::WonLeague, 3}, "You won the league!"},
      {O{K::SeasonOver, 3}, "Season over."},
      {O{K::Relegated, 3}, "Relegated."},
      {O{K::LostFinal, 3}, "You lost the final."},
  };
  // For a promotion the outcome's number is the division being left: 3 leads to Division 2, and 1
  // leads to the final. The other banners do not mention the number, and a league that goes on has
  // no banner.
  for (const auto& [outcome, text] : cases) EXPECT_EQ(league_banner(outcome), text);
}

TEST(LeagueScreens, GlowFadesToTheEllipse) {
  namespace rl = kelvrun::menu_modern::results_league;
  const kelvview::ui::vector::Point c = {100, 50};
  // At scale 2 the radii are 420 and 260, that is 210 and 130 times the scale.
  const float s = 2.0f;
  const std::pair<kelvview::ui::vector::Point, float> cases[] = {
      {{100, 50}, 0.2f},        // the centre
      {{100 + 210, 50}, 0.1f},  // halfway along the long radius
      {{100, 50 - 130}, 0.1f},  // halfway along the short one
      {{100 + 420, 50}, 0.0f},  // on the ellipse
      {{100, 50 + 400}, 0.0f},  // beyond it
  };
  for (const auto& [p, alpha] : cases) {
    // Alpha is 0.2 x (1 - d), with d the distance as a share of the radius: 210 / 420 gives 0.1.
    // Beyond the ellipse it stays at 0 instead of going negative, and the colour channels do not
    // change.
    const auto col = rl::glow_colour(c, s, p);
    EXPECT_NEAR(col[3], alpha, 1e-6f) << p[0] << "," << p[1];
    EXPECT_FLOAT_EQ(col[0], 1.0f);
    EXPECT_FLOAT_EQ(col[1], 0.549f);
    EXPECT_FLOAT_EQ(col[2], 0.196f);
  }
}

TEST_F(ClassicPages, LeagueScreensDrawTheLeagueOnlyWhenOneIsSelected) {
  using kelvrun::league::LeagueOutcome;
  using kelvrun::league::SeasonOutcome;
  const Screen screens[] = {Screen::League, Screen::LeagueTable, Screen::LeagueLoad,
                            Screen::LeagueResults};
  // Entering a league screen may read the saved leagues: the list is set after.
  const auto shown = [&](Screen s, std::vector<kelvrun::league::League> leagues,
                         std::optional<LeagueOutcome> outcome, size_t cursor = 0) {
    g.set_screen(s);
    g.league_play->leagues = std::move(leagues);
    g.league_play->league_cursor = 0;
    g.cursor = cursor;
    g.league_play->league_outcome = outcome;
    return vertices();
  };
  // Both sides of the loop's comparison use this same outcome, so the extra vertices must come
  // from the league itself.
  const LeagueOutcome relegated{SeasonOutcome::Relegated, 3};
  for (Screen s : screens)
    EXPECT_GT(shown(s, {league("Alpha")}, relegated), shown(s, {}, relegated)) << size_t(s);
  // The banner shows with an outcome that has one.
  EXPECT_GT(shown(Screen::LeagueResults, {league("Alpha")}, relegated),
            shown(Screen::LeagueResults, {league("Alpha")}, LeagueOutcome{}));
  // The load list stops at twelve rows; the facts still follow the cursor.
  std::vector<kelvrun::league::League> many;
  // One league more than the twelve rows, so the last one can be reached by the cursor but has no
  // row.
  for (int i = 0; i < 13; ++i) many.push_back(league(fmt::format("L{}", i)));
  // Cursor 12 is the thirteenth league, so this count is the twelve rows plus that league's facts.
  const size_t facts_of_13th = shown(Screen::LeagueLoad, many, std::nullopt, 12);
  const size_t thirteen_rows = shown(Screen::LeagueLoad, many, std::nullopt, 0);
  // With twelve leagues left, cursor 12 points past the end. The rows drawn stay the same, so a
  // lower count means the facts are gone.
  many.pop_back();
  EXPECT_LT(shown(Screen::LeagueLoad, many, std::nullopt, 12), facts_of_13th)
      << "a cursor past the list shows no facts";
  EXPECT_EQ(shown(Screen::LeagueLoad, many, std::nullopt, 0), thirteen_rows)
      << "the thirteenth league has no row";
}

TEST_F(ClassicPages, RankColumnsFollowTheKind) {
  g.rankings->rank_view.kind = 0;  // Best laptime: kind and track only
  // Deliberately past the four columns; with two offered, the focus must land on index 1.
  g.cursor = 5;
  auto cols = rank_columns(g);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_TRUE(cols[0].offered && cols[1].offered);
  EXPECT_FALSE(cols[2].offered || cols[3].offered);
  EXPECT_TRUE(cols[1].focused) << "the cursor clamps to the last offered column";
  EXPECT_FALSE(cols[2].focused);
  EXPECT_EQ(cols[1].choices.size(), g.installed->tracks.size());
  // For the league kind the second column lists divisions instead of tracks and uses another base
  // frame.
  g.rankings->rank_view.kind = kelvrun::front::RANK_LEAGUE;
  g.rankings->rank_view.difficulty = 7;
  g.cursor = 0;
  cols = rank_columns(g);
  EXPECT_EQ(cols[1].base_frame, 2u);
  EXPECT_EQ(cols[1].choices, (std::vector<std::string>{"Division 3", "Division 2&3", "Total"}));
  EXPECT_EQ(cols[3].selected, 1u) << "a byte of 4 or more selects Medium";
  // The highest value kept as it is; 7 above fell back to 1.
  g.rankings->rank_view.difficulty = 3;
  EXPECT_EQ(rank_columns(g)[3].selected, 3u) << "Beginner lies past the three names";
}

TEST(RecordingsScreen, WindowAndNames) {
  // The window starts 8 entries before the cursor once the cursor passes 8: 15 gives 7 and 9 gives
  // 1. A cursor beyond a short or empty list still gives 0.
  const std::tuple<size_t, size_t, size_t> cases[] = {{20, 15, 7}, {20, 0, 0}, {20, 8, 0},
                                                      {20, 9, 1},  {0, 3, 0},  {5, 40, 0}};
  for (const auto& [n, cursor, first] : cases)
    EXPECT_EQ(recordings_first(n, cursor), first) << n << " " << cursor;
  EXPECT_EQ(20 - recordings_first(20, 15), 13u) << "entries 7 to 19 shown";
  std::vector<DemoEntry> demos(2);
  demos[0].path = "/demos/Race one.QDE";
  // The byte 0xFF is not valid UTF-8. Such a file gets an empty name but keeps its entry, so names
  // and demos share the same indices.
  demos[1].path = std::string("/demos/bad\xFF.QDE");
  EXPECT_EQ(recording_names(demos), (std::vector<std::string>{"Race one.QDE", ""}));
}

TEST(PersonalScreen, SlotsWindowAndCaret) {
  // Rows 14 to 16 are the car colours, left out while the flag is false; that makes 18 rows
  // instead of 21.
  std::vector<size_t> off;
  for (size_t r = 0; r <= 13; ++r) off.push_back(r);
  for (size_t r = 17; r <= 20; ++r) off.push_back(r);
  EXPECT_EQ(personal_slots(0, 21, false), off);
  EXPECT_EQ(personal_slots(0, 21, true).size(), 21u);
  // The end of the range is exclusive, so 14 to 17 covers just the three hidden rows.
  EXPECT_TRUE(personal_slots(14, 17, false).empty());
  const auto on = personal_slots(0, 21, true);
  // Eighteen rows fit, so the window moves once the cursor passes 17: 20 gives 3. Row 99 is not in
  // the list and gives 0.
  const std::pair<size_t, size_t> windows[] = {{0, 0}, {17, 0}, {18, 1}, {20, 3}, {99, 0}};
  for (const auto& [cursor, first] : windows)
    EXPECT_EQ(personal_first(on, cursor), first) << cursor;
  // The window follows the cursor's position in the list, not its row number: with the colours
  // hidden, row 20 is at position 17, the last that fits.
  EXPECT_EQ(personal_first(off, 20), 0u) << "eighteen rows all fit";
  // The caret changes state every third of a second, starting shown: 0.34 is in the second third,
  // 0.67 in the third.
  const std::pair<double, bool> caret[] = {{0.0, true},   {0.3, true},  {0.34, false},
                                           {0.66, false}, {0.67, true}, {1.0, false}};
  for (const auto& [t, shown] : caret) EXPECT_EQ(caret_shown(t), shown) << t;
  EXPECT_EQ(personal_label(3), "Key 0:");
  EXPECT_EQ(personal_label(16), "Car colour 3:");
}

namespace {

// Whether a quad of the layer has a corner at (x, y).
bool corner_at(const kelvview::ui::UiLayer& layer, float x, float y) {
  // Exact comparison works because the positions looked for are whole numbers, which a float holds
  // exactly.
  for (const auto& v : layer.vertices)
    if (v.pos[0] == x && v.pos[1] == y) return true;
  return false;
}
// Whether any quad has its top edge on y.
bool row_at(const kelvview::ui::UiLayer& layer, float y) {
  // Any vertex on y matches, bottom edges included, so a false result rules out both kinds of
  // edge.
  for (const auto& v : layer.vertices)
    if (v.pos[1] == y) return true;
  return false;
}

}  // namespace

TEST_F(ClassicPages, GfxOptionsPageRowsScrollMarksAndNotes) {
  const kelvview::ui::Canvas canvas{640.0f, 400.0f, true};
  g.screen = Screen::PauseGfx;
  g.cursor = 0;
  // Custom detail: the Screen page's 21 rows put y0 at 110 + 21 x 13 = 383,
  // so the help lines are left out and the key help stands there.
  g.prefs->settings.detail_mode = CUSTOM_DETAIL;
  // Without a snapshot the page drawn is the Screen page.
  g.prefs->display_snapshot.reset();
  auto page = draw_gfx_options_page(g, canvas);
  EXPECT_TRUE(row_at(page, 106 + 20 * 13)) << "the 21st row";
  EXPECT_TRUE(corner_at(page, 130, 383)) << "the key help";
  EXPECT_FALSE(corner_at(page, 130, 364)) << "no buttons on the Screen page";
  // Not Custom: eight rows, then help lines and the key help below them.
  g.prefs->settings.detail_mode = 1;
  page = draw_gfx_options_page(g, canvas);
  EXPECT_TRUE(row_at(page, 106 + 7 * 13));
  // Row index 8 would stand at y 210, one step below the eighth row at 197.
  EXPECT_FALSE(row_at(page, 106 + 8 * 13)) << "rows after Detail mode wait for Custom";
  // The Detail page in the Remaster mode: 31 rows, the cursor on the 20th
  // shows rows 12 to 26 with both scroll marks.
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  // Taken after the mode change, so snapshot and settings agree until the resolution is changed
  // below.
  g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
  g.prefs->display_snapshot->page = 2;
  g.cursor = 20;
  page = draw_gfx_options_page(g, canvas);
  EXPECT_TRUE(corner_at(page, 116, 106)) << "^";
  // Detail rows are 14 apart, not 13. Rows 12 to 26 make fifteen, so the lower mark stands beside
  // the last one, at 106 + 14 x 14 = 302.
  EXPECT_TRUE(corner_at(page, 116, 106 + 14 * 14)) << "v";
  EXPECT_TRUE(corner_at(page, 130, 364)) << "the buttons";
  g.cursor = 1;
  page = draw_gfx_options_page(g, canvas);
  EXPECT_FALSE(corner_at(page, 116, 106)) << "no ^ at the top";
  // A resolution chosen on the Display page and not applied yet adds the
  // note after Cancel.
  g.prefs->display_snapshot->page = 1;
  // Counted while the resolutions still agree. Page and cursor stay the same for the next draw, so
  // the growth comes from the changed resolution alone.
  const size_t applied = draw_gfx_options_page(g, canvas).vertices.size();
  g.prefs->display_snapshot->display.resolution = {640, 480};
  page = draw_gfx_options_page(g, canvas);
  EXPECT_GT(page.vertices.size(), applied);
  EXPECT_TRUE(row_at(page, 365)) << "(not applied yet)";
}
