// Water bodies on small hand-made worlds: which triangles a body takes, the
// Piece rule, hole filling, the shader rows, beds, calm and splitting.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kelvview/procgen/water/water.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::water;
using fill::WaterSpec;

// A triangle soup under construction. Each tri call adds three vertices and one texture entry, so
// triangle t owns vertices 3t to 3t + 2, and the tests name triangles by the order in which they
// were added. Names 0 and 2 differ just in case and suffix, which lets the tests check that both
// count as the same texture.
struct World {
  std::vector<Vertex> verts;
  std::vector<uint32_t> tri_texture;
  std::vector<std::string> names = {"LAKE.IFF", "rock", "lake", "sand.iff"};

  void tri(const Tri& t, uint32_t texture, std::array<float, 4> colour = {0.2f, 0.4f, 0.6f, 1},
           float layer = 1) {
    for (const P3& p : t) {
      Vertex v;
      v.pos = p;
      v.color = colour;
      // UINT32_MAX marks an untextured triangle. It gets layer -1, so a bed that copied its
      // material from such a triangle would show up in the layer checks.
      v.layer = texture == UINT32_MAX ? -1 : layer;
      v.normal = {0, 1, 0};
      verts.push_back(v);
    }
    tri_texture.push_back(texture);
  }
  // A w x d rectangle at height y from (x, z), two triangles.
  void rect(float x, float z, float w, float d, float y, uint32_t texture) {
    // Both triangles wind so that their normal points up (+y), and they share the diagonal from
    // (x, z) to (x + w, z + d) with exactly equal corners.
    tri({{{x, y, z}, {x, y, z + d}, {x + w, y, z + d}}}, texture);
    tri({{{x, y, z}, {x + w, y, z + d}, {x + w, y, z}}}, texture);
  }
  water::World view() const { return {verts, tri_texture, names, {}, {}}; }
};

WaterSpec spec(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // The views point into the strings in words, so they are made after the last push_back; a later
  // one could move the strings and leave the views dangling.
  const std::vector<std::string_view> views(words.begin(), words.end());
  auto s = WaterSpec::parse(views);
  EXPECT_TRUE(s.has_value()) << line;
  return *s;
}

size_t tris(const std::vector<Vertex>& v) {
  return v.size() / 3;
}

TEST(WaterSelection, TextureKeysAndSets) {
  const World w;
  // Matching ignores case and an .iff suffix on either side, so one key can give several ids:
  // "LAKE.IFF" and "lake" both match.
  EXPECT_EQ(texture_ids(w.names, "lake.iff"), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(texture_ids(w.names, "SAND"), (std::vector<uint32_t>{3}));
  // Untextured is a reserved word that maps to the marker id, not to an entry of the names.
  EXPECT_EQ(texture_ids(w.names, "Untextured"), (std::vector<uint32_t>{UINT32_MAX}));
  EXPECT_EQ(texture_key(".iff"), "");
  // The capture has to start before the call, and the read below ends it. An unknown name yields
  // an empty list and a warning that keeps the caller's spelling.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(texture_ids(w.names, "Pond.iff").empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "water: no world texture 'Pond.iff'\n");
}

TEST(WaterSelection, LevelsDecideWhichExtraTrianglesJoin) {
  World w;
  w.tri({{{0, 10, 0}, {0, 10, 5}, {5, 10, 5}}}, 0);                 // 0: own, level 10
  // This triangle lies within the tolerance of level 10 and so adds no level of its own. If it
  // did, triangle 4 at 10.06 would be just 0.02 from it and would wrongly join.
  w.tri({{{0, 10.04f, 9}, {0, 10.04f, 14}, {5, 10.04f, 14}}}, 2);   // 1: own, within 10
  // An own triangle is taken whatever its slope, but a sloping one sets no level. That is why
  // triangle 5, level with its highest corner, stays out.
  w.tri({{{20, 0, 0}, {20, 4, 5}, {25, 0, 5}}}, 0);                 // 2: own slope, no level
  w.tri({{{30, 10.04f, 0}, {30, 10.04f, 5}, {35, 10.04f, 5}}}, 3);  // 3: extra at 10.04
  w.tri({{{40, 10.06f, 0}, {40, 10.06f, 5}, {45, 10.06f, 5}}}, 3);  // 4: extra at 10.06
  w.tri({{{50, 4, 0}, {50, 4, 5}, {55, 4, 5}}}, 3);                 // 5: extra at the slope's 4
  w.tri({{{60, 10, 0}, {60, 10, 5}, {65, 10, 5}}}, UINT32_MAX);     // 6: untextured at 10
  w.tri({{{70, 10, 0}, {70, 10, 5}, {75, 10, 5}}}, 1);              // 7: another texture
  EXPECT_EQ(body_triangles(w.view(), "lake+sand"), (std::vector<uint32_t>{0, 1, 2, 3}));
  // Empty parts between plus signs are skipped, so the first real name, lake, is the own texture.
  // Triangle 3 lies at the right height but its texture is not named here.
  EXPECT_EQ(body_triangles(w.view(), "+lake+untextured+"), (std::vector<uint32_t>{0, 1, 2, 6}));
  // An extra name naming the own texture: its triangles are own triangles.
  EXPECT_EQ(body_triangles(w.view(), "sand+sand"), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_TRUE(body_triangles(w.view(), "++").empty());
}

TEST(WaterSelection, PieceSeedAndLabels) {
  // A pond under a bridge deck of the same texture, and a second pond.
  const std::vector<Tri> tris = {
      {{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}},      // pond, y 0
      {{{0, 0, 0}, {10, 0, 10}, {10, 0, 0}}},      // pond, shares an edge
      {{{0, 6, 0}, {0, 6, 10}, {10, 6, 10}}},      // deck, y 6
      {{{10, 0, 0}, {20, 0, 0}, {20, 0, 5}}},      // touches the pond at a corner
      {{{20.01f, 0, 0}, {30, 0, 0}, {30, 0, 5}}},  // 1 cm away
  };
  // The point lies over triangles 0 and 2 in plan, so height decides: y 1 is 1 m from the pond and
  // 5 m from the deck. With y 5 on the next line the distances swap and the deck wins.
  EXPECT_EQ(piece_seed(tris, {2, 1, 8}), 0u);
  EXPECT_EQ(piece_seed(tris, {2, 5, 8}), 2u);
  EXPECT_EQ(piece_seed(tris, {29, 0, 40}), 4u);  // outside all: nearest centroid
  EXPECT_EQ(piece_seed({}, {0, 0, 0}), std::nullopt);
  // A label is the lowest triangle index in the piece. Sharing one corner is enough to join
  // triangle 3 to the pond, while the deck 6 m above and the triangle 1 cm away stay separate.
  EXPECT_EQ(piece_labels(tris), (std::vector<size_t>{0, 0, 2, 0, 4}));
}

TEST(WaterSelection, BedMaterialIsTheAreaWeightedColour) {
  World w;
  w.tri({{{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}}, 0, {1, 0, 0, 1}, 4);  // area 2
  w.tri({{{5, 0, 0}, {5, 0, 1}, {6, 0, 0}}}, 0, {0, 1, 0, 1}, 6);  // area 0.5
  w.tri({{{9, 0, 0}, {9, 0, 0}, {9, 0, 0}}}, 3, {0, 0, 1, 1}, 2);  // zero area
  // Weighted by area, red is 2 / 2.5 = 0.8 and green 0.5 / 2.5 = 0.2. The layer cannot be
  // averaged: 4 belongs to the larger triangle.
  const auto m = bed_material(w.view(), "lake");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->layer, 4);
  EXPECT_NEAR(m->colour[0], 0.8f, 1e-6f);
  EXPECT_NEAR(m->colour[1], 0.2f, 1e-6f);
  // With a total area of zero there is nothing to divide by, so the colour falls back to white
  // while the layer is still taken from the triangle.
  const auto zero = bed_material(w.view(), "sand");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->layer, 2);
  EXPECT_EQ(zero->colour, (std::array<float, 4>{1, 1, 1, 1}));
}

// A 10 x 10 m lake at height y round a gap from (4, 4) to (7, 8) (12 m^2).
std::vector<Tri> ring(float y = 1) {
  // The o points are the outer corners and the i points the gap's corners.
  const P3 o0 = {0, y, 0}, o1 = {10, y, 0}, o2 = {10, y, 10}, o3 = {0, y, 10};
  const P3 i0 = {4, y, 4}, i1 = {7, y, 4}, i2 = {7, y, 8}, i3 = {4, y, 8};
  // Two triangles fill the band along each side. Each gap edge belongs to one triangle alone,
  // which makes it a boundary edge and the gap a hole.
  return {{{o0, o1, i1}}, {{o0, i1, i0}}, {{o1, o2, i2}}, {{o1, i2, i1}},
          {{o2, o3, i3}}, {{o2, i3, i2}}, {{o3, o0, i0}}, {{o3, i0, i3}}};
}

TEST(WaterHoles, OnlyHolesInsideALargerOutlineUpToTheArea) {
  const auto surface = ring(1);
  // The limit is an area in square metres: 0 fills nothing, 10 is too small for the 12 m^2 gap,
  // and 20 is enough.
  EXPECT_TRUE(close_holes(surface, 0, std::nullopt).surface.empty());
  EXPECT_TRUE(close_holes(surface, 10, std::nullopt).surface.empty());
  const HoleFill filled = close_holes(surface, 20, BedMaterial{3, {1, 1, 1, 1}});
  ASSERT_EQ(filled.surface.size(), 2u);
  for (const Tri& t : filled.surface)
    for (const P3& p : t) {
      // The patch uses just the gap's own corners at the water's height, so it meets the ring
      // without a crack.
      EXPECT_EQ(p[1], 1);
      EXPECT_TRUE(p[0] == 4 || p[0] == 7);
    }
  ASSERT_EQ(filled.bed.size(), 6u);
  // Bed texture coordinates are world positions divided by 4, so one repeat covers 4 m and
  // neighbouring bed triangles line up.
  EXPECT_EQ(filled.bed[0].uv[0], filled.bed[0].pos[0] / 4);
  EXPECT_EQ(filled.bed[0].layer, 3);
  EXPECT_TRUE(close_holes(surface, 20, std::nullopt).bed.empty());
  // A small pond beside the lake is not inside it.
  std::vector<Tri> ponds = surface;
  // This pond's outline encloses 2 m^2, well under the limit, so area alone would let it be
  // mistaken for a hole. The count must stay at the two patch triangles.
  ponds.push_back({{{20, 1, 0}, {20, 1, 2}, {22, 1, 0}}});
  EXPECT_EQ(close_holes(ponds, 20, std::nullopt).surface.size(), 2u);
  // A gap touching the shore at a corner (four boundary neighbours) stays.
  const std::vector<Tri> touching = {{{{0, 0, 0}, {4, 0, 0}, {2, 0, 2}}},
                                     {{{4, 0, 0}, {8, 0, 0}, {6, 0, 2}}},
                                     {{{2, 0, 2}, {6, 0, 2}, {4, 0, 6}}}};
  // The three triangles enclose a gap of 4 m^2, far below the limit of 100, so it is the shared
  // corners that keep it open and not its size.
  EXPECT_TRUE(close_holes(touching, 100, std::nullopt).surface.empty());
}

TEST(WaterBuild, RowsPackTheRecordInOrder) {
  const WaterSpec s = spec("Area Point 0 0 Point 1 0 Point 0 1 Direction 90 Style ocean");
  // The indices are a fixed layout, so moving a value in the packing breaks these lines. Direction
  // is given in degrees and stored in radians: 90 becomes 1.5707964. The wave length is not in the
  // record, so 28 comes from the style.
  const auto rows = Params::packed(s);
  EXPECT_EQ(rows[10], 1.5707964f);
  EXPECT_EQ(rows[12], 1.0f);
  EXPECT_EQ(rows[8], 28.0f);  // ocean WaveLength
  EXPECT_EQ(rows[24], 0.35f);
  EXPECT_EQ(rows[27], 0.0f);
}

TEST(WaterBuild, FiveRecordsGiveFourBodiesAndTheirEnvCodes) {
  World w;
  w.rect(0, 0, 10, 10, 0, 0);
  w.rect(20, 0, 10, 10, 0, 3);
  std::vector<WaterSpec> specs = {spec("Texture pond"), spec("Texture lake"), spec("Texture rock"),
                                  spec("Texture rock"), spec("Texture sand")};
  testing::internal::CaptureStderr();
  const WaterMeshes m = build(specs, w.view());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("water: only the first 4 of 5 bodies are used\n"), std::string::npos);
  EXPECT_NE(err.find("water: no world texture 'pond'\n"), std::string::npos);
  // A record that finds no triangles still keeps its row. The missing pond holds the first place,
  // which is why the lake counts as the second body and its vertices carry 17.
  ASSERT_EQ(m.rows.size(), 4u);
  ASSERT_EQ(tris(m.surface), 2u);
  for (const Vertex& v : m.surface) EXPECT_EQ(v.env, 17);  // the second body
  EXPECT_EQ(m.taken, (std::vector<uint8_t>{1, 1, 0, 0}));  // sand is not taken
}

TEST(WaterBuild, TakenFlagsMatchTheSurface) {
  World w;
  w.rect(0, 0, 10, 10, 0, 0);
  w.rect(0, 10, 10, 10, 0, 1);
  w.rect(30, 0, 10, 10, 0, 2);
  // Piece coordinates have file z, which is reversed in the world: 2 0 -2 means the world point
  // (2, 0, 2) in the first lake. The second lake has a matching texture but is not connected to
  // it.
  const WaterMeshes m = build(std::vector{spec("Texture lake Piece 2 0 -2 BedDepth 0")}, w.view());
  ASSERT_EQ(m.taken.size(), 6u);
  // One flag per world triangle, in world order: lake, rock, lake, two triangles each.
  EXPECT_EQ(m.taken, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0}));
  ASSERT_EQ(tris(m.surface), 2u);
  for (size_t t = 0; t < 2; ++t)
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(m.surface[3 * t + k].pos, w.verts[3 * t + k].pos);
  // Still, BedDepth 0: no bed in the taken triangles' place.
  EXPECT_TRUE(m.bed.empty());
  // Without a Piece the body takes both lakes; beside a Piece body only the rest.
  const WaterMeshes both =
      build(std::vector{spec("Texture LAKE.iff"), spec("Texture lake Piece 2 0 -2")}, w.view());
  EXPECT_EQ(both.taken, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(tris(both.surface), 4u);
  // The record without a Piece comes first in the output, yet gets just what the Piece body left.
  // Its first triangle is number 4, whose vertices start at 4 * 3 = 12.
  EXPECT_EQ(both.surface[0].pos, w.verts[12].pos);
  EXPECT_TRUE(build(std::vector{spec("Texture rock BedDepth 0")}, w.view()).taken.size() == 6);
  testing::internal::CaptureStderr();
  // When no body takes a triangle the flags are left empty instead of being six zeros, so a reader
  // must check the size before indexing.
  EXPECT_TRUE(build(std::vector{spec("Texture sand")}, w.view()).taken.empty());
  // Ends the capture and drops the warning. An open capture would make the next CaptureStderr
  // fail.
  testing::internal::GetCapturedStderr();
}

TEST(WaterBuild, StillBedSlopesDownFromTheShore) {
  World w;
  w.rect(0, 0, 24, 24, 5, 0);
  const WaterMeshes m = build(std::vector{spec("Texture lake BedDepth 1.5")}, w.view());
  ASSERT_FALSE(m.bed.empty());
  for (const Vertex& v : m.surface) EXPECT_EQ(v.color[0], 1);  // still: calm everywhere
  bool saw3 = false, saw6 = false;
  for (const Vertex& v : m.bed) {
    const float d = std::min({v.pos[0], 24 - v.pos[0], v.pos[2], 24 - v.pos[2]});
    // The bed falls 0.25 m for each metre from the nearest shore until it reaches BedDepth. With
    // 1.5 that happens 6 m out; at 3 m it is 0.75 m down.
    EXPECT_NEAR(5 - v.pos[1], std::min(0.25f * d, 1.5f), 1e-4f);
    // A bed with vertices on the shore alone would satisfy the formula, so the flags demand points
    // halfway down the slope and on the flat part as well.
    saw3 |= std::fabs(d - 3) < 1e-4f;
    saw6 |= d >= 6;
  }
  EXPECT_TRUE(saw3);  // 0.75 m down
  EXPECT_TRUE(saw6);
}

TEST(WaterBuild, OceanSplitsAndCalmsNearTheShore) {
  World w;
  w.rect(0, 0, 8.5f, 10, 0, 0);
  const WaterMeshes m = build(std::vector{spec("Texture lake Style ocean")}, w.view());
  ASSERT_GT(tris(m.surface), 2u);
  for (size_t t = 0; t < m.surface.size(); t += 3)
    for (size_t k = 0; k < 3; ++k) {
      // Edge length is measured in plan, without y, and (k + 1) % 3 closes the triangle back to
      // its first corner.
      const P3 &a = m.surface[t + k].pos, &b = m.surface[t + (k + 1) % 3].pos;
      EXPECT_LE(std::hypot(b[0] - a[0], b[2] - a[2]), fill::OCEAN_EDGE);
    }
  float most = 0;
  for (const Vertex& v : m.surface) most = std::max(most, v.color[0]);
  // No point is further than 4.25 m from a long side, so the wave strength in color[0] stays below
  // 5 / 56, about 0.089. The check above zero shows that the water is not calmed completely.
  EXPECT_LE(most, 5.0f / 56 + 1e-5f);  // C = 56 m on a strip 8.5 m wide
  EXPECT_GT(most, 0);
  // A still triangle of any size stays whole.
  EXPECT_EQ(tris(build(std::vector{spec("Texture lake")}, w.view()).surface), 2u);
}

TEST(WaterBuild, UntexturedRimJoinsWithAFlatBedOfTheWaterMaterial) {
  World w;
  w.rect(0, 0, 10, 10, 0, 0);
  // At 0.03 this triangle is within the tolerance of the lake's level 0 and joins. The next one,
  // at 0.2, does not, which gives the final 0 in the flags.
  w.tri({{{10, 0.03f, 0}, {10, 0.03f, 5}, {15, 0.03f, 0}}}, UINT32_MAX);
  w.tri({{{20, 0.2f, 0}, {20, 0.2f, 5}, {25, 0.2f, 0}}}, UINT32_MAX);
  const WaterMeshes m = build(std::vector{spec("Texture lake+untextured BedDepth 0.1")}, w.view());
  EXPECT_EQ(m.taken, (std::vector<uint8_t>{1, 1, 1, 0}));
  bool rim = false;
  for (const Vertex& v : m.bed)
    if (v.pos[0] > 10.5f) {
      rim = true;
      EXPECT_EQ(v.layer, 1);  // the lake's material, not untextured
      EXPECT_EQ(v.uv[0], v.pos[0] / 4);
    }
  EXPECT_TRUE(rim);
}

TEST(WaterBuild, AreaBodiesAndTheirBeds) {
  World w;
  w.rect(0, 0, 10, 10, 0, 3);
  testing::internal::CaptureStderr();
  // An Area body makes its surface from the polygon at the given level, so no world triangle is
  // taken and the flags stay empty. The unknown bed texture costs it just the bed, after a
  // warning.
  const WaterMeshes m =
      build(std::vector{spec("Area Point 0 0 Point 10 0 Point 10 10 Point 0 10 Level 2 Bed mud")},
            w.view());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "water: no world texture 'mud'\n");
  ASSERT_EQ(tris(m.surface), 2u);
  for (const Vertex& v : m.surface) {
    EXPECT_EQ(v.pos[1], 2);
    EXPECT_LE(v.pos[2], 0);  // file z reversed
    // The texture coordinate follows file z, so it undoes the reversal: world z -10 gives 10.
    EXPECT_EQ(v.uv[1], -v.pos[2]);
  }
  EXPECT_TRUE(m.bed.empty());
  EXPECT_TRUE(m.taken.empty());
  const WaterMeshes sand =
      build(std::vector{spec("Area Point 0 0 Point 10 0 Point 10 10 Level 2 Bed SAND BedDepth 1")},
            w.view());
  EXPECT_EQ(tris(sand.bed) >= 1, true);
  for (const Vertex& v : sand.bed) EXPECT_LE(v.pos[1], 2);
}

TEST(WaterBuild, HolesAreFilledOnlyWhenAsked) {
  World w;
  for (const Tri& t : ring(1)) w.tri(t, 0);
  EXPECT_EQ(tris(build(std::vector{spec("Texture lake")}, w.view()).surface), 8u);
  const WaterMeshes m = build(std::vector{spec("Texture lake FillHoles 20 BedDepth 1")}, w.view());
  EXPECT_EQ(tris(m.surface), 10u);
  // The ring's 8 triangles fill vertices 0 to 23, and the two patch triangles follow as 24 to 29
  // at the lake's height.
  for (size_t k = 24; k < 30; ++k) EXPECT_EQ(m.surface[k].pos[1], 1);
}

TEST(WaterBuild, RepeatableBitForBit) {
  World w;
  for (const Tri& t : ring(1)) w.tri(t, 0);
  // One record combines hole filling, a bed and ocean splitting, so an order that varied between
  // runs in any of these steps would show in the exact comparison.
  const auto specs = std::vector{spec("Texture lake FillHoles 20 BedDepth 1 Style ocean")};
  const WaterMeshes a = build(specs, w.view()), b = build(specs, w.view());
  EXPECT_EQ(a.surface, b.surface);
  EXPECT_EQ(a.bed, b.bed);
  for (const Vertex& v : a.surface)
    for (float f : v.pos) EXPECT_FALSE(std::isnan(f));
}

}  // namespace
