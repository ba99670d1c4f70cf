#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/menu_modern/widgets.hpp"

namespace kelvrun::menu_modern::pause_settings {

float draw_output_state(Batch& batch, const MenuLayout& l, bool unavailable, float right_x,
                        float centre_y) {
  const float s = l.scale;
  const std::string_view text = unavailable ? "UNAVAILABLE" : "IN USE";
  const float w = tag_width(batch, l, text), top = centre_y - 9 * s;
  const Colour fill = unavailable ? SMOKED : with_alpha(G_S1, 0.14f);
  const Colour outline = unavailable ? with_alpha(G_LINE, 0.25f) : with_alpha(G_S1, 0.7f);
  const Colour ink = unavailable ? G_DIM : Colour{1, 1, 1, 1};
  draw_tag_box(batch, l, text, {right_x - w, top, w, 18 * s}, fill, outline, ink);
  return w;
}

}  // namespace kelvrun::menu_modern::pause_settings
