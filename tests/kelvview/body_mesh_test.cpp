// The body module's primitives: grid keys, float rules, ear clipping,
// triangle appending, path sampling, ray casts and merging close points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/parts/lamps.hpp"
#include "kelvview/procgen/parts/vents.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::body;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(BodyMesh, GridKeysAndFloatRules) {
  EXPECT_EQ(grid_coord(0.0001f), grid_coord(0.0004f));
  EXPECT_NE(grid_coord(0.0004f), grid_coord(0.0006f));
  // Halves round away from zero: a coordinate whose quotient is exactly 2.5.
  float half = 0.0025f;
  for (int i = 0; i < 8 && half / WELD != 2.5f; ++i) half = std::nextafter(half, 1.0f);
  ASSERT_EQ(half / WELD, 2.5f);
  EXPECT_EQ(grid_coord(half), 3);
  EXPECT_EQ(grid_coord(-half), -3);
  EXPECT_EQ(grid_coord(-0.0006f), -1);
  EXPECT_EQ(grid_coord(NaN), 0);
  EXPECT_EQ(grid_coord(INF), INT32_MAX);
  EXPECT_EQ(grid_coord(-1e30f), INT32_MIN);
  EXPECT_EQ(floor_cell(-0.0001f, 0.002f), -1);
  EXPECT_EQ(floor_cell(NaN, 0.002f), 0);

  EXPECT_EQ(min_num(NaN, 2), 2);
  EXPECT_EQ(max_num(1, NaN), 1);
  std::vector<float> v = {NaN, 1, -0.0f, -INF, 0.0f, -NaN, -1};
  sort_total(v, [](float f) { return f; });
  EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[0]));
  EXPECT_EQ(v[1], -INF);
  EXPECT_EQ(v[2], -1);
  EXPECT_TRUE(v[3] == 0 && std::signbit(v[3]));
  EXPECT_TRUE(v[4] == 0 && !std::signbit(v[4]));
  EXPECT_EQ(v[5], 1);
  EXPECT_TRUE(std::isnan(v[6]) && !std::signbit(v[6]));
}

TEST(BodyMesh, Triangulate) {
  EXPECT_TRUE(triangulate(std::vector<Vec2>{}).empty());
  EXPECT_TRUE(triangulate(std::vector<Vec2>{{0, 0}, {1, 0}}).empty());
  EXPECT_EQ(triangulate(std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}}), (std::vector<Tri>{{0, 1, 2}}));
  EXPECT_EQ(triangulate(std::vector<Vec2>{{0, 0}, {0, 1}, {1, 0}}), (std::vector<Tri>{{0, 1, 2}}));
  // Equal scores: the later corner is clipped first.
  EXPECT_EQ(triangulate(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
            (std::vector<Tri>{{2, 3, 0}, {0, 1, 2}}));
  // An L shape: the reflex corner never becomes an ear; every triangle keeps
  // the outline's orientation.
  const std::vector<Vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const auto tris = triangulate(l);
  ASSERT_EQ(tris.size(), 4u);
  float area = 0;
  for (const Tri& t : tris) {
    const Vec2 a = l[t[0]], b = l[t[1]], c = l[t[2]];
    const float cr = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(cr, 0);
    area += cr / 2;
  }
  EXPECT_FLOAT_EQ(area, 3);
  // A clockwise outline still gives n - 2 triangles.
  EXPECT_EQ(triangulate(std::vector<Vec2>{{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}).size(),
            4u);
}

TEST(BodyMesh, EarBlocking) {
  // A square with a notch at point 2: the ears of corners 4 and 0 hold point
  // 2 on their long sides and are blocked; moved 1 ulp right (a perp product
  // of -2.4e-7) it no longer blocks them.
  const auto first_clip = [](float px) {
    const std::vector<Vec2> p = {{0, 0}, {2, 0}, {px, 1}, {2, 2}, {0, 2}};
    return triangulate(p).front()[1];
  };
  EXPECT_EQ(first_clip(1), 3u);
  EXPECT_EQ(first_clip(std::nextafter(1.0f, 2.0f)), 4u);
  // A copy of a corner's point elsewhere in the outline does not block it.
  const std::vector<Vec2> dup = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}, {0, 0}};
  EXPECT_EQ(triangulate(dup).size(), 4u);
}

Vertex vtx(Vec3 p, Vec3 n) {
  Vertex v;
  v.pos = p;
  v.normal = n;
  return v;
}

TEST(BodyMesh, PushTri) {
  std::vector<Vertex> out;
  const Vertex a = vtx({0, 0, 0}, {0, 0, 1}), b = vtx({1, 0, 0}, {0, 0, 1}),
               c = vtx({0, 1, 0}, {0, 0, 1});
  push_tri(out, a, b, c);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], b);
  // Normals against the winding: A, C, B.
  const Vertex d = vtx({0, 0, 0}, {0, 0, -1}), e = vtx({1, 0, 0}, {0, 0, -1}),
               f = vtx({0, 1, 0}, {0, 0, -1});
  push_tri(out, d, e, f);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[4], f);
  EXPECT_EQ(out[5], e);
  // 5e-8 m^2 is dropped.
  push_tri(out, vtx({0, 0, 0}, {0, 0, 1}), vtx({1e-3f, 0, 0}, {0, 0, 1}),
           vtx({0, 1e-4f, 0}, {0, 0, 1}));
  EXPECT_EQ(out.size(), 6u);
}

TEST(BodyMesh, SamplePath) {
  std::vector<float> calls;
  const auto counting = [&](float lo, float hi) {
    return [&calls, lo, hi](float t, float) -> std::optional<int> {
      calls.push_back(t);
      if (t >= lo && t <= hi) return 1;
      return std::nullopt;
    };
  };
  // 0.012 m: 3 steps, 4 samples; hits everywhere.
  auto r = vents::sample_path(counting(-1, 1), 0, 0.012f, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(calls.size(), 2u);  // the first sample hits, the last too
  EXPECT_FLOAT_EQ((*r)[0], 0.001f);
  EXPECT_FLOAT_EQ((*r)[1], 0.011f);
  // Zero length: t0 twice.
  calls.clear();
  r = vents::sample_path(counting(0.5f, 0.5f), 0.5f, 0.5f, 0);
  EXPECT_EQ(calls, (std::vector<float>{0.5f, 0.5f}));
  // Never hits.
  EXPECT_FALSE(vents::sample_path(counting(5, 6), 0, 0.02f, 0));
  // Only the first and the last sample.
  const auto ends = [](float t, float) { return t == 0.0f || t == 0.02f; };
  r = vents::sample_path(ends, 0, 0.02f, 0);
  EXPECT_FLOAT_EQ((*r)[0], 0.001f);
  EXPECT_FLOAT_EQ((*r)[1], 0.019f);
  // Bisected inner ends, and an inverted pair for a stretch under 2 mm.
  r = vents::sample_path(counting(0.0123f, 0.0171f), 0, 0.03f, 0);
  EXPECT_NEAR((*r)[0], 0.0133f, 1.1e-4f);
  EXPECT_NEAR((*r)[1], 0.0161f, 1.1e-4f);
  r = vents::sample_path(counting(0.0149f, 0.0151f), 0, 0.03f, 0);
  EXPECT_GT((*r)[0], (*r)[1]);
}

TEST(BodyMesh, RaycastFaces) {
  CagePoly quad;
  quad.points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  quad.normal = {0, 2, 0};
  CagePoly higher = quad;
  for (auto& p : higher.points) p[1] = 0.1f;
  higher.normal = {0, 0, 0};
  CagePoly line;
  line.points = {{0, 0, 0}, {1, 1, 1}};
  // The ray starts at P + 0.3 D and runs along -D.
  std::vector<const CagePoly*> faces = {&line, &quad, &higher};
  auto hit = lamps::raycast_faces(faces, {0.2f, 1, 0.3f}, {0, 1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->face, 2u);
  EXPECT_FLOAT_EQ(hit->point[1], 0.1f);
  EXPECT_EQ(hit->normal, (Vec3{0, 1, 0}));  // D itself: the face normal has no length
  faces = {&quad};
  hit = lamps::raycast_faces(faces, {0.2f, 1, 0.3f}, {0, 1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->normal, (Vec3{0, 1, 0}));
  EXPECT_FLOAT_EQ(hit->point[0], 0.2f);
  // On an edge shared by the fan's two triangles: the first found stays.
  hit = lamps::raycast_faces(faces, {0.5f, 1, 0.5f}, {0, 1, 0});
  ASSERT_TRUE(hit);
  // Behind the start: P below the face with D up starts 0.3 above P.
  EXPECT_FALSE(lamps::raycast_faces(faces, {0, -1, 0}, {0, 1, 0}));
  EXPECT_FALSE(lamps::raycast_faces(faces, {3, 1, 0}, {0, 1, 0}));
  EXPECT_FALSE(lamps::raycast_faces({}, {0, 1, 0}, {0, 1, 0}));
}

std::vector<Vertex> tri(Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 n = unit_or_zero(cross(sub(b, a), sub(c, a)));
  return {vtx(a, n), vtx(b, n), vtx(c, n)};
}

std::vector<Vertex> join(std::initializer_list<std::vector<Vertex>> parts) {
  std::vector<Vertex> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(BodyMesh, MergeClose) {
  // 0.4 mm apart: merged to the first met; 0.5 mm: kept apart.
  auto m =
      join({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({0.0004f, 0, 0}, {0, -1, 0}, {1, 0, 0})});
  merge_close(m);
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[3].pos, (Vec3{0, 0, 0}));
  m = join({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({0.0005f, 0, 0}, {0, -1, 0}, {1, 0, 0})});
  const auto apart = m;
  merge_close(m);
  EXPECT_EQ(m, apart);
  // Across a cell border (cells of 0.5 mm).
  m = join(
      {tri({0.00049f, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({0.00052f, 0, 0}, {0, -1, 0}, {1, 0, 0})});
  merge_close(m);
  EXPECT_EQ(m[3].pos[0], 0.00049f);
  // A thin triangle whose corners snap together disappears.
  m = join({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({0, 0, 0}, {0.0003f, 0, 0}, {1, 0, 0})});
  merge_close(m);
  EXPECT_EQ(m.size(), 3u);
  // A snap that would turn a triangle over is taken back for all its users.
  m = join({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
            tri({0.0003f, 0.0001f, 0}, {0.0001f, 0.0006f, 0}, {0.0001f, -0.0006f, 0}),
            tri({0.0003f, 0.0001f, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.5f})});
  merge_close(m);
  ASSERT_EQ(m.size(), 9u);
  EXPECT_EQ(m[3].pos, (Vec3{0.0003f, 0.0001f, 0}));
  EXPECT_EQ(m[6].pos, (Vec3{0.0003f, 0.0001f, 0}));
}

}  // namespace
