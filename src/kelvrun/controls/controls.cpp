/*
 * Reads and writes the names of keyboard, joystick, mouse and pad controls, and builds the set of
 * control layouts from them. Controls::load_layouts lists the game folder, read_layout_file reads
 * each layout file, and parse_layout turns its lines into one binding per task through parse_key.
 * When no file can be used, built_in sends DEFAULT_LAYOUT through the same parser, so a Controls
 * from either function holds at least one layout, which active_layout depends on. The tables are
 * tied together by index: positions in TASKS, PAD_NAMES and PAD_BUTTONS double as task numbers,
 * pad inputs and joystick button numbers.
 */
#include "kelvrun/controls/controls.hpp"

#include <algorithm>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-data/text.hpp"

namespace kelvrun::controls {

using kelv_data::num::eq_ignore_ascii_case;
using K = KeyCode;

// Searched from the top in both directions, so where a key has two names the upper row is the one
// written back. The row count must match the array size: unfilled entries would have an empty name
// and stand for Escape.
const std::array<KeyName, 114> KEYS = {{
    // clang-format off
    {"Escape", K::Escape}, {"1", K::Digit1}, {"2", K::Digit2}, {"3", K::Digit3},
    {"4", K::Digit4}, {"5", K::Digit5}, {"6", K::Digit6}, {"7", K::Digit7},
    {"8", K::Digit8}, {"9", K::Digit9}, {"0", K::Digit0}, {"Minus", K::Minus},
    {"Equals", K::Equal}, {"Back", K::Backspace}, {"Tab", K::Tab},
    {"Q", K::KeyQ}, {"W", K::KeyW}, {"E", K::KeyE}, {"R", K::KeyR}, {"T", K::KeyT},
    {"Y", K::KeyY}, {"U", K::KeyU}, {"I", K::KeyI}, {"O", K::KeyO}, {"P", K::KeyP},
    {"LeftBracket", K::BracketLeft}, {"RightBracket", K::BracketRight}, {"Return", K::Enter},
    // clang-format on
    {"LeftControl", K::ControlLeft},
    // clang-format off
    {"A", K::KeyA}, {"S", K::KeyS}, {"D", K::KeyD}, {"F", K::KeyF}, {"G", K::KeyG},
    {"H", K::KeyH}, {"J", K::KeyJ}, {"K", K::KeyK}, {"L", K::KeyL},
    {"SemiColon", K::Semicolon}, {"Apostrophe", K::Quote}, {"Grave", K::Backquote},
    {"LeftShift", K::ShiftLeft}, {"BackSlash", K::Backslash},
    {"Z", K::KeyZ}, {"X", K::KeyX}, {"C", K::KeyC}, {"V", K::KeyV}, {"B", K::KeyB},
    {"N", K::KeyN}, {"M", K::KeyM},
    {"Comma", K::Comma}, {"Period", K::Period}, {"Slash", K::Slash}, {"RightShift", K::ShiftRight},
    {"NumMultiply", K::NumpadMultiply}, {"LeftAlt", K::AltLeft}, {"Space", K::Space},
    // clang-format on
    {"CapsLock", K::CapsLock},
    // clang-format off
    {"F1", K::F1}, {"F2", K::F2}, {"F3", K::F3}, {"F4", K::F4}, {"F5", K::F5},
    {"F6", K::F6}, {"F7", K::F7}, {"F8", K::F8}, {"F9", K::F9}, {"F10", K::F10},
    {"NumLock", K::NumLock}, {"ScrollLock", K::ScrollLock},
    {"Num7", K::Numpad7}, {"Num8", K::Numpad8}, {"Num9", K::Numpad9},
    // clang-format on
    {"NumSubtract", K::NumpadSubtract},
    // clang-format off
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
    // clang-format on
}};

namespace {

// Takes a text shorter than the prefix too: substr then returns what there is, and the comparison
// fails.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

using kelv_data::text::lower;

// Mouse directions are the first four only.
std::optional<Dir> parse_mouse_dir(std::string_view word) {
  auto d = parse_dir(word);
  if (d && (*d == Dir::In || *d == Dir::Out)) return std::nullopt;
  return d;
}

}  // namespace

// The binding stores one key of the pair, and the other is found here. A key without a pair is its
// own right key, so a caller gets a usable code in either case.
KeyCode Binding::right_key() const {
  for (const EitherRow& row : EITHER)
    if (row.left == KeyCode(value)) return row.right;
  return KeyCode(value);
}

std::optional<Dir> parse_dir(std::string_view word) {
  // Position in DIRS and enumerator value must stay in step, because the index is cast straight to
  // Dir.
  for (size_t i = 0; i < DIRS.size(); ++i)
    if (eq_ignore_ascii_case(word, DIRS[i])) return Dir(i);
  return std::nullopt;
}

std::optional<Binding> parse_key(std::string_view name) {
  // Exact names go first, so the single letter "M" or a key such as "Space" is settled before the
  // prefix tests are reached.
  for (const KeyName& row : KEYS)
    if (eq_ignore_ascii_case(name, row.name)) return Binding::key(row.key);
  for (const EitherRow& row : EITHER)
    if (eq_ignore_ascii_case(name, row.name)) return Binding::either(row.left);
  if (name.empty()) return std::nullopt;
  const std::string n = lower(name);
  // The longer prefix has to come before "joy", and 9 is its length. Numbers outside 1 to 8 name
  // no binding: "JoyButton8" is accepted, "JoyButton12" is not.
  if (starts_with(n, "joybutton")) {
    auto v = kelv_data::num::parse_u64(std::string_view(n).substr(9), true);
    if (v && *v >= 1 && *v <= 8) return Binding::joy_button(uint8_t(*v));
    return std::nullopt;
  }
  if (starts_with(n, "mousebutton")) {
    // 11 is the length of "mousebutton"; the rest must be a whole entry of MOUSE_BUTTONS, whose
    // index is stored: "MouseButtonRight" gives 1.
    for (size_t i = 0; i < MOUSE_BUTTONS.size(); ++i)
      if (eq_ignore_ascii_case(std::string_view(n).substr(11), MOUSE_BUTTONS[i]))
        return Binding::mouse_button(uint8_t(i));
    return std::nullopt;
  }
  if (starts_with(n, "joy")) {
    if (auto d = parse_dir(std::string_view(n).substr(3))) return Binding::joy(*d);
  }
  // parse_mouse_dir narrows the directions to the four a mouse has, so "MouseUp" is a binding and
  // "MouseOut" ends at the nullopt below.
  if (starts_with(n, "mouse")) {
    if (auto d = parse_mouse_dir(std::string_view(n).substr(5))) return Binding::mouse(*d);
  }
  return std::nullopt;
}

std::string key_name(Binding b) {
  // The payload is read according to the kind. Values that fit no table row yield a "?" in the
  // name, which parse_key does not read back as a binding.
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
      return "Joy" + std::string(b.value < DIRS.size() ? DIRS[b.value] : "?");
    case Binding::Kind::Mouse:
      return "Mouse" + std::string(b.value < DIRS.size() ? DIRS[b.value] : "?");
    case Binding::Kind::MouseButton:
      return "MouseButton" +
             std::string(b.value < MOUSE_BUTTONS.size() ? MOUSE_BUTTONS[b.value] : "?");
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

// The position in TASKS is the task's number, the same index that parse_layout uses for its
// bindings.
std::optional<size_t> task_index(std::string_view name) {
  for (size_t i = 0; i < TASKS.size(); ++i)
    if (eq_ignore_ascii_case(name, TASKS[i])) return i;
  return std::nullopt;
}

std::optional<PadIn> parse_pad_name(std::string_view name) {
  for (size_t i = 0; i < PAD_NAMES.size(); ++i) {
    if (!eq_ignore_ascii_case(name, PAD_NAMES[i])) continue;
    // The first four names are the stick directions in Dir order and the buttons follow, so index
    // 3 is Dir::Down, index 4 is button value 0 and index 6 is button value 2. pad_name adds the
    // same 4 back.
    if (i < 4) return PadIn::stick(Dir(i));
    return PadIn::button(PadButton(i - 4));
  }
  return std::nullopt;
}

std::optional<std::string_view> pad_name(PadIn p) {
  if (p.kind == PadIn::Kind::Stick) {
    // A stick has names for the first four directions only; In and Out, with values 4 and 5, would
    // otherwise run into the button names.
    if (p.value < 4) return PAD_NAMES[p.value];
    return std::nullopt;
  }
  if (p.value < PAD_BUTTON_COUNT) return PAD_NAMES[4 + p.value];
  return std::nullopt;
}

// One entry per task, in the order given by the trailing comments; an empty entry is a task
// without a pad default. Moving an entry would give its input to another task.
const PadBindings DEFAULT_PAD_BIND = {
    PadIn::stick(Dir::Left),                  // TurnLeft
    PadIn::stick(Dir::Right),                 // TurnRight
    PadIn::button(PadButton::RightTrigger2),  // Accelerate
    PadIn::button(PadButton::LeftTrigger2),   // Brake
    PadIn::button(PadButton::RightTrigger),   // ShiftGearUp
    PadIn::button(PadButton::LeftTrigger),    // ShiftGearDown
    PadIn::button(PadButton::LeftThumb),      // Horn
    PadIn::button(PadButton::West),           // HandBrake
    PadIn::button(PadButton::North),          // RearView
    PadIn::button(PadButton::Select),         // Respawn
    PadIn::button(PadButton::East),           // ChangeCamera
    PadIn::button(PadButton::RightThumb),     // Info
    std::nullopt,                             // ChatMode
    PadIn::button(PadButton::DPadDown),       // InCarView
    PadIn::button(PadButton::DPadUp),         // OutCarView
    PadIn::button(PadButton::DPadRight),      // CameraView
    PadIn::button(PadButton::DPadLeft),       // RearMirror
    std::nullopt,                             // CyclePlayers
    std::nullopt,                             // ScreenShot
    std::nullopt,                             // GameMenu
};

CarPadBindings default_pad() {
  CarPadBindings out;
  // Takes the leading CAR_TASKS entries, so the driving tasks must stay at the front of
  // DEFAULT_PAD_BIND.
  std::copy_n(DEFAULT_PAD_BIND.begin(), CAR_TASKS, out.begin());
  return out;
}

std::optional<std::string> write_bind_line(std::string_view layout_key,
                                           const std::optional<Binding>& b, std::string_view task) {
  if (!b) return std::nullopt;
  // Builds one line of four words. For the layout key "a.clo", the task HandBrake and the Shift
  // pair it gives "Bind a.clo HandBrake Shift" and a newline. An unbound task gives no line at
  // all.
  return "Bind " + std::string(layout_key) + " " + std::string(task) + " " + key_name(*b) + "\n";
}

std::optional<std::string> write_pad_line(const std::optional<PadIn>& p, std::string_view task) {
  if (!p) return std::nullopt;
  auto name = pad_name(*p);
  // The task name is joined to "Pad" without a space, as in "PadHorn", and the input's name
  // follows. An input that pad_name cannot name is written as "?".
  return "Pad" + std::string(task) + " " + std::string(name ? *name : "?") + "\n";
}

// Has the same form as a layout file and is read by the same parser. It has no lines for Respawn
// and ChangeCamera; parse_layout adds R and V for them, as no line here uses those keys.
const std::string_view DEFAULT_LAYOUT =
    "LayoutName Keyboard\n"
    "TurnLeft LeftArrow\n"
    "TurnRight RightArrow\n"
    "Accelerate UpArrow\n"
    "Brake DownArrow\n"
    "ShiftGearUp S\n"
    "ShiftGearDown A\n"
    "Horn Space\n"
    "HandBrake Shift\n"
    "RearView Ctrl\n"
    "Info Tab\n"
    "ChatMode T\n"
    "InCarView F1\n"
    "OutCarView F2\n"
    "CameraView F3\n"
    "RearMirror F5\n"
    "CyclePlayers F4\n"
    "ScreenShot F12\n"
    "GameMenu Esc\n";

namespace {

bool any_bound_to(const TaskBindings& keys, Binding b) {
  // An unbound task compares unequal to b, so empty entries do not count as a use of the key.
  return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k == b; });
}

// A layout's mouse speed: the line's first value as a float, else 1.0.
float mouse_speed(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return 1.0f;
  return line->f32(0).value_or(1.0f);
}

}  // namespace

ControlLayout parse_layout(std::span<const uint8_t> bytes) {
  const kelv_data::Sheet sheet = kelv_data::Sheet::parse(bytes);
  TaskBindings keys;
  for (size_t i = 0; i < TASK_COUNT; ++i) {
    const kelv_data::SheetLine* line = sheet.get(TASKS[i]);
    // Only the first value of the line counts. A task whose line is absent or holds an unknown
    // name ends up unbound.
    if (line && !line->values.empty()) keys[i] = parse_key(line->values[0]);
  }
  // Layouts older than the Respawn and ChangeCamera tasks get R and V unless
  // another task already uses the key.
  const Binding r = Binding::key(KeyCode::KeyR), v = Binding::key(KeyCode::KeyV);
  // Tests the parsed bindings and not the text, so a Respawn line with an unreadable name also
  // gets R. In a layout with "Horn R" and no Respawn line, Horn keeps the key and Respawn stays
  // unbound.
  if (!keys[RESPAWN] && !any_bound_to(keys, r)) keys[RESPAWN] = r;
  if (!keys[CHANGE_CAMERA] && !any_bound_to(keys, v)) keys[CHANGE_CAMERA] = v;

  ControlLayout layout;
  const kelv_data::SheetLine* name = sheet.get("LayoutName");
  layout.name = (name && !name->values.empty()) ? name->values[0] : "Custom";
  layout.mouse_speed_h = mouse_speed(sheet, "MouseSpeedH");
  layout.mouse_speed_v = mouse_speed(sheet, "MouseSpeedV");
  layout.keys = keys;
  // Both copies start out equal, with the R and V fallbacks already in them.
  layout.file_keys = keys;
  return layout;
}

std::optional<std::pair<std::string, ControlLayout>> read_layout_file(
    const std::filesystem::path& path) {
  if (!path.has_filename()) return std::nullopt;
  auto data = kelv_data::files::read_limited(path, kelv_data::files::GAME_FILE_CAP);
  if (!data) return std::nullopt;
  // The lower-case file name travels with the layout as its sort key, so the order does not depend
  // on how the files are capitalised.
  return std::pair{lower(path.filename().string()), parse_layout(*data)};
}

Controls Controls::load_layouts(const std::filesystem::path& game_dir) {
  std::vector<std::pair<std::string, ControlLayout>> found;
  if (auto dir = kelv_data::game::find_ci(game_dir, "Game")) {
    std::error_code ec;
    // The error_code forms report trouble through ec instead of throwing. A folder that cannot be
    // opened skips the loop, and an error part way through ends it while keeping the layouts found
    // so far.
    std::filesystem::directory_iterator it(*dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path& p = it->path();
      // The extension matches in any ASCII case. A file named just ".clo" is passed over, because
      // std::filesystem treats that whole name as the stem and its extension as empty.
      if (!p.has_stem() || !eq_ignore_ascii_case(p.extension().string(), ".clo")) continue;
      // A file that cannot be read is left out, and the others still load.
      if (auto layout = read_layout_file(p)) found.push_back(std::move(*layout));
    }
  }
  // Directories are listed in no particular order, so sorting keeps the layout indexes the same
  // from run to run. Names that differ only in case keep the order of the listing.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  if (found.empty()) return built_in();
  Controls c;
  for (auto& [key, layout] : found) c.layouts.push_back(std::move(layout));
  for (size_t i = 0; i < c.layouts.size(); ++i) {
    // Compares the LayoutName from inside the file, not the file's own name. The first match in
    // sorted order wins; without one, active keeps its initial value.
    if (eq_ignore_ascii_case(c.layouts[i].name, "keyboard")) {
      c.active = i;
      break;
    }
  }
  return c;
}

Controls Controls::built_in() {
  Controls c;
  // Views the characters of the constant as bytes, the form parse_layout takes, without copying
  // them.
  auto text =
      std::span(reinterpret_cast<const uint8_t*>(DEFAULT_LAYOUT.data()), DEFAULT_LAYOUT.size());
  c.layouts.push_back(parse_layout(text));
  return c;
}

PadButtonRole pad_button_role(PadButton b) {
  using P = PadButton;
  // Takes the key first so that the flags can be left out, while MenuKey itself has the key last.
  auto menu = [](KeyCode k, bool always = false, bool enter_in_text = false) {
    return MenuKey{always, enter_in_text, k};
  };
  // The eight classic joystick buttons send a menu key and are what a capture
  // of JoyButton1..8 takes.
  for (size_t i = 0; i < PAD_BUTTONS.size(); ++i) {
    if (PAD_BUTTONS[i] != b) continue;
    // Runs parallel to PAD_BUTTONS, so the two lists must keep the same order and length. The
    // first button sends Enter and is JoyButton1; the fifth sends PageUp and is JoyButton5.
    static constexpr std::array<KeyCode, 8> keys = {
        KeyCode::Enter,  KeyCode::Escape,   KeyCode::F6, KeyCode::F5,
        KeyCode::PageUp, KeyCode::PageDown, KeyCode::F7, KeyCode::F8};
    // South is the one button of this group whose key has the always flag set. The number is i + 1
    // because joystick buttons count from 1.
    return {menu(keys[i], b == P::South), false, Binding::joy_button(uint8_t(i + 1))};
  }
  // Reached by buttons that are not in PAD_BUTTONS. They carry no joystick binding, so a capture
  // gets nothing from them, and those not listed here get an empty role.
  switch (b) {
    // clang-format off
    case P::Start: return {menu(KeyCode::Escape, true, true), false, std::nullopt};
    case P::DPadUp: return {menu(KeyCode::ArrowUp), true, std::nullopt};
    case P::DPadDown: return {menu(KeyCode::ArrowDown), true, std::nullopt};
    case P::DPadLeft: return {menu(KeyCode::ArrowLeft), true, std::nullopt};
    case P::DPadRight: return {menu(KeyCode::ArrowRight), true, std::nullopt};
    default: return {};
      // clang-format on
  }
}

const ControlLayout& Controls::active_layout() const {
  // Clamps an index beyond the end to the last layout: with 3 layouts, an active of 7 gives layout
  // 2. The list must not be empty, as size() - 1 would wrap.
  return layouts[std::min(active, layouts.size() - 1)];
}

}  // namespace kelvrun::controls
