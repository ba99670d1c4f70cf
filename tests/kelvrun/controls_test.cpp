/*
 * Checks how binding names, directions and pad families are read from text, and how bindings are
 * written back as names. The KEYS table serves both ways: its names must differ once lower-cased,
 * since parse_key ignores case, and key_name must give a text that parse_key turns into the same
 * binding. Pad buttons join in through pad_button_role, whose captured joystick button has to lead
 * back through PAD_BUTTONS to the button pressed. The tests share no state, so their order doesn't
 * matter.
 */
#include "kelvrun/controls/controls.hpp"
#include "kelv-data/text.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace kelvrun::controls;

TEST(Controls, KeysTableIsComplete) {
  std::set<std::string> lower_names;
  for (const KeyName& k : KEYS) {
    EXPECT_FALSE(k.name.empty());
    // insert gives second as false when the lower-cased name is already in the set, so two entries
    // that differ in case alone fail here.
    EXPECT_TRUE(lower_names.insert(kelv_data::text::lower(k.name)).second) << k.name;
  }
  EXPECT_EQ(KEYS.front().name, "Escape");
  // Esc is a second name for the Escape key: parse_key takes both, while key_name gives the long
  // one.
  EXPECT_EQ(KEYS.back().name, "Esc");
}

TEST(Controls, ParseKey) {
  struct Case {
    const char* name;
    std::optional<Binding> want;
  };
  // Joystick buttons count from 1 to 8 and mouse buttons from 0. A plus sign or a leading zero is
  // accepted, so "+2" and "02" both mean button 2. Ctrl and Shift without a side give an either
  // binding, stored under the left key's code. In and Out exist for the joystick but not for the
  // mouse.
  const Case cases[] = {
      {"esc", Binding::key(KeyCode::Escape)},
      {"ESCAPE", Binding::key(KeyCode::Escape)},
      {"leftcontrol", Binding::key(KeyCode::ControlLeft)},
      {"ctrl", Binding::either(KeyCode::ControlLeft)},
      {"SHIFT", Binding::either(KeyCode::ShiftLeft)},
      {"UpArrow", Binding::key(KeyCode::ArrowUp)},
      {"u", Binding::key(KeyCode::KeyU)},
      {"JoyButton8", Binding::joy_button(8)},
      {"JoyButton+2", Binding::joy_button(2)},
      {"joybutton02", Binding::joy_button(2)},
      {"JoyButton9", std::nullopt},
      {"JoyButton0", std::nullopt},
      {"JoyButton", std::nullopt},
      {"JoyButton-1", std::nullopt},
      {"JoyButton256", std::nullopt},
      {"JoyButton+", std::nullopt},
      {"MouseButtonLeft", Binding::mouse_button(0)},
      {"mousebuttonRIGHT", Binding::mouse_button(1)},
      {"MOUSEBUTTONMIDDLE", Binding::mouse_button(2)},
      {"MouseButtonMid", std::nullopt},
      {"JoyIn", Binding::joy(Dir::In)},
      {"joyout", Binding::joy(Dir::Out)},
      {"MouseIn", std::nullopt},
      {"MouseOut", std::nullopt},
      {"MouseUp", Binding::mouse(Dir::Up)},
      {"", std::nullopt},
      {"Joy", std::nullopt},
      {"Mouse", std::nullopt},
      {"JoyLefty", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_key(c.name), c.want) << c.name;
}

TEST(Controls, KeyNamesReadBack) {
  EXPECT_EQ(key_name(Binding::key(KeyCode::Escape)), "Escape");
  EXPECT_EQ(key_name(Binding::key(KeyCode::ControlLeft)), "LeftControl");
  EXPECT_EQ(key_name(Binding::either(KeyCode::ControlLeft)), "Ctrl");
  EXPECT_EQ(key_name(Binding::joy_button(3)), "JoyButton3");
  EXPECT_EQ(key_name(Binding::joy(Dir::Out)), "JoyOut");
  EXPECT_EQ(key_name(Binding::mouse(Dir::Up)), "MouseUp");
  EXPECT_EQ(key_name(Binding::mouse_button(2)), "MouseButtonMiddle");
  // A binding without a name still gives a printable text with a question mark, as button 3 does
  // here and Pause below.
  EXPECT_EQ(key_name(Binding::mouse_button(3)), "MouseButton?");
  EXPECT_EQ(key_name(Binding::key(KeyCode::Pause)), "?");
  // Every binding parse_key can give comes back through its name.
  std::vector<Binding> all;
  for (const KeyName& k : KEYS) all.push_back(Binding::key(k.key));
  for (const EitherRow& e : EITHER) all.push_back(Binding::either(e.left));
  for (uint8_t n = 1; n <= 8; ++n) all.push_back(Binding::joy_button(n));
  // The joystick has six directions; the mouse takes the first four, without In and Out.
  for (uint8_t d = 0; d < 6; ++d) all.push_back(Binding::joy(Dir(d)));
  for (uint8_t d = 0; d < 4; ++d) all.push_back(Binding::mouse(Dir(d)));
  for (uint8_t n = 0; n < 3; ++n) all.push_back(Binding::mouse_button(n));
  for (Binding b : all) EXPECT_EQ(parse_key(key_name(b)), b) << key_name(b);
}

TEST(Controls, DirsAndPadFamilies) {
  EXPECT_EQ(parse_dir("OUT"), Dir::Out);
  // The whole word has to match: a shortened name fails, and so does one with a letter too many.
  EXPECT_EQ(parse_dir("lef"), std::nullopt);
  EXPECT_EQ(parse_dir("lefts"), std::nullopt);
  EXPECT_EQ(parse_pad_family("Xbox"), PadFamily::Xbox);
  EXPECT_EQ(parse_pad_family("playstation"), PadFamily::PlayStation);
  EXPECT_EQ(parse_pad_family("KEYBOARD"), PadFamily::Keyboard);
  EXPECT_EQ(parse_pad_family("pad"), std::nullopt);
}

TEST(Controls, PadButtonRoles) {
  // A capture of a pad button gives the joystick button that PAD_BUTTONS maps
  // back to the same pad button, so a captured binding acts on the button pressed.
  for (uint8_t i = 0; i < PAD_BUTTON_COUNT; ++i) {
    const PadButton b = PadButton(i);
    const PadButtonRole r = pad_button_role(b);
    if (r.capture) {
      ASSERT_EQ(r.capture->kind, Binding::Kind::JoyButton);
      // Captured buttons count from 1 and the table from 0, so a capture of button 1 reads
      // PAD_BUTTONS[0].
      EXPECT_EQ(PAD_BUTTONS[r.capture->value - 1], b);
    }
  }
  struct Case {
    PadButton button;
    std::optional<MenuKey> key;
    bool repeats;
  };
  const Case cases[] = {
      {PadButton::South, MenuKey{true, false, KeyCode::Enter}, false},
      {PadButton::East, MenuKey{false, false, KeyCode::Escape}, false},
      {PadButton::North, MenuKey{false, false, KeyCode::F5}, false},
      {PadButton::RightTrigger2, MenuKey{false, false, KeyCode::F8}, false},
      {PadButton::Start, MenuKey{true, true, KeyCode::Escape}, false},
      {PadButton::DPadLeft, MenuKey{false, false, KeyCode::ArrowLeft}, true},
      {PadButton::Select, std::nullopt, false},
      {PadButton::RightThumb, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const PadButtonRole r = pad_button_role(c.button);
    EXPECT_EQ(r.key, c.key) << int(c.button);
    EXPECT_EQ(r.repeats, c.repeats) << int(c.button);
  }
  // These two have a menu key but offer nothing to bind.
  EXPECT_FALSE(pad_button_role(PadButton::Start).capture);
  EXPECT_FALSE(pad_button_role(PadButton::DPadUp).capture);
}
