/*
 * Computes each swatch from its row and column instead of storing a table of colours. The list is
 * filled on first use through entry, which either takes a grey step or combines a hue with the
 * shade of its row through hsl. Nothing changes it afterwards, so callers share one constant list.
 */
#include "kelvview/ui/palette.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace kelvview::ui {

namespace {

struct Shade {
  const char* prefix;
  float saturation;
  float lightness;
};
constexpr Shade SHADES[4] = {
    {"LIGHT ", 0.75f, 0.72f}, {"", 0.85f, 0.52f}, {"DARK ", 0.8f, 0.34f}, {"DEEP ", 0.7f, 0.2f}};

constexpr const char* HUES[17] = {"RED",   "VERMILION", "ORANGE", "AMBER",  "YELLOW", "LIME",
                                  "GREEN", "EMERALD",   "TEAL",   "CYAN",   "SKY",    "AZURE",
                                  "BLUE",  "INDIGO",    "VIOLET", "PURPLE", "MAGENTA"};

// round(v * 255), halves away from zero, clamped to a byte.
uint8_t to_byte(float v) {
  return uint8_t(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}

// Standard HSL to RGB; hue in degrees, all f32.
std::array<uint8_t, 3> hsl(float h, float s, float l) {
  float a = s * std::min(l, 1 - l);
  std::array<uint8_t, 3> out{};
  const float ns[3] = {0, 8, 4};
  for (int c = 0; c < 3; ++c) {
    float k = std::fmod(ns[c] + h / 30, 12.0f);
    float v = l - a * std::max(-1.0f, std::min({k - 3, 9 - k, 1.0f}));
    out[c] = to_byte(v);
  }
  return out;
}

// Needs d in 0 to 3 and i in 0 to 19: SHADES and HUES are indexed unchecked, so raising
// PALETTE_COLUMNS alone would read past HUES.
PaletteColour entry(int d, int i) {
  if (i < 3) {
    int n = d + 4 * i;  // down column 0, then 1, then 2
    // For n = 1 (row 1, column 0) e is 10/11, giving byte 232 and the name GREY 91.
    float e = 1 - float(n) / 11;
    uint8_t g = to_byte(e);
    std::string name = n == 0    ? "WHITE"
                       : n == 11 ? "BLACK"
                                 : fmt::format("GREY {}", int(std::round(e * 100)));
    return {name, {g, g, g}};
  }
  // Dividing by 17 ends the hues near 339 degrees; a hue at 360 would repeat red.
  float h = float(i - 3) / 17 * 360;
  const Shade& sh = SHADES[d];
  return {std::string(sh.prefix) + HUES[i - 3], hsl(h, sh.saturation, sh.lightness)};
}

}  // namespace

const std::vector<PaletteColour>& colour_palette() {
  static const std::vector<PaletteColour> list = [] {
    std::vector<PaletteColour> v;
    v.reserve(PALETTE_SIZE);
    for (int d = 0; d < 4; ++d) {
      for (int i = 0; i < int(PALETTE_COLUMNS); ++i) v.push_back(entry(d, i));
    }
    return v;
  }();
  return list;
}

}  // namespace kelvview::ui
