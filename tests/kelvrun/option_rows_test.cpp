/*
 * Checks how option rows, help lines and info panels turn game state into the words the menus
 * show. The row tests start from a game in the Remaster look, change its live settings or the
 * edited copy called shown, and compare the resulting view, whose value is a Choice, a Slider or a
 * Switch. The table tests walk the row numbers and require the row data, the page lists and the
 * step and reset functions to agree. The text tests use a measure based on byte counts, so
 * expected line breaks can be worked out by hand. No test shares a Game with another.
 */
#include <gtest/gtest.h>

#include <set>

#include "kelv-data/qde.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/option_table.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/glass/menu_text.hpp"

using namespace kelvrun::front;
using kelvview::render::GraphicsMode;
using View = OptionRowView;

namespace {

Game remaster_game() {
  Game g;
  g.prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
  return g;
}

// The index counts from 0. Rows that show a single bracketed value, such as "< B >", have one word
// and therefore index 0 whatever the setting is.
View::Choice words(std::vector<std::string> w, size_t i) {
  return {std::move(w), i};
}

// Ten units per byte.
float ten_per_byte(std::string_view s) {
  // Bytes are counted, not characters: an accented letter that takes two bytes in UTF-8 measures
  // 20.
  return 10.0f * float(s.size());
}

}  // namespace

TEST(OptionRows, Values) {
  // The setter gets both the game and the edited copy because rows read from different places:
  // monitor, resolution and screen mode come from the copy, the other rows here from the live
  // settings.
  struct Case {
    const char* what;
    std::function<void(Game&, Settings&)> set;
    GfxRow row;
    View::Choice want;
  } cases[] = {
      {"no monitors", [](Game&, Settings&) {}, GfxRow::Monitor, words({"< Default >"}, 0)},
      {"monitor past the list",
       [](Game& g, Settings& s) {
         // Index 5 with two names still has to give a real name, here the last one.
         g.installed->monitor_names = {"A", "B"}, s.monitor = 5;
       },
       GfxRow::Monitor, words({"< B >"}, 0)},
      {"frame limit 45", [](Game& g, Settings&) { g.prefs->settings.frame_limit = 45; },
       GfxRow::FrameLimit, words({"30", "60", "90", "120", "240", "Unlimited"}, 1)},
      {"frame limit 0", [](Game& g, Settings&) { g.prefs->settings.frame_limit = 0; },
       GfxRow::FrameLimit, words({"30", "60", "90", "120", "240", "Unlimited"}, 5)},
      {"aniso 1", [](Game& g, Settings&) { g.prefs->settings.view.anisotropy = 1; },
       GfxRow::TextureFilter, words({"Trilinear", "Aniso 2x", "4x", "8x", "16x"}, 0)},
      {"aniso 32", [](Game& g, Settings&) { g.prefs->settings.view.anisotropy = 32; },
       GfxRow::TextureFilter, words({"Trilinear", "Aniso 2x", "4x", "8x", "16x"}, 0)},
      {"aniso 8", [](Game& g, Settings&) { g.prefs->settings.view.anisotropy = 8; },
       GfxRow::TextureFilter, words({"Trilinear", "Aniso 2x", "4x", "8x", "16x"}, 3)},
      {"shadows off",
       [](Game& g, Settings&) {
         // With shadows off the row reads Off even though real_shadows is set; the second flag
         // counts only while the first is on.
         g.prefs->settings.view.shadows = false, g.prefs->settings.view.real_shadows = true;
       },
       GfxRow::Shadows, words({"Off", "Classic", "Real"}, 0)},
      {"shadows real", [](Game& g, Settings&) { g.prefs->settings.view.real_shadows = true; },
       GfxRow::Shadows, words({"Off", "Classic", "Real"}, 2)},
      {"classic look shadows",
       [](Game& g, Settings&) { g.prefs->settings.view.graphics_mode = GraphicsMode::Classic; },
       GfxRow::Shadows, words({"Off", "On"}, 1)},
      {"fog volumetric",
       [](Game& g, Settings&) {
         g.prefs->settings.view.fog_style = kelvview::render::FogStyle::Volumetric;
       },
       GfxRow::Fog, words({"Off", "Classic", "Enhanced", "Volumetric"}, 3)},
      {"flat shows as gouraud",
       [](Game& g, Settings&) {
         // The list has no word for Flat. With car_paint off it falls to Gouraud, index 0.
         g.prefs->settings.view.car_shading = kelvview::render::CarShading::Flat;
         g.prefs->settings.view.car_paint = false;
       },
       GfxRow::CarShading, words({"Gouraud", "Reflection", "Enhanced"}, 0)},
      {"enhanced paint", [](Game& g, Settings&) { g.prefs->settings.view.car_paint = true; },
       GfxRow::CarShading, words({"Gouraud", "Reflection", "Enhanced"}, 2)},
      {"delay off", [](Game& g, Settings&) { g.prefs->settings.checkpoint_delay = 0; },
       GfxRow::CheckpointDelay, words({"< off >"}, 0)},
      {"delay 10", [](Game& g, Settings&) { g.prefs->settings.checkpoint_delay = 10; },
       GfxRow::CheckpointDelay, words({"< 10 s >"}, 0)},
      {"brightness", [](Game& g, Settings&) { g.prefs->settings.view.brightness = 1.0f; },
       GfxRow::Brightness, words({"< 100% >"}, 0)},
      {"brightness 0.8", [](Game& g, Settings&) { g.prefs->settings.view.brightness = 0.8f; },
       GfxRow::Brightness, words({"< 80% >"}, 0)},
      {"resolution from shown",
       [](Game&, Settings& s) {
         // The live resolution is left alone here, so the expected text can come only from the
         // copy.
         s.resolution = {1920, 1080};
       },
       GfxRow::Resolution, words({"< 1920x1080 >"}, 0)},
      {"screen mode from shown", [](Game&, Settings& s) { s.fullscreen = true; },
       GfxRow::ScreenMode, words({"Window", "Fullscreen"}, 1)},
  };
  for (const Case& c : cases) {
    Game g = remaster_game();
    // Copied before the setter runs. A case that changes just the game leaves this copy at the
    // defaults, which shows that its row reads the live settings.
    Settings shown = g.prefs->settings;
    c.set(g, shown);
    const View v = option_value_name(g, c.row, shown);
    // std::get throws if the row holds a Slider or a Switch, so the kind of value is checked along
    // with the words.
    EXPECT_EQ(std::get<View::Choice>(v.value), c.want) << c.what;
    EXPECT_TRUE(v.caption.ends_with(":")) << c.what;
  }
}

TEST(OptionRows, SlidersAndSwitches) {
  Game g = remaster_game();
  auto& v = g.prefs->settings.view;
  v.post_aa = kelvview::render::PostAaKind::Off;
  v.post_aa_strength = 80;
  v.bloom = 0;
  v.ssao = 100;
  v.fog_strength = 200;
  v.view_distance = 0.3f;
  // Reads the live settings at each call, so the changes made through v further down show up
  // without building anything again.
  const auto slider = [&](GfxRow r) {
    return std::get<View::Slider>(option_value_name(g, r, g.prefs->settings).value);
  };
  // The text and the level are separate: with post AA off the text is "n/a", while strength 80
  // still gives a full slider.
  EXPECT_EQ(slider(GfxRow::PostAaStrength),
            (View::Slider{"n/a", 1.0f}));  // level follows the strength
  EXPECT_EQ(slider(GfxRow::Bloom), (View::Slider{"Off", 0.0f}));
  EXPECT_EQ(slider(GfxRow::Ssao), (View::Slider{"100%", 1.0f}));
  // Here 200 is the full level, while for Ssao it is 100. Each row has its own range.
  EXPECT_EQ(slider(GfxRow::FogStrength), (View::Slider{"200%", 1.0f}));
  // 0.3 is the bottom of the range, so the text reads 30% with the level at 0.
  EXPECT_EQ(slider(GfxRow::ViewDistance), (View::Slider{"30%", 0.0f}));
  v.post_aa = kelvview::render::PostAaKind::Taa;
  v.post_aa_strength = 30;
  EXPECT_EQ(slider(GfxRow::PostAaStrength).text, "4x");
  v.hdr = false;
  // The expected Switch is wrapped in the variant type, so the comparison covers which alternative
  // is held as well as its content.
  EXPECT_EQ(option_value_name(g, GfxRow::Hdr, g.prefs->settings).value,
            (std::variant<View::Choice, View::Slider, View::Switch>{View::Switch{false}}));
}

TEST(OptionRows, HudRowsAreEmptyAndClassicWording) {
  Game g = remaster_game();
  // From row 69 on, option_value_name gives an empty caption and an empty Choice. The number is a
  // position in GfxRow, so adding a row before it means raising it.
  for (size_t r = 69; r < GFX_ROW_COUNT; ++r) {
    const View v = option_value_name(g, GfxRow(r), g.prefs->settings);
    EXPECT_EQ(v, (View{"", View::Choice{}}));
  }
  // The game is still in the Remaster look. The classic wording comes from calling this function,
  // not from the graphics mode.
  const View sky = classic_option_lines(g, GfxRow::SkyImage, g.prefs->settings);
  EXPECT_EQ(sky.caption, "Background:");
  EXPECT_EQ(std::get<View::Choice>(sky.value).words,
            (std::vector<std::string>{"Blank", "Picture", "HDRI"}));
  const View plates = classic_option_lines(g, GfxRow::NamePlates, g.prefs->settings);
  EXPECT_EQ(std::get<View::Choice>(plates.value).words,
            (std::vector<std::string>{"Off", "Flat", "Transparent"}));
  EXPECT_EQ(classic_option_lines(g, GfxRow::CheckpointDelay, g.prefs->settings).caption,
            "Checkpoint displaytime:");
  EXPECT_EQ(classic_option_lines(g, GfxRow::Fog, g.prefs->settings).caption, "Fog:");
}

TEST(OptionRows, HelpLines) {
  // With two rows, cursor 0 is the selector, 1 and 2 are the rows and 3 is the button line.
  const std::vector<GfxRow> rows = {GfxRow::FrameLimit, GfxRow::Fog};
  EXPECT_EQ(
      option_help(true, 0, ten_per_byte, 0, 2, rows, false),
      (std::vector<std::string>{"The Remaster additions.",
                                "F9 switches the graphics mode at any time, in menus and races."}));
  EXPECT_EQ(option_help(false, 0, ten_per_byte, 0, 2, rows, false)[0],
            "Our graphics mode switch. Switch to Remaster for more.");
  // Cursor 3 is past both rows, so the button index decides the text: 2 is Cancel.
  EXPECT_EQ(
      option_help(true, 3, ten_per_byte, 2, 0, rows, false),
      (std::vector<std::string>{"Cancel: undo the changes since the last Apply and go back."}));
  // Row help broken at 470 units: 47 bytes a line here.
  const auto lines = option_help(true, 1, ten_per_byte, 0, 0, rows, false);
  // The first line is exactly 47 bytes, 470 units, so a line may fill the whole width. Adding "
  // race" would make it 520.
  EXPECT_EQ(lines, (std::vector<std::string>{"Caps the frame rate to save power and heat. The",
                                             "race simulation does not depend on it."}));
  for (const auto& l : lines) EXPECT_LE(ten_per_byte(l), HELP_WIDTH);
}

TEST(OptionTable, EveryListedRowCanBeShown) {
  Game g = remaster_game();
  // The same settings serve as both the live and the edited ones, as nothing is being changed
  // here.
  const RowInput in{g.prefs->settings, g.prefs->settings, "GPU", {}};
  size_t classic = 0, modern = 0;
  for (size_t r = 0; r < GFX_ROW_COUNT; ++r) {
    const OptionRow& d = option_row(GfxRow(r));
    // The table is looked up by row number, so its entries must stand in the order of GfxRow.
    EXPECT_EQ(size_t(d.row), r);
    EXPECT_FALSE(d.help.empty()) << r;
    // Page None marks a row that this menu does not list. The rows that do have a page are counted
    // for the comparison with the page lists below.
    if (d.classic.page != ClassicPage::None) {
      ++classic;
      EXPECT_TRUE(classic_view(in, d.row).caption.ends_with(":")) << r;
    }
    if (d.modern.page != ModernPage::None) {
      ++modern;
      EXPECT_FALSE(modern_view(in, d.row).label.empty()) << r;
    }
    // RenderDevice is the one row allowed to have no step function.
    EXPECT_TRUE(d.step || d.row == GfxRow::RenderDevice) << r;
  }
  size_t listed = 0;
  // The page lists together must hold as many rows as the table assigns to pages. A row left out
  // of its list, or a page missing here, makes the sums differ.
  for (ClassicPage p :
       {ClassicPage::Screen, ClassicPage::Display, ClassicPage::Detail, ClassicPage::Camera})
    listed += classic_page_rows(p).size();
  EXPECT_EQ(listed, classic);
  listed = 0;
  for (ModernPage p :
       {ModernPage::Display, ModernPage::Detail, ModernPage::Look, ModernPage::OnScreen,
        ModernPage::Map, ModernPage::Rivals, ModernPage::Camera})
    listed += modern_page_rows(p).size();
  EXPECT_EQ(listed, modern);
  // A number outside the table gives a row with empty help. Valid rows have help text, as checked
  // above, so the two can be told apart.
  EXPECT_EQ(option_row(GfxRow(200)).help, "");
}

// The defaults key puts back everything a row's step changed, but for the
// rows whose step also moves other settings (the detail presets, the HUD
// information level, the map switch).
TEST(OptionTable, DefaultUndoesAStep) {
  const std::set<GfxRow> wider = {GfxRow::DetailMode, GfxRow::RoadMap,     GfxRow::HudCluster,
                                  GfxRow::HudClock,   GfxRow::HudLapClock, GfxRow::HudBest,
                                  GfxRow::HudLap,     GfxRow::HudPos};
  for (size_t r = 0; r < GFX_ROW_COUNT; ++r) {
    const OptionRow& d = option_row(GfxRow(r));
    // Rows without a reset function have no default to return to and are passed over.
    if (!d.reset || wider.contains(d.row)) continue;
    // Both directions are tried because a value at the end of its range may not move one way, and
    // the reset would then have nothing to undo.
    for (bool left : {false, true}) {
      Game g = remaster_game();
      // Two monitors give the Monitor row somewhere to step to.
      g.installed->monitor_names = {"A", "B"};
      const Settings before = g.prefs->settings;
      Settings shown = g.prefs->settings;
      g.step_option(shown, d.row, left, false);
      // A step may write to the live settings or to the edited copy, so the reset gets both, with
      // the untouched copy as its source of defaults.
      d.reset(g.prefs->settings, shown, before);
      // Whole Settings are compared: a reset that misses a changed field, or alters another one,
      // fails.
      EXPECT_EQ(g.prefs->settings, before) << r << (left ? " left" : " right");
      EXPECT_EQ(shown, before) << r << (left ? " left" : " right");
    }
  }
}

TEST(MenuText, TimesAndFitting) {
  EXPECT_EQ(format_lap_time(0), "-");
  // Times are in milliseconds: 65330 is 1 minute, 5 seconds and 330 ms, cut to hundredths as 33.
  // The next check shows that an hour stays in minutes.
  EXPECT_EQ(format_lap_time(65330), "1:05,33");
  EXPECT_EQ(format_lap_time(3600000), "60:00,00");
  EXPECT_EQ(format_race_time(65330), "01:05:33");
  // Empty text still gives one empty line, not an empty list.
  EXPECT_EQ(wrap_words("", 50, ten_per_byte), (std::vector<std::string>{""}));
  // 50 units are five bytes. The long word measures 120 and gets a line to itself without being
  // cut, while "b c" measures 30 and stays together.
  EXPECT_EQ(wrap_words("a enormousword b c", 50, ten_per_byte),
            (std::vector<std::string>{"a", "enormousword", "b c"}));
  EXPECT_EQ(fit_words("short", 100, false, ten_per_byte), "short");
  // 40 units hold four letters. The flag chooses which end survives: true keeps the end of the
  // text, false the start.
  EXPECT_EQ(fit_words("Alexander", 40, true, ten_per_byte), "nder");
  EXPECT_EQ(fit_words("Alexander", 40, false, ten_per_byte), "Alex");
  EXPECT_EQ(fit_words("\xc3\xa9\xc3\xa9", 20, true, ten_per_byte), "\xc3\xa9");  // whole characters
  // "…" is three bytes: 30 units here.
  EXPECT_EQ(ellipsize_words("Monaco", 60, ten_per_byte), "Monaco");
  // The ellipsis takes 30 of the 59 units and leaves 29, enough for two letters. At 39 only 9 are
  // left, so no letter fits.
  EXPECT_EQ(ellipsize_words("Monaco", 59, ten_per_byte), "Mo\u2026");
  EXPECT_EQ(ellipsize_words("Monaco", 39, ten_per_byte), "\u2026");
}

TEST(InfoPanels, Lines) {
  Game g;
  const uint32_t codes[] = {100, 301, 115, 400};
  // Ids start at 1 but names at T0. settings.track and settings.car are positions in these lists,
  // not ids, so track 1 is "T1", whose id is 2.
  for (uint32_t i = 0; i < 4; ++i)
    g.installed->tracks.push_back({i + 1, "T" + std::to_string(i), codes[i], 3, 0});
  g.installed->cars = {{1, "Low", 50}, {2, "Mid", 100}, {3, "Top", 470}};
  g.prefs->settings.track = 1;
  g.prefs->settings.car = 1;
  g.prefs->settings.laps = 4;
  g.kind = GameKind::Knockout;
  InfoPanel p = race_info_lines(g);
  EXPECT_EQ(p[1].value, "T1");
  EXPECT_EQ(p[2].value, "Division 3");
  // This is the lap count. Knockout shows 7 although the setting holds 4.
  EXPECT_EQ(p[3].value, "7");
  g.prefs->settings.track = 2;
  EXPECT_EQ(race_info_lines(g)[2].value, "Bonus");
  // The cars cover three results: Mid reads Division 3, Top reads Final and Low gives an empty
  // text.
  EXPECT_EQ(car_info_lines(g)[2].value, "Division 3");
  g.prefs->settings.car = 2;
  EXPECT_EQ(car_info_lines(g)[2].value, "Final");
  g.prefs->settings.car = 0;
  EXPECT_EQ(car_info_lines(g)[2].value, "");
  EXPECT_EQ(car_info_lines(g)[5], (InfoLine{"Transmission:", "Automatic"}));

  // Ghost mode with an unknown track: the selected track, the recording's laps.
  g.kind = GameKind::Ghostmode;
  g.road->ghost_recording = kelv_data::qde::Qde::create("Nowhere", 9, 0, 0, {});
  p = race_info_lines(g);
  EXPECT_EQ(p[1].value, "T2");
  EXPECT_EQ(p[3].value, "9");
  EXPECT_EQ(p[5].value, "Off");

  // g.kind is still Ghostmode, so the panel must follow the cursor: 4 is Knockout, and 9 falls
  // back to Single race.
  g.cursor = 4;
  EXPECT_EQ(single_race_lines(g)[0].value, "Knockout");
  EXPECT_EQ(single_race_lines(g)[2].value, "7");
  g.cursor = 9;
  EXPECT_EQ(single_race_lines(g)[0].value, "Single race");

  // Without a league there are no lines at all. The result can be empty, which is why it is
  // asserted below before being dereferenced.
  EXPECT_FALSE(league_info_lines(g));
  kelvrun::league::League lg;
  lg.name = "L";
  lg.places.resize(26);
  lg.race_number = 5;  // past division 3's one track: its first
  g.league_play->leagues.push_back(lg);
  const auto l = league_info_lines(g);
  ASSERT_TRUE(l);
  EXPECT_EQ((*l)[1].value, "");
  EXPECT_EQ((*l)[2].value, "3");
  EXPECT_EQ((*l)[4].value, "0");
  EXPECT_EQ((*l)[5].value, "T0");
}
