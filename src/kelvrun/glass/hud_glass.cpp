/*
 * Turns design values of the 1280 x 720 glass page into text positions and styles, draws cards
 * into a mesh and Clock numbers into a batch, and picks the font glyph for a control binding. The
 * scale comes in with the call and nothing is kept between calls. The function objects answer for
 * one point at a time, either with a colour or with a mapped point. For bindings, keys go through
 * keycap_glyph, while pad inputs are first packed into the u32 form that input_glyph reads.
 */
#include "kelvrun/glass/hud_glass.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/glass/glyphs.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::glass {

namespace ui_vector = kelvview::ui::vector;
namespace ui_font = kelvview::ui::font;

namespace {

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

}  // namespace

float cap_top(HudFont font, float em, float top, float line, float s) {
  // The top is scaled to canvas units here, but em and the line height go on in design px, next to
  // s.
  return menu_modern::text_anchor(s, font, em, top * s, true, line);
}

float cap_top(HudFont font, float em, float top, float s) {
  return menu_modern::text_anchor(s, font, em, top * s, false, 0);
}

TextStyle style(HudFont font, float em, float s, Colour colour, float spacing_px) {
  TextStyle st;
  st.color = colour;
  st.size = ui_font::font(font).cap_height * em * s / 16;
  // Spacing is stored relative to em, so it scales along with the size: 3 design px at em 24 is
  // stored as 2. An em of 0 gets no spacing instead of a division by zero.
  st.spacing = em != 0 ? spacing_px * 16 / em : 0;
  return st;
}

// The layers are appended from back to front: shadow, glow, fill, rim, highlight. Changing the
// order would put the soft layers over the fill or hide the rim's inner edge.
void draw_card(Mesh& mesh, const GlassScale& scale, Rect r, float radius, float fill_top,
               float fill_bottom, float rim_alpha, GlassShadow shadow, float highlight_alpha,
               bool lit, float lit_alpha) {
  const float s = scale.s, hw = scale.hairline();
  const auto path = ui_vector::rounded_rect(r.x, r.y, r.w, r.h, radius);
  mesh.shadow_offset(path, 0, shadow.dy * s, shadow.blur * s, {0, 0, 0, shadow.alpha});
  if (lit) mesh.shadow(path, 14 * s, with_alpha(ORANGE, lit_alpha));
  mesh.fill_with(
      path,
      [&](Point p) {
        // A card without height takes fill_top throughout. Otherwise alpha is linear: 0.2 at the
        // top and 0.1 at the bottom give 0.15 halfway down.
        const float t = r.h > 0 ? clamp01((p[1] - r.y) / r.h) : 0.0f;
        return Colour{1, 1, 1, fill_top + (fill_bottom - fill_top) * t};
      },
      scale.px);
  mesh.stroke(path, true, hw, true, lit ? with_alpha(ORANGE, 0.95f) : with_alpha(ICE, rim_alpha),
              scale.px);
  // The highlight runs 1.5 design px below the top edge and stops one radius short of each side,
  // which keeps it off the rounded corners.
  const float hy = r.y + 1.5f * s;
  const Point line[2] = {Point{r.x + radius, hy}, Point{r.x + r.w - radius, hy}};
  mesh.stroke(line, false, hw, false, {1, 1, 1, highlight_alpha}, scale.px);
}

float block_cell(char32_t c) {
  if ((c >= U'0' && c <= U'9') || c == U'-') return 0.93f;
  if (c == U'.') return 0.26f;
  if (c == U':') return 0.3f;
  return 0.6f;
}

// The em is in canvas units here, since no scale is applied to it. The advance depends on the
// cells alone, not on the glyph widths, so a changing digit does not shift its neighbours: "1:05"
// at em 20 advances (3 x 0.93 + 0.3) x 20 = 61.8.
float draw_block(Batch& batch, std::string_view text, float x, float y, const TextStyle& style,
                 float em) {
  float at = 0;
  char buf[4];
  for (kelvview::ui::Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const std::string_view one = kelvview::ui::encode_utf8(c, buf);
    const float cell = block_cell(c) * em;
    const float w = batch.text_width(HudFont::Clock, one, style);
    // A glyph wider than its cell gets a negative offset and overhangs both sides equally.
    batch.text(HudFont::Clock, one, x + at + (cell - w) / 2, y, style);
    at += cell;
  }
  return at;
}

// Zero gets a plus sign. The minutes appear from 60000 ms on: 59999 gives "+59.999", 60000 gives
// "+1:00.000".
std::string format_gap(int64_t ms) {
  const char sign = ms < 0 ? '-' : '+';
  // The magnitude as unsigned: the i64 minimum has no positive counterpart.
  const uint64_t a = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  if (a < 60000) return fmt::format("{}{}.{:03}", sign, a / 1000, a % 1000);
  return fmt::format("{}{}:{:02}.{:03}", sign, a / 60000, a / 1000 % 60, a % 1000);
}

// ---- Colour rules and point maps ----

Colour PlateFill::operator()(Point p) const {
  const float t = height != 0 ? clamp01((p[1] - top) / height) : 0.0f;
  // The base colour, premultiplied.
  std::array<float, 4> base;
  // White fades from alpha 0.2 to 0.05 over the upper 55 %, then turns to navy (6, 14, 28) while
  // alpha rises to 0.22. Both branches give white at 0.05 where they meet, so a change to one
  // needs the matching change in the other to avoid a visible step.
  if (t < 0.55f) {
    const float g = 0.2f - 0.15f * t / 0.55f;
    base = {g, g, g, g};
  } else {
    const float u = (t - 0.55f) / 0.45f, a = 0.17f * u + 0.05f;
    base = {a * (1 - 0.976471f * u), a * (1 - 0.945098f * u), a * (1 - 0.890196f * u), a};
  }
  // The highlight is an ellipse: its weight f is 0.3 at the plate's middle and reaches 0 at 0.49
  // widths to the side or 1.12 heights up or down.
  const float dy = (p[1] - (top + height / 2)) / (1.6f * height);
  const float dx = (p[0] - centre_x) / (0.7f * width);
  const float f = std::max(0.0f, 1 - std::sqrt(dy * dy + dx * dx) / 0.7f) * 0.3f;
  std::array<float, 4> sum;
  // This mixes by f and not by the highlight's alpha: with highlight_alpha 0 the middle still
  // drops to 70 % of the base.
  for (int i = 0; i < 3; ++i) sum[i] = highlight[i] * highlight_alpha * f + base[i] * (1 - f);
  sum[3] = highlight_alpha * f + base[3] * (1 - f);
  // The mix is premultiplied but Colour is not, so the RGB is divided by alpha; a fully
  // transparent point returns early to avoid dividing by zero.
  if (sum[3] <= 0) return {0, 0, 0, 0};
  return {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3]};
}

Colour RowFade::operator()(Point p) const {
  const float t = w != 0 ? clamp01((p[0] - x0) / w) : 0.0f;
  // A quarter of the way along, rising gives 0.55 x 0.25 = 0.1375 and falling gives 0.4125. Points
  // beyond the ends keep the end value.
  return with_alpha(ICE, 0.55f * (rising ? t : 1 - t));
}

Colour WhiteGradient::operator()(Point p) const {
  const float t = height != 0 ? clamp01((p[1] - top) / height) : 0.0f;
  return {1, 1, 1, a0 + (a1 - a0) * t};
}

Point ScaledMap::operator()(Point p) const {
  return {(p[0] - centre[0]) * k + origin[0], (p[1] - centre[1]) * k + origin[1]};
}

Point RotatedMap::operator()(Point p) const {
  // The offset from the centre is scaled first, then turned. With y pointing down a positive angle
  // turns clockwise: for c = 0, s = 1 the offset (1, 0) becomes (0, 1).
  const float dx = (p[0] - centre[0]) * k, dy = (p[1] - centre[1]) * k;
  return {origin[0] + dx * c - dy * s, origin[1] + dx * s + dy * c};
}

// ---- Binding glyphs ----

std::optional<char32_t> keycap_glyph(controls::KeyCode key) {
  using K = controls::KeyCode;
  // The range arithmetic relies on KeyCode listing each of these groups in ascending order without
  // gaps. Digit5 gives U+FF15 and F12 gives U+246B.
  const auto k = uint8_t(key);
  if (k >= uint8_t(K::Digit0) && k <= uint8_t(K::Digit9))
    return U'\uFF10' + (k - uint8_t(K::Digit0));
  if (k >= uint8_t(K::KeyA) && k <= uint8_t(K::KeyZ)) return U'\uFF21' + (k - uint8_t(K::KeyA));
  if (k >= uint8_t(K::F1) && k <= uint8_t(K::F12)) return U'\u2460' + (k - uint8_t(K::F1));
  // Numpad0 is left to the switch because its glyph, U+247D, follows that of Numpad9.
  if (k >= uint8_t(K::Numpad1) && k <= uint8_t(K::Numpad9))
    return U'\u2474' + (k - uint8_t(K::Numpad1));
  switch (key) {
    case K::Backquote:
      return U'\uFF40';
    case K::Backslash:
      return U'\uFF3C';
    case K::BracketLeft:
      return U'\uFF3B';
    case K::BracketRight:
      return U'\uFF3D';
    case K::Comma:
      return U'\uFF0C';
    case K::Equal:
      return U'\uFF1D';
    case K::Minus:
      return U'\uFF0D';
    case K::Period:
      return U'\uFF0E';
    case K::Quote:
      return U'\uFF07';
    case K::Semicolon:
      return U'\uFF1B';
    case K::Slash:
      return U'\uFF0F';
    case K::AltLeft:
      return U'\u244B';
    case K::AltRight:
      return U'\u244C';
    case K::Backspace:
      return U'\u242D';
    case K::CapsLock:
      return U'\u242C';
    case K::ControlLeft:
      return U'\u244D';
    case K::ControlRight:
      return U'\u244E';
    case K::Enter:
      return U'\u242E';
    // Both Meta keys share one glyph, unlike Alt, Control and Shift, which have one for each side.
    case K::MetaLeft:
    case K::MetaRight:
      return U'\u242A';
    case K::ShiftLeft:
      return U'\u244F';
    case K::ShiftRight:
      return U'\u2450';
    case K::Space:
      return U'\u243A';
    case K::Tab:
      return U'\u242B';
    case K::Delete:
      return U'\u2437';
    case K::End:
      return U'\u2438';
    case K::Home:
      return U'\u2435';
    case K::Insert:
      return U'\u2434';
    case K::PageDown:
      return U'\u2439';
    case K::PageUp:
      return U'\u2436';
    case K::ArrowDown:
      return U'\u23F7';
    case K::ArrowLeft:
      return U'\u23F4';
    case K::ArrowRight:
      return U'\u23F5';
    case K::ArrowUp:
      return U'\u23F6';
    case K::NumLock:
      return U'\u2433';
    case K::Numpad0:
      return U'\u247D';
    case K::NumpadAdd:
      return U'\u2481';
    case K::NumpadDecimal:
      return U'\u247E';
    case K::NumpadDivide:
      return U'\u2482';
    case K::NumpadEnter:
      return U'\u247F';
    case K::NumpadEqual:
      return U'\u2484';
    case K::NumpadMultiply:
      return U'\u2483';
    case K::NumpadSubtract:
      return U'\u2480';
    case K::Escape:
      return U'\u242F';
    case K::PrintScreen:
      return U'\u2430';
    case K::ScrollLock:
      return U'\u2431';
    case K::Pause:
      return U'\u2432';
    default:
      return std::nullopt;
  }
}

PromptGlyph binding_glyph(controls::Binding b, uint8_t family) {
  using Kind = controls::Binding::Kind;
  using controls::Dir;
  switch (b.kind) {
    case Kind::Key: {
      auto g = keycap_glyph(b.key_code());
      return {g ? int32_t(*g) : -1};
    }
    // The key code alone decides the side-neutral glyph; anything but left Control or left Alt
    // gets the third one.
    case Kind::Either: {
      const auto left = b.key_code();
      if (left == controls::KeyCode::ControlLeft) return {0x2427};
      if (left == controls::KeyCode::AltLeft) return {0x2428};
      return {0x2429};
    }
    case Kind::JoyButton: {
      // The classic joystick buttons 1 to 8 as the gamepad service numbers
      // them: the four face buttons, the bumpers, then the triggers.
      static constexpr uint32_t SERVICE[8] = {1, 2, 5, 4, 7, 8, 9, 10};
      // Clamping keeps the table index in range: value 0 shows button 1, and values above 8 show
      // button 8.
      const uint32_t n = std::clamp<uint32_t>(b.value, 1, 8);
      // Multiplying by 65536 and adding 1 is the packing of pad_button_input. Joystick button 3
      // becomes service number 5, which is glyph 0x21D0 in family 1.
      auto g = menu_modern::input_glyph(SERVICE[n - 1] * 65536 + 1, family);
      return {int32_t(g.code), g.tint};
    }
    case Kind::Joy: {
      // The same packing as pad_stick_input, with bit 0 clear. Values 0 to 3 are directions; 4
      // sets bit 10 and gives the glyph without a direction.
      auto g = menu_modern::input_glyph(uint32_t(b.value) * 256, family);
      return {int32_t(g.code), g.tint};
    }
    case Kind::Mouse:
      switch (b.dir()) {
        case Dir::Left:
          return {0x27F8};
        case Dir::Right:
          return {0x27FD};
        case Dir::Up:
          return {0x27F9};
        default:
          return {0x27FE};
      }
    case Kind::MouseButton:
      // Values 0 to 2 map to 0x27F5 to 0x27F7; higher buttons have no glyph.
      if (b.value < 3) return {int32_t(0x27F5 + b.value)};
      return {-1};
  }
  return {-1};
}

}  // namespace kelvrun::glass
