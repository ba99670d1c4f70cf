#pragma once
// The glass name plates over the other cars: place number, a stripe in the
// car's colour and the driver's name, shrinking and fading with distance.
// Nearer plates win: a plate mostly covered by a nearer one is dropped, and
// the kept plates are drawn farthest first.
//
// Units: design px of the 1280 x 720 glass page times GlassScale::s and the
// plate's own scale; distances in metres. Stateless, main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

inline constexpr float PLATE_SIZE = 0.75f;
inline constexpr float PLATE_NEAR = 4;
inline constexpr float PLATE_FAR = 140;
inline constexpr float PLATE_H = 24;

struct PlateInfo {
  std::string name;
  float x = 0, y = 0;  // canvas point the plate's bottom edge sits on
  float distance = 0;  // m in front of the camera
  uint32_t place = 0;
  std::array<uint8_t, 3> colour{255, 255, 255};
};

enum class PlateStyle : uint8_t { Glass = 0, Flat = 1, Plain = 2 };

// The plate's scale and opacity at a distance.
struct PlateLook {
  float t = PLATE_SIZE;
  float alpha = 1;
};
PlateLook plate_look(float distance);

// A plate as laid out.
struct PlateBox {
  size_t index = 0;  // into the list given
  Rect rect;
  PlateLook look;
  float number_w = 0, name_w = 0;
};
// Sorted nearest first (stable), measured, off-canvas and covered plates
// dropped; kept plates nearest first.
std::vector<PlateBox> layout_plates(const Batch& batch, const GlassScale& scale, PlateStyle style,
                                    const std::vector<PlateInfo>& plates);

void draw_plates(Batch& batch, const GlassScale& scale, PlateStyle style,
                 std::vector<PlateInfo> plates);

}  // namespace kelvrun::hud::glass
