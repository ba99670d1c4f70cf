/*
 * Checks the steps from a collision world to the data a bake works on: which faces mark bricks,
 * how a face's corners are rebuilt from planes, how rays meet the triangle hierarchy, and what
 * goes into the input hash. The grid tests build small worlds through world_of and quad and count
 * the bricks that come out. The ray tests compare the hierarchy with a plain loop over the
 * triangles that applies the same rules. The hash tests fix both the words and their order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "kelv-sim/world.hpp"
#include "kelvview/probes/grid.hpp"
#include "support/col_writer.hpp"

namespace {

using kelv_data::Vec3;
using kelvview::probes::Brick;
using kelvview::probes::Bvh;
using kelvview::probes::ProbeGrid;
using kelvview::probes::V3;
namespace probes = kelvview::probes;

// A world of COL polygons (file coordinates) with the given material names;
// the track list maps surface n to material n.
kelv_sim::world::World world_of(const std::vector<std::vector<Vec3>>& polys,
                                const std::vector<uint16_t>& surfaces,
                                const std::vector<std::string>& names) {
  kelv_test::ColBuilder b({-64, -64, -64}, 0.25f, {32, 32, 32}, 1);
  // surfaces needs an entry for each polygon, as both lists are read with the same index.
  for (size_t i = 0; i < polys.size(); ++i) b.add_polygon(polys[i], surfaces[i]);
  const auto file = b.build();
  kelv_sim::world::World w;
  w.col.faces = file.faces;
  w.col.edge_planes = file.edge_planes;
  for (const auto& n : names) {
    kelv_sim::world::Material m;
    m.name = n;
    w.materials.push_back(m);
  }
  // Slot n names material n, so a surface number leads straight to the name at that position.
  for (size_t i = 0; i < names.size(); ++i) w.slots.push_back(i);
  return w;
}

// A flat square (facing up) at height y over x in [x0, x1], z in [z0, z1] (file).
std::vector<Vec3> quad(float x0, float x1, float z0, float z1, float y = 1) {
  // The corner order decides the side: going from z0 to z1 first and then to x1 gives a normal
  // along +y.
  return {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
}

TEST(ProbeGrid, OneFaceGivesEighteenBricksInOrder) {
  const auto w = world_of({quad(1, 3, -3, -1)}, {0}, {"Asphalt"});
  const auto g = ProbeGrid::from_world(w);
  // One face marks its own brick, and the grid adds neighbours: x -1..1, y 0..1 and z -1..1, so 3
  // * 2 * 3 = 18. Upward there is one extra layer, downward none.
  ASSERT_EQ(g.bricks.size(), 18u);
  EXPECT_EQ(g.bricks[0], (Brick{-1, 0, -1}));
  EXPECT_EQ(g.bricks[1], (Brick{-1, 0, 0}));
  EXPECT_EQ(g.bricks[2], (Brick{-1, 0, 1}));
  // z runs fastest, then y, then x, so brick (x, y, z) is at (x + 1) * 6 + y * 3 + (z + 1). This
  // one is at 0 + 3 + 0 = 3.
  EXPECT_EQ(g.bricks[3], (Brick{-1, 1, -1}));
  EXPECT_EQ(g.bricks[17], (Brick{1, 1, 1}));
  EXPECT_TRUE(std::is_sorted(g.bricks.begin(), g.bricks.end()));
}

TEST(ProbeGrid, FileZIsNegated) {
  // File z around +5 lies at scene z -5: brick z -1, its neighbours -2 .. 0.
  const auto g = ProbeGrid::from_world(world_of({quad(1, 3, 4.5f, 5.5f)}, {0}, {"asphalt"}));
  ASSERT_EQ(g.bricks.size(), 18u);
  // Without the change of sign the bricks would be z -1..1, and those at 1 would fail the upper
  // limit.
  for (const Brick& b : g.bricks) {
    EXPECT_GE(b[2], -2);
    EXPECT_LE(b[2], 0);
  }
}

TEST(ProbeGrid, FaceSelection) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    std::vector<std::vector<Vec3>> polys;
    std::vector<uint16_t> surfaces;
    std::vector<std::string> names;
    size_t bricks;
  };
  // For the two faces, 24 is 4 * 2 * 3: they lie in bricks 0 and 1, their neighbourhoods cover x
  // -1..2, and shared bricks count once. One non-finite corner is enough to drop a whole face.
  const std::vector<Case> cases = {
      {"no asphalt material", {quad(1, 3, 1, 3)}, {0}, {"grass"}, 0},
      {"asphalt in capitals", {quad(1, 3, 1, 3)}, {1}, {"grass", "ASPHALT"}, 18},
      {"other material skipped",
       {quad(1, 3, 1, 3), quad(20, 22, 1, 3)},
       {0, 1},
       {"asphalt", "sand"},
       18},
      // A surface number past the track list counts as material 0.
      {"surface past the list", {quad(1, 3, 1, 3)}, {7}, {"asphalt"}, 18},
      {"two bricks apart", {quad(1, 3, 1, 3), quad(9, 11, 1, 3)}, {0, 0}, {"asphalt"}, 24},
      {"non-finite point", {{{1, 1, 1}, {nan, 1, 2}, {3, 1, 1}}}, {0}, {"asphalt"}, 0},
  };
  for (const auto& c : cases) {
    const auto g = ProbeGrid::from_world(world_of(c.polys, c.surfaces, c.names));
    EXPECT_EQ(g.bricks.size(), c.bricks) << c.what;
  }
}

TEST(ProbeGrid, MaterialIndexPastTheListSkipsTheFace) {
  auto w = world_of({quad(1, 3, 1, 3)}, {0}, {"asphalt"});
  // The surface is within the track list, but its slot points at material 5 of a list of one.
  // Unlike a surface number past the list, this does not fall back to material 0.
  w.slots = {5};
  EXPECT_TRUE(ProbeGrid::from_world(w).bricks.empty());
}

TEST(ProbeGrid, OversizedFacesAndGridsGiveNoVolume) {
  // A face over 4096 bricks wide is skipped; the other face still counts.
  auto w = world_of({quad(1, 3, 1, 3)}, {0}, {"asphalt"});
  kelv_sim::world::World big = world_of({quad(0, 40000, 0, 2)}, {0}, {"asphalt"});
  EXPECT_TRUE(ProbeGrid::from_world(big).bricks.empty());
  EXPECT_EQ(ProbeGrid::from_world(w).bricks.size(), 18u);

  // Bricks more than 2048 apart on an axis, more than 2^24 index cells, or
  // more than 65536 bricks: refused.
  testing::internal::CaptureStderr();
  // With neighbours the box is 3003 x 2 x 3, few cells and few bricks, so the length of the x axis
  // is what refuses it.
  const std::vector<Brick> far{{0, 0, 0}, {3000, 0, 0}};
  EXPECT_TRUE(ProbeGrid::from_marked(far).bricks.empty());
  const std::vector<Brick> cells{{0, 0, 0}, {1000, 1000, 1000}};
  EXPECT_TRUE(ProbeGrid::from_marked(cells).bricks.empty());
  // 300 * 300 = 90000 marked bricks already pass 65536, while the grown box of 302 x 2 x 302 is
  // 182408 cells and well within the index limit.
  std::vector<Brick> many;
  for (int32_t x = 0; x < 300; ++x)
    for (int32_t z = 0; z < 300; ++z) many.push_back({x, 0, z});
  EXPECT_TRUE(ProbeGrid::from_marked(many).bricks.empty());
  const std::string err = testing::internal::GetCapturedStderr();
  // The limits are checked on the box after the neighbours are added: x and z run from -1 to 1001,
  // which is 1003, and y from 0 to 1001, which is 1002.
  EXPECT_NE(err.find("local light: 1003x1002x1003 bricks, more than 16777216 index cells"),
            std::string::npos)
      << err;
}

TEST(FacePolygon, RebuildsTheCornersAndRejectsDegenerateFaces) {
  const auto w = world_of({quad(1, 3, 1, 3)}, {0}, {"asphalt"});
  std::vector<std::array<float, 4>> edges;
  // A face refers to its edge planes by numbers that start at 1, hence the r - 1.
  for (uint16_t r : kelv_data::col::edge_planes(w.col.faces[0]))
    edges.push_back(w.col.edge_planes[r - 1]);
  const auto poly = probes::face_polygon(w.col.faces[0].plane, edges);
  ASSERT_TRUE(poly);
  ASSERT_EQ(poly->size(), 4u);
  // The corners come from intersecting planes, so they are compared with a tolerance, and neither
  // the starting corner nor the direction is fixed.
  for (const V3& p : *poly) {
    EXPECT_NEAR(p[1], 1.0f, 1e-5f);
    EXPECT_TRUE(std::abs(p[0] - 1) < 1e-4f || std::abs(p[0] - 3) < 1e-4f);
  }
  // Two edge planes only give one corner.
  EXPECT_FALSE(probes::face_polygon(w.col.faces[0].plane, std::span(edges).first(2)));
}

// ---- the hierarchy ----

Bvh::Tri tri(V3 a, V3 b, V3 c) {
  return {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
}
// The cross product is left at its full length, since the ray tests here use just the sign of its
// product with the direction. Swapping two corners turns the face round.
V3 normal_of(const Bvh::Tri& t) {
  const V3 e1{t[3] - t[0], t[4] - t[1], t[5] - t[2]}, e2{t[6] - t[0], t[7] - t[1], t[8] - t[2]};
  return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
          e1[0] * e2[1] - e1[1] * e2[0]};
}
// White albedo on each corner, as the casts do not depend on it. The normals are computed before
// tris is moved away.
Bvh bvh_of(std::vector<Bvh::Tri> tris) {
  std::vector<V3> normals;
  for (const auto& t : tris) normals.push_back(normal_of(t));
  std::vector<Bvh::Tri> albedo(tris.size(), Bvh::Tri{1, 1, 1, 1, 1, 1, 1, 1, 1});
  return Bvh(std::move(tris), std::move(albedo), std::move(normals));
}

// Every triangle tested in index order with the query's own rules.
probes::CastResult brute(const Bvh& b, const V3& o, const V3& d, float t_max) {
  probes::CastResult r;
  float best = t_max;
  // Back faces are collected first, because whether one counts depends on the nearest front hit,
  // which is known only after the loop.
  std::vector<float> backs;
  for (uint32_t i = 0; i < b.tris.size(); ++i) {
    const auto& t = b.tris[i];
    const V3 e1{t[3] - t[0], t[4] - t[1], t[5] - t[2]}, e2{t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    const V3 p{d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
               d[0] * e2[1] - d[1] * e2[0]};
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // The ray runs almost parallel to the triangle, and dividing by det would give useless
    // numbers.
    if (std::abs(det) < 1e-12f) continue;
    const V3 s{o[0] - t[0], o[1] - t[1], o[2] - t[2]};
    const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    // Written as a negated range so that a NaN is rejected too; u < 0 || u > 1 would let it
    // through.
    if (!(u >= 0 && u <= 1)) continue;
    const V3 q{s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
               s[0] * e1[1] - s[1] * e1[0]};
    const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (v < 0 || u + v > 1) continue;
    const float tt = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // The lower limit drops hits at the ray's own start, and the negated form again drops NaN.
    if (!(tt > 1e-4f) || tt >= t_max) continue;
    const V3& n = b.normals[i];
    // A ray that runs against the normal, or exactly along the face, meets the front.
    if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] <= 0) {
      // The strict comparison keeps the lower index when two front hits are equally far.
      if (tt < best) best = tt, r.hit = probes::Hit{i, u, v, tt};
    } else {
      backs.push_back(tt);
    }
  }
  for (float t : backs)
    if (t < best) r.back = std::min(r.back, t);
  return r;
}

TEST(ProbeBvh, CastMatchesBruteForce) {
  // A fixed seed gives the same triangles and rays on each run with the same standard library.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-20, 20), off(-3, 3);
  std::vector<Bvh::Tri> tris;
  for (int i = 0; i < 500; ++i) {
    const V3 c{pos(rng), pos(rng), pos(rng)};
    tris.push_back(tri({c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                       {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                       {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)}));
  }
  const Bvh b = bvh_of(tris);
  // Leaves hold at most LEAF triangles and every triangle sits in one leaf.
  std::vector<int> seen(tris.size());
  for (const auto& n : b.nodes) {
    // Inner nodes have a count of 0. Leaves name a run in order, and that array leads to the
    // triangle numbers.
    if (n.count == 0) continue;
    EXPECT_LE(n.count, probes::LEAF);
    for (uint32_t i = n.first; i < n.first + n.count; ++i) ++seen[b.order[i]];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), int(tris.size()));

  int hits = 0, backs = 0;
  for (int i = 0; i < 2000; ++i) {
    const V3 o{pos(rng), pos(rng), pos(rng)};
    V3 d{off(rng), off(rng), off(rng)};
    // An axis-aligned ray makes 1 / d infinite in two components, a case that random directions
    // hardly ever reach.
    if (i % 7 == 0) d = {0, off(rng), 0};  // zero components
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l == 0) continue;
    // With unit length, t is a distance and the limit of 30 means the same for each ray.
    for (float& c : d) c /= l;
    const auto a = b.cast(o, d, 30.0f), e = brute(b, o, d, 30.0f);
    ASSERT_EQ(a.hit.has_value(), e.hit.has_value()) << i;
    const float front = e.hit ? e.hit->t : 30.0f;
    if (e.hit) {
      // Triangle and t are compared exactly, so the cast has to do its arithmetic just as brute
      // does. Reordering the operations in either one can fail here through rounding alone.
      EXPECT_EQ(a.hit->tri, e.hit->tri) << i;
      EXPECT_EQ(a.hit->t, e.hit->t) << i;
      ++hits;
    }
    // What the bake asks: is there a back face before the front hit, and where.
    EXPECT_EQ(a.back < front ? a.back : -1.0f, e.back < front ? e.back : -1.0f) << i;
    backs += e.back < front;
  }
  // Guards against a scene so sparse that the comparisons above would agree on nothing but misses.
  EXPECT_GT(hits, 100);
  EXPECT_GT(backs, 50);
}

TEST(ProbeBvh, EmptyBackOnlyAndTies) {
  const Bvh empty(std::span<const kelvview::mesh::Vertex>{}, {});
  // An empty hierarchy still has a root, so a cast has a node to start from. A miss leaves back at
  // the largest float.
  ASSERT_EQ(empty.nodes.size(), 1u);
  EXPECT_EQ(empty.nodes[0].count, 0u);
  const auto none = empty.cast({0, 0, 0}, {0, 1, 0}, 100);
  EXPECT_FALSE(none.hit);
  EXPECT_EQ(none.back, 3.4028235e38f);

  // Two floors facing up above the origin: seen from below, both back faces.
  const Bvh floors =
      bvh_of({tri({-5, 3, -5}, {-5, 3, 5}, {5, 3, 0}), tri({-5, 2, -5}, {-5, 2, 5}, {5, 2, 0})});
  // The nearer floor is the second in the list, so the answer of 2 must come from the distance and
  // not from the order.
  const auto up = floors.cast({0, 0, 0}, {0, 1, 0}, 100);
  EXPECT_FALSE(up.hit);
  EXPECT_FLOAT_EQ(up.back, 2.0f);

  // The same triangle twice: the first found is kept.
  const auto t = tri({-5, 2, -5}, {5, 2, 0}, {-5, 2, 5});
  const auto twin = bvh_of({t, t}).cast({0, 0, 0}, {0, 1, 0}, 100);
  ASSERT_TRUE(twin.hit);
  EXPECT_EQ(twin.hit->tri, 0u);
}

TEST(ProbeBvh, AlbedoFromVertexColourAndLayerMean) {
  using kelvview::mesh::Vertex;
  std::vector<uint8_t> red(256 * 256 * 4, 0), clear(256 * 256 * 4, 0);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  // Full green with alpha 127 counts as not opaque, so this layer has no mean colour to offer.
  for (size_t i = 0; i < clear.size(); i += 4) clear[i + 1] = 255, clear[i + 3] = 127;
  const std::vector<std::vector<uint8_t>> layers{red, clear};
  auto v = [](float layer, float c) {
    Vertex x;
    x.layer = layer;
    x.color = {c, c, -1, 1};
    x.normal = {0, 1, 0};
    return x;
  };
  // Layers: 0 (red), 1 (nothing opaque), -1, 5 (out of range), NaN; two leftover vertices.
  std::vector<Vertex> verts;
  for (float l : {0.0f, 1.0f, -1.0f, 5.0f, std::nanf("")})
    for (int k = 0; k < 3; ++k) verts.push_back(v(l, 0.5f));
  verts.push_back(v(0, 1));
  verts.push_back(v(0, 1));
  const Bvh b(verts, layers);
  // 17 vertices make 5 triangles, and the two left over are dropped.
  ASSERT_EQ(b.albedo.size(), 5u);
  // Vertex colours are raised to 2.2 before they are multiplied by the layer's mean: 0.5 becomes
  // about 0.218. Red times the red layer keeps that value.
  const float lin = std::pow(0.5f, 2.2f);
  EXPECT_FLOAT_EQ(b.albedo[0][0], lin);
  EXPECT_FLOAT_EQ(b.albedo[0][1], 0.0f);  // red layer: no green
  EXPECT_FLOAT_EQ(b.albedo[0][2], 0.0f);  // negative colour clamps to 0
  // Triangles without a usable layer take the vertex colour alone, so their green stays at lin
  // rather than falling to 0.
  for (size_t t = 1; t < 5; ++t) EXPECT_FLOAT_EQ(b.albedo[t][1], lin) << t;
}

TEST(ProbeHash, FnvOverWordsFromTheFixedStart) {
  // The four constant words lead to the fixed start.
  uint64_t h = probes::FNV_BASIS;
  // fnv_word chains on its previous result, so the order of the words matters as much as their
  // values. A change to one of these constants gives another start and with it other hashes.
  for (uint32_t w : {2u, std::bit_cast<uint32_t>(2.0f), 4u, 64u}) h = probes::fnv_word(h, w);
  EXPECT_EQ(h, 0x8e46f63b0a2d93b3ull);

  // Empty input: the tunables, GAMMA, SUN_RAYS, SUN_CONE and a zero count;
  // then one brick's three words.
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  uint64_t e = 0x8e46f63b0a2d93b3ull;
  for (uint32_t w : {bits(150.0f), bits(0.75f), bits(0.5f), bits(2.2f), 16u, bits(0.05f), 0u})
    e = probes::fnv_word(e, w);
  const Bvh empty;
  EXPECT_EQ(probes::input_hash(empty, {}), e);
  ProbeGrid g;
  g.bricks = {{-1, 0, 2}};
  // The hash continues from the empty input's value, so the bricks come last and no brick count
  // precedes them. Brick x -1 enters as its 32-bit pattern 0xffffffff.
  for (uint32_t w : {0xffffffffu, 0u, 2u}) e = probes::fnv_word(e, w);
  EXPECT_EQ(probes::input_hash(empty, g), e);
}

}  // namespace
