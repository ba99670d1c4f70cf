// The flat cast index: every answer is the grid's own cast, bit for bit, on
// grids of every kind (octrees, big cells, grids too large for the cell table,
// broken lists and edge references), and the index answers only for the grid
// storage it was built from.
#include "kelv-sim/cast_index.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "kelv-sim/world.hpp"
#include "support/col_writer.hpp"

namespace col = kelv_data::col;
using kelv_sim::vec::Vec3;
using kelv_sim::world::CastIndex;
using kelv_test::ColBuilder;
using kelv_test::ColFile;

namespace {

col::Col parse(const ColFile& f) {
  auto c = col::Col::parse(f.bytes());
  EXPECT_TRUE(c) << c.error();
  return c ? *c : col::Col{};
}

uint32_t bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

// Grid material n is world material n + 10.
const std::vector<uint64_t> SLOTS{10, 11, 12, 13, 14, 15};

// The index's answer is the grid's, bit for bit.
void expect_same_cast(const CastIndex& index, const col::Col& grid, Vec3 a, Vec3 b,
                      const std::string& what) {
  const auto got = index.cast(grid, SLOTS, a, b);
  const auto want = grid.cast({a.x, a.y, a.z}, {b.x, b.y, b.z});
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (!got) return;
  const kelv_sim::world::WorldHit w = kelv_sim::world::world_hit(*want, SLOTS);
  EXPECT_EQ(got->material, w.material) << what;
  EXPECT_EQ(bits(got->t), bits(w.t)) << what;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(bits(got->point[k]), bits(w.point[k])) << what;
  EXPECT_EQ(got->plane, w.plane) << what;
}

// Random triangles of every slope around the middle of the grid's box.
ColFile random_triangles(ColBuilder b, Vec3 lo, Vec3 hi, int count, std::mt19937& rng) {
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  for (int i = 0; i < count; ++i) {
    const Vec3 c{u(lo.x, hi.x), u(lo.y, hi.y), u(lo.z, hi.z)};
    std::array<kelv_data::Vec3, 3> t;
    for (auto& p : t) p = {c.x + u(-1.5f, 1.5f), c.y + u(-0.8f, 0.8f), c.z + u(-1.5f, 1.5f)};
    b.add_polygon(t, uint16_t(i % 5));
  }
  return b.build();
}

// Hand-placed faces on a unit grid: a face with a reference past the edge
// planes, a face bounded by a reversed edge plane, faces listed twice in one
// cell, and lists that run past the area or name faces past the table.
ColFile hand_faces() {
  ColBuilder b({0, 0, 0}, 1.0f, {4, 4, 4}, 0);
  std::vector<col::Cell> layer;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) layer.push_back({x, 1, z});
  col::ColFace bounded;
  bounded.plane = {0, 1, 0, -1.5f};
  bounded.edges[0] = b.add_edge_plane({1, 0, 0, -1});
  bounded.edges[1] = uint16_t(0x8000 | b.add_edge_plane({1, 0, 0, -2}));
  b.add_face(bounded, layer);
  col::ColFace broken;
  broken.plane = {0, 1, 0, -1.7f};
  broken.edges[0] = 99;
  broken.material = 5;
  b.add_face(broken, layer);
  col::ColFace open;
  open.plane = {0, 1, 0, -1.3f};
  open.material = 4;
  b.add_face(open, layer);
  b.add_face(open, layer);  // the same plane again, listed after it
  // Faces just past a cell boundary, facing back across it: a segment that
  // ends on the boundary meets them through the skin only if the walk
  // enters their cells.
  std::vector<col::Cell> above, beside;
  for (int x = 0; x < 4; ++x)
    for (int z = 1; z < 4; ++z) above.push_back({x, 2, z});
  for (int y = 0; y < 4; ++y)
    for (int z = 0; z < 4; ++z) beside.push_back({3, y, z});
  col::ColFace ceiling;
  ceiling.plane = {0, -1, 0, 2.05f};
  ceiling.material = 1;
  b.add_face(ceiling, above);
  col::ColFace wall;
  wall.plane = {-1, 0, 0, 3.05f};
  wall.material = 2;
  b.add_face(wall, beside);
  ColFile f = b.build();
  // Cell (0, 2, 0): a list naming face 2 twice and a face past the table;
  // cell (1, 2, 0): a list whose entries run past the area; cell (2, 2, 0):
  // a leaf whose count lies past it.
  const std::vector<uint16_t> repeated{2, 900, 2, 3};
  f.root[f.root_index(0, 2, 0)] = ColFile::leaf(f.add_list(repeated));
  f.lists.push_back(5);
  f.lists.push_back(2);
  f.root[f.root_index(1, 2, 0)] = ColFile::leaf(uint16_t((f.lists.size() - 2) / 2));
  f.root[f.root_index(2, 2, 0)] = ColFile::leaf(uint16_t(f.lists.size() / 2 + 40));
  return f;
}

// A quad of two triangles of one material on one plane; beside it a face
// whose plane differs from theirs only in the sign of a zero, over part of
// which a face of another material on that plane is listed first: faces that
// answer alike and faces that do not, side by side in one list.
ColFile look_alike_faces() {
  ColBuilder b({0, 0, 0}, 1.0f, {4, 4, 4}, 0);
  std::vector<col::Cell> layer;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) layer.push_back({x, 1, z});
  col::ColFace first{{0, 1, 0, -1.5f}, {}, 1, 0};
  first.edges[0] = b.add_edge_plane({-1, 0, 0, 2});
  first.edges[1] = b.add_edge_plane({1, 0, -0.5f, 0});
  b.add_face(first, layer);
  col::ColFace second = first;
  second.edges[1] = b.add_edge_plane({-1, 0, 0.5f, 0});
  b.add_face(second, layer);
  col::ColFace other{{-0.0f, 1, 0, -1.5f}, {}, 2, 0};
  other.edges[0] = b.add_edge_plane({1, 0, 0, -3});
  b.add_face(other, layer);
  col::ColFace signed_zero{{-0.0f, 1, 0, -1.5f}, {}, 1, 0};
  signed_zero.edges[0] = b.add_edge_plane({1, 0, 0, -2});
  b.add_face(signed_zero, layer);
  return b.build();
}

struct Grid {
  std::string name;
  ColFile file;
  Vec3 lo, hi;  // where the segments start
};

std::vector<Grid> grids() {
  std::mt19937 rng(7);
  std::vector<Grid> out;
  out.push_back({"octree",
                 random_triangles(ColBuilder({-1, -1, -1}, 2.0f, {16, 8, 16}, 2), {0, 0, 0},
                                  {6, 2.5f, 6}, 60, rng),
                 {-1.5f, -1.5f, -1.5f},
                 {7.5f, 3.5f, 7.5f}});
  out.push_back(
      {"arena of 4 m cells", kelv_test::arena_col(60, 40, 3, 4), {-2, -1, -2}, {62, 3, 42}});
  // More fine cells than the cell table takes: leaves are found through the octree.
  out.push_back({"past the cell table",
                 random_triangles(ColBuilder({0, 0, 0}, 8.0f, {128, 64, 136}, 3), {1, 1, 1},
                                  {15, 7, 16}, 150, rng),
                 {0.5f, 0.5f, 0.5f},
                 {15.5f, 7.5f, 16.5f}});
  out.push_back({"hand faces", hand_faces(), {-0.5f, 0.2f, -0.5f}, {4.5f, 3.5f, 4.5f}});
  out.push_back({"crowded row", kelv_test::crowded_row_col(6, 40), {0, 0, 0}, {6, 1, 1}});
  out.push_back({"look-alike faces", look_alike_faces(), {0.1f, 1.1f, 0.1f}, {3.9f, 1.9f, 3.9f}});
  return out;
}

struct Segment {
  Vec3 a, b;
};

// Segments of every kind of walk on the unit grid of hand_faces().
std::vector<Segment> walk_edge_cases() {
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {{1.5f, 1.9f, 0.5f}, {1.5f, 1.1f, 0.5f}},   // within the reversed bound
      {{2.5f, 1.9f, 0.5f}, {2.5f, 1.1f, 0.5f}},   // past it: the open faces
      {{0.5f, 2.9f, 0.5f}, {0.5f, 1.2f, 0.5f}},   // through the repeated list
      {{1.5f, 2.9f, 0.5f}, {1.5f, 1.2f, 0.5f}},   // through the overrunning list
      {{2.5f, 2.9f, 0.5f}, {2.5f, 1.2f, 0.5f}},   // through the leaf past the area
      {{1.5f, 1.9f, 0.5f}, {1.5f, 1.0f, 0.5f}},   // ends on the boundary below
      {{1.5f, 0.5f, 0.5f}, {1.5f, 1.0f, 0.5f}},   // ends on the boundary stepping up
      {{1.5f, 1.5f, 0.5f}, {1.5f, 1.5f, 0.5f}},   // no length
      {{1.5f, 1.35f, 0.5f}, {1.5f, 1.1f, 0.5f}},  // starts within a face's skin
      {{-0.5f, 1.9f, 0.5f}, {0.5f, 1.1f, 0.5f}},  // from below the origin
      {{3.5f, 1.9f, 3.5f}, {4.5f, 1.1f, 4.5f}},   // out of the grid
      {{1.2f, 1.9f, 0.8f}, {0.8f, 1.1f, 1.2f}},   // three axes at once
      {{1.5f, 3.9f, 0.5f}, {1.5f, -2.0f, 0.5f}},  // a long walk
      {{1.5f, inf, 0.5f}, {1.5f, 1.1f, 0.5f}},
      {{1.5f, std::nanf(""), 0.5f}, {1.5f, 1.1f, 0.5f}},
      {{3e9f, 1.9f, 0.5f}, {3e9f, 1.1f, 0.5f}},
      {{0.0f, 1.9f, 0.0f}, {0.0f, 1.1f, 0.0f}},    // on the origin's corner
      {{0.5f, 1.9f, 0.5f}, {-1e-7f, 1.1f, 0.5f}},  // ends just below the origin
      {{1.5f, 1.9f, 0.5f}, {1.5f, 1.1f, -inf}},
      {{0.5f, 1.9f, 0.5f}, {0.5f, 1.1f, 2147483520.0f}},  // the last cell number a float has
      {{-0.0f, 1.9f, 0.5f}, {0.5f, 1.1f, 0.5f}},          // starts on -0
      {{0.5f, 1.9f, 0.5f}, {0.5f, 1.1f, -0.0f}},          // ends on -0
      {{0.5f, 1.9f, 0.5f}, {1.0f, 1.1f, 0.5f}},           // ends on a boundary stepping up in x
      {{1.5f, 1.9f, 0.5f}, {1.0f, 1.1f, 0.5f}},           // ends on a boundary stepping down in x
      {{0.5f, 1.9f, 0.5f}, {0.5f, 1.1f, 1.0f}},           // ends on a boundary stepping up in z
      {{0.5f, 1.9f, 1.5f}, {0.5f, 1.1f, 0.999f}},         // one step down in z
      {{0.5f, 1.9f, 0.5f}, {2.5f, 1.1f, 0.5f}},           // two cells along x
      {{0.5f, 2.9f, 0.5f}, {0.5f, 0.9f, 0.5f}},           // two cells along y
      {{0.9f, 1.9f, 0.5f}, {1.1f, 1.9f, 0.5f}},           // level, across a boundary
      {{0.5f, 1.9f, 0.9f}, {1.1f, 1.1f, 1.1f}},           // two axes at once
      {{3.5f, 1.9f, 0.5f}, {4.5f, 1.1f, 0.5f}},           // steps out of the grid
      {{4.5f, 1.9f, 0.5f}, {3.5f, 1.1f, 0.5f}},           // steps into it
      {{1.5f, 1.9f, 0.5f}, {1.5f, 1.9f, 0.5f + 1e-7f}},   // a tiny length
      {{1e-30f, 1.9f, 0.5f}, {1e-30f, 1.1f, 0.5f}},       // next to the origin
      {{1.5f, 1.9f, 0.5f}, {1.5f, -inf, 0.5f}},
      {{1.5f, 1.9f, std::nanf("")}, {1.5f, 1.1f, 0.5f}},
      {{1.5f, 1.9f, 0.5f}, {1.5f, 1.1f, -std::nanf("")}},
      {{0.5f, 1.5f, 2.5f}, {0.5f, 2.0f, 2.5f}},   // up to the boundary below the ceiling
      {{0.5f, 1.5f, 2.5f}, {0.5f, 2.01f, 2.5f}},  // just past it
      {{2.5f, 0.5f, 2.5f}, {3.0f, 0.5f, 2.5f}},   // up to the boundary before the wall
      {{2.5f, 0.5f, 2.5f}, {3.01f, 0.5f, 2.5f}},  // just past it
  };
}

}  // namespace

// Short segments (a wheel's travel, a hull point's move in one substep) stay
// in a cell or step once and are cast by the index itself; longer ones, ends
// below the origin and ends on cell boundaries are included too.
TEST(CastIndex, GivesTheGridsOwnAnswers) {
  std::mt19937 rng(21);
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  for (const Grid& g : grids()) {
    const col::Col grid = parse(g.file);
    const CastIndex index = CastIndex::of(grid);
    ASSERT_TRUE(index.covers(grid)) << g.name;
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
      Vec3 a{u(g.lo.x, g.hi.x), u(g.lo.y, g.hi.y), u(g.lo.z, g.hi.z)};
      Vec3 d{u(-1, 1), u(-1, 1), u(-1, 1)};
      if (i % 4 == 0) d = {u(-0.05f, 0.05f), -1, u(-0.05f, 0.05f)};  // wheel-like, downwards
      const float len = i % 5 == 4 ? u(0.5f, 9.0f) : u(0.01f, 0.7f);
      const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + 1e-6f;
      Vec3 b{a.x + d.x / dl * len, a.y + d.y / dl * len, a.z + d.z / dl * len};
      if (i % 7 == 3) {
        // An end on a boundary of the grid's cells (whole grid units).
        const float scale = grid.scale;
        b.y = (std::round((b.y + grid.offset[1]) * scale) / scale) - grid.offset[1];
      }
      expect_same_cast(index, grid, a, b, g.name + " " + std::to_string(i));
      hits += grid.cast({a.x, a.y, a.z}, {b.x, b.y, b.z}).has_value() ? 1 : 0;
    }
    EXPECT_GT(hits, 100) << g.name;
  }
}

TEST(CastIndex, EdgeCasesOfTheWalk) {
  const col::Col grid = parse(hand_faces());
  const CastIndex index = CastIndex::of(grid);
  const std::vector<Segment> cases = walk_edge_cases();
  for (size_t i = 0; i < cases.size(); ++i)
    expect_same_cast(index, grid, cases[i].a, cases[i].b, std::to_string(i));
}

// Four casts at once where the four differ in kind (no length, the grid's own
// walk, the index's walks, ends on boundaries, below the origin, not a
// number): runs of four cases in a row (every case in every lane) and four
// cases apart from each other in the table, on every kind of grid.
TEST(CastIndex, FourAtOnceOfMixedKinds) {
  const std::vector<Segment> cases = walk_edge_cases();
  for (const Grid& g : grids()) {
    const col::Col grid = parse(g.file);
    const CastIndex index = CastIndex::of(grid);
    for (size_t i = 0; i < 2 * cases.size(); ++i) {
      const size_t first = i % cases.size(), stride = i < cases.size() ? 1 : 7;
      std::array<Vec3, 4> a, b;
      for (size_t k = 0; k < 4; ++k) {
        const Segment& c = cases[(first + k * stride) % cases.size()];
        a[k] = c.a;
        b[k] = c.b;
      }
      std::array<std::optional<kelv_sim::world::WorldHit>, 4> four;
      index.cast_four(grid, SLOTS, a, b, four);
      for (size_t k = 0; k < 4; ++k) {
        const std::string what = g.name + " " + std::to_string(i) + " lane " + std::to_string(k);
        const auto want = grid.cast({a[k].x, a[k].y, a[k].z}, {b[k].x, b[k].y, b[k].z});
        ASSERT_EQ(four[k].has_value(), want.has_value()) << what;
        if (!want) continue;
        const kelv_sim::world::WorldHit w = kelv_sim::world::world_hit(*want, SLOTS);
        EXPECT_EQ(four[k]->material, w.material) << what;
        EXPECT_EQ(bits(four[k]->t), bits(w.t)) << what;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bits(four[k]->point[c]), bits(w.point[c])) << what;
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(bits(four[k]->plane.n[c]), bits(w.plane.n[c])) << what;
        EXPECT_EQ(bits(four[k]->plane.d), bits(w.plane.d)) << what;
      }
    }
  }
}

// Four casts at once answer as four casts one by one, on every kind of grid
// and for every kind of segment, edge cases of the walk included.
TEST(CastIndex, FourAtOnceAnswerAsEachAlone) {
  std::mt19937 rng(4);
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  auto same = [](const std::optional<kelv_sim::world::WorldHit>& x,
                 const std::optional<kelv_sim::world::WorldHit>& y) {
    if (x.has_value() != y.has_value()) return false;
    if (!x) return true;
    bool eq = x->material == y->material && bits(x->t) == bits(y->t);
    for (int k = 0; k < 3; ++k) eq = eq && bits(x->point[k]) == bits(y->point[k]);
    for (int k = 0; k < 3; ++k) eq = eq && bits(x->plane.n[k]) == bits(y->plane.n[k]);
    return eq && bits(x->plane.d) == bits(y->plane.d);
  };
  const float nan = std::nanf("");
  for (const Grid& g : grids()) {
    const col::Col grid = parse(g.file);
    const CastIndex index = CastIndex::of(grid);
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
      std::array<Vec3, 4> a, b;
      for (size_t k = 0; k < 4; ++k) {
        a[k] = {u(g.lo.x, g.hi.x), u(g.lo.y, g.hi.y), u(g.lo.z, g.hi.z)};
        const float len = (i + k) % 5 == 4 ? u(0.5f, 9.0f) : u(0.01f, 0.8f);
        b[k] = {a[k].x + u(-0.1f, 0.1f), a[k].y - len, a[k].z + u(-0.1f, 0.1f)};
      }
      if (i % 9 == 1) b[1] = a[1];                           // no length
      if (i % 9 == 2) a[2].y = nan;                          // not a number
      if (i % 9 == 3) a[3] = {-0.5f, a[3].y, -0.5f};         // below the origin
      if (i % 9 == 4) b[0] = {a[0].x + 20, a[0].y, a[0].z};  // a long walk
      std::array<std::optional<kelv_sim::world::WorldHit>, 4> four;
      index.cast_four(grid, SLOTS, a, b, four);
      for (size_t k = 0; k < 4; ++k) {
        const auto one = index.cast(grid, SLOTS, a[k], b[k]);
        EXPECT_TRUE(same(four[k], one)) << g.name << " " << i << " " << k;
        hits += one ? 1 : 0;
      }
    }
    EXPECT_GT(hits, 50) << g.name;
  }
}

namespace {

// Lane k of a four-cast ground answer holds what the cast `want` gives the
// suspension, bit for bit: whether it met a face, then its fraction, plane
// and material; +0 in every value where it met nothing.
void expect_same_ground(const kelv_sim::world::FourGround& g, size_t k,
                        const std::optional<kelv_sim::world::WorldHit>& want,
                        const std::string& what) {
  ASSERT_EQ(bool(g.met >> k & 1), want.has_value()) << what;
  const kelv_sim::world::WorldHit w = want.value_or(kelv_sim::world::WorldHit{});
  EXPECT_EQ(bits(g.t[k]), bits(w.t)) << what;
  EXPECT_EQ(bits(g.nx[k]), bits(w.plane.n.x)) << what;
  EXPECT_EQ(bits(g.ny[k]), bits(w.plane.n.y)) << what;
  EXPECT_EQ(bits(g.nz[k]), bits(w.plane.n.z)) << what;
  EXPECT_EQ(bits(g.d[k]), bits(w.plane.d)) << what;
  EXPECT_EQ(g.material[k], w.material) << what;
}

kelv_sim::world::FourSegments four_segments(const std::array<Segment, 4>& c) {
  kelv_sim::world::FourSegments s;
  for (size_t k = 0; k < 4; ++k) {
    s.ax[k] = c[k].a.x, s.ay[k] = c[k].a.y, s.az[k] = c[k].a.z;
    s.bx[k] = c[k].b.x, s.by[k] = c[k].b.y, s.bz[k] = c[k].b.z;
  }
  return s;
}

}  // namespace

// The suspension's four casts at once answer as each cast alone, lane by
// lane, for the segments of the walk's edge cases four in a row and four
// apart (no length, the grid's own walk and the index's walks side by side),
// random wheel rays, and every choice of lanes to cast; the lanes left out
// meet nothing. The world's caster answers the same without the index.
TEST(CastIndex, GroundOfFourAnswersAsEachCastAlone) {
  const std::vector<Segment> edges = walk_edge_cases();
  std::mt19937 rng(12);
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  for (const Grid& g : grids()) {
    kelv_sim::world::World w, bare;
    w.col = bare.col = parse(g.file);
    w.slots = bare.slots = SLOTS;
    w.index_casts();
    const kelv_sim::world::World::Caster plain = bare.caster();
    ASSERT_FALSE(plain.indexed) << g.name;
    const kelv_sim::world::World::Caster indexed = w.caster();
    ASSERT_TRUE(indexed.indexed) << g.name;
    std::vector<std::array<Segment, 4>> fours;
    for (size_t i = 0; i < 2 * edges.size(); ++i) {
      const size_t first = i % edges.size(), stride = i < edges.size() ? 1 : 7;
      std::array<Segment, 4> c;
      for (size_t k = 0; k < 4; ++k) c[k] = edges[(first + k * stride) % edges.size()];
      fours.push_back(c);
    }
    for (int i = 0; i < 300; ++i) {
      std::array<Segment, 4> c;
      for (Segment& s : c) {
        s.a = {u(g.lo.x, g.hi.x), u(g.lo.y, g.hi.y), u(g.lo.z, g.hi.z)};
        s.b = {s.a.x + u(-0.1f, 0.1f), s.a.y - u(0.01f, 0.8f), s.a.z + u(-0.1f, 0.1f)};
      }
      fours.push_back(c);
    }
    int hits = 0;
    for (size_t i = 0; i < fours.size(); ++i) {
      const kelv_sim::world::FourSegments s = four_segments(fours[i]);
      for (unsigned wanted = 0; wanted < 16; ++wanted) {
        const kelv_sim::world::FourGround by_index =
            w.cast_index.ground_four(w.col, w.slots, s, wanted);
        const kelv_sim::world::FourGround by_grid = plain.ground_four(s, wanted);
        for (size_t k = 0; k < 4; ++k) {
          const std::string what = g.name + " " + std::to_string(i) + " lanes " +
                                   std::to_string(wanted) + " lane " + std::to_string(k);
          std::optional<kelv_sim::world::WorldHit> want;
          if (wanted >> k & 1) want = w.cast_index.cast(w.col, w.slots, s.a(k), s.b(k));
          expect_same_ground(by_index, k, want, what);
          expect_same_ground(by_grid, k, want, what + " without the index");
          hits += want ? 1 : 0;
        }
      }
    }
    EXPECT_GT(hits, 100) << g.name;
  }
}

// Four segments close together, as a car's wheel rays and hull points are,
// mostly start in the same list, whose faces they meet side by side. Lane by
// lane the four-at-once casts still answer as each cast alone: for clusters
// of random segments on every kind of grid, tight ones and ones a car long,
// the same segment in every lane, and clusters with one lane of another kind
// (no length, not a number, the grid's own walk, pointing up, ending on a
// cell boundary).
TEST(CastIndex, FourCloseTogetherAnswerAsEachAlone) {
  std::mt19937 rng(33);
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  std::vector<Grid> all = grids();
  {
    // One list of two planes: a lower open face, then three faces of other
    // materials on one plane above it, the first two overlapping along x in
    // [1.5, 2] (the first listed wins there), the third open.
    ColBuilder b({0, 0, 0}, 1.0f, {4, 4, 4}, 0);
    std::vector<col::Cell> layer;
    for (int x = 0; x < 4; ++x)
      for (int z = 0; z < 4; ++z) layer.push_back({x, 1, z});
    col::ColFace low{{0, 1, 0, -1.2f}, {}, 4, 0};
    b.add_face(low, layer);
    col::ColFace left{{0, 1, 0, -1.5f}, {}, 1, 0};
    left.edges[0] = b.add_edge_plane({-1, 0, 0, 2});
    b.add_face(left, layer);
    col::ColFace middle{{0, 1, 0, -1.5f}, {}, 2, 0};
    middle.edges[0] = b.add_edge_plane({1, 0, 0, -1.5f});
    middle.edges[1] = b.add_edge_plane({-1, 0, 0, 3});
    b.add_face(middle, layer);
    col::ColFace right{{0, 1, 0, -1.5f}, {}, 3, 0};
    b.add_face(right, layer);
    all.push_back({"faces on one plane", b.build(), {0.1f, 1.1f, 0.1f}, {3.9f, 1.9f, 3.9f}});
  }
  for (const Grid& g : all) {
    kelv_sim::world::World w;
    w.col = parse(g.file);
    w.slots = SLOTS;
    w.index_casts();
    ASSERT_TRUE(w.cast_index.covers(w.col)) << g.name;
    auto cell = [&](const Vec3& p) {
      return std::array<int, 3>{int(std::floor((p.x + w.col.offset[0]) * w.col.scale)),
                                int(std::floor((p.y + w.col.offset[1]) * w.col.scale)),
                                int(std::floor((p.z + w.col.offset[2]) * w.col.scale))};
    };
    int one_cell = 0, hits = 0;
    for (int i = 0; i < 1500; ++i) {
      const Vec3 c{u(g.lo.x, g.hi.x), u(g.lo.y, g.hi.y), u(g.lo.z, g.hi.z)};
      const float spread = i % 3 == 0 ? 0.02f : 0.9f;
      std::array<Segment, 4> four;
      for (Segment& s : four) {
        s.a = {c.x + u(-spread, spread), c.y + u(-spread / 4, spread / 4),
               c.z + u(-spread, spread)};
        s.b = {s.a.x + u(-0.05f, 0.05f), s.a.y - u(0.02f, 0.9f), s.a.z + u(-0.05f, 0.05f)};
      }
      if (i % 5 == 1)
        for (Segment& s : four) s = four[0];
      Segment& odd = four[size_t(i / 7) % 4];
      switch (i % 7) {
        // clang-format off
        case 2: odd.b = odd.a; break;
        case 3: odd.a.y = std::nanf(""); break;
        case 4: odd.b.y -= 12; break;
        case 5: std::swap(odd.a, odd.b); break;
        // clang-format on
        case 6:
          odd.b.y =
              std::round((odd.b.y + w.col.offset[1]) * w.col.scale) / w.col.scale - w.col.offset[1];
          break;
        default:
          break;
      }
      if (cell(four[0].a) == cell(four[1].a) && cell(four[0].a) == cell(four[2].a) &&
          cell(four[0].a) == cell(four[3].a))
        ++one_cell;
      std::array<Vec3, 4> a, b;
      for (size_t k = 0; k < 4; ++k) a[k] = four[k].a, b[k] = four[k].b;
      std::array<std::optional<kelv_sim::world::WorldHit>, 4> hit4;
      w.cast_index.cast_four(w.col, w.slots, a, b, hit4);
      const kelv_sim::world::FourSegments s = four_segments(four);
      const unsigned wanted = i % 2 == 0 ? 15 : unsigned(i / 2) % 16;
      const kelv_sim::world::FourGround ground =
          w.cast_index.ground_four(w.col, w.slots, s, wanted);
      for (size_t k = 0; k < 4; ++k) {
        const std::string what = g.name + " " + std::to_string(i) + " lane " + std::to_string(k);
        const std::optional<kelv_sim::world::WorldHit> one =
            w.cast_index.cast(w.col, w.slots, a[k], b[k]);
        ASSERT_EQ(hit4[k].has_value(), one.has_value()) << what;
        if (one) {
          EXPECT_EQ(hit4[k]->material, one->material) << what;
          EXPECT_EQ(bits(hit4[k]->t), bits(one->t)) << what;
          for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bits(hit4[k]->point[c]), bits(one->point[c])) << what;
          for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bits(hit4[k]->plane.n[c]), bits(one->plane.n[c])) << what;
          EXPECT_EQ(bits(hit4[k]->plane.d), bits(one->plane.d)) << what;
        }
        expect_same_ground(ground, k, wanted >> k & 1 ? one : std::nullopt, what + " ground");
        hits += one ? 1 : 0;
      }
    }
    EXPECT_GT(one_cell, 300) << g.name;
    EXPECT_GT(hits, 100) << g.name;
  }
}

// Four segments of one list that end near its planes answer as each alone:
// ends on and about SKIN in front of a plane (in front of it, or through the
// skin behind it), within the skin, past it and past the plane below, each in
// every lane beside three that end well in front of both planes, and all four
// alike.
TEST(CastIndex, FourEndingNearAPlaneAnswerAsEachAlone) {
  ColBuilder b({0, 0, 0}, 1.0f, {4, 4, 4}, 0);
  std::vector<col::Cell> layer;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) layer.push_back({x, 1, z});
  b.add_face(col::ColFace{{0, 1, 0, -1.5f}, {}, 1, 0}, layer);
  b.add_face(col::ColFace{{0, 1, 0, -1.2f}, {}, 2, 0}, layer);
  kelv_sim::world::World w;
  w.col = parse(b.build());
  w.slots = SLOTS;
  w.index_casts();
  ASSERT_TRUE(w.cast_index.covers(w.col));
  const float at_skin = 1.5f + col::SKIN;
  std::vector<float> ends{1.5f + col::SKIN / 2, 1.5f, 1.49f, 1.3f, 1.15f};
  float up = at_skin, down = at_skin;
  for (int k = 0; k < 4; ++k, up = std::nextafter(up, 2.0f), down = std::nextafter(down, 0.0f)) {
    ends.push_back(up);
    ends.push_back(down);
  }
  auto segment = [](size_t lane, float end) {
    const float x = 1.2f + 0.2f * float(lane), z = 1.7f - 0.15f * float(lane);
    return Segment{{x, 1.9f, z}, {x + 0.01f, end, z}};
  };
  int hits = 0;
  for (float end : ends)
    for (unsigned near : {1u, 2u, 4u, 8u, 15u}) {
      std::array<Vec3, 4> a, b4;
      for (size_t k = 0; k < 4; ++k) {
        const Segment s = segment(k, near >> k & 1 ? end : 1.75f);
        a[k] = s.a, b4[k] = s.b;
      }
      std::array<std::optional<kelv_sim::world::WorldHit>, 4> four;
      w.cast_index.cast_four(w.col, w.slots, a, b4, four);
      for (size_t k = 0; k < 4; ++k) {
        const std::string what =
            std::to_string(end) + " lanes " + std::to_string(near) + " lane " + std::to_string(k);
        const auto one = w.cast_index.cast(w.col, w.slots, a[k], b4[k]);
        const auto want = w.col.cast({a[k].x, a[k].y, a[k].z}, {b4[k].x, b4[k].y, b4[k].z});
        ASSERT_EQ(one.has_value(), want.has_value()) << what;
        ASSERT_EQ(four[k].has_value(), one.has_value()) << what;
        if (!one) continue;
        EXPECT_EQ(four[k]->material, one->material) << what;
        EXPECT_EQ(bits(four[k]->t), bits(one->t)) << what;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bits(four[k]->point[c]), bits(one->point[c])) << what;
        EXPECT_EQ(four[k]->plane, one->plane) << what;
        ++hits;
      }
    }
  EXPECT_GT(hits, 40);
}

// Four plane crossings at once answer as each alone, lane by lane, for
// planes and segments of every kind: starts in front, within the skin and
// behind, ends within the skin and past it, parallel, no length, on -0, not a
// number, infinite and huge, each case in every lane beside every other.
TEST(CastIndex, FourPlaneCrossingsAnswerAsEachAlone) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float skin = col::SKIN;
  struct Case {
    Vec3 n;
    float d;
    Segment s;
  };
  std::vector<Case> cases;
  const std::vector<std::pair<Vec3, float>> planes{
      // clang-format off
      {{0, 1, 0}, -1.0f},       {{0, 1, 0}, 0.0f},          {{0.6f, 0.8f, 0}, -0.3f},
      {{0, -1, 0}, 2.0f},       {{0, 1, 0}, -0.0f},         {{0, 0, 0}, 0.0f},
      {{0, 1, 0}, nan},         {{nan, 1, 0}, -1.0f},       {{0, 1, 0}, -inf},
      {{0, 1, 0}, 3e38f},       {{1e-20f, 1, 1e-20f}, -1.0f}, {{0, 1, 0}, -1.0f + skin / 2},
      // clang-format on
  };
  const std::vector<Segment> segments{
      {{0, 2, 0}, {0, 0, 0}},
      {{0, 1 + skin / 2, 0}, {0, 0, 0}},  // starts within the skin
      {{0, 1 - skin / 2, 0}, {0, 0, 0}},  // starts just behind
      {{0, 2, 0}, {0, 1 + skin / 2, 0}},  // ends within the skin
      {{0, 2, 0}, {0, 1 - skin / 3, 0}},  // ends just past the plane
      {{0, 0, 0}, {0, 2, 0}},             // from behind
      {{0, 1, 0}, {0, 1, 0}},             // no length, on the plane
      {{0, 1.5f, 0}, {5, 1.5f, 0}},       // parallel
      {{-0.0f, 2, -0.0f}, {-0.0f, -0.0f, 0}},
      {{0, nan, 0}, {0, 0, 0}},
      {{0, 2, 0}, {0, -inf, 0}},
      {{0, inf, 0}, {0, 0, 0}},
      {{3e38f, 2, 0}, {3e38f, 0, 0}},
      {{0.3f, 1.00001f, 0.2f}, {0.3f, 0.99999f, 0.2f}},
  };
  for (const auto& [n, d] : planes)
    for (const Segment& s : segments) cases.push_back({n, d, s});
  int crossed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::array<Case, 4> four;
    for (size_t k = 0; k < 4; ++k) four[k] = cases[(i + k * (k + 5)) % cases.size()];
    kelv_sim::world::FourSegments s;
    kelv_sim::world::FourGround planes;
    for (size_t k = 0; k < 4; ++k) {
      const Case& c = four[k];
      s.ax[k] = c.s.a.x, s.ay[k] = c.s.a.y, s.az[k] = c.s.a.z;
      s.bx[k] = c.s.b.x, s.by[k] = c.s.b.y, s.bz[k] = c.s.b.z;
      planes.nx[k] = c.n.x, planes.ny[k] = c.n.y, planes.nz[k] = c.n.z, planes.d[k] = c.d;
    }
    std::array<float, 4> t;
    const unsigned met = kelv_sim::world::plane_crossings(s, planes, t);
    for (size_t k = 0; k < 4; ++k) {
      const Case& c = four[k];
      const std::optional<float> want = kelv_sim::world::plane_crossing(c.n, c.d, c.s.a, c.s.b);
      const std::string what = std::to_string(i) + " lane " + std::to_string(k);
      ASSERT_EQ(bool(met >> k & 1), want.has_value()) << what;
      EXPECT_EQ(bits(t[k]), bits(want.value_or(0.0f))) << what;
      crossed += want ? 1 : 0;
    }
  }
  EXPECT_GT(crossed, 100);
}

// Crossing points about EDGE_TOLERANCE outside an edge plane of their face,
// where the widened edge test's answer turns on the last bits of its sum, far
// from the origin (large coordinates, coarse f32 steps; also all below zero)
// and near it, for a
// triangle of tilted edges as it is, with its edge planes scaled by 2^41, with
// a far plane of a huge d added, and with a plane not a number added: four at
// once (for the hull and the wheels) and each alone answer as the grid.
TEST(CastIndex, EdgeTestsAboutTheToleranceAnswerAsTheGrid) {
  struct Place {
    std::string name;
    kelv_data::Vec3 min;  // of a grid of 4 by 4 by 4 cells of 1 m
  };
  const std::vector<Place> places{{"far out", {1000, 0, -2000}},
                                  {"far out below zero", {-3004, 0, -2004}},
                                  {"near the origin", {0, 0, 0}}};
  struct Planes {
    std::string name;
    float scale;  // of each edge plane
    std::optional<kelv_data::Vec4> extra;
  };
  const std::vector<Planes> kinds{
      {"as they are", 1.0f, std::nullopt},
      {"scaled by 2^41", 0x1p41f, std::nullopt},
      {"and a huge d", 1.0f, kelv_data::Vec4{0, 0, 0.6f, 1e30f}},
      {"and not a number", 1.0f, kelv_data::Vec4{std::nanf(""), 0, 0, 0}}};
  std::mt19937 rng(5);
  auto u = [&](float l, float h) { return std::uniform_real_distribution<float>(l, h)(rng); };
  for (const Place& place : places)
    for (const Planes& kind : kinds) {
      const std::string name = place.name + ", " + kind.name;
      const float cx = place.min[0] + 2.1f, cz = place.min[2] + 1.9f;
      std::array<Vec3, 3> v;
      for (size_t i = 0; i < 3; ++i) {
        const float angle = 0.3f + 2.05f * float(i);
        v[i] = {cx + 1.5f * std::cos(angle), 1.5f, cz + 1.5f * std::sin(angle)};
      }
      // Edge planes (inward normal n, d) through each side, in f32.
      std::array<kelv_data::Vec4, 3> edge;
      for (size_t i = 0; i < 3; ++i) {
        const Vec3 p = v[i], q = v[(i + 1) % 3];
        const float len = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z));
        const float nx = -(q.z - p.z) / len, nz = (q.x - p.x) / len;
        edge[i] = {nx, 0, nz, -(nx * p.x + nz * p.z)};
      }
      ColBuilder b(place.min, 1.0f, {4, 4, 4}, 0);
      std::vector<col::Cell> layer;
      for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z) layer.push_back({x, 1, z});
      col::ColFace face{{0, 1, 0, -1.5f}, {}, 1, 0};
      for (size_t i = 0; i < 3; ++i) {
        const kelv_data::Vec4& e = edge[i];
        face.edges[i] = b.add_edge_plane(
            {e[0] * kind.scale, e[1] * kind.scale, e[2] * kind.scale, e[3] * kind.scale});
      }
      if (kind.extra) face.edges[3] = b.add_edge_plane(*kind.extra);
      b.add_face(face, layer);
      kelv_sim::world::World w;
      w.col = parse(b.build());
      w.slots = SLOTS;
      w.index_casts();
      ASSERT_TRUE(w.cast_index.covers(w.col)) << name;
      int met = 0, missed = 0;
      for (int i = 0; i < 2000; ++i) {
        // Four points, each about EDGE_TOLERANCE (of the scaled plane) outside
        // a side, within the others: within the f32 test's bound of it (by far
        // out) and past it.
        std::array<Vec3, 4> a, b4;
        for (size_t k = 0; k < 4; ++k) {
          const size_t side = (size_t(i) + k) % 3;
          const Vec3 p = v[side], q = v[(side + 1) % 3];
          const float spread = i % 2 == 0 ? 1e-4f : 2e-3f;
          const float along = u(0.2f, 0.8f),
                      off = -col::EDGE_TOLERANCE / kind.scale + u(-spread, spread);
          const float x = p.x + along * (q.x - p.x) + off * edge[side][0];
          const float z = p.z + along * (q.z - p.z) + off * edge[side][2];
          a[k] = {x, 1.9f, z};
          b4[k] = {x, 1.1f, z};
        }
        std::array<std::optional<kelv_sim::world::WorldHit>, 4> four;
        w.cast_index.cast_four(w.col, w.slots, a, b4, four);
        std::array<Segment, 4> segments;
        for (size_t k = 0; k < 4; ++k) segments[k] = {a[k], b4[k]};
        const kelv_sim::world::FourGround ground =
            w.cast_index.ground_four(w.col, w.slots, four_segments(segments), 15);
        for (size_t k = 0; k < 4; ++k) {
          const std::string what = name + " " + std::to_string(i) + " lane " + std::to_string(k);
          const auto want = w.col.cast({a[k].x, a[k].y, a[k].z}, {b4[k].x, b4[k].y, b4[k].z});
          expect_same_cast(w.cast_index, w.col, a[k], b4[k], what);
          ASSERT_EQ(four[k].has_value(), want.has_value()) << what;
          if (want) {
            const kelv_sim::world::WorldHit hit = kelv_sim::world::world_hit(*want, SLOTS);
            EXPECT_EQ(bits(four[k]->t), bits(hit.t)) << what;
            EXPECT_EQ(four[k]->plane, hit.plane) << what;
            expect_same_ground(ground, k, hit, what + " ground");
          } else {
            expect_same_ground(ground, k, std::nullopt, what + " ground");
          }
          (want ? met : missed) += 1;
        }
      }
      // About as many points land on each side of the tolerance.
      EXPECT_GT(met, 2000) << name;
      EXPECT_GT(missed, 2000) << name;
    }
}

// Lists that overlap in the file and would be read past MAX_LISTED entries
// together leave the grid unindexed; the world then casts through the grid.
TEST(CastIndex, OverlongListsLeaveTheGridUnindexed) {
  ColFile f;
  f.size = {1, 1, 120};
  f.faces = {col::ColFace{{0, 1, 0, -0.5f}, {}, 0, 0}};
  f.lists.assign(70000, 60000);  // every word reads as a list of 60000 entries
  for (uint16_t k = 0; k < 120; ++k) f.root.push_back(ColFile::leaf(k));
  kelv_sim::world::World w;
  w.col = parse(f);
  w.index_casts();
  EXPECT_FALSE(w.cast_index.covers(w.col));
  EXPECT_FALSE(w.raycast({0.5f, 0.9f, 0.5f}, {0.5f, 0.1f, 0.5f}));
}

TEST(CastIndex, CoversOnlyTheGridItWasBuiltFrom) {
  kelv_sim::world::World w;
  EXPECT_FALSE(w.cast_index.covers(w.col));
  w.col = parse(kelv_test::arena_col(20, 20, 3, 1));
  w.slots = {0, 1};
  EXPECT_FALSE(w.cast_index.covers(w.col));
  w.index_casts();
  EXPECT_TRUE(w.cast_index.covers(w.col));
  const auto want = w.raycast({5, 1, 5}, {5, -1, 5});
  ASSERT_TRUE(want);

  // A copied world's grid is other storage: its casts go through the grid
  // until it is indexed again, with the same answers.
  kelv_sim::world::World copy = w;
  EXPECT_FALSE(copy.cast_index.covers(copy.col));
  EXPECT_EQ(copy.raycast({5, 1, 5}, {5, -1, 5}), want);
  copy.index_casts();
  EXPECT_TRUE(copy.cast_index.covers(copy.col));

  // A moved world keeps its grid's storage and so its index.
  kelv_sim::world::World moved = std::move(copy);
  EXPECT_TRUE(moved.cast_index.covers(moved.col));
  EXPECT_EQ(moved.raycast({5, 1, 5}, {5, -1, 5}), want);

  // A grid whose offset or scale changes in place is not covered (the index
  // keeps those it was built with), and is covered again when they return.
  for (size_t i = 0; i < 4; ++i) {
    float& v = i < 3 ? moved.col.offset[i] : moved.col.scale;
    const float kept = v;
    v = i < 3 ? v + 0.5f : v * 2;
    EXPECT_FALSE(moved.cast_index.covers(moved.col)) << i;
    v = kept;
    EXPECT_TRUE(moved.cast_index.covers(moved.col)) << i;
  }

  // A replaced grid is not covered.
  moved.col = parse(kelv_test::arena_col(30, 30, 3, 1));
  EXPECT_FALSE(moved.cast_index.covers(moved.col));
}
