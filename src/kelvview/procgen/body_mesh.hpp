#pragma once
// The body mesh build: the edited cage of one car becomes a closed triangle
// list in which sharp cage edges are rounded by bevel strips, smooth regions
// are shaded smoothly and no gap opens between faces. Output in the scene
// frame (z of positions and normals negated).

#include <cstdint>
#include <vector>

#include "kelvview/procgen/body.hpp"
#include "kelvview/procgen/bodyfile.hpp"
#include "kelvview/procgen/cage.hpp"

namespace kelvview::procgen::body {

struct BodyMesh {
  std::vector<Vertex> vertices;  // three per triangle
  std::vector<uint32_t> faces;   // per triangle the cage face it was made on
};

// Pure function of the cage and the recipe's Body values (bevel, segments,
// bevel_tol, smooth_deg); degenerate input is dropped silently.
BodyMesh build(const std::vector<CagePoly>& cage, const bodyfile::BodyRecipe& recipe);

}  // namespace kelvview::procgen::body
