#pragma once
// Gamepad inputs as glyphs of the controller-prompt font (HudFont Glyphs)
// with the tint of the button itself, in the two pad glyph families
// (family 2, or family 1 for any other value).
//
// A gamepad input is packed into a u32: bit 0 set means a button, its
// number in bits 16 to 31; bit 0 clear means a stick direction in bits 8 and
// 9 (0 left, 1 right, 2 up, 3 down), any bit of 10 to 15 set meaning an axis
// without a direction glyph. Button numbers are the gamepad service's:
// 1 South, 2 East, 3 extra, 4 North, 5 West, 6 extra, 7/8 the left and
// right bumpers, 9/10 the left and right triggers, 11 Select, 12 Start,
// 13 Mode, 14/15 the thumbs, 16-19 the d-pad up, down, left, right.

#include <array>
#include <cstdint>

#include "kelvrun/controls/controls.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::Colour;

struct HintGlyph {
  uint32_t code = 0;  // code point of the Glyphs font
  Colour tint{0.7f, 0.92f, 1.0f, 1.0f};
  bool operator==(const HintGlyph&) const = default;
};

// Face button tints (bottom, right, left, top face) of family 1 and family 2.
inline constexpr std::array<Colour, 4> FACE_FAMILY1 = {{{0.5f, 0.85f, 0.35f, 1},
                                                        {0.95f, 0.4f, 0.33f, 1},
                                                        {0.35f, 0.6f, 1, 1},
                                                        {0.95f, 0.8f, 0.25f, 1}}};
inline constexpr std::array<Colour, 4> FACE_FAMILY2 = {
    {{0.55f, 0.72f, 1, 1}, {1, 0.45f, 0.45f, 1}, {0.9f, 0.5f, 0.8f, 1}, {0.4f, 0.85f, 0.6f, 1}}};
// Every glyph that is not a face button.
inline constexpr Colour GLYPH_TINT{0.7f, 0.92f, 1.0f, 1.0f};

// The packed form of a button number and of a stick direction.
inline constexpr uint32_t pad_button_input(uint32_t number) {
  return (number << 16) | 1;
}
inline constexpr uint32_t pad_stick_input(uint32_t dir) {
  return dir << 8;
}
// The gamepad service's number of one of our pad buttons.
uint32_t pad_button_number(controls::PadButton button);
// The packed input of a pad binding of the controls.
uint32_t pad_input(controls::PadIn in);

// The glyph of a packed pad input in the family; every input has one.
HintGlyph input_glyph(uint32_t input, uint8_t family);

}  // namespace kelvrun::menu_modern
