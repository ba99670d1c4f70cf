#pragma once
// The vocabulary of the controls: physical keys, the names the installed
// game's layout files and settings.cfg give to keys, joystick and mouse
// controls, and the pad families of the menus' button prompts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvrun::controls {

// A physical key, independent of the keyboard's language layout, named after
// the W3C KeyboardEvent code values. Fits in one byte.
enum class KeyCode : uint8_t {
  Escape, Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Minus, Equal, Backspace, Tab,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  BracketLeft, BracketRight, Enter, ControlLeft, Semicolon, Quote, Backquote, ShiftLeft,
  Backslash, Comma, Period, Slash, ShiftRight, NumpadMultiply, AltLeft, Space, CapsLock,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
  NumLock, ScrollLock, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6,
  Numpad7, Numpad8, Numpad9, NumpadSubtract, NumpadAdd, NumpadDecimal, IntlBackslash,
  KanaMode, Convert, NonConvert, IntlYen, NumpadEqual, NumpadEnter, ControlRight,
  NumpadComma, NumpadDivide, PrintScreen, AltRight, Home, ArrowUp, PageUp, ArrowLeft,
  ArrowRight, End, ArrowDown, PageDown, Insert, Delete, MetaLeft, MetaRight, ContextMenu,
  Pause,
};

struct KeyName {
  std::string_view name;
  KeyCode key;
};

// The key names of the layout files, 114 rows. Names match ignoring ASCII
// case; a key's display name is its first row ("Escape" before "Esc").
extern const std::array<KeyName, 114> KEYS;

// Six directions: a joystick's left stick x (Left/Right), y (Up/Down) and its
// LeftZ axis (In/Out); a mouse has only the first four.
enum class Dir : uint8_t { Left, Right, Up, Down, In, Out };
inline constexpr std::array<std::string_view, 6> DIRS = {"Left", "Right", "Up", "Down", "In", "Out"};

inline constexpr std::array<std::string_view, 3> MOUSE_BUTTONS = {"Left", "Right", "Middle"};

// What one task is bound to. Two bytes: the variant and its payload.
struct Binding {
  enum class Kind : uint8_t { Key, Either, JoyButton, Joy, Mouse, MouseButton };
  Kind kind;
  // Key: the key. Either: the left key of the pair (the right key follows from
  // it). JoyButton: 1..8. Joy/Mouse: a Dir. MouseButton: 0 Left, 1 Right, 2 Middle.
  uint8_t value;

  static Binding key(KeyCode k) { return {Kind::Key, uint8_t(k)}; }
  static Binding either(KeyCode left) { return {Kind::Either, uint8_t(left)}; }
  static Binding joy_button(uint8_t n) { return {Kind::JoyButton, n}; }
  static Binding joy(Dir d) { return {Kind::Joy, uint8_t(d)}; }
  static Binding mouse(Dir d) { return {Kind::Mouse, uint8_t(d)}; }
  static Binding mouse_button(uint8_t n) { return {Kind::MouseButton, n}; }

  KeyCode key_code() const { return KeyCode(value); }
  // Either: the right key of the modifier pair.
  KeyCode right_key() const;
  Dir dir() const { return Dir(value); }
  bool operator==(const Binding&) const = default;
};

// Modifier pairs: "Shift", "Ctrl" and "Alt".
struct EitherRow {
  std::string_view name;
  KeyCode left, right;
};
inline constexpr std::array<EitherRow, 3> EITHER = {{
    {"Shift", KeyCode::ShiftLeft, KeyCode::ShiftRight},
    {"Ctrl", KeyCode::ControlLeft, KeyCode::ControlRight},
    {"Alt", KeyCode::AltLeft, KeyCode::AltRight},
}};

// A binding name as the layout files write it; nothing when it names no binding.
std::optional<Binding> parse_key(std::string_view name);
// The name parse_key reads back to the same binding.
std::string key_name(Binding b);
// "left" .. "out", ignoring ASCII case.
std::optional<Dir> parse_dir(std::string_view word);

// The button-prompt family of the device last used.
enum class PadFamily : uint8_t { Keyboard, Xbox, PlayStation };
// "keyboard", "xbox", "ps" or "playstation", ignoring ASCII case.
std::optional<PadFamily> parse_pad_family(std::string_view word);

}  // namespace kelvrun::controls
