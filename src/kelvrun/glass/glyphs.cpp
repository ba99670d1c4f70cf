#include "kelvrun/glass/glyphs.hpp"

namespace kelvrun::menu_modern {

uint32_t pad_button_number(controls::PadButton button) {
  // In PadButton order: South, East, West, North, the bumpers, the triggers,
  // Select, Start, Mode, the thumbs, the d-pad.
  static constexpr uint32_t NUMBER[controls::PAD_BUTTON_COUNT] = {
      1, 2, 5, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const auto i = size_t(button);
  return i < controls::PAD_BUTTON_COUNT ? NUMBER[i] : 0;
}

uint32_t pad_input(controls::PadIn in) {
  if (in.kind == controls::PadIn::Kind::Button)
    return pad_button_input(pad_button_number(controls::PadButton(in.value)));
  return pad_stick_input(in.value);
}

HintGlyph input_glyph(uint32_t input, uint8_t family) {
  const bool two = family == 2;
  const auto& face = two ? FACE_FAMILY2 : FACE_FAMILY1;
  if ((input & 1) == 0) {
    if (input & 0xFC00) return {0x21F1, GLYPH_TINT};
    static constexpr uint32_t STICK[4] = {0x21BC, 0x21C0, 0x21BE, 0x21C2};
    return {STICK[(input >> 8) & 3], GLYPH_TINT};
  }
  // Button numbers 0 to 19: family 1's glyph, family 2's glyph, the face
  // tint index (-1 for the plain tint).
  struct Row {
    uint32_t one, two;
    int face;
  };
  static constexpr Row ROWS[20] = {
      {0x21F9, 0x21F9, -1}, {0x21D3, 0x21E3, 0},  {0x21D2, 0x21E2, 1},  {0x21F9, 0x21F9, -1},
      {0x21D1, 0x21E1, 3},  {0x21D0, 0x21E0, 2},  {0x21F9, 0x21F9, -1}, {0x2198, 0x21B0, -1},
      {0x2199, 0x21B1, -1}, {0x2196, 0x21B2, -1}, {0x2197, 0x21B3, -1}, {0x21FA, 0x21E6, -1},
      {0x21FB, 0x21E8, -1}, {0x21F9, 0x21F9, -1}, {0x21BA, 0x21EF, -1}, {0x21BB, 0x21F0, -1},
      {0x227B, 0x219F, -1}, {0x227D, 0x21A1, -1}, {0x227A, 0x219E, -1}, {0x227C, 0x21A0, -1},
  };
  const uint32_t n = input >> 16;
  if (n >= 20) return {0x21F9, GLYPH_TINT};
  const Row& r = ROWS[n];
  return {two ? r.two : r.one, r.face < 0 ? GLYPH_TINT : face[size_t(r.face)]};
}

}  // namespace kelvrun::menu_modern
