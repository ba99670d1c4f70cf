/*
 * Maps SDL scancodes to KeyCode values and back from one hand-written table, TABLE. At compile
 * time the rows are checked for repeated keys and scancodes, then inverted into BY_SCANCODE, an
 * array indexed by scancode. key_from_scancode answers from that array with one bounds-checked
 * read, while scancode_of walks TABLE itself. Both directions rest on the same rows, so a new key
 * needs one new row and a larger array size. The tables are compile-time constants, so neither
 * lookup needs a setup call first.
 */
#include "kelvrun/controls/sdl_keys.hpp"

#include <SDL_scancode.h>

#include <array>
#include <utility>

namespace kelvrun::controls::sdl_keys {

namespace {

using K = controls::KeyCode;

// Every KeyCode with its scancode. The Japanese keys sit on the USB
// "International" usages: 2 kana, 3 yen, 4 convert, 5 no-convert.
constexpr std::array<std::pair<K, SDL_Scancode>, 114> TABLE = {{
    {K::Escape, SDL_SCANCODE_ESCAPE},
    // clang-format off
    {K::Digit0, SDL_SCANCODE_0}, {K::Digit1, SDL_SCANCODE_1}, {K::Digit2, SDL_SCANCODE_2},
    {K::Digit3, SDL_SCANCODE_3}, {K::Digit4, SDL_SCANCODE_4}, {K::Digit5, SDL_SCANCODE_5},
    {K::Digit6, SDL_SCANCODE_6}, {K::Digit7, SDL_SCANCODE_7}, {K::Digit8, SDL_SCANCODE_8},
    // clang-format on
    {K::Digit9, SDL_SCANCODE_9},
    // clang-format off
    {K::Minus, SDL_SCANCODE_MINUS}, {K::Equal, SDL_SCANCODE_EQUALS},
    {K::Backspace, SDL_SCANCODE_BACKSPACE}, {K::Tab, SDL_SCANCODE_TAB},
    {K::KeyA, SDL_SCANCODE_A}, {K::KeyB, SDL_SCANCODE_B}, {K::KeyC, SDL_SCANCODE_C},
    {K::KeyD, SDL_SCANCODE_D}, {K::KeyE, SDL_SCANCODE_E}, {K::KeyF, SDL_SCANCODE_F},
    {K::KeyG, SDL_SCANCODE_G}, {K::KeyH, SDL_SCANCODE_H}, {K::KeyI, SDL_SCANCODE_I},
    {K::KeyJ, SDL_SCANCODE_J}, {K::KeyK, SDL_SCANCODE_K}, {K::KeyL, SDL_SCANCODE_L},
    {K::KeyM, SDL_SCANCODE_M}, {K::KeyN, SDL_SCANCODE_N}, {K::KeyO, SDL_SCANCODE_O},
    {K::KeyP, SDL_SCANCODE_P}, {K::KeyQ, SDL_SCANCODE_Q}, {K::KeyR, SDL_SCANCODE_R},
    {K::KeyS, SDL_SCANCODE_S}, {K::KeyT, SDL_SCANCODE_T}, {K::KeyU, SDL_SCANCODE_U},
    {K::KeyV, SDL_SCANCODE_V}, {K::KeyW, SDL_SCANCODE_W}, {K::KeyX, SDL_SCANCODE_X},
    {K::KeyY, SDL_SCANCODE_Y}, {K::KeyZ, SDL_SCANCODE_Z},
    {K::BracketLeft, SDL_SCANCODE_LEFTBRACKET}, {K::BracketRight, SDL_SCANCODE_RIGHTBRACKET},
    {K::Enter, SDL_SCANCODE_RETURN}, {K::ControlLeft, SDL_SCANCODE_LCTRL},
    {K::Semicolon, SDL_SCANCODE_SEMICOLON}, {K::Quote, SDL_SCANCODE_APOSTROPHE},
    {K::Backquote, SDL_SCANCODE_GRAVE}, {K::ShiftLeft, SDL_SCANCODE_LSHIFT},
    {K::Backslash, SDL_SCANCODE_BACKSLASH}, {K::Comma, SDL_SCANCODE_COMMA},
    {K::Period, SDL_SCANCODE_PERIOD}, {K::Slash, SDL_SCANCODE_SLASH},
    {K::ShiftRight, SDL_SCANCODE_RSHIFT}, {K::NumpadMultiply, SDL_SCANCODE_KP_MULTIPLY},
    {K::AltLeft, SDL_SCANCODE_LALT}, {K::Space, SDL_SCANCODE_SPACE},
    // clang-format on
    {K::CapsLock, SDL_SCANCODE_CAPSLOCK},
    // clang-format off
    {K::F1, SDL_SCANCODE_F1}, {K::F2, SDL_SCANCODE_F2}, {K::F3, SDL_SCANCODE_F3},
    {K::F4, SDL_SCANCODE_F4}, {K::F5, SDL_SCANCODE_F5}, {K::F6, SDL_SCANCODE_F6},
    {K::F7, SDL_SCANCODE_F7}, {K::F8, SDL_SCANCODE_F8}, {K::F9, SDL_SCANCODE_F9},
    {K::F10, SDL_SCANCODE_F10}, {K::F11, SDL_SCANCODE_F11}, {K::F12, SDL_SCANCODE_F12},
    {K::F13, SDL_SCANCODE_F13}, {K::F14, SDL_SCANCODE_F14}, {K::F15, SDL_SCANCODE_F15},
    {K::NumLock, SDL_SCANCODE_NUMLOCKCLEAR}, {K::ScrollLock, SDL_SCANCODE_SCROLLLOCK},
    {K::Numpad0, SDL_SCANCODE_KP_0}, {K::Numpad1, SDL_SCANCODE_KP_1},
    {K::Numpad2, SDL_SCANCODE_KP_2}, {K::Numpad3, SDL_SCANCODE_KP_3},
    {K::Numpad4, SDL_SCANCODE_KP_4}, {K::Numpad5, SDL_SCANCODE_KP_5},
    {K::Numpad6, SDL_SCANCODE_KP_6}, {K::Numpad7, SDL_SCANCODE_KP_7},
    {K::Numpad8, SDL_SCANCODE_KP_8}, {K::Numpad9, SDL_SCANCODE_KP_9},
    {K::NumpadSubtract, SDL_SCANCODE_KP_MINUS}, {K::NumpadAdd, SDL_SCANCODE_KP_PLUS},
    {K::NumpadDecimal, SDL_SCANCODE_KP_PERIOD}, {K::IntlBackslash, SDL_SCANCODE_NONUSBACKSLASH},
    {K::KanaMode, SDL_SCANCODE_INTERNATIONAL2}, {K::Convert, SDL_SCANCODE_INTERNATIONAL4},
    {K::NonConvert, SDL_SCANCODE_INTERNATIONAL5}, {K::IntlYen, SDL_SCANCODE_INTERNATIONAL3},
    {K::NumpadEqual, SDL_SCANCODE_KP_EQUALS}, {K::NumpadEnter, SDL_SCANCODE_KP_ENTER},
    {K::ControlRight, SDL_SCANCODE_RCTRL}, {K::NumpadComma, SDL_SCANCODE_KP_COMMA},
    {K::NumpadDivide, SDL_SCANCODE_KP_DIVIDE}, {K::PrintScreen, SDL_SCANCODE_PRINTSCREEN},
    {K::AltRight, SDL_SCANCODE_RALT}, {K::Home, SDL_SCANCODE_HOME},
    {K::ArrowUp, SDL_SCANCODE_UP}, {K::PageUp, SDL_SCANCODE_PAGEUP},
    {K::ArrowLeft, SDL_SCANCODE_LEFT}, {K::ArrowRight, SDL_SCANCODE_RIGHT},
    {K::End, SDL_SCANCODE_END}, {K::ArrowDown, SDL_SCANCODE_DOWN},
    {K::PageDown, SDL_SCANCODE_PAGEDOWN}, {K::Insert, SDL_SCANCODE_INSERT},
    {K::Delete, SDL_SCANCODE_DELETE}, {K::MetaLeft, SDL_SCANCODE_LGUI},
    {K::MetaRight, SDL_SCANCODE_RGUI}, {K::ContextMenu, SDL_SCANCODE_APPLICATION},
    // clang-format on
    {K::Pause, SDL_SCANCODE_PAUSE},
}};

// Every key once, every scancode once.
constexpr bool table_is_one_to_one() {
  // Use counts per KeyCode value and per scancode, starting at zero. A KeyCode value of 256 or
  // more would index past keys, which constant evaluation does not allow, so the build stops
  // there.
  std::array<int, 256> keys{}, codes{};
  for (const auto& [key, sc] : TABLE) {
    // Scancode 0 is SDL_SCANCODE_UNKNOWN. Refusing it also catches a declared TABLE size larger
    // than the number of rows, because the leftover elements are zero-filled. The upper bound must
    // be tested before codes is indexed below.
    if (size_t(sc) == 0 || size_t(sc) >= codes.size()) return false;
    // The post-increment yields the count before this row: 0 for a first use, which passes, and 1
    // for a second, which fails.
    if (keys[size_t(key)]++ || codes[size_t(sc)]++) return false;
  }
  return true;
}
// Covers only the rows that exist. A KeyCode without a row still builds, and scancode_of then
// returns SDL_SCANCODE_UNKNOWN for it.
static_assert(table_is_one_to_one());

// Scancode to key, built once from TABLE.
constexpr std::array<int16_t, SDL_NUM_SCANCODES> by_scancode() {
  std::array<int16_t, SDL_NUM_SCANCODES> out{};
  // -1 marks a scancode without a key. The zero fill would not do, since 0 would read as the
  // KeyCode of value 0.
  for (auto& v : out) v = -1;
  // Scancodes are unique in TABLE, so no entry is written twice. SDL_SCANCODE_A is 4, so out[4]
  // receives the value of K::KeyA.
  for (const auto& [key, sc] : TABLE) out[size_t(sc)] = int16_t(key);
  return out;
}
constexpr auto BY_SCANCODE = by_scancode();

}  // namespace

std::optional<controls::KeyCode> key_from_scancode(int scancode) {
  // The range tests must come first, as they keep a negative or too large scancode from indexing
  // the array. Scancode 0 is in range but holds -1, so it gives nothing as well.
  if (scancode < 0 || scancode >= int(BY_SCANCODE.size()) || BY_SCANCODE[size_t(scancode)] < 0)
    return std::nullopt;
  return K(BY_SCANCODE[size_t(scancode)]);
}

// Searches the rows in order; the first match is the only one because keys are unique.
int scancode_of(controls::KeyCode key) {
  for (const auto& [k, sc] : TABLE)
    if (k == key) return int(sc);
  // The value is 0, which key_from_scancode turns into nothing, so a key without a row does not
  // come back as another key.
  return int(SDL_SCANCODE_UNKNOWN);
}

}  // namespace kelvrun::controls::sdl_keys
