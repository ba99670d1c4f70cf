// Keys, clicks and pad events through the front end: the dispatch layers, the
// answering sounds, what the menu actions change and what they save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "kelvrun/controls/pads_fake.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/requester.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "menu_keys.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvview::render::GraphicsMode;
namespace ctl = kelvrun::controls;
namespace fs = std::filesystem;
using K = ctl::KeyCode;

using kelv_test::take_sounds;
using kelv_test::target;

namespace {

// A game with five tracks and three cars held in memory, in the classic look. Tests that read or
// write files point APPDATA at a temporary folder first.
Game menu_game() {
  Game g;
  const uint32_t codes[] = {100, 200, 300, 310, 400};
  for (uint32_t i = 0; i < 5; ++i)
    g.installed->tracks.push_back({i + 1, "Track " + std::to_string(i + 1), codes[i], 3, 0});
  for (uint32_t i = 0; i < 3; ++i)
    g.installed->cars.push_back({i + 1, "Car " + std::to_string(i + 1), 100});
  g.prefs->settings.view.graphics_mode = GraphicsMode::Classic;
  g.apply_bindings();
  return g;
}

// Turns a menu_game to the modern look. The tests that open a screen call it before set_screen, so
// the screen opens in its modern form.
void make_modern(Game& g) {
  g.prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
}

// A file that cannot be opened reads as an empty string, so a search in it fails the test instead
// of throwing.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(MenuInput, KeysOnTheScreensAnswerWithTheirSounds) {
  namespace s = sound;
  // One row is a start screen and cursor, the keys pressed in order, and the screen, cursor and
  // sounds expected afterwards. An empty sound list is a check too: the key must stay silent.
  struct Case {
    const char* what;
    Screen screen;
    bool modern;
    size_t cursor;
    std::vector<K> keys;
    Screen want_screen;
    size_t want_cursor;
    std::vector<uint32_t> sounds;
  };
  const Case cases[] = {
      {"dial down", Screen::Main, false, 0, {K::ArrowDown}, Screen::Main, 1, {s::CURSOR_DOWN}},
      {"dial up at the first item", Screen::Main, false, 0, {K::ArrowUp}, Screen::Main, 0, {}},
      {"dial right stops at the last",
       Screen::Main,
       false,
       4,
       {K::ArrowRight},
       Screen::Main,
       4,
       {}},
      {"one player", Screen::Main, false, 0, {K::Enter}, Screen::Single, 1, {s::SELECT}},
      {"back to main from single",
       Screen::Single,
       false,
       3,
       {K::Backspace},
       Screen::Main,
       0,
       {s::ESCAPE}},
      {"keys in the fade do nothing",
       Screen::Main,
       false,
       0,
       {K::Enter, K::ArrowDown},
       Screen::Single,
       1,
       {s::SELECT}},
      {"delete plays nothing", Screen::Options, false, 2, {K::Delete}, Screen::Options, 2, {}},
      {"multi notice", Screen::Multi, false, 0, {K::Space}, Screen::Multi, 0, {s::SELECT_ERROR}},
      {"multi top", Screen::Multi, false, 0, {K::ArrowUp}, Screen::Multi, 0, {s::CURSOR_END}},
      {"difficulty steps",
       Screen::Options,
       false,
       4,
       {K::NumpadEnter},
       Screen::Options,
       4,
       {s::ARROW_RIGHT}},
      {"catch-up switch",
       Screen::Track,
       false,
       2,
       {K::ArrowLeft},
       Screen::Track,
       2,
       {s::SWITCH_OFF}},
      {"track rows wrap", Screen::Track, false, 0, {K::ArrowUp}, Screen::Track, 2, {s::CURSOR_UP}},
      {"last car",
       Screen::Car,
       false,
       0,
       {K::ArrowRight, K::ArrowRight, K::ArrowRight},
       Screen::Car,
       0,
       {s::ARROW_RIGHT, s::ARROW_RIGHT, s::SELECT_ERROR}},
      {"credits leave", Screen::Credits, false, 0, {K::Escape}, Screen::Main, 4, {s::ESCAPE}},
      {"classic pause escape", Screen::Pause, false, 3, {K::Escape}, Screen::Race, 3, {s::ESCAPE}},
      {"modern pause arms the hold",
       Screen::Pause,
       true,
       1,
       {K::Enter},
       Screen::Pause,
       1,
       {s::SELECT}},
      {"modern pause space does nothing",
       Screen::Pause,
       true,
       1,
       {K::Space},
       Screen::Pause,
       1,
       {s::SELECT_ERROR}},
      {"pause tab", Screen::Pause, true, 0, {K::KeyE}, Screen::PauseGfx, 0, {s::SELECT}},
      {"last pause tab", Screen::PauseHud, true, 0, {K::PageDown}, Screen::PauseHud, 0, {}},
  };
  for (const Case& c : cases) {
    // A new game for each row, so settings, sounds and open questions do not carry over.
    Game g = menu_game();
    if (c.modern) make_modern(g);
    g.set_screen(c.screen);
    g.cursor = c.cursor;
    g.screen_time = 1.0f;
    for (K k : c.keys) g.on_key(k);
    EXPECT_EQ(target(g), c.want_screen) << c.what;
    // A chosen screen waits in pending_screen until updates bring it in, and none run here. The
    // cursor it will open with is therefore read from there, or 0 when it names none: Enter on the
    // first dial item leaves Single waiting with cursor 1.
    EXPECT_EQ(g.pending_screen ? g.pending_screen->cursor.value_or(0) : g.cursor, c.want_cursor)
        << c.what;
    // Taking the sounds also empties the list, which is why other tests call this just to forget
    // the sounds made while setting up.
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
  }
}

TEST(MenuInput, ExitQuestionAndConfirmations) {
  struct Case {
    size_t confirmation;  // Off, On, NoExit
    std::vector<K> keys;
    bool quit;
    std::vector<uint32_t> sounds;
  };
  // With the setting on, Escape opens the question and a second key is needed to quit; with either
  // other value it quits at once and without a sound.
  const Case cases[] = {
      {1, {K::Escape}, false, {}},
      {1, {K::Escape, K::Enter}, false, {sound::SELECT}},  // No is chosen first
      {1, {K::Escape, K::ArrowUp, K::Enter}, true, {sound::ARROW_LEFT, sound::SELECT}},
      {1, {K::Escape, K::ArrowDown, K::Escape}, false, {sound::ARROW_RIGHT, sound::ESCAPE}},
      {0, {K::Escape}, true, {}},
      {2, {K::Escape}, true, {}},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    g.prefs->settings.menu_confirmation = c.confirmation;
    for (K k : c.keys) g.on_key(k);
    EXPECT_EQ(g.quit, c.quit) << c.confirmation << " " << c.keys.size();
    EXPECT_EQ(take_sounds(g), c.sounds) << c.confirmation << " " << c.keys.size();
  }
  // The question opens with No chosen, whatever was chosen before.
  Game asked = menu_game();
  asked.prefs->settings.menu_confirmation = 1;
  // Leaves Yes chosen from an earlier question. Opening must put the choice back to 1, No, or a
  // quick Escape and Enter would quit the game.
  asked.menu->quit_confirm.choice = 0;
  asked.on_key(K::Escape);
  EXPECT_TRUE(asked.menu->quit_confirm.open);
  EXPECT_EQ(asked.menu->quit_confirm.choice, 1);
  asked.on_key(K::Escape);
  EXPECT_FALSE(asked.menu->quit_confirm.open);
  EXPECT_FALSE(asked.quit);
  // A right click is Escape; on the loading screen a click does nothing.
  Game g = menu_game();
  g.prefs->settings.menu_confirmation = 0;
  g.set_screen(Screen::Loading);
  // Clicks reach the front end as key codes, and Escape stands for the right button.
  g.on_click(K::Escape);
  EXPECT_EQ(g.screen, Screen::Loading);
  g.set_screen(Screen::Main);
  g.on_click(K::Escape);
  EXPECT_TRUE(g.quit);
}

TEST(MenuInput, AChangedSettingIsWrittenOnceAlsoOnTheRace) {
  kelv_test::TempDir dir;
  // The settings path comes from APPDATA, so this must be set before settings_path is asked, and
  // it keeps the test away from the user's own file.
  kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
  Game g = menu_game();
  g.prefs->keep_data = true;
  const auto path = settings_path();
  ASSERT_TRUE(path);
  g.set_screen(Screen::Options);
  g.cursor = 4;
  g.on_key(K::Enter);  // medium -> hard
  ASSERT_TRUE(fs::exists(*path));
  EXPECT_NE(read(*path).find("Difficulty hard"), std::string::npos);
  // With the file removed, a later write shows itself by the file coming back.
  fs::remove(*path);
  g.on_key(K::ArrowUp);  // only the cursor moves: nothing is written
  EXPECT_FALSE(fs::exists(*path));

  // The pause page's volume on the race: written, and no sound at all.
  take_sounds(g);
  g.set_screen(Screen::Race);
  // Keys bound to a task in the layout in use belong to the race, so the layout is emptied to
  // leave F8 free to freeze it.
  g.prefs->controls.layouts[g.prefs->controls.active].keys.fill(std::nullopt);
  g.on_key(K::F8);
  EXPECT_TRUE(g.road->frozen);
  EXPECT_TRUE(take_sounds(g).empty());
  g.set_screen(Screen::PauseSfx);
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.prefs->settings.sfx_volume, 85u);
  // The file was removed above, so finding the new volume in it proves that the pause page wrote
  // it.
  EXPECT_NE(read(*path).find("SFXVolume 85"), std::string::npos);
}

TEST(MenuInput, BindingCaptureOnTheControlsScreens) {
  // Classic: Escape is bound to GameMenu like any key.
  Game g = menu_game();
  g.set_screen(Screen::Controls);
  g.cursor = 9;  // GameMenu
  g.on_key(K::Enter);
  ASSERT_TRUE(g.bind_capture);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT_CONTROL});
  g.on_key(K::Escape);
  EXPECT_FALSE(g.bind_capture);
  // GameMenu is the one task for which Escape is taken as the new key; for Horn below, the same
  // press ends the capture and leaves the binding alone.
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::GAME_MENU], ctl::Binding::key(K::Escape));

  // For another task Escape cancels.
  g.cursor = 6;  // Horn
  g.on_key(K::Enter);
  take_sounds(g);
  // Remembered before Escape, so the check holds whatever key the horn has by default.
  const auto horn = g.prefs->controls.active_layout().keys[ctl::HORN];
  g.on_key(K::Escape);
  EXPECT_FALSE(g.bind_capture);
  EXPECT_EQ(g.prefs->controls.active_layout().keys[ctl::HORN], horn);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::ESCAPE});

  // Modern: a pad button pressed during the capture becomes the task's pad
  // binding; keys never reach the menu meanwhile.
  Game m = menu_game();
  make_modern(m);
  ctl::FakePadDriver pads;
  // One connected pad with id 1; the presses below name it by that id.
  pads.state->pads = {{1, "Pad", std::nullopt, false}};
  m.prefs->controls.init_pads(pads.service());
  m.set_screen(Screen::Controls);
  m.cursor = ctl::HORN;
  m.on_key(K::Enter);
  ASSERT_TRUE(m.bind_capture);
  EXPECT_EQ(take_sounds(m), std::vector<uint32_t>{sound::SELECT});
  // The press waits in the fake driver until poll_input reads it, so nothing has changed between
  // these two lines.
  pads.press(1, ctl::PadButton::DPadDown);
  m.poll_input();
  EXPECT_FALSE(m.bind_capture);
  EXPECT_EQ(m.prefs->settings.pad_binds[ctl::HORN], ctl::PadIn::button(ctl::PadButton::DPadDown));
  // The d-pad also moves the menu cursor, so the capture has to take the press before the menu
  // sees it.
  EXPECT_EQ(m.cursor, size_t(ctl::HORN)) << "the d-pad did not move the menu";
  EXPECT_EQ(take_sounds(m), std::vector<uint32_t>{sound::SELECT});
  // Start cancels a pad capture.
  m.on_key(K::Enter);
  take_sounds(m);
  // Start is the way out of a pad capture, as Escape is for keys, and so it does not become a
  // binding here.
  pads.press(1, ctl::PadButton::Start);
  m.poll_input();
  EXPECT_FALSE(m.bind_capture);
  EXPECT_EQ(take_sounds(m), std::vector<uint32_t>{sound::ESCAPE});
}

TEST(MenuInput, HeldDpadRepeatsOnTheMenus) {
  Game g = menu_game();
  ctl::FakePadDriver pads;
  pads.state->pads = {{1, "Pad", std::nullopt, false}};
  g.prefs->controls.init_pads(pads.service());
  g.set_screen(Screen::Personal);
  // The times are handed to poll_input, so more than a second of holding is played through without
  // waiting.
  const auto t0 = std::chrono::steady_clock::now();
  pads.press(1, ctl::PadButton::DPadDown);
  std::vector<int> moved_at;
  for (int ms = 0; ms <= 1100; ms += 10) {
    const size_t before = g.cursor;
    g.poll_input(t0 + std::chrono::milliseconds(ms));
    if (g.cursor != before) moved_at.push_back(ms);
  }
  // The press moves at once, the first repeat comes after 400 ms, the next three 180 ms apart, and
  // from 940 on they come 70 ms apart. Polls are 10 ms apart and these times are multiples of 10,
  // so they come out exact.
  EXPECT_EQ(moved_at, (std::vector<int>{0, 400, 580, 760, 940, 1010, 1080}));
  EXPECT_TRUE(g.pad_last);
  for (uint32_t snd : take_sounds(g)) EXPECT_EQ(snd, sound::CURSOR_DOWN);
}

TEST(MenuInput, PadEventsOnTheLoadingAndRaceScreens) {
  // East (Escape of kind 0) on the race is not offered; Start (kind 1) pauses.
  Game g = menu_game();
  ctl::FakePadDriver pads;
  pads.state->pads = {{1, "Pad", std::nullopt, false}};
  g.prefs->controls.init_pads(pads.service());
  g.set_screen(Screen::Race);
  // East means back on the menus. On the race it must not open the pause menu, which is left to
  // Start.
  pads.press(1, ctl::PadButton::East);
  g.poll_input();
  EXPECT_EQ(target(g), Screen::Race);
  pads.press(1, ctl::PadButton::Start);
  g.poll_input();
  EXPECT_EQ(target(g), Screen::Pause);
}

TEST(TextEntry, LimitsAndAllowedCharacters) {
  struct Case {
    uint8_t mode;
    std::string typed;
    std::string want;
  };
  // The first number is which text is edited, and each has its own limit: 15 characters for 0,
  // four for 1 and 127 for 3. Characters that are not allowed are dropped before counting, so "AB
  // CDE" gives "ABCD" and not "AB C". The accented letter is two bytes and both are skipped, while
  // the "!" after it still arrives.
  const Case cases[] = {
      {0, "A very long name of twenty", "A very long nam"},
      {1, "AB CDE", "ABCD"},  // no space, four characters
      {3, std::string(130, 'k'), std::string(127, 'k')},
      {0, "caf\xc3\xa9!", "caf!"},  // outside printable ASCII: skipped
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    *g.entry_text(c.mode) = "";
    // The second value is the text to go back to on Escape; it is not shown by this test.
    g.text_entry = TextEntry{c.mode, ""};
    g.type_text(c.typed);
    EXPECT_EQ(*g.entry_text(c.mode), c.want) << int(c.mode);
  }
}

TEST(TextEntry, EndingAnEntry) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
  // An empty driver name comes back; a blank chat key is stored empty; Escape
  // undoes every typed character.
  Game g = menu_game();
  g.prefs->settings.player_name = "Ann";
  g.set_screen(Screen::Personal);
  g.cursor = 0;
  g.on_key(K::Enter);
  ASSERT_TRUE(g.text_entry);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT});
  // Three deletions empty "Ann". The spaces typed afterwards count as no name at all, so Enter
  // brings back the name the entry began with.
  g.on_key(K::Backspace), g.on_key(K::Backspace), g.on_key(K::Backspace);
  g.type_text("   ");
  g.on_key(K::Enter);
  EXPECT_FALSE(g.text_entry);
  EXPECT_EQ(g.prefs->settings.player_name, "Ann");

  g.prefs->settings.short_keys[2] = "gg";
  // Entry 5 edits short_keys[2]. Typing goes straight into the setting, so the old text has to be
  // kept in the entry for Escape to restore it.
  g.text_entry = TextEntry{5, "gg"};
  g.type_text(" wp");
  EXPECT_EQ(g.prefs->settings.short_keys[2], "gg wp");
  g.on_key(K::Escape);
  EXPECT_EQ(g.prefs->settings.short_keys[2], "gg");
  EXPECT_EQ(take_sounds(g).back(), sound::ESCAPE);

  g.text_entry = TextEntry{5, "gg"};
  // Unlike the driver name, a blank chat key is a valid choice: the spaces are cut and the empty
  // text is stored, not the "gg" from before.
  g.prefs->settings.short_keys[2] = "  ";
  g.on_key(K::NumpadEnter);
  EXPECT_EQ(g.prefs->settings.short_keys[2], "");
}

TEST(TextEntry, RecordedRaceIsSavedUnderItsNameWithoutOverwriting) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
  Game g = menu_game();
  g.prefs->keep_data = true;
  const auto demos = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(demos);
  // Goes through both steps of keeping a recording. The first Enter answers the question, and a
  // name appears in the recording as the sign that it is now being typed; the second Enter writes
  // the file and drops the recording. The call needs no other question open.
  auto keep = [&](std::string typed) {
    g.road->recorded_demo = RecordedDemo{
        kelv_data::qde::Qde::create("Track 1!", 3, 1, 0, blank_qde_slots()), std::nullopt, 0};
    g.on_key(K::Enter);  // "Save the recorded race?" Yes
    ASSERT_TRUE(g.road->recorded_demo && g.road->recorded_demo->name);
    g.type_text(typed);
    g.on_key(K::Enter);
    EXPECT_FALSE(g.road->recorded_demo);
  };
  // The dot, the question mark and the slash are dropped while letters, digits, spaces, the
  // underscore and the dash stay, so the typed name cannot lead out of the folder.
  keep("my run_1 - b.?/x");
  EXPECT_TRUE(fs::exists(*demos / "my run_1 - bx.QDE"));
  // The same name twice: the second file gets "-2" and the first is left as it was.
  keep("my run_1 - b");
  keep("my run_1 - b");
  EXPECT_TRUE(fs::exists(*demos / "my run_1 - b.QDE"));
  EXPECT_TRUE(fs::exists(*demos / "my run_1 - b-2.QDE"));
  // A blank name falls back to one made from the track, "Track 1!" without its space and its mark,
  // followed by a dash and more text. Just the start is compared, since the rest is not fixed by
  // this test.
  keep("   ");
  size_t stamped = 0;
  for (const auto& e : fs::directory_iterator(*demos))
    if (e.path().filename().string().starts_with("Track1-")) ++stamped;
  EXPECT_EQ(stamped, 1u);
  // No drops the recording unsaved.
  g.road->recorded_demo =
      RecordedDemo{kelv_data::qde::Qde::create("T", 3, 1, 0, blank_qde_slots()), std::nullopt, 0};
  // Yes is chosen first, so one step right is needed to reach No.
  g.on_key(K::ArrowRight);
  g.on_key(K::Enter);
  EXPECT_FALSE(g.road->recorded_demo);
}

TEST(TextEntry, LeagueNameInBothLooks) {
  // Modern: Escape still makes a league, named League and two letters A..Y.
  Game m = menu_game();
  make_modern(m);
  m.reset_league_name();
  m.on_key(K::Escape);
  ASSERT_EQ(m.league_play->leagues.size(), 1u);
  const std::string& name = m.league_play->leagues[0].name;
  // Six letters of "League" and the two random ones make eight.
  ASSERT_EQ(name.size(), 8u);
  EXPECT_EQ(name.substr(0, 6), "League");
  for (char c : name.substr(6)) EXPECT_TRUE(c >= 'A' && c <= 'Y') << name;
  // A typed name is kept as typed; its file stem holds only letters, digits and spaces.
  m.reset_league_name();
  // The entry starts with a suggested name; it is emptied so that the typed text stands alone.
  m.league_play->league_name.clear();
  m.type_text("../Up/Top");
  m.on_key(K::Enter);
  ASSERT_EQ(m.league_play->leagues.size(), 2u);
  // The shown name may hold dots and slashes because the file is named by its own stem, from which
  // they are removed.
  EXPECT_EQ(m.league_play->leagues[1].name, "../Up/Top");
  EXPECT_EQ(m.league_play->leagues[1].file.find_first_of("./\\"), std::string::npos);

  // Classic: Return asks "Create this league?" with No chosen.
  Game c = menu_game();
  c.set_screen(Screen::League);
  c.league_play->leagues.clear();
  c.cursor = 3;
  c.on_key(K::Enter);
  ASSERT_TRUE(c.text_entry);
  // Put in place of typing it, since this part is about the question that follows.
  c.league_play->league_name = "Kings";
  c.on_key(K::Enter);
  EXPECT_EQ(c.league_play->league_dialog.kind, 0);
  // 1 is No, so a second Return by accident creates nothing; ArrowLeft below moves to Yes.
  EXPECT_EQ(c.league_play->league_dialog.choice, 1);
  c.on_key(K::ArrowLeft);
  c.on_key(K::Enter);
  ASSERT_EQ(c.league_play->leagues.size(), 1u);
  EXPECT_EQ(c.league_play->leagues[0].name, "Kings");
  // Emptied after use, so the next league does not start with this one's name.
  EXPECT_EQ(c.league_play->league_name, "");
}

TEST(Requester, OnScreenKeyboard) {
  Game g = menu_game();
  make_modern(g);
  // Stands for a last input that came from a pad, which makes the text entry open with the
  // on-screen keyboard and its first key in focus.
  g.pad_last = true;
  g.prefs->settings.team_name = "";
  g.open_text_entry(1);
  ASSERT_EQ(g.menu->keyboard_focus, 0u);
  struct Step {
    K key;
    size_t focus;
    uint32_t snd;
  };
  // The keys are in rows of ten up to 39, with wider keys from 40 to 42 below. Left from 40 goes
  // to the end of the row above, 39, and Down from there reaches 42, the last key. Up from 42
  // gives 36 and not 39, because the wide keys do not line up one to one. A move that finds no key
  // leaves the focus and answers CURSOR_END.
  const Step steps[] = {
      {K::ArrowLeft, 0, sound::CURSOR_END},   {K::ArrowUp, 0, sound::CURSOR_END},
      {K::ArrowDown, 10, sound::CURSOR_DOWN}, {K::ArrowDown, 20, sound::CURSOR_DOWN},
      {K::ArrowDown, 30, sound::CURSOR_DOWN}, {K::ArrowDown, 40, sound::CURSOR_DOWN},
      {K::Enter, 40, sound::SELECT_ERROR},  // team tags take no space
      {K::ArrowLeft, 39, sound::CURSOR_UP},   {K::Enter, 39, sound::SELECT},
      {K::ArrowDown, 42, sound::CURSOR_DOWN}, {K::ArrowRight, 42, sound::CURSOR_END},
      {K::ArrowUp, 36, sound::CURSOR_UP},
  };
  for (const Step& s : steps) {
    g.on_key(s.key);
    EXPECT_EQ(g.menu->keyboard_focus, s.focus) << int(s.key);
    EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s.snd}) << int(s.key);
  }
  // Of the two Enters above one was refused, so the key at 39 is the whole text.
  EXPECT_EQ(g.prefs->settings.team_name, "?");
  g.on_key(K::F6);  // delete
  EXPECT_EQ(g.prefs->settings.team_name, "");
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT});
  // Nothing is left to delete, so the same key now answers with the error sound.
  g.on_key(K::F6);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT_ERROR});
  g.menu->keyboard_focus = requester::OSK_OK;
  g.on_key(K::Enter);
  EXPECT_FALSE(g.text_entry);
  // The keyboard closes with the entry; a focus left behind would keep the keyboard on the screen.
  EXPECT_FALSE(g.menu->keyboard_focus);
}

namespace {

// A finished three-car race of 20 laps on the modern results screen.
Game results_game() {
  Game g = menu_game();
  make_modern(g);
  g.kind = GameKind::QuickRace;
  kelv_sim::sheet::LapChart chart;
  chart.laps = 20;
  // Twenty laps of 3000 make 60000, and the cars finish one unit apart, so the classification
  // order is the car order 0, 1, 2.
  for (size_t car = 0; car < 3; ++car) {
    g.road->results.push_back({60000 + uint32_t(car), car, 0, 3000});
    kelv_sim::sheet::LapRow row;
    row.lap_times.assign(20, 3000);
    chart.rows.push_back(row);
  }
  // Goes in before the screen opens, so the LAPS and RACE CHART tabs have something to show.
  g.road->lap_chart = chart;
  g.set_screen(Screen::Results);
  g.screen_time = 1.0f;
  return g;
}

}  // namespace

TEST(MenuInput, ModernResultsTabsScrollAndHide) {
  namespace s = sound;
  // The cursor has two meanings here: the row on the classification, and the driver whose laps are
  // shown on the LAPS tab. That is why Right there moves it and sets the scroll back to 0.
  struct Case {
    const char* what;
    std::vector<K> keys;
    uint32_t tab, laps_scroll;
    size_t cursor;
    bool hidden;
    std::vector<uint32_t> sounds;
  };
  // Tabs: CLASSIFICATION, LAPS, RACE CHART.
  const Case cases[] = {
      {"previous tab at the first", {K::KeyQ}, 0, 0, 0, false, {}},
      {"next tab", {K::KeyE}, 1, 0, 0, false, {s::SELECT}},
      {"no tab past the last",
       {K::PageDown, K::PageDown, K::PageDown},
       2,
       0,
       0,
       false,
       {s::SELECT, s::SELECT}},
      {"down moves the classification cursor to the last row",
       {K::ArrowDown, K::ArrowDown, K::ArrowDown},
       0,
       0,
       2,
       false,
       {s::CURSOR_DOWN, s::CURSOR_DOWN}},
      {"down scrolls the laps", {K::KeyE, K::ArrowDown, K::ArrowDown}, 1, 2, 0, false, {s::SELECT}},
      {"right shows the next driver's laps from the top",
       {K::KeyE, K::ArrowDown, K::ArrowRight},
       1,
       0,
       1,
       false,
       {s::SELECT, s::SELECT}},
      {"right does nothing on the classification", {K::ArrowRight}, 0, 0, 0, false, {}},
      {"X hides the page", {K::KeyX}, 0, 0, 0, true, {}},
      {"a key while hidden only shows it again", {K::F6, K::KeyE}, 0, 0, 0, false, {}},
      {"a tab change scrolls back to the top",
       {K::KeyE, K::ArrowDown, K::KeyE, K::KeyQ},
       1,
       0,
       0,
       false,
       {s::SELECT, s::SELECT, s::SELECT}},
  };
  for (const Case& c : cases) {
    Game g = results_game();
    // Forgets what the set-up played, so the list holds the answers to the keys alone.
    take_sounds(g);
    for (K k : c.keys) g.on_key(k);
    EXPECT_EQ(g.screen, Screen::Results) << c.what;
    // None of these keys may start leaving the page, which would show here before the screen
    // itself changes.
    EXPECT_FALSE(g.pending_screen) << c.what;
    EXPECT_EQ(g.results_page->results_state[0], c.tab) << c.what;
    EXPECT_EQ(g.results_page->results_state[1], c.laps_scroll) << c.what;
    EXPECT_EQ(g.cursor, c.cursor) << c.what;
    // While the page is hidden, the next key brings it back and is used up by that: after F6 the E
    // does not change the tab and makes no sound.
    EXPECT_EQ(g.results_page->results_view, c.hidden) << c.what;
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
  }
  // Leaving a race that is not a league race goes to the main menu.
  Game g = results_game();
  g.on_key(K::Enter);
  EXPECT_EQ(target(g), Screen::Main);
}

TEST(MenuInput, ModernResultsOfALeagueRaceShowTheLeagueTabFirst) {
  Game g = results_game();
  g.kind = GameKind::LeagueRace;
  g.league_play->leagues.push_back({});
  g.league_play->league_cursor = 0;
  // An outcome still waiting is what gives the results their league tab; closing the round clears
  // it.
  g.league_play->league_outcome = kelvrun::league::LeagueOutcome{};
  g.on_key(K::KeyE);  // LAPS
  take_sounds(g);
  // From another tab Enter first turns to the league tab, so the player cannot leave without
  // seeing the standings.
  g.on_key(K::Enter);
  EXPECT_EQ(kelvrun::screens::results::current_tab(g), kelvrun::screens::results::LEAGUE);
  EXPECT_FALSE(g.pending_screen);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT});
  g.on_key(K::Escape);  // on the league tab: the round closes
  EXPECT_FALSE(g.league_play->league_outcome);
  EXPECT_EQ(target(g), Screen::League);
}

TEST(MenuInput, ModernRankingsKeys) {
  namespace s = sound;
  // The kinds are 0 best lap, 1 best race, 2 single race and 3 league. A key for a row that the
  // kind does not show must change nothing and stay silent, as C and Z do on best lap.
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<K> keys;
    uint8_t want_kind, want_difficulty;
    size_t want_track, want_laps;
    std::vector<uint32_t> sounds;
  };
  // Difficulty 0 (Easy) is second in Beginner, Easy, Medium, Hard.
  const Case cases[] = {
      {"no difficulty row on best lap", 0, {K::KeyC, K::KeyZ}, 0, 0, 0, 0, {}},
      {"C steps the difficulty up", 2, {K::KeyC}, 2, 1, 0, 0, {s::SELECT}},
      {"Z steps it down to Beginner and stops", 2, {K::KeyZ, K::F7}, 2, 3, 0, 0, {s::SELECT}},
      {"next view kind", 0, {K::KeyE}, 1, 0, 0, 0, {s::SELECT}},
      {"no kind past league", 3, {K::PageDown}, 3, 0, 0, 0, {}},
      {"down steps the circuit", 1, {K::ArrowDown}, 1, 0, 1, 0, {}},
      {"right steps the laps of a race view", 1, {K::ArrowRight, K::ArrowRight}, 1, 0, 0, 2, {}},
      {"right leaves the laps of best lap alone", 0, {K::ArrowRight}, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    make_modern(g);
    g.set_screen(Screen::Rankings);
    g.screen_time = 1.0f;
    // Set after the screen is open, so the row starts from these values whatever opening the
    // screen chose.
    g.rankings->rank_view.kind = c.kind;
    g.rankings->rank_view.difficulty = 0;
    g.rankings->rank_view.track = 0;
    g.rankings->rank_view.laps = 0;
    take_sounds(g);
    for (K k : c.keys) g.on_key(k);
    EXPECT_EQ(g.rankings->rank_view.kind, c.want_kind) << c.what;
    // Difficulties are stepped in the order shown and not by number: Beginner is stored as 3, so
    // one step down from 0 gives 3 and one step up gives 1.
    EXPECT_EQ(g.rankings->rank_view.difficulty, c.want_difficulty) << c.what;
    EXPECT_EQ(g.rankings->rank_view.track, c.want_track) << c.what;
    EXPECT_EQ(g.rankings->rank_view.laps, c.want_laps) << c.what;
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
    EXPECT_EQ(target(g), Screen::Rankings) << c.what;
  }
  Game g = menu_game();
  make_modern(g);
  g.set_screen(Screen::Rankings);
  g.screen_time = 1.0f;
  g.on_key(K::Escape);
  EXPECT_EQ(target(g), Screen::Main);
}

TEST(LeagueGlue, EmptyFolderGetsDefaultAndStemsComeFromTheName) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
  Game g = menu_game();
  g.prefs->keep_data = true;
  const auto league_dir = g.leagues_dir();
  ASSERT_TRUE(league_dir);
  // The folder exists but is empty, the case in which loading has to make a league by itself.
  fs::create_directories(*league_dir);
  g.load_leagues();
  ASSERT_EQ(g.league_play->leagues.size(), 1u);
  EXPECT_EQ(g.league_play->leagues[0].name, "Default");
  EXPECT_TRUE(fs::exists(*league_dir / "Default.LGF"));
  // The current day in UTC, as the system clock counts it. Year * 10000 + month * 100 + day puts
  // the parts side by side, so the fifth month's ninth day ends in 0509.
  const auto today = std::chrono::year_month_day{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  EXPECT_EQ(
      g.league_play->leagues[0].create_date,
      uint32_t(int(today.year())) * 10000 + unsigned(today.month()) * 100 + unsigned(today.day()));

  // A typed name is shown as typed; the file stem keeps only letters,
  // digits and spaces and never repeats another league's.
  struct Case {
    const char* typed;
    const char* stem;
  };
  // The leagues pile up in this order, and that matters. "../Cup/x" takes the stem Cupx, "Cup x"
  // differs by its space, and "cupx" matches the first when case is ignored, so it gets a 1.
  // "default" meets the league made above in the same way. Without this, two leagues would share a
  // file wherever file names ignore case.
  for (const Case c : {Case{"../Cup/x", "Cupx"}, Case{"Cup x", "Cup x"}, Case{"cupx", "cupx1"},
                       Case{"default", "default1"}}) {
    g.new_league(c.typed);
    EXPECT_EQ(g.league_play->leagues.back().name, c.typed);
    EXPECT_EQ(g.league_play->leagues.back().file, c.stem) << c.typed;
    // The new league becomes the chosen one, which is the last in the list.
    EXPECT_EQ(g.league_play->league_cursor, g.league_play->leagues.size() - 1);
    EXPECT_TRUE(fs::exists(*league_dir / (std::string(c.stem) + ".LGF"))) << c.typed;
  }
  // Deleting every league leaves a fresh "Default" one in play.
  while (g.league_play->leagues.size() > 1) g.delete_league(0);
  // Removing the last league is the special case: one must remain in play, so a new Default takes
  // its place in the list and on the disk.
  g.delete_league(0);
  ASSERT_EQ(g.league_play->leagues.size(), 1u);
  EXPECT_EQ(g.league_play->leagues[0].name, "Default");
  EXPECT_EQ(g.league_play->league_cursor, 0u);
  EXPECT_FALSE(fs::exists(*league_dir / "Cupx.LGF"));
  EXPECT_TRUE(fs::exists(*league_dir / "Default.LGF"));
}

namespace {

// The cursor index of a row on the modern page, as the key handler lists it.
std::optional<size_t> row_index(const Game& g, size_t page, GfxRow row) {
  // The cursor counts rows straight through the sections, and headings take no number. The rows
  // depend on the settings, so an index has to be looked up again after a setting changes.
  size_t i = 0;
  for (const OptionSection& sec : display_rows(g.screen, page, g.prefs->settings))
    for (GfxRow r : sec.rows) {
      if (r == row) return i;
      ++i;
    }
  return std::nullopt;
}

size_t row_count(const Game& g, size_t page) {
  size_t n = 0;
  for (const OptionSection& sec : display_rows(g.screen, page, g.prefs->settings))
    n += sec.rows.size();
  return n;
}

}  // namespace

TEST(MenuInput, ModernGraphicsPageKeys) {
  Game g = menu_game();
  make_modern(g);
  // Brightness, resolution, width and bloom are set away from their defaults, so that a reset of
  // one page can be told from a reset of both.
  g.prefs->settings.view.brightness = 1.5f;
  g.prefs->settings.resolution = {800, 600};
  g.prefs->settings.wide = false;
  g.prefs->settings.view.bloom = 7;
  g.set_screen(Screen::Graphics);
  g.screen_time = 1.0f;
  g.on_key(K::ArrowDown);  // the page opens its display snapshot
  ASSERT_TRUE(g.prefs->display_snapshot);
  ASSERT_EQ(g.prefs->display_snapshot->page, 0u);

  // Down on the last row wraps to the first, Up from the first to the last.
  const size_t n0 = row_count(g, 0);
  // Taken from the row list and not written as a number, since the number of rows follows the
  // settings.
  g.cursor = n0 - 1;
  g.on_key(K::ArrowDown);
  EXPECT_EQ(g.cursor, 0u);
  g.on_key(K::ArrowUp);
  EXPECT_EQ(g.cursor, n0 - 1);

  // R on the Display page: its rows back to their defaults under edit,
  // the menu style and the Detail page's rows kept.
  g.on_key(K::KeyR);
  EXPECT_FLOAT_EQ(g.prefs->settings.view.brightness, 1.0f);
  // The resolution under edit lives in the snapshot and is not yet in the settings, while
  // brightness goes into the settings at once. Bloom is a row of the Detail page, so it keeps its
  // 7.
  EXPECT_EQ(g.prefs->display_snapshot->display.resolution, (Resolution{1280, 720}));
  EXPECT_TRUE(g.prefs->display_snapshot->display.wide);
  EXPECT_TRUE(g.prefs->settings.view.modern_menu);
  EXPECT_EQ(g.prefs->settings.view.bloom, 7u);

  // Page Down turns to Detail and stays there; the cursor is held to its rows.
  g.cursor = 1000;
  g.on_key(K::PageDown);
  g.on_key(K::KeyE);
  EXPECT_EQ(g.prefs->display_snapshot->page, 1u);
  EXPECT_LT(g.cursor, row_count(g, 1));
  // R on the Detail page keeps the graphics mode.
  g.on_key(K::F6);
  // The graphics mode and the menu style decide which page this is, so a reset that touched them
  // would take the player off the modern page.
  EXPECT_EQ(g.prefs->settings.view.graphics_mode, GraphicsMode::Remaster);
  EXPECT_TRUE(g.prefs->settings.view.modern_menu);
  EXPECT_NE(g.prefs->settings.view.bloom, 7u);

  // Enter on the frame limit at 240 gives Unlimited.
  g.on_key(K::PageUp);
  const auto limit = row_index(g, 0, GfxRow::FrameLimit);
  ASSERT_TRUE(limit);
  g.cursor = *limit;
  // 240 is the last limit, and stepping on from it gives 0, which stands for Unlimited.
  g.prefs->settings.frame_limit = 240;
  g.on_key(K::Enter);
  EXPECT_EQ(g.prefs->settings.frame_limit, 0u);
  // Escape with the reset resolution still to apply asks first; Keep leaves
  // for the options dial with the new mode.
  g.on_key(K::Escape);
  ASSERT_TRUE(g.prefs->display_revert.open());
  EXPECT_EQ(target(g), Screen::Graphics);
  // The new mode is already in the settings while the question is open, so the player judges it
  // before choosing; Revert would have to undo it.
  EXPECT_EQ(g.prefs->settings.resolution, (Resolution{1280, 720}));
  g.on_key(K::ArrowLeft);  // from Revert to Keep
  g.on_key(K::Enter);
  EXPECT_FALSE(g.prefs->display_revert.open());
  EXPECT_EQ(target(g), Screen::Options);
  EXPECT_EQ(g.prefs->settings.resolution, (Resolution{1280, 720}));
}

TEST(MenuInput, TrackCarAndRaceScreenEdges) {
  namespace s = sound;
  // A knockout's laps are fixed; a locked track answers LOCKED_TRACK.
  {
    Game g = menu_game();
    g.kind = GameKind::Knockout;
    g.prefs->settings.laps = 5;
    g.locked_tracks = {0, 1};
    g.set_screen(Screen::Track);
    g.screen_time = 1.0f;
    // The laps row. Both directions are tried, so neither a step up nor a step down gets through.
    g.cursor = 1;
    g.on_key(K::ArrowRight);
    g.on_key(K::ArrowLeft);
    EXPECT_EQ(g.prefs->settings.laps, 5u);
    g.prefs->settings.track = 1;
    take_sounds(g);
    g.on_key(K::Enter);
    EXPECT_EQ(target(g), Screen::Track);
    EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::LOCKED_TRACK});
  }
  // In a league race: a bonus car is locked, and a car of a division above
  // the player's tier cannot be started.
  struct Case {
    const char* what;
    size_t car;
    size_t human_place;
    Screen want;
    std::vector<uint32_t> sounds;
  };
  const Case cases[] = {
      {"a Division 1 car from Division 3", 0, 20, Screen::Loading, {s::SELECT}},
      {"a Division 2 car from Division 3", 1, 20, Screen::Car, {s::SELECT_ERROR}},
      {"a Division 2 car from Division 2", 1, 12, Screen::Loading, {s::SELECT}},
      {"a bonus car is locked", 2, 0, Screen::Car, {s::LOCKED_CAR}},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    // Car 0 keeps 100, a Division 1 car; 200 here makes car 1 a Division 2 car.
    g.installed->cars[1].division = 200;
    g.installed->cars[2].division = 110;  // a bonus car
    g.kind = GameKind::LeagueRace;
    kelvrun::league::League lg;
    // The place of the human entry in the table decides the player's division: in the cases above
    // 20 is Division 3 and 12 is Division 2.
    lg.places.resize(26);
    lg.places[c.human_place].human = true;
    g.league_play->leagues.push_back(lg);
    g.league_play->league_cursor = 0;
    g.set_screen(Screen::Car);
    g.screen_time = 1.0f;
    g.prefs->settings.car = c.car;
    g.cursor = 0;
    take_sounds(g);
    g.on_key(K::Enter);
    EXPECT_EQ(target(g), c.want) << c.what;
    // The two refusals sound different: a locked bonus car answers LOCKED_CAR, and a car of the
    // wrong division answers SELECT_ERROR.
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
  }
  // F8 freezes the race unless the layout in use binds it to a task.
  Game g = menu_game();
  g.set_screen(Screen::Race);
  // A reference into the layout in use, so binding and clearing below take effect at once.
  auto& keys = g.prefs->controls.layouts[g.prefs->controls.active].keys;
  keys.fill(std::nullopt);
  g.on_key(K::F8);
  EXPECT_TRUE(g.road->frozen);
  keys[6] = ctl::Binding::key(K::F8);
  // Now bound to a task, F8 must not toggle: the race stays frozen from the press before.
  g.on_key(K::F8);
  EXPECT_TRUE(g.road->frozen);
  keys[6].reset();
  // The Pause key works the same switch, and here it lets the race go on.
  g.on_key(K::Pause);
  EXPECT_FALSE(g.road->frozen);
}

TEST(MenuInput, ModernPauseTakesETheStartOfACheatWordAsALetter) {
  struct Case {
    const char* typed;
    Screen want;
  };
  for (const Case c :
       {Case{"", Screen::PauseGfx}, Case{"p", Screen::Pause}, Case{"tulv", Screen::PauseGfx}}) {
    Game g = menu_game();
    make_modern(g);
    g.set_screen(Screen::Pause);
    g.screen_time = 1.0f;
    // The letters already typed decide what E is. After "p" it may still go on to a cheat word and
    // counts as a letter; after nothing, or after "tulv", it can't and turns to the next tab.
    g.cheats.typed = c.typed;
    g.on_key(K::KeyE);
    // Read straight from the screen, since pause tabs change at once and not through
    // pending_screen.
    EXPECT_EQ(g.screen, c.want) << c.typed;
    // PageDown is always the next tab.
    g.screen = Screen::Pause;
    g.on_key(K::PageDown);
    EXPECT_EQ(g.screen, Screen::PauseGfx) << c.typed;
  }
}

TEST(MenuInput, RankingsLeagueTableAndRecordingsEdges) {
  // Classic rankings: from single race to best lap on the difficulty row
  // leaves the cursor on the last row that remains.
  {
    Game g = menu_game();
    g.set_screen(Screen::Rankings);
    g.screen_time = 1.0f;
    g.rankings->rank_view.kind = 2;
    g.cursor = 0;
    // On the first row Left steps the kind down, 2 to 1 to 0.
    g.on_key(K::ArrowLeft);  // the kind row: single race -> best race
    g.on_key(K::ArrowLeft);  // -> best lap
    EXPECT_EQ(g.rankings->rank_view.kind, 0u);
    g.rankings->rank_view.kind = 2;
    g.cursor = 0;
    // Single race has four rows, so going up from row 0 wraps to row 3.
    g.on_key(K::ArrowUp);  // wraps to the difficulty row
    EXPECT_EQ(g.cursor, 3u);
    // Changes the kind under the cursor, which now points past the two rows that are left. The
    // next key must first bring it back to row 1.
    g.rankings->rank_view.kind = 0;  // best lap has rows 0 and 1 only
    g.on_key(K::ArrowRight);
    EXPECT_EQ(g.cursor, 1u);
  }
  // Modern league table: Right at division 0 is the end.
  {
    Game g = menu_game();
    make_modern(g);
    g.set_screen(Screen::LeagueTable);
    g.screen_time = 1.0f;
    g.league_play->shown_division = 0;
    take_sounds(g);
    g.on_key(K::ArrowRight);
    EXPECT_EQ(g.league_play->shown_division, 0u);
    EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::CURSOR_END});
    // Divisions run the other way round on this page: Left goes to the higher number.
    g.on_key(K::ArrowLeft);
    EXPECT_EQ(g.league_play->shown_division, 1u);
    EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SELECT});
  }
  // Classic recordings: Delete on the mode items does nothing; on the
  // player's demo it asks first, and No keeps the file.
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own);
  fs::create_directories(*own);
  const fs::path mine = *own / "mine.QDE";
  // One letter is no valid recording. The file is there to see whether it gets deleted, and the
  // list entry that points to it is put in by hand below.
  std::ofstream(mine) << "x";
  Game g = menu_game();
  g.prefs->keep_data = true;
  testing::internal::CaptureStderr();
  g.set_screen(Screen::Replays);  // the scan reports the placeholder file
  testing::internal::GetCapturedStderr();
  g.screen_time = 1.0f;
  std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> slots{};
  slots[0].used = true;
  g.recordings->demos = {{mine, kelv_data::qde::Qde::create("Track 1", 3, 0, 0, slots)}};
  // One row for the one recording; the two lists have to stay the same length.
  g.recordings->demo_rows.resize(1);
  take_sounds(g);
  // The cursor is still on the mode items, where there is no file to delete.
  g.on_key(K::Delete);
  EXPECT_FALSE(g.recordings->delete_demo_dialog.open);
  EXPECT_TRUE(take_sounds(g).empty());
  g.on_key(K::ArrowRight);  // into the list
  EXPECT_EQ(g.recordings->recordings_column, 2u);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::LIST_IN});
  g.on_key(K::Delete);
  EXPECT_TRUE(g.recordings->delete_demo_dialog.open);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::REQUESTER});
  g.on_key(K::Enter);  // No is chosen first
  EXPECT_FALSE(g.recordings->delete_demo_dialog.open);
  // Both the file and the list entry must survive No, and after Yes both must be gone.
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_EQ(g.recordings->demos.size(), 1u);
  g.on_key(K::Delete);
  g.on_key(K::ArrowLeft);  // Yes
  g.on_key(K::Enter);
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(g.recordings->demos.empty());
  // With the list empty the cursor cannot stay in it.
  EXPECT_EQ(g.recordings->recordings_column, 0u);  // back on the first mode item
}

TEST(LeagueGlue, ClosingALeagueRound) {
  using Outcome = kelvrun::league::SeasonOutcome;
  struct Case {
    const char* what;
    Outcome outcome;
    bool modern, movies;
    size_t human_place;
    std::optional<uint32_t> movie;  // the league movie played
    Screen want;                    // where the player ends up
    bool file_kept, standings_after_movie;
  };
  // The test game has no movie archive: a queued movie is reported and
  // skipped, so the screen after the movies follows at once.
  const Case cases[] = {
      {"a season going on, classic", Outcome::GoesOn, false, true, 20, std::nullopt,
       Screen::LeagueTable, true, true},
      {"a season going on, modern", Outcome::GoesOn, true, true, 20, std::nullopt, Screen::League,
       true, false},
      {"a classic champion without movies", Outcome::WonLeague, false, false, 0, std::nullopt,
       Screen::Main, false, false},
      {"a classic champion with movies", Outcome::WonLeague, false, true, 0, 8, Screen::Main, false,
       false},
      {"relegated with movies", Outcome::Relegated, true, true, 8, 7, Screen::League, true, false},
      {"promoted from division 3", Outcome::Promoted, true, true, 18, 3, Screen::League, true,
       false},
  };
  for (const Case& c : cases) {
    kelv_test::TempDir dir;
    kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
    Game g = menu_game();
    if (c.modern) make_modern(g);
    g.prefs->keep_data = true;
    g.installed->has_movies = c.movies;
    g.kind = GameKind::LeagueRace;
    g.new_league("Cup");
    ASSERT_EQ(g.league_play->leagues.size(), 1u);
    // Clears the human mark from wherever new_league put it, so that just one place has it.
    for (auto& p : g.league_play->leagues[0].places) p.human = false;
    g.league_play->leagues[0].places[c.human_place].human = true;
    // Writes the moved player to the file, so closing the round starts from a league that exists
    // on the disk; file_kept then tells whether it was removed.
    g.save_league();
    const fs::path file = *g.leagues_dir() / "Cup.LGF";
    ASSERT_TRUE(fs::exists(file));
    g.league_play->league_outcome = kelvrun::league::LeagueOutcome{c.outcome, 3};
    g.set_screen(Screen::Results);
    testing::internal::CaptureStderr();
    g.close_league_round();
    // Runs the game until no screen is waiting. The limit of 100 steps, ten seconds of game time,
    // turns a change that does not end into a failed check and not a hang.
    for (int i = 0; i < 100 && g.pending_screen; ++i) g.update(0.1f, {});
    const std::string err = testing::internal::GetCapturedStderr();
    // The reported number shows which movie was asked for: 8 for the champion, 7 for relegation
    // and 3 for promotion from Division 3. Without one, the text must not mention a movie at all.
    if (c.movie)
      EXPECT_NE(err.find(fmt::format("movie {}: ", *c.movie)), std::string::npos) << c.what;
    else
      EXPECT_EQ(err.find("movie "), std::string::npos) << c.what;
    EXPECT_FALSE(g.road->race) << c.what;
    EXPECT_FALSE(g.league_play->league_outcome) << c.what;
    EXPECT_EQ(g.screen, c.want) << c.what;
    // Winning the league ends it and its file goes; after promotion, relegation or a season that
    // goes on it stays.
    EXPECT_EQ(fs::exists(file), c.file_kept) << c.what;
    EXPECT_EQ(g.league_play->standings_after_movie, c.standings_after_movie) << c.what;
    EXPECT_FALSE(g.league_play->leagues.empty())
        << c.what;  // a champion's league gives way to a fresh one
  }
}

TEST(LeagueGlue, ASeasonEndEntersTheLeagueTablesOfThePlayersDivision) {
  namespace hs = kelvrun::hiscore;
  struct Case {
    size_t place;
    std::vector<hs::Kind> tables;
  };
  // Place 20 is in Division 3 and enters three tables, place 12 in Division 2 enters the total and
  // the one shared by Divisions 2 and 3, and place 4 enters the total alone.
  for (const Case& c :
       {Case{20, {hs::Kind::LeagueTotal, hs::Kind::LeagueDiv3, hs::Kind::LeagueDiv23}},
        Case{12, {hs::Kind::LeagueTotal, hs::Kind::LeagueDiv23}},
        Case{4, {hs::Kind::LeagueTotal}}}) {
    kelv_test::TempDir dir;
    kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
    Game g = menu_game();
    g.prefs->keep_data = true;
    g.kind = GameKind::LeagueRace;
    g.new_league("Cup");
    for (auto& p : g.league_play->leagues[0].places) p.human = false;
    g.league_play->leagues[0].places[c.place].human = true;
    // Gives the player points to enter, so the result does not depend on how a new league starts.
    g.league_play->leagues[0].places[c.place].points = 77;
    g.league_play->league_outcome =
        kelvrun::league::LeagueOutcome{kelvrun::league::SeasonOutcome::SeasonOver, 3};
    g.close_league_round();
    const auto folder = hs::hiscores_dir(true);
    ASSERT_TRUE(folder);
    for (hs::Kind k : {hs::Kind::LeagueTotal, hs::Kind::LeagueDiv3, hs::Kind::LeagueDiv23}) {
      const bool want = std::find(c.tables.begin(), c.tables.end(), k) != c.tables.end();
      const fs::path p = *folder / hs::file_name(k, "", 0, uint8_t(g.prefs->settings.difficulty));
      // Checked in both directions: a table of another division must not get a file.
      EXPECT_EQ(fs::exists(p), want) << c.place << " " << p;
    }
  }
}

TEST(MenuInput, ClicksAreKeysWhereNothingElseTakesThem) {
  struct Case {
    const char* what;
    Screen screen;
    bool modern;
    bool capture, entry;
    size_t want_cursor;
  };
  // A click arrives as ArrowDown, so a cursor of 1 means it was passed on as a key and 0 means
  // something else took it or it was ignored.
  const Case cases[] = {
      {"a click on a classic pause list moves it", Screen::Pause, false, false, false, 1},
      {"the modern pause menu ignores clicks", Screen::Pause, true, false, false, 0},
      {"the modern pause pages too", Screen::PauseSfx, true, false, false, 0},
      {"a dial takes a click", Screen::Main, true, false, false, 1},
      {"not during a binding capture", Screen::Controls, false, true, false, 0},
      {"not while a text is typed", Screen::Personal, false, false, true, 0},
  };
  for (const Case& c : cases) {
    Game g = menu_game();
    if (c.modern) make_modern(g);
    g.set_screen(c.screen);
    g.screen_time = 1.0f;
    g.cursor = 0;
    if (c.capture) g.start_capture(0, BindCapture::Mode::KeysMouse);
    if (c.entry) g.text_entry = TextEntry{0, ""};
    // Five idle seconds that the click must set back to zero even where it does nothing else,
    // since it shows that a player is there.
    g.attract_demo->idle_time = 5.0f;
    g.on_click(K::ArrowDown);
    EXPECT_EQ(g.cursor, c.want_cursor) << c.what;
    EXPECT_EQ(g.attract_demo->idle_time, 0.0f) << c.what;
  }
}
