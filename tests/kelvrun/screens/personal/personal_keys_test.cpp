// The personal and statistics pages' keys: the classic rows the car colour
// switch hides, the confirmation and intro rows, the colour strip, the
// modern colour picker's undo and the statistics pages.
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "menu_keys.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvview::render::GraphicsMode;
using K = kelvrun::controls::KeyCode;
using kelvview::procgen::PaintFinish;

using kelv_test::take_sounds;
using kelv_test::target;

namespace {

Game personal_game(bool modern) {
  Game g;
  g.prefs->settings.view.graphics_mode = modern ? GraphicsMode::Remaster : GraphicsMode::Classic;
  g.prefs->settings.view.modern_menu = true;
  g.apply_bindings();
  g.set_screen(Screen::Personal);
  g.screen_time = 1.0f;
  return g;
}

}  // namespace

TEST(PersonalKeys, ClassicRows) {
  namespace s = sound;
  struct Case {
    const char* what;
    bool car_colours;
    size_t cursor;
    K key;
    size_t want_cursor;
    std::vector<uint32_t> sounds;
  };
  const Case cases[] = {
      {"down skips the hidden car colours", false, 13, K::ArrowDown, 17, {s::CURSOR_DOWN}},
      {"up skips them too", false, 17, K::ArrowUp, 13, {s::CURSOR_UP}},
      {"shown car colours are rows", true, 13, K::ArrowDown, 14, {s::CURSOR_DOWN}},
      {"up at the name is the end", false, 0, K::ArrowUp, 0, {s::CURSOR_END}},
      {"down at Back is the end", false, 20, K::ArrowDown, 20, {s::CURSOR_END}},
      {"arrows on the name", false, 0, K::ArrowRight, 0, {s::SELECT_ERROR}},
      {"select on the colour", false, 2, K::Enter, 2, {s::SELECT_ERROR}},
  };
  for (const Case& c : cases) {
    Game g = personal_game(false);
    g.prefs->settings.custom_car_colours = c.car_colours;
    g.cursor = c.cursor;
    take_sounds(g);
    g.on_key(c.key);
    EXPECT_EQ(g.cursor, c.want_cursor) << c.what;
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
  }
  // Confirmations wrap over Off, On, NoExit; the intro switch is not heard.
  Game g = personal_game(false);
  g.cursor = 17;
  g.prefs->settings.menu_confirmation = 2;
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.prefs->settings.menu_confirmation, 0u);
  g.on_key(K::ArrowLeft);
  EXPECT_EQ(g.prefs->settings.menu_confirmation, 2u);
  g.cursor = 18;
  g.prefs->settings.intro = true;
  take_sounds(g);
  g.on_key(K::ArrowLeft);
  EXPECT_FALSE(g.prefs->settings.intro);
  EXPECT_TRUE(take_sounds(g).empty());
  g.on_key(K::Enter);
  EXPECT_TRUE(g.prefs->settings.intro);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::SELECT_ERROR});
  // The car colours switch: Right turns it on, again is an error.
  g.cursor = 13;
  g.prefs->settings.custom_car_colours = false;
  g.on_key(K::ArrowRight);
  EXPECT_TRUE(g.prefs->settings.custom_car_colours);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::LIST_OUT});
  g.on_key(K::ArrowRight);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::SELECT_ERROR});
  // Statistics opens on its first page.
  g.cursor = 19;
  g.statistics->stats_page = 2;
  g.on_key(K::Enter);
  EXPECT_EQ(target(g), Screen::Statistics);
  EXPECT_EQ(g.statistics->stats_page, 0u);
}

TEST(PersonalKeys, StripColourStepsFromTheNearestCell) {
  Game g = personal_game(false);
  for (size_t i = 0; i < g.installed->colour_strip.size(); ++i)
    g.installed->colour_strip[i] = {uint8_t(i * 8), uint8_t(255 - i * 8), 40};
  auto cell = [&](size_t i) {
    const auto& c = g.installed->colour_strip[i];
    return Rgb{c[0], c[1], c[2]};
  };
  g.cursor = 2;
  // A colour nearest the second cell steps to the third; Left from the first wraps.
  g.prefs->settings.player_colour = Rgb{9, 245, 41};
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.prefs->settings.player_colour, cell(2));
  g.prefs->settings.player_colour = cell(0);
  g.on_key(K::ArrowLeft);
  EXPECT_EQ(g.prefs->settings.player_colour, cell(g.installed->colour_strip.size() - 1));
  // The car colours step on the same strip.
  g.prefs->settings.custom_car_colours = true;
  g.cursor = 15;
  g.prefs->settings.car_colours[1] = cell(5);
  g.on_key(K::ArrowLeft);
  EXPECT_EQ(g.prefs->settings.car_colours[1], cell(4));
}

TEST(PersonalKeys, ModernColourPickerBackRestoresColourAndFinish) {
  Game g = personal_game(true);
  g.prefs->settings.custom_car_colours = true;
  g.on_key(K::KeyE);  // LIVERY
  ASSERT_EQ(g.personal->personal_tab, 1u);
  g.cursor = 1;  // car colour 1
  const Rgb colour = g.prefs->settings.car_colours[0];
  const PaintFinish finish = g.prefs->settings.car_finish[0];
  g.on_key(K::Enter);
  ASSERT_TRUE(g.personal->colour_picker);
  g.on_key(K::ArrowDown);
  g.on_key(K::KeyE);  // the finish one up
  EXPECT_NE(g.prefs->settings.car_finish[0], finish);
  take_sounds(g);
  g.on_key(K::Escape);
  EXPECT_FALSE(g.personal->colour_picker);
  EXPECT_EQ(g.prefs->settings.car_colours[0], colour);
  EXPECT_EQ(g.prefs->settings.car_finish[0], finish);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::ESCAPE});
  EXPECT_EQ(target(g), Screen::Personal);  // the back key only closed the picker
  // Select keeps what the picker chose.
  g.on_key(K::Enter);
  g.on_key(K::ArrowDown);
  const Rgb picked = g.prefs->settings.car_colours[0];
  g.on_key(K::Enter);
  EXPECT_FALSE(g.personal->colour_picker);
  EXPECT_EQ(g.prefs->settings.car_colours[0], picked);
}

TEST(PersonalKeys, StatisticsPages) {
  Game g = personal_game(false);
  for (int i = 0; i < 20; ++i) g.statistics->stats.tracks["Track " + std::to_string(100 + i)] = {};
  g.set_screen(Screen::Statistics);
  g.screen_time = 1.0f;
  g.on_key(K::ArrowLeft);  // wraps to By car
  EXPECT_EQ(g.statistics->stats_page, 3u);
  g.on_key(K::ArrowDown);  // no cars: no scroll
  EXPECT_EQ(g.statistics->stats_scroll, 0u);
  g.on_key(K::ArrowLeft);  // By circuit: 20 circuits, 14 rows
  for (int i = 0; i < 10; ++i) g.on_key(K::ArrowDown);
  EXPECT_EQ(g.statistics->stats_scroll, 6u);
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.statistics->stats_page, 3u);
  EXPECT_EQ(g.statistics->stats_scroll, 0u);
  g.on_key(K::Escape);
  EXPECT_EQ(target(g), Screen::Personal);
  EXPECT_EQ(g.pending_screen ? g.pending_screen->cursor.value_or(0) : g.cursor, 19u);
}
