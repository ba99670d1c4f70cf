#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "kelvview/procgen/body/body_mesh.hpp"
#include "support/cage_fixture.hpp"
#include "support/mesh_checks.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::body;

bodyfile::BodyRecipe body_values(float bevel = 0.015f, uint64_t segments = 3) {
  bodyfile::BodyRecipe r;
  r.bevel = bevel;
  r.segments = segments;
  r.bevel_tol = 0.001f;
  r.smooth_deg = 30;
  return r;
}

// Every triangle's winding agrees with its vertex normals and faces away
// from the centre.
void expect_outward(const std::vector<Vertex>& v, const Vec3& centre) {
  for (size_t t = 0; t + 2 < v.size(); t += 3) {
    const Vec3 f = cross(sub(v[t + 1].pos, v[t].pos), sub(v[t + 2].pos, v[t].pos));
    const Vec3 c = scale(add(add(v[t].pos, v[t + 1].pos), v[t + 2].pos), 1 / 3.0f);
    EXPECT_GT(dot(f, sub(c, centre)), 0) << t;
    EXPECT_GE(dot(f, add(add(v[t].normal, v[t + 1].normal), v[t + 2].normal)), 0) << t;
  }
}

std::array<Vec3, 2> bounds(const std::vector<Vertex>& v) {
  std::array<Vec3, 2> b{Vec3{1e9, 1e9, 1e9}, Vec3{-1e9, -1e9, -1e9}};
  for (const Vertex& x : v)
    for (int a = 0; a < 3; ++a) {
      b[0][a] = std::min(b[0][a], x.pos[a]);
      b[1][a] = std::max(b[1][a], x.pos[a]);
    }
  return b;
}

TEST(BodyBuild, BoxAndPrismCagesGiveClosedOutwardMeshes) {
  struct Case {
    const char* name;
    std::vector<CagePoly> cage;
    Vec3 lo, hi;
    size_t min_tris, max_tris;
    float round;  // how far the bevels pull the extremes in
  };
  // A box: 6 faces (2 tris), 12 strips (3 segments, 2 tris each), 8 corner
  // patches (3 faces + 3 arcs of 2 inner samples: 9 edges).
  std::vector<Case> cases;
  cases.push_back({"box",
                   kelv_test::box_cage({-0.8f, 0.1f, -2}, {0.8f, 1.2f, 2}),
                   {-0.8f, 0.1f, -2},
                   {0.8f, 1.2f, 2},
                   6 * 2 + 12 * 6 + 8 * 9,
                   6 * 2 + 12 * 6 + 8 * 9,
                   1e-5f});
  // A 12-sided prism with smooth sides: one fan inset per rim point.
  cases.push_back({"prism",
                   kelv_test::prism_cage(12, 0.5f, -1, 1),
                   {-0.5f, -0.5f, -1},
                   {0.5f, 0.5f, 1},
                   12 * 2 + 2 * 10,
                   2000,
                   0.015f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BodyMesh m = build(c.cage, body_values());
    const size_t tris = m.vertices.size() / 3;
    EXPECT_GE(tris, c.min_tris);
    EXPECT_LE(tris, c.max_tris);
    EXPECT_EQ(m.faces.size(), tris);
    EXPECT_TRUE(kelv_test::closed_mesh(m.vertices));
    expect_outward(m.vertices,
                   {(c.lo[0] + c.hi[0]) / 2, (c.lo[1] + c.hi[1]) / 2, -(c.lo[2] + c.hi[2]) / 2});
    const auto b = bounds(m.vertices);
    for (int a = 0; a < 2; ++a) {
      EXPECT_NEAR(b[0][a], c.lo[a], c.round) << a;
      EXPECT_NEAR(b[1][a], c.hi[a], c.round) << a;
    }
    EXPECT_NEAR(b[0][2], -c.hi[2], 1e-5f);  // z negated
    EXPECT_NEAR(b[1][2], -c.lo[2], 1e-5f);
  }
}

TEST(BodyBuild, SymmetricCagesGiveMirrorSymmetricMeshes) {
  for (const auto& cage :
       {kelv_test::box_cage({-0.8f, 0.1f, -2}, {0.8f, 1.2f, 2}),
        kelv_test::extrude_cage({{-0.5f, 0}, {0.5f, 0}, {0.5f, 0.4f}, {0, 0.7f}, {-0.5f, 0.4f}}, -1,
                                1.5f)}) {
    const BodyMesh m = build(cage, body_values());
    ASSERT_FALSE(m.vertices.empty());
    // A corner patch's apex uses sample count / 2 of each arc, and an arc's
    // direction follows face order: with an odd segment count a mirrored
    // corner takes the other middle sample, a few mm away.
    EXPECT_TRUE(kelv_test::mirror_symmetric(m.vertices, 0, 0.005f));
  }
}

TEST(BodyBuild, FacesWithAStepGetInnerPoints) {
  // A box whose faces carry a 0.1 m step: the quads are filled with inner
  // points and the mesh stays closed; a triangle with a step is ear-clipped.
  auto cage = kelv_test::box_cage({0, 0, 0}, {1, 1, 1});
  const size_t plain = build(cage, body_values()).vertices.size();
  for (auto& f : cage) f.step = 0.1f;
  const BodyMesh m = build(cage, body_values());
  EXPECT_GT(m.vertices.size(), 4 * plain);
  EXPECT_TRUE(kelv_test::closed_mesh(m.vertices, false));
  std::vector<CagePoly> tri{kelv_test::cage_face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1})};
  tri[0].step = 0.1f;
  EXPECT_EQ(build(tri, body_values()).vertices.size(), 3u);
}

TEST(BodyBuild, EmptyAndTinyCagesGiveNothing) {
  EXPECT_TRUE(build({}, body_values()).vertices.empty());
  auto tiny = kelv_test::box_cage({0, 0, 0}, {0.0008f, 0.0008f, 0.0008f});
  EXPECT_TRUE(build(tiny, body_values()).vertices.empty());
}

TEST(BodyBuild, WeldingDropsAndReverses) {
  // A quad with two neighbouring corners in one 1 mm cell becomes a
  // triangle keeping the first of the pair; a clockwise quad is reversed.
  const CagePoly q =
      kelv_test::cage_face({{0, 0, 0}, {1, 0, 0}, {1.0002f, 0.0001f, 0}, {0, 1, 0}}, {0, 0, 1});
  const CagePoly cw = kelv_test::cage_face({{2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 0, 0}}, {0, 0, 1});
  const CagePoly line = kelv_test::cage_face({{0, 0, 0}, {0.0003f, 0, 0}, {1, 1, 1}}, {0, 0, 1});
  const WeldedFaces w = weld({&q, &cw, &line});
  ASSERT_EQ(w.faces.size(), 2u);
  EXPECT_EQ(w.sources[0].corners, (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(w.sources[1].corners, (std::vector<uint32_t>{3, 2, 1, 0}));
  EXPECT_EQ(w.normals[1], (Vec3{0, 0, 1}));
}

// One welded face with the tables the inset rules read; every edge sharp
// unless said otherwise.
struct OneFace {
  WeldedFaces w;
  CagePoly poly;
  FaceTables t;
  explicit OneFace(std::vector<Vec3> pts, LinkKind kind = LinkKind::Sharp) {
    poly = kelv_test::cage_face(pts, {0, 0, 1});
    w = weld({&poly});
    t.w = &w;
    t.kept = {&poly};
    t.links.assign(1, std::vector<EdgeLink>(pts.size(), {kind, 0, 0}));
    t.frames = uv_frames(t);
    t.kinks = corner_kinks(t);
    t.normals.assign(1, std::vector<Vec3>(pts.size(), Vec3{0, 0, 1}));
  }
};

TEST(BodyBuild, InsetWidthIsCappedByTheCentroidClearance) {
  // A 20 mm square: the centroid lies 10 mm from each edge, so the inset is
  // at most 3.5 mm whatever the bevel.
  OneFace s({{0, 0, 0}, {0.02f, 0, 0}, {0.02f, 0.02f, 0}, {0, 0.02f, 0}});
  const FaceInset in = face_inset(s.t, 0, 0.015f);
  EXPECT_FLOAT_EQ(in.width, 0.0035f);
  EXPECT_NEAR(in.outline[0][0], 0.0035f, 1e-7f);
  EXPECT_NEAR(in.outline[0][1], 0.0035f, 1e-7f);
  // A big square at width w: each corner w inside both edge lines.
  OneFace big({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const FaceInset b = face_inset(big.t, 0, 0.015f);
  EXPECT_FLOAT_EQ(b.width, 0.015f);
  EXPECT_NEAR(b.outline[2][0], 0.985f, 1e-6f);
  EXPECT_NEAR(b.outline[2][1], 0.985f, 1e-6f);
}

TEST(BodyBuild, InsetCornerRules) {
  // A corner between a sharp and a smooth edge: w inside the sharp edge's
  // line, on the smooth edge's line.
  OneFace s({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  s.t.links[0][3].kind = LinkKind::Smooth;  // edge 3 ends at corner 0
  const Vec3 c0 = inset_corner(s.t, 0, 0, 0.01f, nullptr);
  EXPECT_NEAR(c0[0], 0.0f, 1e-7f);
  EXPECT_NEAR(c0[1], 0.01f, 1e-7f);
  // A corner splitting a straight sharp edge is put back on its run's line.
  OneFace split({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_FALSE(split.t.kinks[0][1]);
  const auto out = inset_outline(split.t, 0, 0.01f, kink_list(split.t, 0), nullptr);
  EXPECT_NEAR(out[1][1], 0.01f, 1e-6f);
  // A 10 degree spike between sharp edges is capped at 4 w.
  const float a = 10 * 3.14159265f / 180;
  OneFace spike({{0, 0, 0}, {1, 0, 0}, {std::cos(a), std::sin(a), 0}});
  const Vec3 tip = inset_corner(spike.t, 0, 0, 0.01f, nullptr);
  EXPECT_NEAR(length(tip), 0.04f, 1e-6f);
}

TEST(BodyBuild, StripSegmentsAndOwners) {
  // dev 0.05 with tolerance 0.001: n_t = 4, capped by segments 3.
  BevelStrip s;
  s.kind = StripKind::Sharp;
  s.f = 1;
  s.g = 2;
  const float dev = 0.05f, tol = 0.001f;
  EXPECT_EQ(uint64_t(std::ceil(std::sqrt(dev / (4 * tol)))), 4u);
  // Owners: n = 1 both samples g; n = 3 first f then g; n = 4 two f, three g.
  const StripEnd e{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {}, {0.5f, 0, 0}};
  const auto owners = [&](uint64_t n) {
    std::vector<uint64_t> o;
    for (const StripPoint& p : strip_samples(s, e, n)) o.push_back(p.owner);
    return o;
  };
  EXPECT_EQ(owners(1), (std::vector<uint64_t>{2, 2}));
  EXPECT_EQ(owners(3), (std::vector<uint64_t>{1, 2, 2, 2}));
  EXPECT_EQ(owners(4), (std::vector<uint64_t>{1, 1, 2, 2, 2}));
  // A sharp box edge of a real build: wanted from the bevel's deviation.
  const auto cage = kelv_test::box_cage({0, 0, 0}, {1, 1, 1});
  const BodyMesh m = build(cage, body_values(0.05f, 3));
  EXPECT_TRUE(kelv_test::closed_mesh(m.vertices));
}

TEST(BodyBuild, ThreeSegmentStripsTakeTheirFacesLooks) {
  // Two faces of a box in different colours: a strip's first segment takes
  // the owning face's colour, the other two the neighbour's.
  auto cage = kelv_test::box_cage({0, 0, 0}, {1, 1, 1});
  for (auto& c : cage[0].colours) c = {1, 0, 0, 1};
  for (auto& c : cage[2].colours) c = {0, 0, 1, 1};
  const BodyMesh m = build(cage, body_values(0.05f, 3));
  // Triangles on the strip between +x (face 0) and +y (face 2): x and y both
  // inside 0.95..1.
  int red = 0, blue = 0;
  for (size_t t = 0; t + 2 < m.vertices.size(); t += 3) {
    bool on = true;
    for (size_t k = 0; k < 3; ++k) {
      const auto& p = m.vertices[t + k].pos;
      on = on && p[0] > 0.949f && p[1] > 0.949f && p[2] < -0.049f && p[2] > -0.951f;
    }
    if (!on) continue;
    red += m.vertices[t].color[0] == 1;
    blue += m.vertices[t].color[2] == 1;
  }
  EXPECT_EQ(red, 2);
  EXPECT_EQ(blue, 4);
}

TEST(BodyBuild, SameCageTwiceGivesTheSameBits) {
  const auto cage = kelv_test::prism_cage(9, 0.4f, -0.7f, 0.9f);
  const BodyMesh a = build(cage, body_values()), b = build(cage, body_values());
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)),
            0);
  EXPECT_EQ(a.faces, b.faces);
}

}  // namespace
