#pragma once
// The volumetric fog's state (draw_volfog.cpp): the fog volume with its
// history, made on first use after the fog shadow map it samples
// (Gpu::init_volfog; its apply pipelines are cells of their own).

#include "kelvview/render/cell.hpp"
#include "kelvview/render/volfog.hpp"

namespace kelvview::render {

struct FogPass {
  Cell<volfog::VolFog> volume;
};

}  // namespace kelvview::render
