/*
 * Shoots rays at flat squares through the callable that surface_probe returns, and checks the
 * point and normal of each hit. The callable takes u and v along two axes from a base point; the
 * ray starts 0.3 out along the direction and runs back against it. One table covers single faces,
 * then pairs and an empty list follow.
 */
#include <gtest/gtest.h>

#include "cage_fixtures.hpp"
#include "kelvview/procgen/parts/vents.hpp"

namespace {

using namespace cage_test;
namespace vents = kelvview::procgen::vents;

// The default normal is 2 long, so a result of length 1 shows that the probe normalises it.
CagePoly square(float z, Vec3 normal = {0, 0, 2}) {
  CagePoly f;
  f.points = {{-0.5f, -0.5f, z}, {0.5f, -0.5f, z}, {0.5f, 0.5f, z}, {-0.5f, 0.5f, z}};
  f.colours.assign(4, {1, 1, 1, 1});
  f.uvs.assign(4, {0, 0});
  f.normal = normal;
  return f;
}

TEST(SurfaceProbe, Cases) {
  struct Case {
    float z;
    Vec3 normal, dir;
    float u, v;
    bool hit;
    Vec3 want_normal;
  };
  const Vec3 Z = {0, 0, 1};
  const std::vector<Case> cases = {
      {0, {0, 0, 2}, Z, 0.25f, -0.125f, true, Z},
      {0, {0, 0, 2}, Z, 0.75f, 0, false, {}},
      {0, {0, 0, 2}, Z, 0.5f, 0, true, Z},  // on the border
      {0, {0, 0, 2}, Z, 0, 0, true, Z},     // on the shared diagonal
      {0.25f, {0, 0, 2}, Z, 0.1f, 0.1f, true, Z},
      {0.3f, {0, 0, 2}, Z, 0.1f, 0.1f, false, {}},  // where the ray starts
      {0.5f, {0, 0, 2}, Z, 0.1f, 0.1f, false, {}},
      {-2, {0, 0, 2}, Z, 0.1f, 0.1f, true, Z},
      {0, {0, 0, 0}, Z, 0.1f, 0.1f, true, Z},  // no normal: the direction
      {0, {0, 0, -3}, Z, 0.1f, 0.1f, true, {0, 0, -1}},
      {0, {0, 0, 2}, {1, 0, 0}, 0.1f, 0.1f, false, {}},  // direction in the face's plane
  };
  const Vec3 base = {0, 0, 0}, U = {1, 0, 0}, V = {0, 1, 0};
  for (const Case& c : cases) {
    const CagePoly f = square(c.z, c.normal);
    const CagePoly* faces[] = {&f};
    const auto probe = vents::surface_probe(faces, base, U, V, c.dir);
    const auto r = probe(c.u, c.v);
    ASSERT_EQ(r.has_value(), c.hit) << "z " << c.z << " u " << c.u;
    if (!r) continue;
    // U and V are the x and y axes through the origin, so u and v come back unchanged.
    EXPECT_EQ(r->first, (Vec3{c.u, c.v, c.z}));
    EXPECT_EQ(r->second, c.want_normal);
  }
  // The nearer face wins whatever the list order; no faces, no hit.
  const CagePoly top = square(0), under = square(-0.05f);
  // From z = 0.3 downwards the ray meets 0 before -0.05.
  for (const auto& list :
       {std::vector<const CagePoly*>{&top, &under}, std::vector<const CagePoly*>{&under, &top}}) {
    const auto r = vents::surface_probe(list, base, U, V, {0, 0, 1})(0.1f, 0.2f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first[2], 0);
  }
  EXPECT_FALSE(vents::surface_probe({}, base, U, V, {0, 0, 1})(0, 0));
}

}  // namespace
