/*
 * Writes the sample game's two control presets as fixed text, one action and its key per line,
 * into the Game folder.
 */
#include "control_layouts.hpp"

#include "file_out.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_control_layouts(const std::filesystem::path& dir) {
  static constexpr std::string_view KEYBOARD =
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
  // Only Accelerate and Brake move to joystick buttons; turning, gears and the rest keep the
  // keyboard preset's keys, and the actions from Info to ScreenShot are left out.
  static constexpr std::string_view JOYPAD =
      "LayoutName Joypad\n"
      "TurnLeft LeftArrow\n"
      "TurnRight RightArrow\n"
      "Accelerate JoyButton1\n"
      "Brake JoyButton2\n"
      "ShiftGearUp S\n"
      "ShiftGearDown A\n"
      "Horn Space\n"
      "HandBrake Shift\n"
      "RearView Ctrl\n"
      "GameMenu Esc\n";
  // A failure here returns at once, so the joypad preset is not attempted.
  if (auto r = write_text(dir / "Game" / "keyboard.clo", KEYBOARD); !r) return r;
  return write_text(dir / "Game" / "joypad.clo", JOYPAD);
}

}  // namespace kelv_sample
