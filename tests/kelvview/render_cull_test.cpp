// What a pass can reach: boxes against a clip volume, world chunks within a
// view and a reach, and the boxes of vertex lists.

#include <gtest/gtest.h>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/cull.hpp"

namespace kelvview::render {
namespace {

// A camera at the origin looking down -z (90 degrees across), near 1, far 100.
Mat4 view_proj() {
  return mat_mul(projection_matrix(50, 100, 100, 1, 100, false),
                 view_matrix(camera_looking({0, 0, 0}, {0, 0, -1})));
}

Mat4 at(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

TEST(RenderCull, BoxesOutsideOnePlaneAreOut) {
  struct Case {
    const char* what;
    Mat4 place;
    bool in;
  };
  const std::array<float, 3> lo{-1, -1, -1}, hi{1, 1, 1};
  const std::vector<Case> cases = {
      {"ahead", at(0, 0, -10), true},
      {"behind the eye", at(0, 0, 10), false},
      {"left of the view", at(-30, 0, -10), false},
      {"right of the view", at(30, 0, -10), false},
      {"above the view", at(0, 30, -10), false},
      {"below the view", at(0, -30, -10), false},
      {"across the left edge", at(-10.5f, 0, -10), true},
      {"beyond the far plane", at(0, 0, -102), false},
      {"across the far plane", at(0, 0, -100.5f), true},
      {"round the eye", at(0, 0, 0), true},
      // Out of every plane's half but not of one plane's: kept.
      {"left and behind", at(-30, 0, 30), false},
  };
  const Mat4 vp = view_proj();
  for (const Case& c : cases) EXPECT_EQ(box_in_clip(mat_mul(vp, c.place), lo, hi), c.in) << c.what;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(box_in_clip(vp, {nan, 0, 0}, {nan, 0, 0}));
}

TEST(RenderCull, MeshBoxesFollowTheirVertices) {
  VertexBuffer vb;
  EXPECT_TRUE(mesh_in_clip(view_proj(), at(0, 0, 50), vb));  // no box: always drawn
  std::vector<Vertex> v(3);
  v[0].pos = {-1, 0, 0}, v[1].pos = {2, 5, -1}, v[2].pos = {0, -3, 4};
  add_bounds(vb, v);
  ASSERT_TRUE(vb.bounded);
  EXPECT_EQ(vb.lo, (std::array<float, 3>{-1, -3, -1}));
  EXPECT_EQ(vb.hi, (std::array<float, 3>{2, 5, 4}));
  EXPECT_FALSE(mesh_in_clip(view_proj(), at(0, 0, 50), vb));
  EXPECT_TRUE(mesh_in_clip(view_proj(), at(0, 0, -50), vb));
}

TEST(RenderCull, ChunksWithinTheViewAndReachJoinUp) {
  // Four chunks of one triangle each along -z at 10, 20, 30 m, and one
  // behind the eye.
  std::vector<WorldChunk> chunks;
  for (float z : {-10.0f, -20.0f, 10.0f, -30.0f})
    chunks.push_back({uint32_t(chunks.size() * 3), 3, {-1, -1, z - 1}, {1, 1, z + 1}});
  auto ranges = [](const std::vector<Range>& rs) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (Range r : rs) out.emplace_back(r.first, r.count);
    return out;
  };
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(ranges(chunks_in_clip(chunks, {0, 12}, view_proj())), (P{{0, 6}, {9, 3}}));
  EXPECT_EQ(ranges(chunks_in_clip(chunks, {3, 9}, view_proj())), (P{{3, 3}, {9, 3}}));
  EXPECT_EQ(ranges(chunks_in_clip(chunks, {0, 12}, view_proj(), {0, 0, 0}, 25)), (P{{0, 6}}));
}

}  // namespace
}  // namespace kelvview::render
