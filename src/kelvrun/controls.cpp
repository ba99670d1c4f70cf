/*
 * Translates binding names to Binding values and back. parse_key tries the key table, then the
 * modifier pairs, then the joystick and mouse prefixes; key_name searches the same tables by
 * value. Lookups stop at the first matching row, so the order of the rows decides which name is
 * written. Reading ignores ASCII case, while writing uses the spelling of the tables.
 */
#include "kelvrun/controls.hpp"

#include "kelv-data/num.hpp"

namespace kelvrun::controls {

using kelv_data::num::ascii_lower;
using kelv_data::num::eq_ignore_ascii_case;
using K = KeyCode;

// The size is part of the type, here and in the header, so a new row means raising both. A row too
// few would leave an entry with an empty name and the key Escape, the enumerator with value 0.
// KeyCode::Pause has no row, so key_name writes "?" for it.
const std::array<KeyName, 114> KEYS = {{
    {"Escape", K::Escape}, {"1", K::Digit1}, {"2", K::Digit2}, {"3", K::Digit3},
    {"4", K::Digit4}, {"5", K::Digit5}, {"6", K::Digit6}, {"7", K::Digit7},
    {"8", K::Digit8}, {"9", K::Digit9}, {"0", K::Digit0}, {"Minus", K::Minus},
    {"Equals", K::Equal}, {"Back", K::Backspace}, {"Tab", K::Tab},
    {"Q", K::KeyQ}, {"W", K::KeyW}, {"E", K::KeyE}, {"R", K::KeyR}, {"T", K::KeyT},
    {"Y", K::KeyY}, {"U", K::KeyU}, {"I", K::KeyI}, {"O", K::KeyO}, {"P", K::KeyP},
    {"LeftBracket", K::BracketLeft}, {"RightBracket", K::BracketRight}, {"Return", K::Enter},
    {"LeftControl", K::ControlLeft},
    {"A", K::KeyA}, {"S", K::KeyS}, {"D", K::KeyD}, {"F", K::KeyF}, {"G", K::KeyG},
    {"H", K::KeyH}, {"J", K::KeyJ}, {"K", K::KeyK}, {"L", K::KeyL},
    {"SemiColon", K::Semicolon}, {"Apostrophe", K::Quote}, {"Grave", K::Backquote},
    {"LeftShift", K::ShiftLeft}, {"BackSlash", K::Backslash},
    {"Z", K::KeyZ}, {"X", K::KeyX}, {"C", K::KeyC}, {"V", K::KeyV}, {"B", K::KeyB},
    {"N", K::KeyN}, {"M", K::KeyM},
    {"Comma", K::Comma}, {"Period", K::Period}, {"Slash", K::Slash}, {"RightShift", K::ShiftRight},
    {"NumMultiply", K::NumpadMultiply}, {"LeftAlt", K::AltLeft}, {"Space", K::Space},
    {"CapsLock", K::CapsLock},
    {"F1", K::F1}, {"F2", K::F2}, {"F3", K::F3}, {"F4", K::F4}, {"F5", K::F5},
    {"F6", K::F6}, {"F7", K::F7}, {"F8", K::F8}, {"F9", K::F9}, {"F10", K::F10},
    {"NumLock", K::NumLock}, {"ScrollLock", K::ScrollLock},
    {"Num7", K::Numpad7}, {"Num8", K::Numpad8}, {"Num9", K::Numpad9},
    {"NumSubtract", K::NumpadSubtract},
    {"Num4", K::Numpad4}, {"Num5", K::Numpad5}, {"Num6", K::Numpad6}, {"NumAdd", K::NumpadAdd},
    {"Num1", K::Numpad1}, {"Num2", K::Numpad2}, {"Num3", K::Numpad3}, {"Num0", K::Numpad0},
    {"NumDecimal", K::NumpadDecimal}, {"Greater", K::IntlBackslash},
    {"F11", K::F11}, {"F12", K::F12}, {"F13", K::F13}, {"F14", K::F14}, {"F15", K::F15},
    {"Kana", K::KanaMode}, {"Convert", K::Convert}, {"NoConvert", K::NonConvert},
    {"Yen", K::IntlYen}, {"NumEquals", K::NumpadEqual}, {"NumEnter", K::NumpadEnter},
    {"RightControl", K::ControlRight}, {"NumComma", K::NumpadComma},
    {"NumDivide", K::NumpadDivide}, {"SysRequest", K::PrintScreen}, {"RightAlt", K::AltRight},
    {"Home", K::Home}, {"UpArrow", K::ArrowUp}, {"PageUp", K::PageUp},
    {"LeftArrow", K::ArrowLeft}, {"RightArrow", K::ArrowRight}, {"End", K::End},
    {"DownArrow", K::ArrowDown}, {"PageDown", K::PageDown}, {"Insert", K::Insert},
    {"Delete", K::Delete}, {"LeftWindows", K::MetaLeft}, {"RightWindows", K::MetaRight},
    {"AppMenu", K::ContextMenu}, {"Esc", K::Escape},
}};

namespace {

// substr clips the length to the text, so a text shorter than the prefix compares unequal and
// needs no test of its own.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Mouse directions are the first four only.
std::optional<Dir> parse_mouse_dir(std::string_view word) {
  auto d = parse_dir(word);
  if (d && (*d == Dir::In || *d == Dir::Out)) return std::nullopt;
  return d;
}

}  // namespace

// Looks the stored left key up in the pairs: ShiftLeft gives ShiftRight. A value that is not the
// left key of a pair comes back unchanged.
KeyCode Binding::right_key() const {
  for (const EitherRow& row : EITHER)
    if (row.left == KeyCode(value)) return row.right;
  return KeyCode(value);
}

std::optional<Dir> parse_dir(std::string_view word) {
  // The index becomes the enumerator, so DIRS must keep the order of Dir: "down" matches index 3,
  // Dir::Down.
  for (size_t i = 0; i < DIRS.size(); ++i)
    if (eq_ignore_ascii_case(word, DIRS[i])) return Dir(i);
  return std::nullopt;
}

std::optional<Binding> parse_key(std::string_view name) {
  for (const KeyName& row : KEYS)
    if (eq_ignore_ascii_case(name, row.name)) return Binding::key(row.key);
  for (const EitherRow& row : EITHER)
    if (eq_ignore_ascii_case(name, row.name)) return Binding::either(row.left);
  if (name.empty()) return std::nullopt;
  const std::string n = lower(name);
  // Tested ahead of the shorter "joy" prefix, and a bad number ends the search here. "JoyButton3"
  // gives button 3; "JoyButton0" and "JoyButton9" give nothing.
  if (starts_with(n, "joybutton")) {
    auto v = kelv_data::num::parse_u64(std::string_view(n).substr(9), true);
    if (v && *v >= 1 && *v <= 8) return Binding::joy_button(uint8_t(*v));
    return std::nullopt;
  }
  if (starts_with(n, "mousebutton")) {
    // The index found is the stored value, so "MouseButtonMiddle" gives 2. The comparison ignores
    // case, which lets the lowered text match the table.
    for (size_t i = 0; i < MOUSE_BUTTONS.size(); ++i)
      if (eq_ignore_ascii_case(std::string_view(n).substr(11), MOUSE_BUTTONS[i]))
        return Binding::mouse_button(uint8_t(i));
    return std::nullopt;
  }
  // An unknown direction falls through to the final nullopt. "JoyIn" is a binding, while "MouseIn"
  // is refused by parse_mouse_dir.
  if (starts_with(n, "joy")) {
    if (auto d = parse_dir(std::string_view(n).substr(3))) return Binding::joy(*d);
  }
  if (starts_with(n, "mouse")) {
    if (auto d = parse_mouse_dir(std::string_view(n).substr(5))) return Binding::mouse(*d);
  }
  return std::nullopt;
}

std::string key_name(Binding b) {
  switch (b.kind) {
    case Binding::Kind::Key:
      for (const KeyName& row : KEYS)
        if (row.key == b.key_code()) return std::string(row.name);
      return "?";
    case Binding::Kind::Either:
      for (const EitherRow& row : EITHER)
        if (row.left == b.key_code()) return std::string(row.name);
      return "?";
    case Binding::Kind::JoyButton:
      return "JoyButton" + std::to_string(b.value);
    case Binding::Kind::Joy:
      // A value outside the table gives "Joy?" instead of reading past its end; the two mouse
      // cases do the same.
      return "Joy" + std::string(b.value < DIRS.size() ? DIRS[b.value] : "?");
    case Binding::Kind::Mouse:
      return "Mouse" + std::string(b.value < DIRS.size() ? DIRS[b.value] : "?");
    case Binding::Kind::MouseButton:
      return "MouseButton" + std::string(b.value < MOUSE_BUTTONS.size() ? MOUSE_BUTTONS[b.value] : "?");
  }
  return "?";
}

std::optional<PadFamily> parse_pad_family(std::string_view word) {
  if (eq_ignore_ascii_case(word, "keyboard")) return PadFamily::Keyboard;
  if (eq_ignore_ascii_case(word, "xbox")) return PadFamily::Xbox;
  if (eq_ignore_ascii_case(word, "ps") || eq_ignore_ascii_case(word, "playstation"))
    return PadFamily::PlayStation;
  return std::nullopt;
}

}  // namespace kelvrun::controls
