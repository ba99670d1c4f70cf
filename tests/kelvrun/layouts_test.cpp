/*
 * Checks the controls code against small inputs with known results: layout texts are parsed,
 * folders of .clo files are loaded, pad and task names are looked up, and SDL scancodes are mapped
 * to keys and back. The text tests go through parse() and compare the name, bindings and mouse
 * speeds that come out. The folder tests write their files into a TempDir of their own, so no test
 * needs another to have run first.
 */
#include <gtest/gtest.h>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/controls/sdl_keys.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::controls;

namespace {

// parse_layout wants bytes, so the characters are viewed as uint8_t in place, with the length
// passed along rather than a terminating zero.
ControlLayout parse(std::string_view text) {
  return parse_layout(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

TEST(Layouts, BuiltInKeyboardLayout) {
  // Pins the length of the built-in text: an edit that adds or drops a character must change this
  // number too.
  EXPECT_EQ(DEFAULT_LAYOUT.size(), 285u);
  const ControlLayout l = parse(DEFAULT_LAYOUT);
  EXPECT_EQ(l.name, "Keyboard");
  EXPECT_EQ(l.keys[TURN_LEFT], Binding::key(KeyCode::ArrowLeft));
  EXPECT_EQ(l.keys[HANDBRAKE], Binding::either(KeyCode::ShiftLeft));
  EXPECT_EQ(l.keys[GAME_MENU], Binding::key(KeyCode::Escape));
  // No Respawn or ChangeCamera line: R and V.
  EXPECT_EQ(l.keys[RESPAWN], Binding::key(KeyCode::KeyR));
  EXPECT_EQ(l.keys[CHANGE_CAMERA], Binding::key(KeyCode::KeyV));
  // Holds for the whole table, so the filled-in R and V stand in file_keys as well, not just in
  // keys.
  EXPECT_EQ(l.keys, l.file_keys);
  EXPECT_EQ(l.mouse_speed_h, 1.0f);
  EXPECT_EQ(l.mouse_speed_v, 1.0f);
}

TEST(Layouts, ParseRules) {
  struct Case {
    const char* text;
    const char* name;
    std::optional<Binding> turn_left, respawn, change_camera;
    float speed_h, speed_v;
  };
  const auto R = Binding::key(KeyCode::KeyR), V = Binding::key(KeyCode::KeyV);
  const auto left = Binding::key(KeyCode::ArrowLeft);
  // A default key is given only while no line has taken it: "Horn R" leaves Respawn unbound, and
  // "Respawn V" leaves ChangeCamera unbound. The first line for a task counts even when its key is
  // unknown, so the later "TurnLeft LeftArrow" is ignored. LayoutName keeps one word, and an
  // unreadable speed stays at 1.0.
  const Case cases[] = {
      {"", "Custom", std::nullopt, R, V, 1.0f, 1.0f},
      {"turnleft leftarrow\n", "Custom", left, R, V, 1.0f, 1.0f},
      {"TurnLeft LeftArrow JoyLeft\nLayoutName Pad Two\n", "Pad", left, R, V, 1.0f, 1.0f},
      {"TurnLeft NoSuchKey\nTurnLeft LeftArrow\n", "Custom", std::nullopt, R, V, 1.0f, 1.0f},
      {"Horn R\n", "Custom", std::nullopt, std::nullopt, V, 1.0f, 1.0f},
      {"Respawn V\n", "Custom", std::nullopt, V, std::nullopt, 1.0f, 1.0f},
      {"MouseSpeedH fast\nMouseSpeedV 0.5\n", "Custom", std::nullopt, R, V, 1.0f, 0.5f},
      {"LayoutName\nTurnLeft\n", "Custom", std::nullopt, R, V, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ControlLayout l = parse(c.text);
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.keys[TURN_LEFT], c.turn_left);
    EXPECT_EQ(l.keys[RESPAWN], c.respawn);
    EXPECT_EQ(l.keys[CHANGE_CAMERA], c.change_camera);
    EXPECT_EQ(l.mouse_speed_h, c.speed_h);
    EXPECT_EQ(l.mouse_speed_v, c.speed_v);
  }
}

TEST(Layouts, LoadSortsByLowerCaseFileName) {
  kelv_test::TempDir dir;
  dir.write("game/b.clo", "LayoutName B\n");
  dir.write("game/A.CLO", "LayoutName A\n");
  dir.write("game/a2.clo", "LayoutName A2\n");
  dir.write("game/notes.txt", "LayoutName Nope\n");
  // A folder with a matching extension must not be taken for a layout; with it and notes.txt left
  // out, three remain.
  std::filesystem::create_directories(dir.path() / "game" / "sub.clo");
  const Controls c = Controls::load_layouts(dir.path());
  ASSERT_EQ(c.layouts.size(), 3u);
  EXPECT_EQ(c.layouts[0].name, "A");
  EXPECT_EQ(c.layouts[1].name, "A2");
  EXPECT_EQ(c.layouts[2].name, "B");
  // None named Keyboard: the first in sort order.
  EXPECT_EQ(c.active, 0u);
  EXPECT_EQ(c.pad_binds, DEFAULT_PAD_BIND);
  EXPECT_EQ(c.stick_dead_zone, 0.05f);
  EXPECT_EQ(c.trigger_dead_zone, 0.15f);
  EXPECT_EQ(c.steer_sensitivity, 1.0f);
}

TEST(Layouts, LoadPicksKeyboardAndFallsBack) {
  kelv_test::TempDir dir;
  dir.write("Game/a.clo", "LayoutName Pad\n");
  dir.write("Game/k.clo", "LayoutName KEYBOARD\n");
  const Controls c = Controls::load_layouts(dir.path());
  // k.clo sorts second, and its name matches Keyboard whatever the case, so index 1 wins over the
  // first layout.
  EXPECT_EQ(c.active, 1u);
  EXPECT_EQ(c.active_layout().name, "KEYBOARD");

  kelv_test::TempDir empty;
  const Controls d = Controls::load_layouts(empty.path());
  ASSERT_EQ(d.layouts.size(), 1u);
  EXPECT_EQ(d.layouts[0].name, "Keyboard");
  Controls e = d;
  // With one layout, index 7 is out of range and active_layout() falls back to the last. Comparing
  // addresses shows that it returns a reference into e's own vector, not a copy.
  e.active = 7;
  EXPECT_EQ(&e.active_layout(), &e.layouts.back());
}

TEST(Layouts, PadNames) {
  for (size_t i = 0; i < PAD_NAMES.size(); ++i) {
    auto p = parse_pad_name(PAD_NAMES[i]);
    ASSERT_TRUE(p) << PAD_NAMES[i];
    EXPECT_EQ(pad_name(*p), PAD_NAMES[i]);
  }
  EXPECT_EQ(parse_pad_name("dpadup"), PadIn::button(PadButton::DPadUp));
  EXPECT_EQ(parse_pad_name("stickleft"), PadIn::stick(Dir::Left));
  EXPECT_EQ(parse_pad_name("StickIn"), std::nullopt);
  EXPECT_EQ(parse_pad_name(""), std::nullopt);
  EXPECT_EQ(write_pad_line(PadIn::button(PadButton::RightTrigger2), "Accelerate"),
            "PadAccelerate RightTrigger2\n");
  // Dir::In has no pad name, just as "StickIn" does not parse, and neither has button 40. Both are
  // written as "?", while an absent binding gives no line at all.
  EXPECT_EQ(write_pad_line(PadIn::stick(Dir::In), "Horn"), "PadHorn ?\n");
  EXPECT_EQ(write_pad_line(PadIn{PadIn::Kind::Button, 40}, "Horn"), "PadHorn ?\n");
  EXPECT_EQ(write_pad_line(std::nullopt, "Horn"), std::nullopt);
  EXPECT_EQ(write_bind_line("custom", Binding::key(KeyCode::Escape), "GameMenu"),
            "Bind custom GameMenu Escape\n");
}

TEST(Layouts, TaskNames) {
  EXPECT_EQ(task_index("shiftgearup"), GEAR_UP);
  EXPECT_EQ(task_index("GAMEMENU"), GAME_MENU);
  EXPECT_EQ(task_index("Turn"), std::nullopt);
}

TEST(SdlKeys, EveryKeyMapsBothWays) {
  // Counts through the KeyCode values up to Pause, so a key placed after Pause would go unchecked.
  // Scancode 0 stands for no key and must not come up here.
  for (int k = 0; k <= int(KeyCode::Pause); ++k) {
    const int sc = sdl_keys::scancode_of(KeyCode(k));
    EXPECT_NE(sc, 0) << k;
    EXPECT_EQ(sdl_keys::key_from_scancode(sc), KeyCode(k));
  }
  EXPECT_EQ(sdl_keys::key_from_scancode(4), KeyCode::KeyA);  // USB usage of A
  EXPECT_EQ(sdl_keys::key_from_scancode(100), KeyCode::IntlBackslash);
  EXPECT_EQ(sdl_keys::key_from_scancode(0), std::nullopt);
  EXPECT_EQ(sdl_keys::key_from_scancode(-1), std::nullopt);
  EXPECT_EQ(sdl_keys::key_from_scancode(100000), std::nullopt);
}
