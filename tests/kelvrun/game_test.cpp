/*
 * Drives a front-end Game directly and checks key and pad bindings, unlock counts, menu steps and
 * the files kept under the APPDATA folder. The state shared by the tests is prefs: settings holds
 * the player's choices, and apply_bindings() turns them into the layouts and pad tables in
 * prefs->controls. A test that edits the bindings in settings must therefore call apply_bindings()
 * again before it looks at the controls. The file tests point APPDATA at a temporary folder before
 * loading or saving, so the real user data stays out of reach.
 */
#include <gtest/gtest.h>

#include "kelv-sim/cheats.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/game/settings_words.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvview/ui/previews.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
namespace ctl = kelvrun::controls;
using ctl::Binding;
using ctl::KeyCode;

namespace {

// Gives the tests a game with eight tracks, eight cars and three horns, its bindings already
// applied. Selections in settings are zero-based indices into these lists, while the ids start at
// 1.
Game shipped_game() {
  Game g;
  // The codes decide what is listed and what is open. With all marks at zero, a quick race lists
  // the six tracks up to code 301 and opens only 100 and 101.
  const uint32_t codes[] = {100, 101, 200, 201, 300, 301, 310, 400};
  // The fourth value is the track's lap count, 3 + i, so choosing index 3 gives 6 laps. The tests
  // use this to see that laps follow the track.
  for (uint32_t i = 0; i < 8; ++i)
    g.installed->tracks.push_back({i + 1, "Track " + std::to_string(i + 1), codes[i], 3 + i, 0});
  const uint32_t car_codes[] = {100, 100, 200, 200, 300, 300, 310, 400};
  for (uint32_t i = 0; i < 8; ++i) g.installed->cars.push_back({i + 1, "Car", car_codes[i]});
  g.installed->horns.resize(3);
  g.apply_bindings();
  return g;
}

}  // namespace

// With no layouts present, apply_bindings() creates Custom at index 0 and Keyboard at index 1 with
// equal keys, and makes Keyboard the active one.
TEST(Bindings, FreshInstallGetsCustomAndKeyboard) {
  Game g;
  g.apply_bindings();
  ASSERT_EQ(g.prefs->controls.layouts.size(), 2u);
  EXPECT_EQ(g.prefs->controls.layouts[0].name, "Custom");
  EXPECT_EQ(g.prefs->controls.layouts[0].keys, g.prefs->controls.layouts[1].keys);
  EXPECT_EQ(g.prefs->controls.active, 1u);
  EXPECT_EQ(g.prefs->settings.control, "Keyboard");
  EXPECT_TRUE(g.prefs->settings.bind_overrides.empty());
  // Applying again adds nothing.
  g.apply_bindings();
  EXPECT_EQ(g.prefs->controls.layouts.size(), 2u);

  // The layout name is matched without regard to case and written back in the layout's own
  // spelling.
  g.prefs->settings.control = "KEYBOARD";
  g.apply_bindings();
  EXPECT_EQ(g.prefs->settings.control, "Keyboard");
  // A name that matches no layout falls back to Keyboard, index 1.
  g.prefs->settings.control = "Nope";
  g.apply_bindings();
  EXPECT_EQ(g.prefs->controls.active, 1u);
}

TEST(Bindings, OverridesAndPadTables) {
  Game g;
  // Overrides are keyed by the layout's name in lower case, then by control.
  g.prefs->settings.bind_overrides["keyboard"][ctl::HORN] =
      Binding::key(KeyCode::Space);  // equals the file
  g.prefs->settings.bind_overrides["keyboard"][ctl::BRAKE] = Binding::key(KeyCode::KeyB);
  // No layout has this name, yet its override must survive apply_bindings(), unlike the entry
  // below, which holds no binding and is dropped.
  g.prefs->settings.bind_overrides["gone"][0] = Binding::key(KeyCode::KeyG);
  g.prefs->settings.bind_overrides["empty"];
  g.prefs->settings.pad_binds[ctl::HORN] = ctl::PadIn::button(ctl::PadButton::DPadDown);
  // The values are percentages: 10 becomes a dead zone of 0.1, 150 a steering sensitivity of 1.5
  // and 50 a vibration of 0.5.
  g.prefs->settings.pad_tune = {10, 20, 150, 50};
  g.apply_bindings();
  const auto& kb = g.prefs->controls.active_layout();
  EXPECT_EQ(kb.keys[ctl::BRAKE], Binding::key(KeyCode::KeyB));
  // keys holds the binding in force, while file_keys keeps the layout's own one. Comparing the two
  // is what lets an override equal to the file be cleared.
  EXPECT_EQ(kb.file_keys[ctl::BRAKE], Binding::key(KeyCode::ArrowDown));
  EXPECT_FALSE(g.prefs->settings.bind_overrides.at("keyboard")[ctl::HORN]);
  EXPECT_TRUE(g.prefs->settings.bind_overrides.count("gone"));
  EXPECT_FALSE(g.prefs->settings.bind_overrides.count("empty"));
  EXPECT_FALSE(g.prefs->settings.bind_overrides.count("custom"));
  // Horn took DPadDown: InCarView loses that default.
  EXPECT_EQ(g.prefs->controls.pad_binds[ctl::HORN], ctl::PadIn::button(ctl::PadButton::DPadDown));
  EXPECT_FALSE(g.prefs->controls.pad_binds[ctl::IN_CAR_VIEW]);
  EXPECT_EQ(g.prefs->controls.pad_binds[ctl::OUT_CAR_VIEW],
            ctl::PadIn::button(ctl::PadButton::DPadUp));
  EXPECT_FLOAT_EQ(g.prefs->controls.stick_dead_zone, 0.1f);
  EXPECT_FLOAT_EQ(g.prefs->controls.steer_sensitivity, 1.5f);
  EXPECT_FLOAT_EQ(g.prefs->vibration, 0.5f);
}

TEST(Bindings, CaptureRefusesSwapsAndCopiesToCustom) {
  Game g;
  g.apply_bindings();
  // F5 is RearMirror's: refused, the capture stays open.
  g.bind_capture = BindCapture{ctl::HORN};
  g.capture_binding(ctl::HORN, Binding::key(KeyCode::F5));
  EXPECT_EQ(g.menu_sounds.back(), (MenuSound{0, sound::CONTROL_ERROR}));
  EXPECT_TRUE(g.bind_capture);
  // LeftArrow to Brake swaps with TurnLeft (classic screen: stays on Keyboard).
  g.capture_binding(ctl::BRAKE, Binding::key(KeyCode::ArrowLeft));
  EXPECT_EQ(g.menu_sounds.back(), (MenuSound{0, sound::CONTROL_SWITCH}));
  EXPECT_FALSE(g.bind_capture);
  EXPECT_EQ(g.prefs->settings.control, "Keyboard");
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::BRAKE], Binding::key(KeyCode::ArrowLeft));
  // Brake held ArrowDown before, so TurnLeft receives it in exchange for ArrowLeft and neither
  // control is left without a key.
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::TURN_LEFT],
            Binding::key(KeyCode::ArrowDown));
  // Modern controls page: the change goes to Custom.
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.screen = kelvrun::Screen::Controls;
  // The swap above closed the capture. The control is passed as an argument, so this call works
  // without an open one.
  g.capture_binding(ctl::HORN, Binding::key(KeyCode::KeyH));
  EXPECT_EQ(g.menu_sounds.back(), (MenuSound{0, sound::CONTROL_OK}));
  EXPECT_EQ(g.prefs->settings.control, "Custom");
  EXPECT_EQ(g.prefs->controls.active_layout().name, "Custom");
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::HORN], Binding::key(KeyCode::KeyH));
  // Custom takes over the keys of the layout that was active, so the swap made on Keyboard comes
  // along with the new horn key.
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::BRAKE], Binding::key(KeyCode::ArrowLeft));
  const auto& custom = g.prefs->settings.bind_overrides.at("custom");
  EXPECT_EQ(custom[ctl::HORN], Binding::key(KeyCode::KeyH));
  EXPECT_FALSE(custom[ctl::TURN_RIGHT]);  // equal to the file binding: cleared
}

TEST(Bindings, WindowKeyTests) {
  Game g;
  g.apply_bindings();
  EXPECT_TRUE(g.is_screenshot_key(KeyCode::F12));
  EXPECT_FALSE(g.is_screenshot_key(KeyCode::F11));
  EXPECT_TRUE(g.f9_is_free(KeyCode::F9));
  EXPECT_FALSE(g.f9_is_free(KeyCode::F8));
  // While text is being entered the function keys must not trigger window actions, so both checks
  // answer false until the entry is reset.
  g.text_entry = TextEntry{};
  EXPECT_FALSE(g.is_screenshot_key(KeyCode::F12));
  EXPECT_FALSE(g.f9_is_free(KeyCode::F9));
  g.text_entry.reset();
  g.prefs->settings.bind_overrides["keyboard"][ctl::HORN] = Binding::key(KeyCode::F9);
  // A binding made with either() from the left Shift key also answers to the right one.
  g.prefs->settings.bind_overrides["keyboard"][ctl::SCREENSHOT] =
      Binding::either(KeyCode::ShiftLeft);
  g.apply_bindings();
  EXPECT_FALSE(g.f9_is_free(KeyCode::F9));
  EXPECT_TRUE(g.is_screenshot_key(KeyCode::ShiftRight));
}

// Unlocks holds two pairs, listed and open, first for tracks and then for cars. The counts depend
// on the game kind, the marks and the player and team names.
TEST(Unlocks, CountsByKindAndMarks) {
  Game g = shipped_game();
  EXPECT_EQ(g.unlocked(), (Unlocks{8, 8, 8, 8}));  // no marks: everything
  g.kind = GameKind::LeagueRace;
  EXPECT_EQ(g.unlocked(), (Unlocks{8, 8, 7, 7}));  // regular cars only
  // Eight zero marks are not the same as no marks: now nothing has been earned, and only the two
  // cars with code 100 are open.
  g.unlock_marks = std::vector<uint8_t>(8, 0);
  EXPECT_EQ(g.unlocked(), (Unlocks{8, 8, 7, 2}));
  g.kind = GameKind::QuickRace;
  EXPECT_EQ(g.unlocked(), (Unlocks{6, 2, 7, 2}));
  // The unlock-all name pair of the name cheats, letter case ignored.
  g.prefs->settings.player_name = "OPEN SESAME!";
  g.prefs->settings.team_name = "All";
  EXPECT_EQ(g.unlocked(), (Unlocks{8, 8, 8, 8}));
}

TEST(Unlocks, SelectionSteps) {
  Game g = shipped_game();
  g.unlock_marks = std::vector<uint8_t>(8, 0);
  g.prefs->settings.track = 7;
  g.prefs->settings.car = 7;
  // Index 7 is locked for both lists, so each falls back to the last open entry, index 1, and the
  // laps become 3 + 1 = 4.
  g.clamp_to_unlocked();
  EXPECT_EQ(g.prefs->settings.track, 1u);
  EXPECT_EQ(g.prefs->settings.laps, 4u);
  EXPECT_EQ(g.prefs->settings.car, 1u);
  // Stepping is bounded by the listed tracks, not the open ones: six are listed, so it stops at
  // index 5 with 3 + 5 = 8 laps.
  g.step_track(10);  // past the listed tracks: the last listed
  EXPECT_EQ(g.prefs->settings.track, 5u);
  EXPECT_EQ(g.prefs->settings.laps, 8u);
  EXPECT_FALSE(g.menu_sound);
  // Already at the end, the step cannot move, and the error sound reports it.
  g.step_track(1);
  EXPECT_EQ(g.menu_sound, sound::SELECT_ERROR);
  // The cursor selects which row car_row_step() changes: row 2 is the horn, row 1 the gearbox.
  g.cursor = 2;
  g.prefs->settings.horn = 0;
  g.car_row_step(false);
  EXPECT_EQ(g.prefs->settings.horn, 2u);  // wraps to the last horn
  g.car_row_step(true);
  EXPECT_EQ(g.prefs->settings.horn, 0u);
  g.cursor = 1;
  g.car_row_step(true);
  EXPECT_TRUE(g.prefs->settings.manual);
}

TEST(GameFiles, LoadAndSaveSettings) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
  dir.write("Kelvrun/settings.cfg", "Track 8\nLaps 5\nControl custom\nHorn 9\nPlayerName  \n");
  dir.write("Kelvrun/stats.cfg", "Races 4\n");
  // An empty file named after a track is enough to set its mark; the content does not matter.
  dir.write("Kelvrun/League/Track 1.FLG", "");
  dir.write("Kelvrun/League/Track 2.FLG", "");
  Game g = shipped_game();
  g.load_settings();
  EXPECT_TRUE(g.prefs->keep_data);
  EXPECT_EQ(g.statistics->stats.races, 4u);
  ASSERT_TRUE(g.unlock_marks);
  EXPECT_EQ(*g.unlock_marks, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0}));
  // The marks of the first two tracks also open the pair with codes 200 and 201, so index 3 is the
  // last open one.
  EXPECT_EQ(g.prefs->settings.track, 3u);  // moved back to the last open track
  EXPECT_EQ(g.prefs->settings.laps, 6u);   // with its lap count
  // Horn 9 lies beyond the three installed horns and is brought back to the last, index 2.
  EXPECT_EQ(g.prefs->settings.horn, 2u);
  EXPECT_EQ(g.prefs->settings.control, "Custom");
  EXPECT_EQ(g.prefs->controls.active_layout().name, "Custom");

  g.prefs->settings.laps = 9;
  // The snapshot must be taken before the map is switched off. While it is held, save_settings()
  // writes its HUD choices, so the second game reads hud_map as true.
  g.attract_demo->attract_snapshot = AttractSnapshot{HudChoices::of(g.prefs->settings), 0};
  g.prefs->settings.hud_map = false;  // the attract demo's reduced HUD
  g.save_settings();
  Game h = shipped_game();
  h.load_settings();
  EXPECT_EQ(h.prefs->settings.laps, 9u);
  EXPECT_TRUE(h.prefs->settings.hud_map);
  g.statistics->stats.wins = 2;
  g.save_stats();
  EXPECT_EQ(kelvrun::stats::load(dir.path() / "Kelvrun" / "stats.cfg").wins, 2u);
}

// load_settings() is not called, so keep_data is still off and saving must not even create the
// folder.
TEST(GameFiles, NoDataWithoutKeepData) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
  Game g = shipped_game();
  g.save_settings();
  g.save_stats();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Kelvrun"));
}

TEST(GameFiles, UnreadableSettingsLineIsPassedOverAndTheFileKeptAside) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
  // One line that is not UTF-8 is passed over; the other lines still count.
  dir.write("Kelvrun/settings.cfg", "Laps 7 \xe9\nMusicVolume 44\nSFXVolume 33\n");
  Game g = shipped_game();
  g.load_settings();
  EXPECT_EQ(g.prefs->settings.laps, 3u);
  EXPECT_EQ(g.prefs->settings.music_volume, 44u);
  EXPECT_EQ(g.prefs->settings.sfx_volume, 33u);
  // Capturing starts after loading, so the text compared is only what save_settings() prints.
  testing::internal::CaptureStderr();
  g.save_settings();
  const auto path = dir.path() / "Kelvrun" / "settings.cfg";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            path.string() + ": not valid UTF-8 text; kept as " + path.string() + ".bad\n");
  // The copy must hold the original bytes, the bad one included, so that nothing the player wrote
  // is lost when the file is rewritten.
  EXPECT_EQ(kelvrun::files::read_text(dir.path() / "Kelvrun" / "settings.cfg.bad"),
            "Laps 7 \xe9\nMusicVolume 44\nSFXVolume 33\n");
  const auto text = kelvrun::files::read_text(path);
  EXPECT_TRUE(text->starts_with("// Kelvrun"));
  EXPECT_NE(text->find("\nSFXVolume 33\n"), std::string::npos);
}

TEST(GameFiles, UnlockMarksRefuseNamesLeavingTheFolder) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
  // This file makes the League folder exist, so a path through it to ../evil.FLG would really
  // resolve to the file below. The mark must stay 0 all the same.
  dir.write("Kelvrun/League/x", "");
  dir.write("Kelvrun/evil.FLG", "");
  Game g;
  g.prefs->keep_data = true;
  g.installed->tracks = {{1, "../evil", 100, 3, 0}, {2, "", 100, 3, 0}};
  g.load_unlock_marks();
  ASSERT_TRUE(g.unlock_marks);
  EXPECT_EQ(*g.unlock_marks, (std::vector<uint8_t>{0, 0}));
}
