/*
 * Turns the last used device and the current control bindings into the labelled glyph rows of the
 * replay card. transport_hints picks one of two row tables, then resolves a row through
 * key_glyph_list or pad_glyph_list, never both. Only the camera row follows the player's own
 * binding; the other rows name fixed keys and buttons. Nothing is kept between calls, so a change
 * of device shows at the next call.
 */
#include "kelvrun/hud/transport_hints.hpp"

#include <optional>

#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud {

using controls::KeyCode;

namespace {

// The gamepad service's button numbers used by the hints.
constexpr uint32_t SOUTH = 1, WEST = 5, BUMPER_L = 7, BUMPER_R = 8, TRIGGER_L = 9, TRIGGER_R = 10,
                   START = 12, DPAD_UP = 16, DPAD_DOWN = 17, DPAD_LEFT = 18, DPAD_RIGHT = 19;

struct Row {
  std::string_view label;
  std::vector<KeyCode> keys;
  std::vector<uint32_t> buttons;
  bool camera = false;  // the glyph of the camera task's binding instead
};

}  // namespace

std::vector<HintGlyph> key_glyph_list(std::span<const KeyCode> keys) {
  std::vector<HintGlyph> out;
  for (KeyCode k : keys)
    if (auto g = glass::keycap_glyph(k)) out.push_back({uint32_t(*g), menu_modern::GLYPH_TINT});
  return out;
}

std::vector<HintGlyph> pad_glyph_list(std::span<const uint32_t> buttons, uint8_t family) {
  std::vector<HintGlyph> out;
  for (uint32_t b : buttons)
    out.push_back(menu_modern::input_glyph(menu_modern::pad_button_input(b), family));
  return out;
}

std::vector<TransportHint> transport_hints(const front::Game& game, bool end_choice) {
  const auto& c = game.prefs->controls;
  const bool keys = c.prompt == controls::PadFamily::Keyboard;
  // Stays 1 in keyboard mode too, where no pad glyph is asked for.
  const uint8_t family = c.prompt == controls::PadFamily::PlayStation ? 2 : 1;

  std::optional<HintGlyph> camera;
  if (!keys) {
    if (const auto& p = c.pad_binds[controls::CHANGE_CAMERA])
      camera = menu_modern::input_glyph(menu_modern::pad_input(*p), family);
  } else if (const auto& b = c.active_layout().keys[controls::CHANGE_CAMERA]) {
    // The code is signed and a negative one means no glyph, so it is tested before the cast; -1
    // would turn into 4294967295.
    const auto g = glass::binding_glyph(*b, 1);
    if (g.code >= 0) camera = HintGlyph{uint32_t(g.code), g.tint};
  }

  std::vector<Row> rows;
  if (end_choice) {
    rows = {{"CHOOSE", {KeyCode::ArrowLeft, KeyCode::ArrowRight}, {DPAD_LEFT, DPAD_RIGHT}},
            {"CONFIRM", {KeyCode::Enter}, {SOUTH}},
            {"MENU", {KeyCode::Escape}, {START}}};
  } else {
    rows = {{"PLAY / PAUSE", {KeyCode::Space}, {SOUTH}},
            {"HOLD TO SCRUB", {KeyCode::ArrowLeft, KeyCode::ArrowRight}, {TRIGGER_L, TRIGGER_R}},
            {"LAP", {KeyCode::KeyQ, KeyCode::KeyE}, {BUMPER_L, BUMPER_R}},
            {"SPEED", {KeyCode::ArrowUp, KeyCode::ArrowDown}, {DPAD_UP, DPAD_DOWN}},
            {"CAMERA", {}, {}, true},
            {"TELEMETRY", {KeyCode::KeyT}, {WEST}},
            {"MENU", {KeyCode::Escape}, {START}}};
  }
  std::vector<TransportHint> out;
  out.reserve(rows.size());
  for (const Row& r : rows) {
    // The label is a view of a string literal, so it outlives rows, which is gone when the
    // function returns.
    TransportHint h{{}, r.label};
    if (r.camera) {
      // Without a binding or a glyph the row stays, with its label alone.
      if (camera) h.glyphs.push_back(*camera);
    } else {
      h.glyphs = keys ? key_glyph_list(r.keys) : pad_glyph_list(r.buttons, family);
    }
    out.push_back(std::move(h));
  }
  return out;
}

}  // namespace kelvrun::hud
