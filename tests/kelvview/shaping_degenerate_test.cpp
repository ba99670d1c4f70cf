// The shaping passes of this module over degenerate faces and records with
// infinities and NaNs: nothing crashes or hangs, and sizes stay bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvview/procgen/body/arches.hpp"
#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/procgen/parts/diffuser_rear.hpp"

namespace {

using namespace kelvview::procgen;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Colours and uvs are sized before the points are moved away, as the vector is empty afterwards.
// The normal is fixed, not computed, so even a face without area carries a valid one.
CagePoly face(std::vector<Vec3> pts, Rgb tag = {1, 1, 1}) {
  CagePoly f;
  f.colours.assign(pts.size(), {1, 1, 1, 1});
  f.uvs.assign(pts.size(), {0, 0});
  f.points = std::move(pts);
  f.normal = {0, 1, 0};
  f.tag = tag;
  return f;
}

// In order: no corner, one corner, three equal corners, three on a line, NaNs, infinities, one
// sound quad, and corners so large that their squares overflow a float.
std::vector<CagePoly> odd_cage() {
  return {
      face({}),
      face({{0.1f, 0.3f, -1.8f}}),
      face({{0.1f, 0.3f, -1.8f}, {0.1f, 0.3f, -1.8f}, {0.1f, 0.3f, -1.8f}}),
      face({{0, 0.3f, -2}, {0.5f, 0.3f, -2}, {1, 0.3f, -2}}),
      face({{NaN, 0.3f, -2}, {0.5f, NaN, -2}, {1, 0.3f, NaN}, {0.2f, 0.3f, -1.9f}}),
      face({{INF, 0.3f, -2}, {0.5f, -INF, -2}, {0.3f, 0.3f, -1.7f}}),
      face({{0.2f, 0.3f, -2}, {0.6f, 0.3f, -2}, {0.6f, 0.3f, -1.6f}, {0.2f, 0.3f, -1.6f}}),
      face({{1e30f, 0.3f, -2}, {-1e30f, 0.3f, -2}, {0, 0.3f, 1e30f}}),
  };
}

// Apart from the face count after Refine, the test passes by coming to an end: no result of the
// other passes is compared.
TEST(ShapingDegenerate, EveryPassCopes) {
  const std::vector<float> odd = {NaN, INF, -INF, 0, -1, 1e-30f, 1e30f};
  for (const float v : odd) {
    SCOPED_TRACE(v);
    // Refine and the T-junction cut.
    for (const float step : {0.04f, v}) {
      // Of the odd values 1e-30 and 1e30 get through. At 1e-30 an edge of 0.5 would ask for 5e29
      // pieces, so Refine must bound the count itself.
      if (!(step > 0 && std::isfinite(step))) continue;  // a positive step is the caller's promise
      smooth::Report report;
      const auto out = smooth::refine(odd_cage(), step, true, &report);
      EXPECT_EQ(out.size(), odd_cage().size());
    }
    // Smooth zones with odd values.
    bodyfile::BodyRecipe recipe;
    // The first box is ordinary and holds the sound quad, whose tag matches the zone's, so the
    // zone has real work to do beside the odd second box.
    bodyfile::Smooth z;
    z.from = {{1, 1, 1}};
    z.lo = {{0, 0, -3}, {v, v, v}};
    z.hi = {{2, 1, 0}, {v, v, v}};
    z.round = {v};
    z.max_deg = v;
    z.level = {{1, 1, 1}};
    // Of the odd values only 1e30 is used as it is; the others fall back to 0.05.
    z.step = std::isfinite(v) && v > 0.005f ? v : 0.05f;
    recipe.smooth = {z};
    recipe.arch_clearance = v;
    recipe.arch_lip = v;
    recipe.drop = v;
    recipe.arch_step_deg = v;
    auto cage = odd_cage();
    smooth::Report report;
    smooth::apply_zones(cage, std::vector<Vec3>{{v, v, v}, {0.7f, 0.3f, 1.2f}}, v, recipe, &report);
    // Arches and the diffuser.
    auto arched = odd_cage();
    body::round_arches(arched, std::vector<Vec3>{{v, v, v}, {0.3f, 0.3f, -1.8f}}, v, recipe);
    bodyfile::Diffuser d;
    d.lo = {0, 0, -3};
    d.hi = {v, v, v};
    d.width = v;
    d.wall = v;
    d.roof = {{v, v}, {-2, 0.4f}};
    d.keel = {{v, 0.3f}};
    d.keel_bottom = v;
    d.keel_top = v;
    d.keel_round = v;
    d.step = v;
    auto tail = odd_cage();
    diffuser::build(tail, std::vector<bodyfile::Diffuser>{d}, &report);
    // A step below the ulp of the ramp's front.
    d.lo = {0, 0, 1e6f - 2};
    d.hi = {1, 1, 1e6f};
    d.roof = {{1e6f - 1, 0.4f}};
    // Floats just below 1e6 lie 0.0625 apart, so adding 0.01 rounds back to the same number, and a
    // loop that only adds the step would never reach its end.
    d.step = 0.01f;
    diffuser::build(tail, std::vector<bodyfile::Diffuser>{d}, &report);
    // Filling odd outlines.
    const std::vector<Vec3> loop = {{0, 0, 0}, {v, 0, 0}, {v, v, 0}, {0, 1, 0}};
    (void)smooth::triangulate_facing(loop, {0, 0, 1}, 0.05f);
    (void)smooth::lattice_points(loop, {0, 0, 1}, loop, 0.05f);
  }
}

}  // namespace
