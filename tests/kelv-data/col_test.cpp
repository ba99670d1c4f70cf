#include "kelv-data/col.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "kelv-data/num.hpp"
#include "support/col_writer.hpp"

using namespace kelv_data;
using namespace kelv_data::col;
using kelv_test::ColBuilder;
using kelv_test::ColFile;

namespace {

Col parse_ok(const ColFile& f) {
  auto bytes = f.bytes();
  auto col = Col::parse(bytes);
  EXPECT_TRUE(col) << col.error();
  return col ? *col : Col{};
}

// A 4 x 4 x 4 grid (shift 0) over world [0, 4)^3, one cell per unit, with
// faces placed by hand in the listed cells.
ColBuilder unit_grid() {
  return ColBuilder({0, 0, 0}, 1.0f, {4, 4, 4}, 0);
}

// A horizontal face y = height facing up, with no edge planes.
ColFace floor_face(float height, uint16_t material = 0) {
  ColFace f;
  f.plane = {0, 1, 0, -height};
  f.material = material;
  return f;
}

// The cell walk done literally: every boundary generated, sorted stably.
// Only for moderate finite inputs.
std::vector<Cell> reference_walk(const Col& col, Vec3 gs, Vec3 ge) {
  Cell s{}, e{};
  for (int k = 0; k < 3; ++k)
    s[k] = num::sat_cast<int32_t>(gs[k]), e[k] = num::sat_cast<int32_t>(ge[k]);
  auto inside = [&](const Cell& c) {
    for (int k = 0; k < 3; ++k)
      if (c[k] < 0 || c[k] >= col.size[k]) return false;
    return true;
  };
  if (s == e) return inside(s) ? std::vector<Cell>{s} : std::vector<Cell>{};
  Cell c = s;
  for (int k = 0; k < 3; ++k)
    if (gs[k] < 0) c[k] -= 1;
  struct X {
    int axis;
    float t;
    int step;
  };
  std::vector<X> xs;
  for (int k = 0; k < 3; ++k) {
    float dir = ge[k] - gs[k];
    if (dir > 0)
      for (int w = c[k] + 1; float(w) < ge[k]; ++w) xs.push_back({k, (float(w) - gs[k]) / dir, 1});
    if (dir < 0)
      for (int w = c[k]; float(w) > ge[k]; --w) xs.push_back({k, (float(w) - gs[k]) / dir, -1});
  }
  std::stable_sort(xs.begin(), xs.end(), [](const X& a, const X& b) { return a.t < b.t; });
  std::vector<Cell> out;
  if (inside(c)) out.push_back(c);
  for (const X& x : xs) {
    c[x.axis] += x.step;
    if (inside(c)) out.push_back(c);
  }
  return out;
}

// The cast done literally from the public pieces: the walk's cells in order,
// each face once, the nearest crossing within its edge planes in the first
// cell that has one.
std::optional<ColHit> reference_cast(const Col& col, Vec3 a, Vec3 b) {
  double l2 = 0;
  for (int k = 0; k < 3; ++k) l2 += (double(b[k]) - double(a[k])) * (double(b[k]) - double(a[k]));
  if (l2 == 0.0) return std::nullopt;
  Vec3 gs, ge;
  for (int k = 0; k < 3; ++k) {
    gs[k] = (a[k] + col.offset[k]) * col.scale;
    ge[k] = (b[k] + col.offset[k]) * col.scale;
  }
  const float reach = float(std::sqrt(l2)) + SKIN;
  auto dot = [](const float* n, const Vec3& p) {
    return double(n[0]) * double(p[0]) + double(n[1]) * double(p[1]) + double(n[2]) * double(p[2]);
  };
  auto u16 = [&](uint64_t off) { return uint16_t(col.lists[off] | col.lists[off + 1] << 8); };
  std::vector<uint16_t> seen;
  for (const Cell& c : col.walk_cells(gs, ge)) {
    const auto w = col.leaf_at(c);
    if (!w) continue;
    const uint64_t base = 4 * uint64_t{*w};
    if (base + 2 > col.lists.size()) continue;
    const uint64_t count = u16(base);
    if (base + 2 + 2 * count > col.lists.size()) continue;
    std::optional<ColHit> best;
    for (uint64_t i = 0; i < count; ++i) {
      const uint16_t f = u16(base + 2 + 2 * i);
      if (f >= col.faces.size()) continue;
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
      seen.push_back(f);
      const ColFace& face = col.faces[f];
      const float* n = face.plane.data();
      const double da = dot(n, a) + double(face.plane[3]);
      if (da >= double(reach)) continue;
      const auto t = plane_crossing({n[0], n[1], n[2]}, face.plane[3], a, b);
      if (!t || !(*t < (best ? best->t : 10000.0f))) continue;
      const float sa = float(da);
      const float h = -SKIN < sa && sa <= 0.0f ? SKIN : 0.0f;
      Vec3 p;
      for (int k = 0; k < 3; ++k) p[k] = (a[k] + *t * (b[k] - a[k])) + h * n[k];
      bool within = true;
      for (uint16_t r : edge_planes(face)) {
        const size_t k = (r - 1) & 0x7FFF;
        if (k >= col.edge_planes.size()) {
          within = false;
          break;
        }
        const Vec4& e = col.edge_planes[k];
        float q = float(dot(e.data(), p) + double(e[3]));
        if (r & 0x8000) q = -q;
        if (q < -EDGE_TOLERANCE) {
          within = false;
          break;
        }
      }
      if (within) best = ColHit{*t, p, face.plane, face.material, f};
    }
    if (best) return best;
  }
  return std::nullopt;
}

}  // namespace

TEST(ColParse, ReadsEverySection) {
  ColFile f = kelv_test::arena_col(20, 30, 3, 2);
  f.extra = 7.5f;
  Col col = parse_ok(f);
  EXPECT_EQ(col.header_len, 40 + 2 * f.root.size());
  EXPECT_EQ(col.shift, 1);
  EXPECT_EQ(col.size, f.size);
  EXPECT_EQ(col.root, f.root);
  EXPECT_EQ(col.nodes, f.nodes);
  EXPECT_EQ(col.faces, f.faces);
  EXPECT_EQ(col.edge_planes, f.edge_planes);
  EXPECT_EQ(col.offset, f.offset);
  EXPECT_EQ(col.scale, 0.5f);
  EXPECT_EQ(col.extra, 7.5f);
  EXPECT_EQ(col.lists.size(), 4 * ((f.lists.size() + 1) / 2));
}

TEST(ColParse, Failures) {
  ColFile base;
  base.size = {2, 2, 2};
  base.root.assign(8, 0);
  base.faces.push_back(floor_face(0));
  base.edge_planes.push_back({1, 0, 0, 0});
  const std::vector<uint8_t> good = base.bytes();  // 40 + 16 + 28 + 16 = 100 bytes
  ASSERT_TRUE(Col::parse(good));

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string message;
  };
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 13),
       "read of 2 bytes at 0xc past end (0xd)"},
      {"shift 16", with([](auto& f) { kelv_test::poke_u16(f, 2, 16); }), "COL shift out of range"},
      {"header_len", with([](auto& f) { kelv_test::poke_u16(f, 0, 58); }),
       "COL root grid (8 cells) does not fill header (58)"},
      {"shift shrinks the grid", with([](auto& f) { kelv_test::poke_u16(f, 2, 1); }),
       "COL root grid (1 cells) does not fill header (56)"},
      {"root past end", std::vector<uint8_t>(good.begin(), good.begin() + 50),
       "read of 2 bytes at 0x32 past end (0x32)"},
      {"node past end", with([](auto& f) { kelv_test::poke_u16(f, 12, 5); }),
       "read of 2 bytes at 0x64 past end (0x64)"},
      {"face past end", with([](auto& f) { kelv_test::poke_u16(f, 10, 2); }),
       "read of 4 bytes at 0x64 past end (0x64)"},
      {"15-byte edge-plane section", std::vector<uint8_t>(good.begin(), good.end() - 1),
       "COL edge-plane section has a partial record"},
      {"no faces, list area past the end", with([](auto& f) {
         kelv_test::poke_u16(f, 10, 0);
         kelv_test::poke_u16(f, 14, 100);
       }),
       "COL edge-plane section has a partial record"},
  };
  for (const Case& c : cases) {
    auto r = Col::parse(c.file);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

TEST(ColParse, NoEdgePlanesIsFine) {
  ColFile f;
  f.size = {1, 1, 1};
  f.root = {0};
  f.faces.push_back(floor_face(0));
  Col col = parse_ok(f);
  EXPECT_TRUE(col.edge_planes.empty());
  EXPECT_EQ(col.faces.size(), 1u);
}

TEST(ColLeaf, DescendsTheOctree) {
  ColFile f;
  f.shift = 2;
  f.size = {4, 4, 8};  // root grid 1 x 1 x 2
  f.nodes.resize(3);
  const uint16_t a = f.add_list(std::vector<uint16_t>{0});
  const uint16_t b = f.add_list(std::vector<uint16_t>{1, 2});
  f.root = {1, ColFile::leaf(b)};
  f.nodes[1][4 * 1 + 2 * 0 + 1] = 2;                 // octant x >= 2, y < 2, z >= 2
  f.nodes[2][4 * 0 + 2 * 1 + 0] = ColFile::leaf(a);  // then x even, y odd, z even
  Col col = parse_ok(f);
  EXPECT_EQ(col.leaf_at({2, 1, 2}), a);
  EXPECT_EQ(col.leaf_at({3, 1, 2}), std::nullopt);  // x odd: empty child
  EXPECT_EQ(col.leaf_at({0, 0, 0}), std::nullopt);
  EXPECT_EQ(col.leaf_at({1, 3, 6}), b);             // second root cell is a leaf itself
  EXPECT_EQ(col.leaf_at({4, 0, 0}), std::nullopt);  // outside
  EXPECT_EQ(col.leaf_at({0, -1, 0}), std::nullopt);
  EXPECT_EQ(col.leaf_at({0, 0, 8}), std::nullopt);
}

TEST(ColLeaf, BrokenIndexesGiveNone) {
  ColFile f;
  f.shift = 1;
  f.size = {2, 2, 4};
  f.nodes.resize(3);
  f.root = {1, 7};     // node 7 does not exist
  f.nodes[1].fill(2);  // node 1 -> node 2 -> back to node 1
  f.nodes[2].fill(1);
  Col col = parse_ok(f);
  EXPECT_EQ(col.leaf_at({0, 0, 0}), std::nullopt);
  EXPECT_EQ(col.leaf_at({1, 1, 1}), std::nullopt);
  EXPECT_EQ(col.leaf_at({0, 0, 2}), std::nullopt);
  // A node pointing at itself must not hang a cast either.
  f.nodes[1].fill(1);
  Col self = parse_ok(f);
  EXPECT_EQ(self.leaf_at({1, 0, 1}), std::nullopt);
  EXPECT_FALSE(self.cast({0.5f, 1.5f, 0.5f}, {0.5f, -1.0f, 3.5f}));
}

TEST(ColLeaf, LeafAtWordZeroIsALeaf) {
  ColFile f;
  f.size = {1, 1, 1};
  f.root = {0x8000};
  Col col = parse_ok(f);
  EXPECT_EQ(col.leaf_at({0, 0, 0}), 0);
}

TEST(ColWalk, Cases) {
  ColFile f;
  f.size = {4, 4, 4};
  f.root.assign(64, 0);
  Col col = parse_ok(f);
  struct Case {
    Vec3 gs, ge;
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases = {
      {{1.2f, 1.5f, 1.5f}, {1.8f, 1.1f, 1.9f}, {{1, 1, 1}}},
      {{5.5f, 1, 1}, {5.8f, 1, 1}, {}},  // one cell, outside
      {{0.5f, 0.5f, 0.5f}, {2.5f, 0.5f, 0.5f}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {{2.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
      // Through a corner exactly: x first, then y.
      {{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 0.5f}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      // From outside in: the outside cells are passed over.
      {{-2.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {{0, 0, 0}, {1, 0, 0}}},
      // -0.5 truncates to 0 and then steps to -1.
      {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {{0, 0, 0}}},
      // Leaving the grid and not coming back.
      {{3.5f, 3.5f, 3.5f}, {5.5f, 3.5f, 3.5f}, {{3, 3, 3}}},
      // One step along one axis: ending exactly on the boundary does not cross it,
      // starting exactly on it does.
      {{0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}, {{0, 0, 0}}},
      {{0.5f, 0.5f, 0.5f}, {1.25f, 0.7f, 0.2f}, {{0, 0, 0}, {1, 0, 0}}},
      {{1.5f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.4f}, {{1, 0, 0}, {0, 0, 0}}},
      {{0.5f, 1.0f, 0.5f}, {0.5f, 0.9f, 0.5f}, {{0, 1, 0}, {0, 0, 0}}},
      {{0.5f, 0.5f, 2.5f}, {0.5f, 0.5f, 3.0f}, {{0, 0, 2}}},
      {{3.5f, 0.5f, 0.5f}, {4.5f, 0.5f, 0.5f}, {{3, 0, 0}}},
      {{4.5f, 0.5f, 0.5f}, {3.5f, 0.5f, 0.5f}, {{3, 0, 0}}},
      {{0.5f, 5.5f, 0.5f}, {1.5f, 5.5f, 0.5f}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(col.walk_cells(c.gs, c.ge), c.cells) << c.gs[0] << "," << c.gs[1] << "," << c.gs[2];
    EXPECT_EQ(reference_walk(col, c.gs, c.ge), c.cells);
  }
}

TEST(ColWalk, MatchesTheLiteralWalk) {
  ColFile f;
  f.size = {6, 3, 5};
  f.root.assign(90, 0);
  Col col = parse_ok(f);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-4.0f, 10.0f);
  std::uniform_int_distribution<int> grid(-3, 9);
  for (int i = 0; i < 20000; ++i) {
    Vec3 gs, ge;
    for (int k = 0; k < 3; ++k) {
      // Half of the ends on whole or half cell positions, to hit exact ties.
      gs[k] = (i % 2) ? float(grid(rng)) * 0.5f : pos(rng);
      ge[k] = (i % 3) ? pos(rng) : float(grid(rng));
    }
    ASSERT_EQ(col.walk_cells(gs, ge), reference_walk(col, gs, ge))
        << gs[0] << " " << gs[1] << " " << gs[2] << " -> " << ge[0] << " " << ge[1] << " " << ge[2];
  }
}

TEST(ColWalk, HostileEndsStayShort) {
  ColFile f;
  f.size = {4, 4, 4};
  f.root.assign(64, 0);
  Col col = parse_ok(f);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = 3e38f;
  const std::vector<std::pair<Vec3, Vec3>> cases = {
      {{0.5f, 0.5f, 0.5f}, {inf, 0.5f, 0.5f}}, {{-inf, 0.5f, 0.5f}, {inf, 0.5f, 0.5f}},
      {{-big, 1.5f, 1.5f}, {big, 2.5f, 2.5f}}, {{big, big, big}, {-big, -big, -big}},
      {{nan, 0.5f, 0.5f}, {0.5f, nan, 3.5f}},  {{-1e9f, 0.5f, 0.5f}, {1e9f, 0.5f, 0.5f}},
      {{inf, inf, inf}, {-inf, -inf, -inf}},   {{2e9f, 0.5f, 0.5f}, {-3e9f, 0.5f, 0.5f}},
  };
  for (const auto& [gs, ge] : cases) EXPECT_LE(col.walk_cells(gs, ge).size(), 12u);
  // A straight line along x through the whole grid lists the row in order.
  EXPECT_EQ(col.walk_cells({-1e9f, 0.5f, 0.5f}, {1e9f, 0.5f, 0.5f}),
            (std::vector<Cell>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(col.walk_cells({3e9f, 1.5f, 2.5f}, {-inf, 1.5f, 2.5f}),
            (std::vector<Cell>{{3, 1, 2}, {2, 1, 2}, {1, 1, 2}, {0, 1, 2}}));
}

TEST(ColPlaneCrossing, SkinRules) {
  const Vec3 up{0, 1, 0};
  struct Case {
    float a, b;  // heights of the ends over the plane y = 0
    std::optional<float> t;
  };
  // t = sa / (sa - sb) with the start moved out of the skin by 0.08 (and the
  // end with it), or an end within the skin moved behind the plane.
  const float skin_sa = -0.05f + 0.08f;
  const float skin_sb = float(-1.0 + double(0.08f));
  const std::vector<Case> cases = {
      {1.0f, -1.0f, 0.5f},
      {1.0f, 2.0f, std::nullopt},
      {-1.0f, 1.0f, std::nullopt},  // from behind
      {-0.05f, -1.0f, float(double(skin_sa) / (double(skin_sa) - double(skin_sb)))},
      {-0.1f, -1.0f, std::nullopt},  // start behind the skin
      {2.0f, 0.05f, float(2.0 / (2.0 - double(0.05f - 0.08f)))},
      {2.0f, 0.0f, 1.0f},
      {0.0f, -1.0f, float(double(0.08f) / (double(0.08f) - double(skin_sb)))},  // start on it
  };
  for (const Case& c : cases) {
    auto t = plane_crossing(up, 0.0f, {3, c.a, 1}, {3, c.b, 2});
    ASSERT_EQ(t.has_value(), c.t.has_value()) << c.a << " -> " << c.b;
    if (t) {
      EXPECT_FLOAT_EQ(*t, *c.t) << c.a << " -> " << c.b;
    }
  }
  // d shifts the plane: y = 5.
  EXPECT_FLOAT_EQ(*plane_crossing(up, -5.0f, {0, 6, 0}, {0, 4, 0}), 0.5f);
}

TEST(ColEdges, StopAtTheFirstZero) {
  ColFace f;
  f.edges = {3, 0x8001, 0, 9};
  f.edge5 = 4;
  auto refs = edge_planes(f);
  EXPECT_EQ(std::vector<uint16_t>(refs.begin(), refs.end()), (std::vector<uint16_t>{3, 0x8001}));
  f.edges = {1, 2, 3, 4};
  refs = edge_planes(f);
  EXPECT_EQ(std::vector<uint16_t>(refs.begin(), refs.end()),
            (std::vector<uint16_t>{1, 2, 3, 4, 4}));
  f.edges = {0, 2, 3, 4};
  EXPECT_EQ(edge_planes(f).size(), 0u);
}

TEST(ColCast, ArenaGroundAndWalls) {
  Col col = parse_ok(kelv_test::arena_col(40, 60, 4, 2));
  auto down = col.cast({10, 2, 20}, {10, -2, 20});
  ASSERT_TRUE(down);
  EXPECT_FLOAT_EQ(down->t, 0.5f);
  EXPECT_EQ(down->point, (Vec3{10, 0, 20}));
  EXPECT_EQ(down->material, 0);
  EXPECT_EQ(down->plane[1], 1.0f);
  EXPECT_LT(down->face, 2);

  auto wall = col.cast({35, 1, 30}, {45, 1, 30});
  ASSERT_TRUE(wall);
  EXPECT_FLOAT_EQ(wall->t, 0.5f);
  EXPECT_EQ(wall->material, 1);
  EXPECT_EQ(wall->face, 3);
  EXPECT_FLOAT_EQ(wall->point[0], 40.0f);

  // Above the walls, and going up from the ground: nothing.
  EXPECT_FALSE(col.cast({35, 5, 30}, {45, 5, 30}));
  EXPECT_FALSE(col.cast({10, -1, 20}, {10, 1, 20}));
  // Outside the arena going in: the wall's back is not crossed, the ground is.
  auto in = col.cast({45, 1, 30}, {30, -1, 30});
  ASSERT_TRUE(in);
  EXPECT_EQ(in->material, 0);
  // Zero length on the ground.
  EXPECT_FALSE(col.cast({10, 0, 20}, {10, 0, 20}));
}

TEST(ColCast, StartWithinTheSkinMovesThePointOut) {
  Col col = parse_ok(kelv_test::arena_col(40, 60, 4, 2));
  auto hit = col.cast({10, -0.05f, 20}, {10, -3, 20});
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->point[1], -0.05f + hit->t * (-3 + 0.05f) + 0.08f);
  EXPECT_FALSE(col.cast({10, -0.1f, 20}, {10, -3, 20}));
}

TEST(ColCast, ListOrderAndCellOrder) {
  ColBuilder b = unit_grid();
  // Two coplanar faces in cell (1, 1, 1): the first listed wins.
  const std::vector<Cell> c111{{1, 1, 1}};
  b.add_face(floor_face(1.5f, 7), c111);
  b.add_face(floor_face(1.5f, 8), c111);
  // A nearer face listed only in a later cell of the walk.
  b.add_face(floor_face(1.9f, 9), std::vector<Cell>{{1, 0, 1}});
  Col col = parse_ok(b.build());
  auto hit = col.cast({1.5f, 1.95f, 1.5f}, {1.5f, 0.5f, 1.5f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->material, 7);
  EXPECT_EQ(hit->face, 0);
  // A nearer face of the same cell beats a farther one listed first.
  ColBuilder b2 = unit_grid();
  b2.add_face(floor_face(1.2f, 1), c111);
  b2.add_face(floor_face(1.6f, 2), c111);
  hit = parse_ok(b2.build()).cast({1.5f, 1.9f, 1.5f}, {1.5f, 1.1f, 1.5f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->material, 2);
  EXPECT_FLOAT_EQ(hit->t, 0.375f);
}

TEST(ColCast, EdgePlanesBoundTheFace) {
  ColBuilder b = unit_grid();
  std::vector<Cell> all;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) all.push_back({x, 1, z});
  // A floor at y = 1.5 bounded by x >= 1 (plain) and x <= 2 (stored as x >= 2, reversed).
  ColFace f = floor_face(1.5f);
  f.edges[0] = b.add_edge_plane({1, 0, 0, -1});
  f.edges[1] = uint16_t(0x8000 | b.add_edge_plane({1, 0, 0, -2}));
  b.add_face(f, all);
  // A face whose first reference is 0 has no bounds; one whose reference is
  // past the edge planes is always missed.
  ColFace open = floor_face(1.3f, 4);
  open.edges = {0, 9, 9, 9};
  b.add_face(open, all);
  ColFace broken = floor_face(1.7f, 5);
  broken.edges[0] = 99;
  b.add_face(broken, all);
  Col col = parse_ok(b.build());

  auto at = [&](float x) { return col.cast({x, 1.9f, 0.5f}, {x, 1.1f, 0.5f}); };
  EXPECT_EQ(at(1.5f)->material, 0);
  EXPECT_EQ(at(0.9995f)->material, 0);  // within the tolerance
  EXPECT_EQ(at(0.99f)->material, 4);
  EXPECT_EQ(at(2.0009f)->material, 0);
  EXPECT_EQ(at(2.01f)->material, 4);
}

TEST(ColCast, BrokenListsAreSkipped) {
  ColFile f;
  f.size = {1, 3, 1};
  f.faces = {floor_face(0.5f, 1), floor_face(1.5f, 2), floor_face(2.5f, 3)};
  const uint16_t good = f.add_list(std::vector<uint16_t>{0});
  const uint16_t bad_face = f.add_list(std::vector<uint16_t>{40, 1});
  f.lists.push_back(5);  // a list that claims 5 faces but holds 1
  f.lists.push_back(2);
  const uint16_t runs_over = uint16_t((f.lists.size() - 2) / 2);
  f.root = {ColFile::leaf(good), ColFile::leaf(bad_face), ColFile::leaf(runs_over)};
  Col col = parse_ok(f);
  // Down through y = 2, 1, 0: the overrunning list of cell 2 is skipped,
  // face 40 of cell 1 is skipped and face 1 is hit.
  auto hit = col.cast({0.5f, 2.9f, 0.5f}, {0.5f, 0.1f, 0.5f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->face, 1);
  // A leaf whose count itself lies past the area.
  f.root[2] = ColFile::leaf(200);
  EXPECT_EQ(parse_ok(f).cast({0.5f, 2.9f, 0.5f}, {0.5f, 0.1f, 0.5f})->face, 1);
}

TEST(ColCast, FromOutsideTheGrid) {
  Col col = parse_ok(kelv_test::arena_col(40, 60, 4, 2));
  auto hit = col.cast({20, 500, 30}, {20, -1, 30});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->point[0], 20.0f);
  EXPECT_NEAR(hit->point[1], 0.0f, 1e-4f);
  EXPECT_EQ(hit->point[2], 30.0f);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(col.cast({20, inf, 30}, {20, 1, 30}));
  EXPECT_FALSE(col.cast({20, std::nanf(""), 30}, {20, -1, 30}));
}

TEST(ColCast, HugeScaleTerminates) {
  ColFile f = kelv_test::arena_col(40, 60, 4, 2);
  f.scale = 1e30f;
  Col col = parse_ok(f);
  EXPECT_FALSE(col.cast({-10, 2, 20}, {10, -2, 20}));
}

TEST(ColCast, ManyFacesAndBadIndexesInOneList) {
  // 40 faces the segment does not cross (they face away from it), then an
  // index far past the faces, then the face it does cross.
  ColFile f;
  f.size = {1, 1, 1};
  std::vector<uint16_t> list;
  for (uint16_t i = 0; i < 40; ++i) {
    f.faces.push_back(ColFace{{0, -1, 0, 0.5f}, {}, 1, 0});
    list.push_back(i);
  }
  f.faces.push_back(floor_face(0.5f, 2));
  list.insert(list.end(), {60000, 7, 40, 3});
  f.root = {ColFile::leaf(f.add_list(list))};
  auto hit = parse_ok(f).cast({0.5f, 0.9f, 0.5f}, {0.5f, 0.1f, 0.5f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->face, 40);
}

// Random triangles of every slope in an octree grid, cast at from everywhere:
// short and long segments, starts inside a face's skin, ends just past it.
// The cast gives exactly what the literal cast gives.
TEST(ColCast, MatchesTheLiteralCast) {
  std::mt19937 rng(21);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  ColBuilder b({-1, -1, -1}, 2.0f, {16, 8, 16}, 2);
  std::vector<std::array<Vec3, 3>> tris;
  for (int i = 0; i < 60; ++i) {
    const Vec3 c{u(0, 6), u(0, 2.5f), u(0, 6)};
    std::array<Vec3, 3> t;
    for (Vec3& p : t) p = {c[0] + u(-1.5f, 1.5f), c[1] + u(-0.8f, 0.8f), c[2] + u(-1.5f, 1.5f)};
    tris.push_back(t);
    b.add_polygon(t, uint16_t(i % 5));
  }
  const Col col = parse_ok(b.build());
  int hits = 0;
  for (int i = 0; i < 6000; ++i) {
    Vec3 a{u(-1.5f, 7.5f), u(-1.5f, 3.5f), u(-1.5f, 7.5f)};
    const float len = i % 3 == 0 ? u(0.05f, 0.6f) : u(0.5f, 9.0f);
    Vec3 d{u(-1, 1), u(-1, 1), u(-1, 1)};
    if (i % 4 == 1) {
      // From a point near a triangle's plane, through it.
      const auto& t = tris[size_t(i) % tris.size()];
      const float w0 = u(0, 1), w1 = u(0, 1 - w0);
      for (int k = 0; k < 3; ++k)
        a[k] = t[0][k] + w0 * (t[1][k] - t[0][k]) + w1 * (t[2][k] - t[0][k]) + u(-0.1f, 0.1f);
    }
    const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
    const Vec3 e{a[0] + d[0] / dl * len, a[1] + d[1] / dl * len, a[2] + d[2] / dl * len};
    const auto got = col.cast(a, e);
    const auto want = reference_cast(col, a, e);
    ASSERT_EQ(got.has_value(), want.has_value()) << i;
    if (!got) continue;
    ++hits;
    EXPECT_EQ(got->face, want->face) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(got->t), std::bit_cast<uint32_t>(want->t)) << i;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(std::bit_cast<uint32_t>(got->point[k]), std::bit_cast<uint32_t>(want->point[k]))
          << i;
    EXPECT_EQ(got->plane, want->plane);
    EXPECT_EQ(got->material, want->material);
  }
  EXPECT_GT(hits, 500);
}

// More faces than the cast's record of tested faces holds, listed in every
// cell of a long walk: the faces past its room are tested again in each cell
// and the answer is still the literal cast's.
TEST(ColCast, FacesInManyCellsPastTheRecord) {
  for (uint16_t faces : {uint16_t(20), uint16_t(40), uint16_t(300)}) {
    const Col col = parse_ok(kelv_test::crowded_row_col(12, faces));
    const Vec3 a{0.5f, 0.5f, 0.5f}, b{11.9f, 0.5f, 0.5f};
    const auto got = col.cast(a, b);
    ASSERT_TRUE(got) << faces;
    EXPECT_EQ(got, reference_cast(col, a, b)) << faces;
    EXPECT_EQ(got->face, faces);
    EXPECT_EQ(got->point[0], 11.5f);
    EXPECT_FALSE(col.cast(a, {11.2f, 0.5f, 0.5f})) << faces;
  }
}
