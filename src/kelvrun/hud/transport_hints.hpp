#pragma once
// The key and pad hints of the replay viewer's transport card: which glyphs
// show each action for the device the player used last.

#include <span>
#include <string_view>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/glass/glyphs.hpp"

namespace kelvrun::hud {

using menu_modern::HintGlyph;

struct TransportHint {
  std::vector<HintGlyph> glyphs;  // may be empty (an unbound camera task)
  std::string_view label;
};

// Each key's keycap glyph in GLYPH_TINT; keys without one left out.
std::vector<HintGlyph> key_glyph_list(std::span<const controls::KeyCode> keys);
// Each pad button number's glyph in the family.
std::vector<HintGlyph> pad_glyph_list(std::span<const uint32_t> buttons, uint8_t family);

// The transport card's hints: CHOOSE, CONFIRM and MENU while the end choice
// shows, else PLAY / PAUSE, HOLD TO SCRUB, LAP, SPEED, CAMERA, TELEMETRY and
// MENU; as keycaps after a key press, else as pad buttons of the pad's family.
std::vector<TransportHint> transport_hints(const front::Game& game, bool end_choice);

}  // namespace kelvrun::hud
