#pragma once
// The water of a remaster view, when the scene has water bodies: the
// resolved scene is copied and the surfaces drawn over it with the depth
// read-only, refracting the copy (and reading the fog volume when there is
// one).

#include "kelvview/render/cell.hpp"
#include "kelvview/render/water.hpp"

namespace kelvview::render {

struct RemasterPass;

class WaterPass {
 public:
  // The water's modules, detail maps and placeholders, made on first use
  // (Gpu::init_water).
  Cell<WaterGpu> resources;

  // The water of the view after the opaque scene and its fog; nothing when
  // the main pass found none to draw or its pipeline was not built.
  void draw(RemasterPass& p);
};

}  // namespace kelvview::render
