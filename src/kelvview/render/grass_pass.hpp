#pragma once
// The grass passes' state (draw_grass.cpp): the trail's relax and stamp
// pipelines, the "grass shader" module, the Ultra blades' placement and
// records and their draw pipelines, each made on first use
// (Gpu::init_grass_trail, grass_shader, init_grass_blades,
// init_grass_blade_draw).

#include <array>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/grass.hpp"
#include "kelvview/render/trail.hpp"

namespace kelvview::render {

struct GrassPass {
  Cell<TrailGpu> trail;
  Cell<gpu::ShaderModule> module;
  Cell<BladeGpu> blades;
  std::array<std::array<Cell<gpu::RenderPipeline>, 5>, 2>
      blade_draw{};  // [target, HDR][log2 samples]
};

}  // namespace kelvview::render
