#pragma once
// The parameters of one text of the embedded fonts.

#include <array>

#include "kelvview/ui/vector/mesh.hpp"

namespace kelvview::ui {

struct TextStyle {
  vector::Colour color{1, 1, 1, 1};  // fill RGBA 0..1
  // The cap height in canvas units: the text's y is its cap top and its
  // baseline lies `size` below it.
  float size = 10;
  std::array<float, 3> glow{0, 0, 0};  // colour of the outline band
  float glow_width = 0;                // outline width in canvas units; 0 for none
  float slant = 0;                     // shear in degrees; positive leans the tops right
  float spacing = 0;                   // added to every advance, in source pixels (1/16 em)
};

// One stop of a vertical title gradient: position as a fraction of `size`
// down from the text's y (0 cap top, 1 baseline) and its colour.
struct GradientStop {
  float position = 0;
  vector::Colour colour{1, 1, 1, 1};
};

}  // namespace kelvview::ui
