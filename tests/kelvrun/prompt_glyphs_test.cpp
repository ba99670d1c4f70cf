/*
 * These tests pin the glyph code and tint shown for a key, a binding or a pad input, then the hint
 * rows built from them. The lookups are checked first through tables, and the transport hint tests
 * then change the prompt device and the bindings in a game's preferences and ask for the hints
 * again. Hints come back as a value, so a change shows only after another call. The lookups treat
 * a missing glyph differently: an empty optional, a code of -1 or a general glyph, while the hint
 * lists leave it out.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/glyphs.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/hud/transport_hints.hpp"

using namespace kelvrun;
using controls::Binding;
using controls::Dir;
using controls::KeyCode;
using menu_modern::FACE_FAMILY1;
using menu_modern::FACE_FAMILY2;
using menu_modern::GLYPH_TINT;

namespace {

// The rows sample the ends of runs: A to Z spans 0xFF21 to 0xFF3A, 26 codes in a row, and F1 to
// F12 spans 0x2460 to 0x246B, with F13 just past the end and without a glyph. The numpad run
// starts at 1, so Numpad0 (0x247D) follows Numpad9 (0x247C).
TEST(KeycapGlyph, Table) {
  struct Case {
    KeyCode key;
    int32_t code;  // -1: none
  };
  const Case cases[] = {
      {KeyCode::KeyA, 0xFF21},      {KeyCode::KeyZ, 0xFF3A},
      {KeyCode::Digit0, 0xFF10},    {KeyCode::Digit9, 0xFF19},
      {KeyCode::F1, 0x2460},        {KeyCode::F12, 0x246B},
      {KeyCode::Numpad0, 0x247D},   {KeyCode::Numpad1, 0x2474},
      {KeyCode::Numpad9, 0x247C},   {KeyCode::MetaLeft, 0x242A},
      {KeyCode::MetaRight, 0x242A}, {KeyCode::Space, 0x243A},
      {KeyCode::Escape, 0x242F},    {KeyCode::ArrowUp, 0x23F6},
      {KeyCode::Quote, 0xFF07},     {KeyCode::NumpadEnter, 0x247F},
      {KeyCode::Pause, 0x2432},     {KeyCode::ShiftRight, 0x2450},
      {KeyCode::F13, -1},           {KeyCode::ContextMenu, -1},
      {KeyCode::IntlBackslash, -1}, {KeyCode::IntlYen, -1},
      {KeyCode::KanaMode, -1},      {KeyCode::NumpadComma, -1},
  };
  for (const auto& c : cases) {
    auto g = glass::keycap_glyph(c.key);
    EXPECT_EQ(g ? int32_t(*g) : -1, c.code) << int(c.key);
  }
}

// A binding without a glyph keeps the plain tint and has code -1. Pad buttons 1 to 4 take their
// tint from the family's face table at index button - 1, so button 3 uses FACE_FAMILY1[2]; the
// higher buttons use GLYPH_TINT. A binding to either Shift key has its own glyph (0x2429), unlike
// the right Shift key alone (0x2450).
TEST(BindingGlyph, EveryKind) {
  struct Case {
    Binding b;
    uint8_t family;
    glass::PromptGlyph want;
  };
  const Case cases[] = {
      {Binding::key(KeyCode::KeyQ), 1, {0xFF31, GLYPH_TINT}},
      {Binding::key(KeyCode::ContextMenu), 1, {-1, GLYPH_TINT}},
      {Binding::either(KeyCode::ControlLeft), 1, {0x2427, GLYPH_TINT}},
      {Binding::either(KeyCode::AltLeft), 1, {0x2428, GLYPH_TINT}},
      {Binding::either(KeyCode::ShiftLeft), 2, {0x2429, GLYPH_TINT}},
      // Pad buttons clamp to 1..8: 0 shows button 1, 12 the right trigger.
      {Binding::joy_button(0), 1, {0x21D3, FACE_FAMILY1[0]}},
      {Binding::joy_button(1), 2, {0x21E3, FACE_FAMILY2[0]}},
      {Binding::joy_button(3), 1, {0x21D0, FACE_FAMILY1[2]}},
      {Binding::joy_button(5), 1, {0x2198, GLYPH_TINT}},
      {Binding::joy_button(6), 1, {0x2199, GLYPH_TINT}},
      {Binding::joy_button(7), 1, {0x2196, GLYPH_TINT}},
      {Binding::joy_button(12), 1, {0x2197, GLYPH_TINT}},
      {Binding::joy_button(12), 2, {0x21B3, GLYPH_TINT}},
      {Binding::joy(Dir::Right), 1, {0x21C0, GLYPH_TINT}},
      {Binding::joy(Dir::Out), 1, {0x21F1, GLYPH_TINT}},
      {Binding::mouse(Dir::Left), 1, {0x27F8, GLYPH_TINT}},
      {Binding::mouse(Dir::Up), 1, {0x27F9, GLYPH_TINT}},
      {Binding::mouse(Dir::Out), 1, {0x27FE, GLYPH_TINT}},
      {Binding::mouse_button(2), 1, {0x27F7, GLYPH_TINT}},
      {Binding::mouse_button(3), 1, {-1, GLYPH_TINT}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(glass::binding_glyph(c.b, c.family), c.want)
        << int(c.b.kind) << " " << int(c.b.value) << " family " << int(c.family);
}

// Families 0 and 7 give the family 1 glyphs. The numbering differs from that of joy_button: input
// button 5 is the third face button (index 2) and 4 the fourth, while 3 has no face glyph. Buttons
// without a glyph of their own, such as 0, 3 and 20, show 0x21F9 in either family instead of
// nothing.
TEST(InputGlyph, ButtonsSticksAndFamilies) {
  using menu_modern::HintGlyph;
  using menu_modern::input_glyph;
  using menu_modern::pad_button_input;
  struct Case {
    uint32_t input;
    uint8_t family;
    HintGlyph want;
  };
  const Case cases[] = {
      {pad_button_input(2), 0, {0x21D2, FACE_FAMILY1[1]}},
      {pad_button_input(2), 2, {0x21E2, FACE_FAMILY2[1]}},
      {pad_button_input(4), 7, {0x21D1, FACE_FAMILY1[3]}},
      {pad_button_input(5), 2, {0x21E0, FACE_FAMILY2[2]}},
      {pad_button_input(3), 1, {0x21F9, GLYPH_TINT}},
      {pad_button_input(6), 2, {0x21F9, GLYPH_TINT}},
      {pad_button_input(13), 1, {0x21F9, GLYPH_TINT}},
      {pad_button_input(0), 1, {0x21F9, GLYPH_TINT}},
      {pad_button_input(20), 2, {0x21F9, GLYPH_TINT}},
      {pad_button_input(12), 2, {0x21E8, GLYPH_TINT}},
      {pad_button_input(19), 1, {0x227C, GLYPH_TINT}},
      {menu_modern::pad_stick_input(0), 2, {0x21BC, GLYPH_TINT}},
      {menu_modern::pad_stick_input(3), 1, {0x21C2, GLYPH_TINT}},
      {0x0400, 1, {0x21F1, GLYPH_TINT}},
      {0x8000, 2, {0x21F1, GLYPH_TINT}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input_glyph(c.input, c.family), c.want)
        << std::hex << c.input << " " << int(c.family);
}

TEST(TransportHints, FollowTheDeviceUsedLast) {
  front::Game game;
  game.prefs->controls.prompt = controls::PadFamily::PlayStation;
  auto hints = hud::transport_hints(game, false);
  // Asserted, not expected, because the lines below index into the list and would read past the
  // end of a shorter one.
  ASSERT_EQ(hints.size(), 7u);
  EXPECT_EQ(hints[0].label, "PLAY / PAUSE");
  ASSERT_EQ(hints[0].glyphs.size(), 1u);
  EXPECT_EQ(hints[0].glyphs[0], (menu_modern::HintGlyph{0x21E3, FACE_FAMILY2[0]}));
  EXPECT_EQ(hints[2].label, "LAP");
  // Vector equality also checks the order of the two glyphs.
  EXPECT_EQ(hints[2].glyphs,
            (std::vector<menu_modern::HintGlyph>{{0x21B0, GLYPH_TINT}, {0x21B1, GLYPH_TINT}}));

  game.prefs->controls.prompt = controls::PadFamily::Keyboard;
  hints = hud::transport_hints(game, false);
  EXPECT_EQ(hints[0].glyphs, (std::vector<menu_modern::HintGlyph>{{0x243A, GLYPH_TINT}}));
  EXPECT_EQ(hints[6].label, "MENU");
  EXPECT_EQ(hints[6].glyphs, (std::vector<menu_modern::HintGlyph>{{0x242F, GLYPH_TINT}}));

  // The second argument swaps the seven hints for a list of three. The prompt is still the
  // keyboard, so CONFIRM shows a key glyph.
  hints = hud::transport_hints(game, true);
  ASSERT_EQ(hints.size(), 3u);
  EXPECT_EQ(hints[0].label, "CHOOSE");
  EXPECT_EQ(hints[0].glyphs.size(), 2u);
  EXPECT_EQ(hints[1].label, "CONFIRM");
  EXPECT_EQ(hints[1].glyphs, (std::vector<menu_modern::HintGlyph>{{0x242E, GLYPH_TINT}}));
}

TEST(TransportHints, CameraFromItsBinding) {
  front::Game game;
  game.prefs->controls.prompt = controls::PadFamily::Xbox;
  // The default pad binding of the camera task.
  auto hints = hud::transport_hints(game, false);
  EXPECT_EQ(hints[4].label, "CAMERA");
  ASSERT_EQ(hints[4].glyphs.size(), 1u);
  // The expected glyph is worked out from the default binding, and the check against 0x21D2 below
  // pins it, so a changed default cannot pass by moving both sides together.
  const auto want = menu_modern::input_glyph(
      menu_modern::pad_input(*controls::DEFAULT_PAD_BIND[controls::CHANGE_CAMERA]), 1);
  EXPECT_EQ(hints[4].glyphs[0], want);
  EXPECT_EQ(want, (menu_modern::HintGlyph{0x21D2, FACE_FAMILY1[1]}));
  // Unbound: the hint keeps its label and shows no glyph.
  game.prefs->controls.pad_binds[controls::CHANGE_CAMERA].reset();
  hints = hud::transport_hints(game, false);
  EXPECT_EQ(hints[4].label, "CAMERA");
  EXPECT_TRUE(hints[4].glyphs.empty());
  // With keys: the key of the layout in use (V in the built-in one), none
  // when unbound or without a keycap.
  game.prefs->controls.prompt = controls::PadFamily::Keyboard;
  // V is 21 letters after A, so its keycap is 0xFF21 + 0x15 = 0xFF36.
  EXPECT_EQ(hud::transport_hints(game, false)[4].glyphs,
            (std::vector<menu_modern::HintGlyph>{{0xFF36, GLYPH_TINT}}));
  // A reference into the active layout: the edits below must reach the preferences that
  // transport_hints reads, which a copy would not.
  auto& keys = game.prefs->controls.layouts[game.prefs->controls.active].keys;
  // This key is bound but has no keycap; the hint must drop it instead of carrying a glyph with
  // code -1.
  keys[controls::CHANGE_CAMERA] = Binding::key(KeyCode::ContextMenu);
  EXPECT_TRUE(hud::transport_hints(game, false)[4].glyphs.empty());
  keys[controls::CHANGE_CAMERA].reset();
  EXPECT_TRUE(hud::transport_hints(game, false)[4].glyphs.empty());
  // A pad button bound in a key layout still shows its pad glyph, from family 1, although the
  // prompt is the keyboard.
  keys[controls::CHANGE_CAMERA] = Binding::joy_button(2);
  EXPECT_EQ(hud::transport_hints(game, false)[4].glyphs,
            (std::vector<menu_modern::HintGlyph>{{0x21D2, FACE_FAMILY1[1]}}));
}

// A key without a glyph leaves no gap: E, ContextMenu, Q gives two entries, E then Q.
TEST(TransportHints, GlyphListsKeepOrderAndDropKeysWithoutGlyphs) {
  const KeyCode keys[] = {KeyCode::KeyE, KeyCode::ContextMenu, KeyCode::KeyQ};
  EXPECT_EQ(hud::key_glyph_list(keys),
            (std::vector<menu_modern::HintGlyph>{{0xFF25, GLYPH_TINT}, {0xFF31, GLYPH_TINT}}));
  // Given in descending order, so a list sorted by button number would fail: 4 comes first with
  // tint index 3, then 1 with index 0.
  const uint32_t buttons[] = {4, 1};
  EXPECT_EQ(
      hud::pad_glyph_list(buttons, 2),
      (std::vector<menu_modern::HintGlyph>{{0x21E1, FACE_FAMILY2[3]}, {0x21E3, FACE_FAMILY2[0]}}));
}

}  // namespace
