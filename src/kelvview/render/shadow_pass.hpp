#pragma once
// The shadow passes of a remaster view: the car shadow map (the cars seen
// from the sun, fitted ahead of the eye) and the lamp shadow layers (the cars
// seen from the nearest street lamps and headlights). The fog shadow map is
// kept here too; the volumetric fog that samples it draws it
// (draw_volfog.cpp).

#include <array>

#include "kelvview/render/cell.hpp"
#include "kelvview/render/shadows.hpp"

namespace kelvview::render {

struct RemasterPass;

class ShadowPass {
 public:
  // The maps, made on first use (Gpu::init_car_shadow, init_lamp_shadows,
  // init_fog_shadow).
  Cell<ShadowMap> car;
  std::array<Cell<LampShadowAtlas>, 3> lamps{};  // by SPOT_SIZES
  Cell<FogShadowMap> fog;

  // Draws the maps the view's globals ask for and sets the context's
  // shadow group: the lamp atlas's when the lamps cast, else the car map's.
  void draw(RemasterPass& p);
};

}  // namespace kelvview::render
