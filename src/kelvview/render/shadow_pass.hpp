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
  ShadowBase base;  // set when the renderer is built

  // The maps, made on first use.
  Cell<ShadowMap> car;
  std::array<Cell<LampShadowAtlas>, 3> lamps{};  // by SPOT_SIZES
  Cell<FogShadowMap> fog;
  ShadowMap& init_car();
  // Atlas 0..2 (see atlas()); above 2 stops the program (exit code 101).
  LampShadowAtlas& init_lamps(uint32_t index);
  FogShadowMap& init_fog();
  // The 1 x 1 stand-in of the lamp atlas in the car shadow map's group.
  LampShadowDummy lamp_dummy() const;

  // Draws the maps the view's globals ask for and sets the context's
  // shadow group: the lamp atlas's when the lamps cast, else the car map's.
  void draw(RemasterPass& p);
};

}  // namespace kelvview::render
