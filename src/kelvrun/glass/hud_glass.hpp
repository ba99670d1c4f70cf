#pragma once
// The glass look's shared primitives: the design transform of the 1280 x 720
// glass page (GlassScale), the line-box rule that places glass text, the
// glass card, Clock-cell numbers, the signed gap text, the colour rules and
// point maps the glass HUD hands to the shape builders, and the glyphs of
// the controller-prompt font that show a control binding.
//
// Units: canvas units unless a name says design px (px of the 1280 x 720
// page, multiplied by GlassScale::s). Colours are RGBA 0..1, not
// premultiplied. Everything here is stateless drawing on the main thread;
// it allocates only the shape paths it builds and what it appends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvrun/controls/controls.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::glass {

using kelvview::ui::Batch;
using kelvview::ui::Rect;
using kelvview::ui::TextStyle;
using kelvview::ui::font::HudFont;
using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Mesh;
using kelvview::ui::vector::Point;

// The mapping of the glass design onto a canvas.
struct GlassScale {
  float s = 2.0f / 3.0f;  // canvas units per design px (2/3 on the 480-high HUD canvas)
  float w = 0;            // canvas width; right-anchored parts measure from it
  float px = 1;  // one window pixel in canvas units: the floor of hairlines and the feather

  // One design px, never thinner than a window pixel.
  float hairline() const { return px > s ? px : s; }
};

// The soft drop shadow of a card, in design px and opacity.
struct GlassShadow {
  float dy = 0;     // downward offset
  float blur = 0;   // width of the soft edge
  float alpha = 0;  // black at the shape's edge
};

// The glass orange (255, 154, 60) and ice (190, 230, 255).
inline constexpr Colour ORANGE{255.0f / 255, 154.0f / 255, 60.0f / 255, 1};
inline constexpr Colour ICE{190.0f / 255, 230.0f / 255, 255.0f / 255, 1};

// The line-box rule: the cap top (the y Batch::text takes, canvas units) of
// a text of em `em` design px whose line box of height `line` starts at
// design y `top`.
float cap_top(HudFont font, float em, float top, float line, float s);
// The same with the font's own content box as the line box.
float cap_top(HudFont font, float em, float top, float s);
// The TextStyle of a glass text: em in design px, spacing in design px.
TextStyle style(HudFont font, float em, float s, Colour colour, float spacing_px = 0);

// A glass card into the mesh: drop shadow, optional orange glow, the fill
// from fill_top at the top edge to fill_bottom at the bottom, the rim and the
// top highlight. rect and radius in canvas units, the shadow in design px.
void draw_card(Mesh& mesh, const GlassScale& scale, Rect rect, float radius, float fill_top,
               float fill_bottom, float rim_alpha, GlassShadow shadow, float highlight_alpha,
               bool lit, float lit_alpha);

// The Clock-font cell of a character in em: 0.93 for digits and '-', 0.26
// for '.', 0.3 for ':', 0.6 for everything else.
float block_cell(char32_t c);
// A string in the Clock font, each character alone and centred in its cell
// of block_cell x em; x the left edge, y the cap top. Returns the advance.
float draw_block(Batch& batch, std::string_view text, float x, float y, const TextStyle& style,
                 float em);

// The signed gap text: "+1.234", "-0.050", "+1:02.345".
std::string format_gap(int64_t ms);

// ---- Colour rules and point maps of the glass HUD ----

// The glass plate's body: a white-to-navy ramp down the plate and a soft
// highlight round its middle.
struct PlateFill {
  float top = 0, height = 1, centre_x = 0, width = 1;
  Colour highlight{1, 1, 1, 1};  // RGB used
  float highlight_alpha = 0;
  Colour operator()(Point p) const;
};

// The mode row's underline: 0xbee6ff fading in along x (towards the right
// end when rising, else towards the left).
struct RowFade {
  float x0 = 0, w = 1;
  bool rising = true;
  Colour operator()(Point p) const;
};

// White whose alpha runs from a0 at the top to a1 at the bottom.
struct WhiteGradient {
  float a0 = 0, a1 = 0, top = 0, height = 1;
  Colour operator()(Point p) const;
};

// Track-map points to the canvas: scaled about a source centre.
struct ScaledMap {
  Point origin{}, centre{};
  float k = 1;
  Point operator()(Point p) const;
};

// The same, turned by the angle whose cosine and sine are c and s.
struct RotatedMap {
  Point origin{}, centre{};
  float k = 1, c = 1, s = 0;
  Point operator()(Point p) const;
};

// ---- Binding glyphs ----

// A glyph of the Glyphs font and its tint; code -1 when there is none.
struct PromptGlyph {
  int32_t code = -1;
  Colour tint{0.7f, 0.92f, 1.0f, 1.0f};
  bool operator==(const PromptGlyph&) const = default;
};

// The keycap glyph of a physical key; nothing for a key without one.
std::optional<char32_t> keycap_glyph(controls::KeyCode key);
// The glyph that shows a binding; pad glyphs in the given family (2, or
// family 1 for any other value).
PromptGlyph binding_glyph(controls::Binding binding, uint8_t family);

}  // namespace kelvrun::glass
