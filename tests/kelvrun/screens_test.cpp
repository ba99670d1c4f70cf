/*
 * Steps a Game through screen changes, idle time and demo races and checks the state left behind.
 * A change through change_screen or request_screen may wait in pending_screen while update runs
 * its fade down. set_screen switches within the call and runs the new screen's entry actions,
 * which can reset state or send the game on to a different screen. Tests therefore set a field
 * before the change when the entry has to read it, and after the change when the entry would
 * overwrite it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "kelvrun/controls/pads.hpp"
#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/front/screen_table.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvview/ui/previews.hpp"
#include "support/held_race_load.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvview::render::GraphicsMode;
namespace ctl = kelvrun::controls;

namespace {

// Five tracks and three cars in the classic look, where changes can fade. Track codes matter to
// the demo's choice of track: index 4 has code 400, which the draw does not pick.
Game menu_game() {
  Game g;
  const uint32_t codes[] = {100, 200, 300, 310, 400};
  for (uint32_t i = 0; i < 5; ++i)
    g.installed->tracks.push_back({i + 1, "Track " + std::to_string(i + 1), codes[i], 3, 0});
  for (uint32_t i = 0; i < 3; ++i) g.installed->cars.push_back({i + 1, "Car", 100});
  g.prefs->settings.view.graphics_mode = GraphicsMode::Classic;
  return g;
}

// Works on a game already under way: several tests switch the look halfway, and the next screen
// change or phase query follows the new setting.
void make_modern(Game& g) {
  g.prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
}

// The generator's step written out again, so that the expected numbers do not come from the code
// under test. Unsigned arithmetic wraps modulo 2 to the 32, which the sequence relies on.
uint32_t lcg(uint32_t x) {
  return x * 1103515245u + 12345u;
}

}  // namespace

TEST(ScreenMachine, FadeLandsOnTheUpdateAfterItRanOut) {
  Game g = menu_game();
  // The time already spent on a screen limits its fade, so it has to be at least 0.15 s here to
  // get the full 150 ms.
  g.screen_time = 1.0f;
  g.change_screen(Screen::Single);
  ASSERT_TRUE(g.pending_screen);
  EXPECT_EQ(g.pending_screen->fade_ms, 150.0f);
  const HeldKeys none;
  // The fade goes from 150 to 100, 50 and 0 ms, and the update that reaches 0 still leaves the old
  // screen up. The fourth update makes the change.
  for (int i = 0; i < 3; ++i) {
    g.update(0.05f, none);
    EXPECT_EQ(g.screen, Screen::Main) << i;
  }
  EXPECT_EQ(g.pending_screen->fade_ms, 0.0f);
  g.update(0.05f, none);
  EXPECT_EQ(g.screen, Screen::Single);
  EXPECT_FALSE(g.pending_screen);
  EXPECT_EQ(g.screen_time, 0.0f);
}

TEST(ScreenMachine, WhenAChangeFades) {
  struct Case {
    Screen from;
    float screen_time;
    bool modern;
    std::optional<float> fade;
  } cases[] = {
      {Screen::Main, 0.0f, false, std::nullopt},  // left in its first frame
      {Screen::Main, 0.04f, false, 40.0f},          {Screen::Options, 3.0f, false, 150.0f},
      {Screen::Main, 3.0f, true, std::nullopt},      // the modern menus never fade
      {Screen::Results, 3.0f, false, std::nullopt},  // not a fade screen
      {Screen::Pause, 3.0f, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    if (c.modern) make_modern(g);
    g.set_screen(c.from);
    // Set after set_screen, which starts screen_time again at 0 and would wipe the case's value.
    // 0.04 s then gives a 40 ms fade, and 3 s is capped at 150 ms.
    g.screen_time = c.screen_time;
    g.change_screen(Screen::Credits);
    if (c.fade) {
      ASSERT_TRUE(g.pending_screen);
      EXPECT_FLOAT_EQ(g.pending_screen->fade_ms, *c.fade);
      EXPECT_EQ(g.screen, c.from);
    } else {
      // Without a fade the change is complete when change_screen returns, with no update needed.
      EXPECT_FALSE(g.pending_screen);
      EXPECT_EQ(g.screen, Screen::Credits);
    }
  }
}

// Every screen's name and the sets it belongs to, in screen order: F a fade
// screen, B a backdrop screen in both menu styles, b only with the modern
// menus, R an in-race screen.
TEST(ScreenMachine, NamesAndSetsOfEveryScreen) {
  // Each row is matched to the Screen value with the same index, so a new screen needs its row at
  // the same place as in the enum.
  const std::pair<std::string_view, std::string_view> screens[] = {
      {"main", "Fb"},        {"single", "Fb"},       {"track", "FB"},       {"car", "F"},
      {"options", "Fb"},     {"graphics", "FB"},     {"sound", "FB"},       {"controls", "FB"},
      {"personal", "F"},     {"statistics", "F"},    {"pausegfx", "R"},     {"pausesfx", "R"},
      {"pausehud", "R"},     {"pausecontrols", "R"}, {"pausecam", "R"},     {"credits", "FB"},
      {"intro", ""},         {"leaguemovie", ""},    {"loading", ""},       {"race", "R"},
      {"pause", "R"},        {"results", ""},        {"rankings", "F"},     {"league", "Fb"},
      {"leaguetable", "FB"}, {"leagueload", "FB"},   {"leagueresults", ""}, {"replays", "FB"},
      {"analysis", "B"},     {"multi", "F"},
  };
  // Must stop the test rather than just fail it, since the loop uses the row index to read the
  // screen tables.
  ASSERT_EQ(std::size(screens), kelvrun::SCREEN_COUNT);
  for (size_t i = 0; i < std::size(screens); ++i) {
    const auto [name, sets] = screens[i];
    const Screen s = Screen(i);
    const auto in = [&](char c) { return sets.find(c) != std::string_view::npos; };
    EXPECT_EQ(kelvrun::SCREEN_NAMES[i], name);
    EXPECT_EQ(kelvrun::screen_from_name(name), s) << name;
    EXPECT_EQ(is_fade_screen(s), in('F')) << name;
    EXPECT_EQ(is_backdrop_screen(s, false), in('B')) << name;
    EXPECT_EQ(is_backdrop_screen(s, true), in('B') || in('b')) << name;
    EXPECT_EQ(is_race_screen(s), in('R')) << name;
    const ScreenEntry& e = screen_entry(s);
    EXPECT_TRUE(e.classic_draw && e.modern_draw) << name << " is drawn in both looks";
    // The comparison works both ways: an in-race screen must use race_layers for both looks, and a
    // screen that uses it for both must be marked as in-race.
    EXPECT_EQ(e.in_race, e.classic_draw == race_layers && e.modern_draw == race_layers) << name;
  }
  EXPECT_EQ(kelvrun::screen_from_name("Main"), std::nullopt);  // small letters only
  EXPECT_EQ(kelvrun::SCREEN_VALUE_NAMES[size_t(Screen::PauseControls)], "PauseControls");
}

TEST(ScreenMachine, SecondRequestKeepsTheFadeAndDropsTheCursor) {
  Game g = menu_game();
  g.screen_time = 1.0f;
  // After 100 ms of the 150 ms fade, 50 ms are left. The second request replaces the target, goes
  // on with those 50 ms and clears cursor 3, which was meant for the first target.
  g.request_screen(Screen::Single, 3);
  g.update(0.1f, {});
  g.change_screen(Screen::Options);
  EXPECT_EQ(*g.pending_screen, (PendingScreen{Screen::Options, std::nullopt, 50.0f}));
}

TEST(ScreenMachine, CursorSnapsBothNeedles) {
  Game g = menu_game();
  g.set_screen(Screen::Options, 3);
  EXPECT_EQ(g.cursor, 3u);
  // Item 3 stands three quarters of the way along the sweep: 2.5639 + 3.2228 = 5.7866. The needle
  // is there at once, with no update to move it.
  EXPECT_FLOAT_EQ(g.menu->needle, 2.5638888f + 3 * 4.297f / 4);
  EXPECT_EQ(g.classic_look->classic_needle, g.classic_cursor());
  g.set_screen(Screen::Single, 9);
  EXPECT_FLOAT_EQ(g.menu->needle, 2.5638888f + 4.297f);  // beyond the last item: the sweep's end
  g.set_screen(Screen::Main);
  EXPECT_EQ(g.cursor, 0u);
  // A change without a cursor puts the needle at its home value, which is a separate constant from
  // the position worked out for an item.
  EXPECT_EQ(g.menu->needle, NEEDLE_HOME);
}

TEST(ScreenMachine, EveryChangeDrawsTwoStepsForTheScreen) {
  Game g = menu_game();
  g.menu_rng = 12345;
  const uint32_t s1 = lcg(12345), s2 = lcg(s1);
  g.set_screen(Screen::Single);
  EXPECT_EQ(g.menu_rng, s2);
  // Two steps folded into one: the multiplier is squared and the increment is multiplied by the
  // multiplier plus 1, both modulo 2 to the 32. Subtracting 740551042 is the same as adding
  // 3554416254.
  EXPECT_EQ(s2, 12345u * 3265436265u - 740551042u);
  // Bits 16 to 30 of each step are joined into a 30-bit number. It starts the screen's own
  // generator, whose next two steps make screen_seed in the same way, so the seed stays below 2 to
  // the 30.
  const uint32_t r = (((s1 >> 16) & 0x7fff) << 15) | ((s2 >> 16) & 0x7fff);
  const uint32_t t1 = lcg(r), t2 = lcg(t1);
  EXPECT_EQ(g.screen_rng, t2);
  EXPECT_EQ(g.screen_seed, (((t1 >> 16) & 0x7fff) << 15) | ((t2 >> 16) & 0x7fff));
  const uint32_t first = g.screen_seed;
  g.set_screen(Screen::Track);
  EXPECT_NE(g.screen_seed, first);
  EXPECT_LT(g.screen_seed, 1u << 30);
}

TEST(ScreenMachine, AnalysisNeedsTheModernMenusAndATrack) {
  Game g = menu_game();
  // Index 0 counts as a track, because the field is an optional and not a number with 0 for none.
  // The first fallback to Replays is therefore due to the classic look alone.
  g.analysis->track = 0;
  g.set_screen(Screen::Analysis);
  EXPECT_EQ(g.screen, Screen::Replays);
  make_modern(g);
  g.set_screen(Screen::Analysis);
  EXPECT_EQ(g.screen, Screen::Analysis);
  g.analysis->track.reset();
  g.set_screen(Screen::Analysis);
  EXPECT_EQ(g.screen, Screen::Replays);
}

TEST(ScreenMachine, LoadingRemembersWhereItCameFrom) {
  Game g = menu_game();
  g.set_screen(Screen::Car, 2);
  g.road->frozen = true;
  g.set_screen(Screen::Loading);
  EXPECT_EQ(g.return_screen, Screen::Car);
  EXPECT_EQ(g.return_cursor, 2u);
  EXPECT_FALSE(g.road->frozen);
  // Entering Loading from Loading must not record Loading itself as the way back, or leaving it
  // would lead nowhere else.
  g.set_screen(Screen::Loading);
  EXPECT_EQ(g.return_screen, Screen::Car);
}

TEST(ScreenMachine, EntryActions) {
  Game g = menu_game();
  g.prefs->settings.record_race = true;
  g.set_screen(Screen::Car);
  EXPECT_EQ(g.menu->rolls, (std::array<float, 3>{7.0f, 0.0f, 0.0f}));
  g.prefs->settings.cd_loop = false;
  // The song preview survives entry to the Sound screen and ends when Main is entered, so it has
  // to be set before the first change to show both.
  g.sound_page->preview_on = true;
  g.set_screen(Screen::Sound);
  EXPECT_TRUE(g.sound_page->preview_on);
  EXPECT_TRUE(g.menu->snap_digits);
  EXPECT_EQ(g.sound_page->loop_roll, 7.0f);
  g.set_screen(Screen::Main);
  EXPECT_FALSE(g.sound_page->preview_on);
  // Text left over from an earlier visit must not show again, so entry clears it.
  g.menu->multi_text = "hi";
  g.set_screen(Screen::Multi);
  EXPECT_FALSE(g.menu->multi_text);
  g.menu->controls_layouts = true;
  g.set_screen(Screen::Controls);
  EXPECT_FALSE(g.menu->controls_layouts) << "the task list has the focus on entry";
}

TEST(ScreenMachine, ResultsStartOnTheFirstHumanRow) {
  Game g = Game::load(kelv_test::sample_game_without_bodies_dir());
  ASSERT_TRUE(g.start_race());
  ASSERT_TRUE(g.road->race);
  // Refers into the race that is reset near the end of the test; neither this nor the iterator
  // taken from it may be used after that.
  const auto& cars = g.road->race->session.race.cars;
  ASSERT_GE(cars.size(), 3u);
  const auto human = std::ranges::find_if(cars, [](const auto& c) { return c.human; });
  ASSERT_NE(human, cars.end());
  const size_t mine = size_t(human - cars.begin());
  std::vector<size_t> others;
  for (size_t i = 0; i < cars.size(); ++i)
    if (!cars[i].human) others.push_back(i);
  ASSERT_GE(others.size(), 2u);
  // Replaces the finishing order with two computer cars followed by the human. The expected cursor
  // 2 is a row in this list and not the car's index in the race.
  g.road->results.clear();
  for (const size_t car : {others[0], others[1], mine}) {
    ClassRow row;
    row.car = car;
    g.road->results.push_back(row);
  }
  g.set_screen(Screen::Results);
  EXPECT_EQ(g.cursor, 2u);
  // A cursor given with the change wins; without a race the cursor starts at 0.
  g.set_screen(Screen::Results, 1);
  EXPECT_EQ(g.cursor, 1u);
  g.road->race.reset();
  g.set_screen(Screen::Results);
  EXPECT_EQ(g.cursor, 0u);
}

// Lap counts turn into list indices: 1, 3, 10, 12 and 25 laps give 0, 1, 3, 4 and 5. Quick race
// opens kind 2, while time attack and knockout both open kind 1. Difficulty 3 is kept in the
// modern menus and becomes 0 in the classic ones.
TEST(ScreenMachine, RankingsEntryChoosesItsView) {
  struct Case {
    GameKind kind;
    uint32_t laps;
    uint8_t difficulty;
    bool modern;
    uint8_t want_kind;
    size_t want_laps;
    uint8_t want_difficulty;
  } cases[] = {
      {GameKind::QuickRace, 12, 1, false, 2, 4, 1},
      {GameKind::TimeAttack, 1, 3, false, 1, 0, 0},  // beginner shows easy in the classic menus
      {GameKind::Knockout, 25, 3, true, 1, 5, 3},
      {GameKind::QuickRace, 10, 2, false, 2, 3, 2},
      {GameKind::QuickRace, 3, 2, false, 2, 1, 2},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    if (c.modern) make_modern(g);
    g.kind = c.kind;
    g.prefs->settings.laps = c.laps;
    g.prefs->settings.difficulty = c.difficulty;
    g.prefs->settings.track = 2;
    g.set_screen(Screen::Rankings);
    EXPECT_EQ(g.rankings->rank_view.kind, c.want_kind);
    EXPECT_EQ(g.rankings->rank_view.laps, c.want_laps) << c.laps;
    EXPECT_EQ(g.rankings->rank_view.difficulty, c.want_difficulty);
    EXPECT_EQ(g.rankings->rank_view.track, 2u);
    ASSERT_TRUE(g.rankings->rank_table);
    // The table is there straight after entry and has its ten entries although this game has raced
    // nothing.
    EXPECT_EQ(g.rankings->rank_table->entries.size(), 10u);
  }
}

TEST(ScreenMachine, MoviesWithoutTheArchive) {
  Game g = menu_game();
  testing::internal::CaptureStderr();
  // Each movie that cannot be opened writes one line and the queue moves on, so the whole intro
  // runs out inside this one call and ends on Main.
  g.set_screen(Screen::Intro);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "movie 0: no movies/movies.pak\nmovie 1: no movies/movies.pak\n"
            "movie 2: no movies/movies.pak\n");
  EXPECT_EQ(g.screen, Screen::Main);
  EXPECT_TRUE(g.movies->movie_queue.empty());

  // The league movie goes on to the standings (classic) or the league (modern).
  g.movies->movie_queue = {8};
  // Captured just to keep the missing-archive messages out of the test output; the text is thrown
  // away.
  testing::internal::CaptureStderr();
  g.set_screen(Screen::LeagueMovie);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g.screen, Screen::LeagueTable);
  EXPECT_TRUE(g.league_play->standings_after_movie);
  make_modern(g);
  g.set_screen(Screen::LeagueMovie);
  EXPECT_EQ(g.screen, Screen::League);
  EXPECT_EQ(g.cursor, 0u);
  // This flag outranks the modern menus' way to the league screen. It is used up by the change, so
  // the next league movie follows the usual path.
  g.league_play->league_to_main = true;
  g.set_screen(Screen::LeagueMovie);
  EXPECT_EQ(g.screen, Screen::Main);
  EXPECT_FALSE(g.league_play->league_to_main);
}

TEST(ScreenMachine, SlideOffsetFollowsTheFadePhase) {
  Game g = menu_game();
  // Set 1, slot 2: x from 100 (home) to 356, y from 40 to -216.
  const size_t at = 256 * 1 + 8 * 2;
  // Each set has 256 values and each slot 8, which makes 32 slots to a set. The four written here
  // are home x, away x, home y and away y.
  g.classic_look->sprite_pos.values[at + 0] = 100;
  g.classic_look->sprite_pos.values[at + 1] = 356;
  g.classic_look->sprite_pos.values[at + 2] = 40;
  g.classic_look->sprite_pos.values[at + 3] = -216;
  g.set_screen(Screen::Main);
  EXPECT_EQ(g.fade_phase(), 256u);
  // Phase 256 is fully away from home: 356 - 100 = 256 across and -216 - 40 = -256 down.
  EXPECT_EQ(g.slide_offset(1, 2), (std::pair{256.0f, -256.0f}));
  g.screen_time = 0.075f;
  EXPECT_EQ(g.fade_phase(), 128u);
  // 33 and 34 wrap to set 1 and slot 2, so the same values are read. The time of 75 ms is half of
  // the 150 ms slide and halves both offsets.
  EXPECT_EQ(g.slide_offset(33, 34), (std::pair{128.0f, -128.0f}));  // sets and slots wrap at 32
  g.screen_time = 2.0f;
  EXPECT_EQ(g.slide_offset(1, 2), (std::pair{0.0f, 0.0f}));
  g.change_screen(Screen::Single);  // sliding out: 150 ms of fade left is home
  g.update(0.1f, {});
  // 50 ms are left of 150, and 50 / 150 * 256 is cut to 85, which gives phase 171. Going out, the
  // phase grows as the fade runs down.
  EXPECT_EQ(g.fade_phase(), 256u - uint32_t(50.0f / 150.0f * 256.0f));
  make_modern(g);
  EXPECT_EQ(g.fade_phase(), 0u);
}

TEST(Update, ChordClocksAndPlayTime) {
  Game g = menu_game();
  g.update(0.1f, {ctl::KeyCode::ControlLeft, ctl::KeyCode::ShiftLeft, ctl::KeyCode::KeyC});
  EXPECT_TRUE(g.chord_held);
  // The chord ends as soon as one of its keys is up, here Shift, although Control and C are still
  // held.
  g.update(0.1f, {ctl::KeyCode::ControlLeft, ctl::KeyCode::KeyC});
  EXPECT_FALSE(g.chord_held);
  EXPECT_NEAR(g.clock, 0.2, 1e-6);
  EXPECT_NEAR(g.anim_time, 0.2f, 1e-6f);
  EXPECT_NEAR(g.statistics->stats.play_time, 0.2, 1e-6);
  EXPECT_NEAR(g.classic_look->glitch_ms, 200.0, 1e-3);
  g.set_screen(Screen::PauseHud);
  g.update(0.1f, {});
  EXPECT_NEAR(g.classic_look->glitch_ms, 200.0, 1e-3);  // stands still on the race screens
  // Play time goes on counting on this screen while the glitch clock waits.
  EXPECT_NEAR(g.statistics->stats.play_time, 0.3, 1e-6);
}

TEST(Update, DisplayRevertCountsDown) {
  Game g = menu_game();
  g.prefs->settings.fullscreen = true;
  // The settings to go back to are copied here, while fullscreen is still true. Turning it off
  // first would make the revert restore the wrong value.
  g.prefs->display_revert = {DisplayRevert::State::Open, 1, DisplaySettings::of(g.prefs->settings),
                             0.15f};
  g.prefs->settings.fullscreen = false;
  g.update(0.1f, {});
  EXPECT_TRUE(g.prefs->display_revert.open());
  EXPECT_FALSE(g.prefs->settings.fullscreen);
  // 0.15 s less the first 0.1 s leaves 0.05 s, so the window stays open once and runs out in this
  // update, which puts the old settings back.
  g.update(0.1f, {});
  EXPECT_FALSE(g.prefs->display_revert.open());
  EXPECT_TRUE(g.prefs->settings.fullscreen);
}

namespace {

// A rumble effect that keeps the gains it was given.
struct RecordedGains : ctl::RumbleEffect {
  // Keeps the whole list of gains and not just the last one, so a test can also see that nothing
  // more was sent.
  std::vector<float>* gains;
  explicit RecordedGains(std::vector<float>* g) : gains(g) {}
  std::expected<void, std::string> start() override { return {}; }
  void set_gain(float gain) override { gains->push_back(gain); }
};

}  // namespace

TEST(Update, LeavingTheRaceSendsTheRumbleDropAtOnce) {
  Game g = menu_game();
  std::vector<float> strong, weak;
  g.prefs->controls.rumble = {
      std::make_shared<ctl::PadEffect>(ctl::PadEffect{std::make_unique<RecordedGains>(&strong)}),
      std::make_shared<ctl::PadEffect>(ctl::PadEffect{std::make_unique<RecordedGains>(&weak)})};
  // These are the levels sent last. They have to differ from 0, or the drop to 0 would count as no
  // change and would not be sent.
  g.prefs->controls.last_rumble = {0.5f, 0.3f};
  g.road->rumble_state = {1.0f, 0.5f, 2.0f};
  g.set_screen(Screen::Results);
  g.update(0.01f, {});  // off the race screen the levels are 0: the drop is sent
  EXPECT_EQ(strong, (std::vector<float>{0.0f}));
  EXPECT_EQ(weak, (std::vector<float>{0.0f}));
  EXPECT_EQ(g.road->rumble_state.thump, 0.0f);
  EXPECT_EQ(g.road->rumble_state.kerb_phase, 0.0f);
  EXPECT_EQ(g.road->rumble_state.air_time, 0.0f);
  g.update(0.01f, {});
  EXPECT_EQ(strong.size(), 1u);  // nothing new to send
}

TEST(Attract, IdleMainMenuStartsADemoOnce) {
  Game g = menu_game();
  g.attract_demo->attract_armed = true;
  g.screen_time = 1.0f;
  // 1199 steps of 0.1 s make 119.9 s, just under the 120 s limit. Two more steps follow before the
  // check, because adding 0.1 in floating point does not land exactly on 120.
  for (int i = 0; i < 1199; ++i) g.update(0.1f, {});
  EXPECT_FALSE(g.attract_demo->attract);
  g.update(0.1f, {});
  g.update(0.1f, {});
  ASSERT_TRUE(g.attract_demo->attract);
  ASSERT_TRUE(g.pending_screen);
  EXPECT_EQ(g.pending_screen->target, Screen::Loading);
  const float idle = g.attract_demo->idle_time;
  g.update(0.1f, {});
  EXPECT_EQ(g.attract_demo->idle_time, idle);  // unchanged during the fade, no second start
  // The 150 ms fade drops to 50 and then to 0 in two updates, still on Main, and the next update
  // brings up Loading.
  g.update(0.1f, {});
  EXPECT_EQ(g.screen, Screen::Main);
  g.update(0.1f, {});
  EXPECT_EQ(g.screen, Screen::Loading);
  EXPECT_EQ(g.prefs->settings.info_detail, 0u);
  EXPECT_FALSE(g.prefs->settings.hud_map);
  EXPECT_TRUE(g.attract_demo->attract_snapshot);

  // The demo changes display settings of the player, and the snapshot taken at its start brings
  // them back here. Passing true also sets the re-arm limit for the next demo; passing false, as
  // in the track test below, gives the usual idle limit.
  g.back_to_menu(true);
  EXPECT_FALSE(g.attract_demo->attract);
  EXPECT_EQ(g.attract_demo->idle_limit, ATTRACT_REARM_S);
  EXPECT_EQ(g.prefs->settings.info_detail, 2u);
  EXPECT_TRUE(g.prefs->settings.hud_map);
  EXPECT_FALSE(g.attract_demo->attract_snapshot);
  // Another screen restores the 120 s limit.
  g.set_screen(Screen::Options);
  g.update(0.1f, {});
  EXPECT_EQ(g.attract_demo->idle_limit, ATTRACT_IDLE_S);
}

// Four cases, one hold in each: 0 the open quit question, 1 the open display revert, 2 a race
// load, 3 a demo that is not armed.
TEST(Attract, TimerHoldsWhileSomethingWaits) {
  for (int which = 0; which < 4; ++which) {
    Game g = menu_game();
    g.attract_demo->attract_armed = which != 3;
    g.menu->quit_confirm.open = which == 0;
    g.prefs->display_revert.state =
        which == 1 ? DisplayRevert::State::Open : DisplayRevert::State::Closed;
    // Long enough that the revert window cannot run out during the update and let the timer go.
    g.prefs->display_revert.seconds_left = 1e9f;
    // A race load in progress (its result never comes).
    std::optional<kelvrun::jobs::Sender<LoadResult>> load;
    if (which == 2) {
      load.emplace(kelv_test::hold_race_load(g));
    }
    // A hold sets the idle time back to 0 and does not just pause it at 50, so the full wait
    // starts again afterwards.
    g.attract_demo->idle_time = 50.0f;
    g.update(0.1f, {});
    EXPECT_EQ(g.attract_demo->idle_time, 0.0f) << which;
  }
}

TEST(Attract, TrackChoice) {
  // The allowed list holds indices into codes. In the third case 399 may still be drawn, and index
  // 1 is missing because it was raced last.
  struct Case {
    std::vector<uint32_t> codes;
    std::optional<size_t> last;
    size_t selected;
    std::vector<size_t> allowed;
  } cases[] = {
      {{100, 410, 115}, 0, 2, {0}},        // the only eligible track, though last raced
      {{400, 115}, std::nullopt, 1, {1}},  // none eligible: the selected track
      {{100, 200, 399, 300}, 1, 0, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    // Six seeds from 1 to 36. The draw is random, so the test asks whether the result is in the
    // allowed list and not for one fixed track.
    for (uint32_t seed = 1; seed < 40; seed += 7) {
      Game g;
      for (uint32_t i = 0; i < c.codes.size(); ++i)
        g.installed->tracks.push_back({i + 1, "T", c.codes[i], 3, 0});
      g.road->race_track = c.last;
      g.prefs->settings.track = c.selected;
      g.menu_rng = seed;
      // The demo runs as a quick race whatever was chosen before. A kind other than quick race is
      // needed here to show that back_to_menu restores it.
      g.kind = GameKind::Knockout;
      g.start_attract(false, 0);
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), g.attract_demo->attract_track),
                c.allowed.end());
      EXPECT_EQ(g.kind, GameKind::QuickRace);
      g.back_to_menu(false);
      EXPECT_EQ(g.kind, GameKind::Knockout);
      EXPECT_EQ(g.attract_demo->idle_limit, ATTRACT_IDLE_S);
    }
  }
  Game g = menu_game();
  // With true the given index is used as it is, even though track 4 has code 400 and would not be
  // drawn.
  g.start_attract(true, 4);
  EXPECT_EQ(g.attract_demo->attract_track, 4u);
}

TEST(ScreenMachine, LeagueScreensStartAtTheLeagueInPlay) {
  Game g = menu_game();
  g.set_screen(Screen::LeagueTable);
  // With no league in play the table falls back to Division 3.
  EXPECT_EQ(g.league_play->shown_division, 3u);  // no league
  kelvrun::league::League lg;
  lg.places.resize(26);
  // The division shown comes from the human's place in the list, and place 4 is in Division 1.
  lg.places[4].human = true;
  g.league_play->leagues = {lg, lg};
  // The second of two equal leagues is in play, so the load screen's cursor has to be 1 and cannot
  // pass by starting at 0.
  g.league_play->league_cursor = 1;
  g.set_screen(Screen::LeagueTable);
  EXPECT_EQ(g.league_play->shown_division, 1u);
  g.set_screen(Screen::LeagueLoad);
  EXPECT_EQ(g.cursor, 1u);
}
