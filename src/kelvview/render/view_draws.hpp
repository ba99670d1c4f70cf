#pragma once
// What Gpu::draw_frame gathered for one view before recording its passes:
// ranges of the per-frame vertex list, the car uniform slots with their
// meshes, and the view's matrices. Shared by the classic pass (draw_frame.cpp)
// and the remaster passes (draw_remaster.cpp). Values only; one per view.

#include <array>
#include <cstdint>
#include <vector>

#include "kelvview/render/effect_sets.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::render {

// A range of the per-frame vertex list.
struct Range {
  uint32_t first = 0, count = 0;
};

struct VertexBuffer;

// A car mesh drawn with car uniform slot `slot`.
struct CarDraw {
  size_t slot = 0;
  uint32_t model = 0;
  uint8_t level = 0;       // body detail level
  Mat4 matrix = IDENTITY;  // model to scene
  // The mesh drawn for it (car_buffer), the same in every pass of the view.
  const VertexBuffer* mesh = nullptr;
};

struct ViewDraws {
  std::vector<Range> props, unlit_meshes, lit_meshes;
  Range shadows, skids, halos, smoke, sparks, light_walls, trails;
  // The computed lens flares' elements and their lights (v.x indexes the
  // frame vertices), dimmed by the flare visibility pass before drawing.
  Range flares;
  std::vector<FlareLight> flare_lights;
  std::vector<CarDraw> solid, ghosts;
  // The view's matrices (the remaster's main view may carry the TAA jitter
  // in view_proj; plain_view_proj never does).
  Mat4 view_proj = IDENTITY, plain_view_proj = IDENTITY, proj = IDENTITY;
  float near = 0, far = 0, focal = 0;
  std::array<float, 3> eye{};
  std::array<float, 2> jitter{};  // render pixels
  std::array<float, 3> forward{};
};

}  // namespace kelvview::render
