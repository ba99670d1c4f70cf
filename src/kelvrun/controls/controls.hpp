#pragma once
// The vocabulary of the controls: physical keys, the names the installed
// game's layout files and settings.cfg give to keys, joystick and mouse
// controls, and the pad families of the menus' button prompts.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvrun::controls {

// A physical key, independent of the keyboard's language layout, named after
// the W3C KeyboardEvent code values. Fits in one byte.
enum class KeyCode : uint8_t {
  // clang-format off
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
  // clang-format on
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
inline constexpr std::array<std::string_view, 6> DIRS = {"Left", "Right", "Up",
                                                         "Down", "In",    "Out"};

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

// Tasks: the twenty bindable actions, in the order of every layout file. The
// first CAR_TASKS are the car tasks the menus let the player change.
inline constexpr size_t TASK_COUNT = 20;
inline constexpr size_t CAR_TASKS = 11;
inline constexpr std::array<std::string_view, TASK_COUNT> TASKS = {
    "TurnLeft",      "TurnRight",  "Accelerate",   "Brake",      "ShiftGearUp",
    "ShiftGearDown", "Horn",       "HandBrake",    "RearView",   "Respawn",
    "ChangeCamera",  "Info",       "ChatMode",     "InCarView",  "OutCarView",
    "CameraView",    "RearMirror", "CyclePlayers", "ScreenShot", "GameMenu",
};
inline constexpr size_t TURN_LEFT = 0, TURN_RIGHT = 1, ACCELERATE = 2, BRAKE = 3, GEAR_UP = 4,
                        GEAR_DOWN = 5, HORN = 6, HANDBRAKE = 7, REAR_VIEW = 8, RESPAWN = 9,
                        CHANGE_CAMERA = 10, INFO = 11, IN_CAR_VIEW = 13, OUT_CAR_VIEW = 14,
                        CAMERA_VIEW = 15, REAR_MIRROR = 16, CYCLE_PLAYERS = 17, SCREENSHOT = 18,
                        GAME_MENU = 19;
inline constexpr std::array<std::string_view, CAR_TASKS> TASK_LABELS = {
    "Turn left", "Turn right", "Accelerate", "Brake",   "Gear up",       "Gear down",
    "Horn",      "Hand brake", "Rear view",  "Respawn", "Change camera",
};
// The rows of the classic Controls screen.
inline constexpr std::array<size_t, 10> CLASSIC_TASKS = {0, 1, 2, 3, 4, 5, 6, 7, 8, 19};

// The index of a task name, ignoring ASCII case.
std::optional<size_t> task_index(std::string_view name);

using TaskBindings = std::array<std::optional<Binding>, TASK_COUNT>;

// The gamepad service's standard buttons.
enum class PadButton : uint8_t {
  South,
  East,
  West,
  North,
  LeftTrigger,
  RightTrigger,
  LeftTrigger2,
  RightTrigger2,
  Select,
  Start,
  Mode,
  LeftThumb,
  RightThumb,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
};
inline constexpr size_t PAD_BUTTON_COUNT = 17;

// The pad buttons that JoyButton1..JoyButton8 stand for.
inline constexpr std::array<PadButton, 8> PAD_BUTTONS = {
    PadButton::South,        PadButton::East,          PadButton::West,
    PadButton::North,        PadButton::LeftTrigger,   PadButton::RightTrigger,
    PadButton::LeftTrigger2, PadButton::RightTrigger2,
};

// A pad control a task can be bound to apart from the layout: a direction of
// the left stick (Left, Right, Up or Down) or a pad button.
struct PadIn {
  enum class Kind : uint8_t { Stick, Button };
  Kind kind;
  uint8_t value;  // Stick: a Dir 0..3. Button: a PadButton.

  static PadIn stick(Dir d) { return {Kind::Stick, uint8_t(d)}; }
  static PadIn button(PadButton b) { return {Kind::Button, uint8_t(b)}; }
  bool operator==(const PadIn&) const = default;
};

// The settings names of the pad controls: the four stick directions, then the
// buttons in PadButton order. Matched ignoring ASCII case.
inline constexpr std::array<std::string_view, 21> PAD_NAMES = {
    "StickLeft", "StickRight", "StickUp",     "StickDown",    "South",        "East",
    "West",      "North",      "LeftTrigger", "RightTrigger", "LeftTrigger2", "RightTrigger2",
    "Select",    "Start",      "Mode",        "LeftThumb",    "RightThumb",   "DPadUp",
    "DPadDown",  "DPadLeft",   "DPadRight",
};

std::optional<PadIn> parse_pad_name(std::string_view name);
// The PAD_NAMES name; nothing for a button past the list or a stick direction above 3.
std::optional<std::string_view> pad_name(PadIn p);

using PadBindings = std::array<std::optional<PadIn>, TASK_COUNT>;
using CarPadBindings = std::array<std::optional<PadIn>, CAR_TASKS>;

// The pad binding of every task that a new set of controls starts with.
extern const PadBindings DEFAULT_PAD_BIND;
// Its car-task entries: the default pad bindings of the settings.
CarPadBindings default_pad();

// The settings.cfg line of one binding override ("Bind {} {} {}\n" with the
// layout key, the task and the key name); nothing when unset.
std::optional<std::string> write_bind_line(std::string_view layout_key,
                                           const std::optional<Binding>& b, std::string_view task);
// The settings.cfg line of one car task's pad binding ("Pad{} {}\n"), "?" for
// a control without a name; nothing when unbound.
std::optional<std::string> write_pad_line(const std::optional<PadIn>& p, std::string_view task);

// The pad tuning percentages: stick dead zone, trigger dead zone, steering
// sensitivity, vibration.
inline constexpr std::array<uint32_t, 4> PAD_TUNE_DEFAULT = {5, 15, 100, 70};
inline constexpr std::array<std::pair<uint32_t, uint32_t>, 4> PAD_TUNE_RANGE = {{
    {0, 50},
    {0, 50},
    {50, 200},
    {0, 100},
}};
inline constexpr uint32_t PAD_TUNE_STEP = 5;
inline constexpr std::array<std::string_view, 4> CTL_TUNE_LABELS = {
    "Steering dead zone",
    "Trigger dead zone",
    "Steering sensitivity",
    "Vibration",
};

// One control layout as read from a .clo text.
struct ControlLayout {
  std::string name;
  TaskBindings keys;       // the bindings in use (the controls screens edit these)
  TaskBindings file_keys;  // as the file gives them
  float mouse_speed_h = 1.0f, mouse_speed_v = 1.0f;
};

// The layout in use when settings.cfg names none.
inline constexpr std::string_view DEFAULT_LAYOUT_NAME = "Keyboard";
// The built-in copy of the shipped keyboard layout (285 bytes), used when the
// install has no layout files. It has no Respawn or ChangeCamera line.
extern const std::string_view DEFAULT_LAYOUT;

// Reads one layout text (Latin-1 key/value lines). Never fails: unknown names
// leave a task unbound, a missing name gives "Custom", missing speeds 1.0.
ControlLayout parse_layout(std::span<const uint8_t> bytes);
// The sort key (the file name in ASCII lower case) and the layout of a .clo
// file; nothing when the path has no file name or the file cannot be read.
std::optional<std::pair<std::string, ControlLayout>> read_layout_file(
    const std::filesystem::path& path);

// The gamepad service's context and its force-feedback effects belong to the
// pad layer; the controls only hold them.
struct PadContext;
struct PadEffect;
class PadService;

// A key event made from pad input for the menus (three bytes).
struct MenuKey {
  bool always;         // delivered also on the loading and race screens
  bool enter_in_text;  // acts as Enter while a text entry is open
  KeyCode key;
  bool operator==(const MenuKey&) const = default;
};

/// Mouse counts that give full lock at a layout mouse speed of 1.
inline constexpr float MOUSE_RANGE = 400.0f;
/// Stick or axis deflection (0..1) that counts as a press in the menus and
/// for a binding capture.
inline constexpr float PRESS = 0.6f;
/// A held menu direction first repeats this long after the press (ms).
inline constexpr uint32_t NAV_DELAY = 400;
/// Time between the first NAV_SLOW_STEPS repeats after the first one (ms).
inline constexpr uint32_t NAV_SLOW = 180;
/// Time between all later repeats of a held menu direction (ms).
inline constexpr uint32_t NAV_FAST = 70;
/// How many repeats after the first come NAV_SLOW apart.
inline constexpr uint32_t NAV_SLOW_STEPS = 3;

// What a press of a pad button gives: the menu key it sends (the d-pad keys
// repeat while held) and the classic joystick button a binding capture takes.
struct PadButtonRole {
  std::optional<MenuKey> key;
  bool repeats = false;
  std::optional<Binding> capture;
  bool operator==(const PadButtonRole&) const = default;
};
PadButtonRole pad_button_role(PadButton b);

// The task values of one race frame, per task in TASKS order.
struct TaskInput {
  std::array<bool, TASK_COUNT> analog{};   // from a stick, a mouse axis or an analog trigger
  std::array<bool, TASK_COUNT> pressed{};  // rose above 0.5 this frame
  std::array<float, TASK_COUNT> value{};   // 0..1
};

// What a held-direction repeat of menu navigation comes from.
struct NavSource {
  bool stick;        // the left stick; else `button`
  PadButton button;  // the DPad button that started it
  bool operator==(const NavSource&) const = default;
};

struct NavRepeat {
  std::optional<std::chrono::steady_clock::time_point> next;  // none: no repeat pending
  uint32_t count = 0;
  NavSource source{true, PadButton::South};
  KeyCode key = KeyCode::ArrowUp;
};

// The input-mapping state of the game.
struct Controls {
  std::shared_ptr<PadContext> pad;                 // none until the gamepad service starts
  std::vector<ControlLayout> layouts;              // never empty
  size_t active = 0;                               // the layout in use
  std::vector<std::shared_ptr<PadEffect>> rumble;  // empty or (strong, weak)
  NavRepeat nav;
  PadBindings pad_binds = DEFAULT_PAD_BIND;
  std::set<std::pair<uint32_t, PadButton>> held_pad_buttons;  // (pad id, button)
  std::array<float, 2> mouse_steer = {0.0f, 0.0f};            // x, y, each -1..1
  std::array<float, 2> last_rumble = {0.0f, 0.0f};            // strong, weak gains last sent
  std::array<bool, TASK_COUNT> held_tasks{};  // value above 0.5 at the last car input
  std::optional<PadIn> pad_capture;
  float stick_dead_zone = 0.05f, trigger_dead_zone = 0.15f, steer_sensitivity = 1.0f;
  std::optional<Binding> bind_capture;
  std::array<bool, 3> mouse_held{};  // Left, Right, Middle
  PadFamily prompt = PadFamily::Keyboard;
  std::optional<Dir> stick_dir;

  // Reads the layouts of the installed game's Game folder (sorted by lower-case
  // file name, the built-in layout when there is none) and starts with the one
  // named Keyboard, else the first. Every other field takes its initial value.
  static Controls load_layouts(const std::filesystem::path& game_dir);
  // Controls with only the built-in layout (what an install without layouts gets).
  static Controls built_in();

  // The layout in use; an index past the end is held to the last layout.
  const ControlLayout& active_layout() const;

  // ---- gamepads and per-frame input (pads.cpp) ----
  // Starts the SDL gamepad service: "gamepads: {}" on standard error when it
  // cannot, else "gamepad: {}" per connected pad and the rumble effects.
  void init_pads();
  // The same with a service (or its error) made by the caller.
  void init_pads(std::expected<std::unique_ptr<PadService>, std::string> service);
  // Replaces the rumble effects by a strong and a weak one for the connected
  // force-feedback pads ("rumble: {} pad(s)", "rumble: {}" on failures).
  void rebuild_rumble();
  // The frame's menu keys from pad events, a navigation repeat last; updates
  // the held buttons, captures, prompt family and stick direction.
  std::vector<MenuKey> poll(std::chrono::steady_clock::time_point now);
  std::vector<MenuKey> poll() { return poll(std::chrono::steady_clock::now()); }
  // A binding's value 0..1 with the window shell's held keyboard keys.
  float binding_value(Binding b, const std::set<KeyCode>& keys);
  // A pad button's value 0..1 over every pad (analog for the two triggers).
  float pad_button_value(PadButton b);
  bool uses_joystick_bindings() const;
  bool has_analog_binding() const;
  bool holds_pad_button(PadButton b) const;
  // The task values of one race frame; updates the held task flags.
  TaskInput car_input(const std::set<KeyCode>& keys);
  // What the window shell reports: raw mouse motion in device counts (moves
  // the mouse steering by count x layout speed / MOUSE_RANGE, each axis held
  // to -1..1), a mouse button (0 Left, 1 Right, 2 Middle) going down or up,
  // and any keyboard or wheel input (the prompts turn to the keyboard).
  void mouse_motion(float dx, float dy);
  void mouse_button(uint8_t button, bool down);
  void keyboard_used() { prompt = PadFamily::Keyboard; }
};

}  // namespace kelvrun::controls
