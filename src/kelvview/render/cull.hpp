#pragma once
// What a pass can reach: boxes tested against the clip volume of the matrix
// a pass draws with, so that the pass submits only what may leave a pixel.
// The test is conservative: a box is out only when all eight corners lie
// beyond one clip plane (x or y beyond w, z below 0 or beyond w: depth runs
// 0..1), where no part of anything inside it can be drawn.

#include <array>
#include <span>
#include <vector>

#include "kelvview/render/globals.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::render {

// Whether the box lo..hi (model space) placed by `clip_from_model` may show.
bool box_in_clip(const Mat4& clip_from_model, const std::array<float, 3>& lo,
                 const std::array<float, 3>& hi);

// Whether the mesh `vb` placed by `model` may show through `view_proj`; a
// mesh without bounds always may.
bool mesh_in_clip(const Mat4& view_proj, const Mat4& model, const VertexBuffer& vb);

// The vertex ranges of `range` whose chunks may show through `view_proj`,
// neighbouring runs joined into one; chunks whose box lies beyond `reach`
// of `centre` are left out too when a reach is given. Each box is first
// widened by `grow` on every side (what a vertex shader may move a vertex).
std::vector<Range> chunks_in_clip(std::span<const WorldChunk> chunks, Range range,
                                  const Mat4& view_proj, const std::array<float, 3>& centre = {},
                                  float reach = 0, float grow = 0);

}  // namespace kelvview::render
