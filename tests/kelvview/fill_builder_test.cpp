// The world fill builder on small hand-made worlds: the pieces' meshes and
// facing, texture layers and their warnings, the lookups of light, ground
// height and ground light, the outline and the skirt.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/fill/builder.hpp"

namespace {

using namespace kelvview::procgen::fill;

// The three colour channels differ, so a colour taken from the world cannot be mistaken for the
// computed light, which is equal in all three.
constexpr Rgba GREEN = {0.2f, 0.8f, 0.3f, 1};

Vertex vertex(P3 p, P3 n = {0, 1, 0}, Rgba c = GREEN, float layer = 0) {
  Vertex v;
  v.pos = p;
  v.normal = n;
  v.color = c;
  v.layer = layer;
  return v;
}

// A flat square of two triangles at height y, facing up.
std::vector<Vertex> square(float x0, float z0, float size, float y = 0, float layer = 0) {
  // Going a, b, c the cross product of the edges points along +y, so the winding agrees with the
  // normals given below.
  const P3 a = {x0, y, z0}, b = {x0, y, z0 + size}, c = {x0 + size, y, z0 + size},
           d = {x0 + size, y, z0};
  return {vertex(a, {0, 1, 0}, GREEN, layer), vertex(b, {0, 1, 0}, GREEN, layer),
          vertex(c, {0, 1, 0}, GREEN, layer), vertex(a, {0, 1, 0}, GREEN, layer),
          vertex(c, {0, 1, 0}, GREEN, layer), vertex(d, {0, 1, 0}, GREEN, layer)};
}

struct World {
  std::vector<Vertex> verts;
  std::vector<uint32_t> tri_texture;
  std::vector<std::string> names = {"GRAS1.IFF", "wall.bmp"};
  // The scene all tests share: ambient light 0.3 and a sun of 0.5 from straight above. An upward
  // face lit by these alone gets 0.8, an upright one 0.3.
  SceneView view() const {
    return {verts, tri_texture, names, {{0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}}, {}};
  }
};

World flat(float size = 20) {
  World w;
  w.verts = square(0, 0, size);
  w.tri_texture = {0, 0};
  return w;
}

// Parses the text, expects no problems and builds it on the given world. The message reads
// problems[0] only when the check fails, so an empty list is not indexed.
std::vector<Vertex> build_text(const World& w, std::string_view text) {
  const auto [fill, problems] = FillFile::parse(text);
  EXPECT_TRUE(problems.empty()) << problems[0];
  return build(fill, w.view());
}

size_t tris(const std::vector<Vertex>& v) {
  return v.size() / 3;
}

TEST(FillBuilder, NoPiecesNoVertices) {
  // A stamp definition and a seed make no geometry by themselves; only pieces do.
  EXPECT_TRUE(build_text(flat(), "Stamp Hall Centre 0 0 0 Size 1 1 1\nSeed 3\n").empty());
}

TEST(FillBuilder, GroundFacesUpInBothWindings) {
  // The same area in both point orders. The second text has a fifth point, so the two give 4 - 2 =
  // 2 and 5 - 2 = 3 triangles.
  for (std::string_view text :
       {"Piece ground Texture gras1 Point 0 0 1 Point 4 0 1 Point 4 -4 1 Point 0 -4 1",
        "Piece ground Texture gras1 Point 0 0 1 Point 0 -4 1 Point 4 -4 1 Point 4 0 1 Point 2 2 "
        "1"}) {
    const auto v = build_text(flat(), text);
    const auto [fill, p] = FillFile::parse(text);
    EXPECT_EQ(tris(v), std::get<Ground>(fill.pieces[0].kind).points.size() - 2);
    for (const Vertex& x : v) {
      EXPECT_GE(x.normal[1], 0.99f) << text;
      EXPECT_EQ(x.layer, 0.0f);  // the world's GRAS1.IFF
      EXPECT_EQ(x.env, 0.0f);
    }
    // Heights given; file z is the world's -z.
    EXPECT_EQ(v[0].pos[1], 1.0f);
    float zmax = 0;
    for (const Vertex& x : v) zmax = std::max(zmax, x.pos[2]);
    EXPECT_EQ(zmax, 4.0f);
  }
}

TEST(FillBuilder, WallsAndPatchesFaceByTheirOrder) {
  const World w = flat();
  // The same wall with its ends swapped. Only the normal may turn round, which shows that the
  // order of From and To picks the side it faces.
  const auto a = build_text(w, "Piece wall From 0 0 0 To 5 0 0 Height 3");
  const auto b = build_text(w, "Piece wall From 5 0 0 To 0 0 0 Height 3");
  ASSERT_EQ(tris(a), 2u);
  ASSERT_EQ(tris(b), 2u);
  EXPECT_NEAR(a[0].normal[2], -b[0].normal[2], 1e-6f);
  EXPECT_NE(a[0].normal[2], 0.0f);
  EXPECT_TRUE(build_text(w, "Piece wall From 0 0 0 To 5 0 0").empty());  // height 0

  const auto p = build_text(w, "Piece patch Vertex 0 1 0 Vertex 1 1 0 Vertex 1 1 -1");
  // The second and third vertices are swapped against the patch above, so the first triangle faces
  // the other way. The fourth vertex adds a second triangle.
  const auto q = build_text(w, "Piece patch Vertex 0 1 0 Vertex 1 1 -1 Vertex 1 1 0 Vertex 0 1 -1");
  ASSERT_EQ(tris(p), 1u);
  ASSERT_EQ(tris(q), 2u);
  EXPECT_NEAR(p[0].normal[1], -q[0].normal[1], 1e-6f);
}

TEST(FillBuilder, BlockSidesFaceOutAndItsYawTurnsIt) {
  const auto v = build_text(flat(), "Piece block Centre 10 0 -10 Size 4 3 2 Yaw 90");
  ASSERT_EQ(tris(v), 10u);  // four sides of two triangles and a roof
  // The block's middle in world coordinates: file z -10 becomes 10, and 1.5 is half the height of
  // 3.
  const P3 centre = {10, 1.5f, 10};
  float xmin = 1e9f, xmax = -1e9f, zmin = 1e9f, zmax = -1e9f;
  // The sides come first, as triangles 0 to 7, so the roof starts at vertex 24.
  for (size_t t = 0; t < 8; ++t) {
    const Vertex& x = v[3 * t];
    P3 mid{};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) mid[i] += v[3 * t + k].pos[i] / 3;
    // The dot product of the normal with the way from the block's middle to the triangle's: above
    // zero means facing out. Height is left out because the sides are upright.
    const float out = (mid[0] - centre[0]) * x.normal[0] + (mid[2] - centre[2]) * x.normal[2];
    EXPECT_GT(out, 0.0f) << "side triangle " << t;
  }
  for (const Vertex& x : v) {
    xmin = std::min(xmin, x.pos[0]), xmax = std::max(xmax, x.pos[0]);
    zmin = std::min(zmin, x.pos[2]), zmax = std::max(zmax, x.pos[2]);
  }
  EXPECT_NEAR(zmax - zmin, 4.0f, 1e-4f);  // the 4 m side along the world's z
  EXPECT_NEAR(xmax - xmin, 2.0f, 1e-4f);
  EXPECT_GT(v[24].normal[1], 0.99f);  // the roof faces up
}

TEST(FillBuilder, HillOfTwoPointsIsFourTriangles) {
  const auto v =
      build_text(flat(), "Piece hill Point 2 -10 Point 18 -10 Height 4 Width 6 Base 0.5");
  // One stretch between two points has a slope on each side of the centre line, and each slope is
  // two triangles.
  ASSERT_EQ(tris(v), 4u);
  for (const Vertex& x : v) EXPECT_GE(x.normal[1], 0.0f);
  // The centre line rises by the height over the ground; the edges lie on
  // the ground plus the base.
  float top = 0, low = 1e9f;
  for (const Vertex& x : v) top = std::max(top, x.pos[1]), low = std::min(low, x.pos[1]);
  // Height counts from the ground at 0 and not from the base, so the ridge is at 4, not at 4.5.
  EXPECT_FLOAT_EQ(top, 4.0f);
  EXPECT_FLOAT_EQ(low, 0.5f);
}

TEST(FillBuilder, TextureStemsAndOneWarningPerKey) {
  World w = flat();
  // Capturing has to start before the build, which is when the warnings are written.
  testing::internal::CaptureStderr();
  const auto v = build_text(w,
                            "Piece wall Texture GRAS1.IFF From 0 0 0 To 1 0 0 Height 1\n"
                            "Piece wall Texture gras1 From 0 0 0 To 1 0 0 Height 1\n"
                            "Piece wall Texture Gras1.bmp From 0 0 0 To 1 0 0 Height 1\n"
                            "Piece wall Texture Marble.png From 0 0 0 To 1 0 0 Height 1\n"
                            "Piece wall Texture MARBLE From 0 0 0 To 1 0 0 Height 1 UvScale -2\n"
                            "Piece block Texture gras1 Roof slate Centre 5 0 -5 Size 1 1 1\n"
                            "Piece wall From 0 0 0 To 1 0 0 Height 1\n");
  // Marble.png and MARBLE share one key, so only the first spelling is reported. The wall without
  // a texture asks for nothing and stays silent.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fill: texture 'Marble.png' is not in this track's set\n"
            "fill: texture 'slate' is not in this track's set\n");
  // Six walls of two triangles and a block of ten. In vertices, the first five walls take 0 to 29,
  // the block's sides 30 to 53, its roof 54 to 59 and the last wall 60 to 65.
  ASSERT_EQ(tris(v), 22u);
  // Three spellings of one name, differing in case and extension, all find the same layer.
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(v[i].layer, 0.0f);
  EXPECT_EQ(v[18].layer, -1.0f);
  EXPECT_EQ(v[59].layer, -1.0f);     // the roof
  EXPECT_EQ(v[36].layer, 0.0f);      // the block's sides
  EXPECT_EQ(v.back().layer, -1.0f);  // no texture, no warning
}

TEST(FillLookups, LightFromTheNearestWorldVertexFacingTheSameWay) {
  World w;
  w.verts = square(0, 0, 1);
  w.verts.push_back(vertex({0, 3, 0}, {0, -1, 0}, {1, 0, 0, 1}));  // an overhang facing down
  const WorldSamples s = WorldSamples::build(w.verts, w.view().light);
  // The overhang is only 1 m away but faces down, so it is passed over for the ground vertex 2 m
  // below.
  EXPECT_EQ(s.light({0, 2, 0}, {0, 1, 0}), GREEN);
  EXPECT_EQ(s.light({13.5f, 0, 0}, {0, 1, 0}),
            (Rgba{0.8f, 0.8f, 0.8f, 1}));                                  // 12.5 m: ambient + sun
  // The normal is at a right angle to the sun's direction, so the sun adds nothing.
  EXPECT_EQ(s.light({40, 0, 0}, {1, 0, 0}), (Rgba{0.3f, 0.3f, 0.3f, 1}));  // a wall: ambient
  EXPECT_EQ(s.light({0, 2, 0}, {0, -1, 0}), (Rgba{1, 0, 0, 1}));
}

TEST(FillLookups, GroundHeight) {
  World w;
  w.verts = {vertex({0, 2, 0}), vertex({0, 7, 1}), vertex({30, 9, 0})};  // a road under a deck
  WorldSamples s = WorldSamples::build(w.verts, w.view().light);
  EXPECT_EQ(s.ground_y(5.9f, 0), 2.0f);
  // Road and deck are both 0.5 m away, so distance cannot decide; the lower one wins and pieces
  // stand on the road, not on the deck above it.
  EXPECT_EQ(s.ground_y(0, 0.5f), 2.0f);  // the deepest within 6 m
  EXPECT_EQ(s.ground_y(6.1f, 0), 2.0f);  // no sample near: the nearest vertex
  // With a skirt set, a place without a near sample takes the skirt's height and no longer that of
  // the nearest vertex.
  s.skirt = SkirtShape{{{6.1f, -1, 0}}, {0, 0, 0}, 100, -5};
  EXPECT_NEAR(s.ground_y(6.1f, 0), -1.05f, 1e-6f);     // on the outline: 5 cm under it
  EXPECT_NEAR(s.skirt->height(100, 0), -5.0f, 1e-4f);  // at the radius: the base
  // An empty world has no nearest vertex either, so the height is 0.
  EXPECT_EQ(WorldSamples::build({}, w.view().light).ground_y(1, 1), 0.0f);
}

TEST(FillLookups, GroundLightWithinReach) {
  GroundLight g;
  const auto ground = square(0, 0, 10);
  std::vector<Vertex> wall = {vertex({0, 0, 0}), vertex({0, 5, 0}), vertex({5, 0, 0})};  // upright
  g.add(ground);
  g.add(wall);
  // Only the two triangles of the flat square are kept; the upright one is no ground.
  EXPECT_EQ(g.triangles.size(), 2u);
  // Seven metres above the ground is out of reach, while five metres, tested next, still finds its
  // light.
  EXPECT_FALSE(g.at({5, 7, 5}));
  const auto c = g.at({5, 5, 5});
  ASSERT_TRUE(c);
  EXPECT_NEAR((*c)[1], GREEN[1], 1e-6f);
  // A far skirt triangle spans thousands of cells: one shared list.
  const std::vector<Vertex> far = {vertex({-1e30f, 0, -1e30f}), vertex({-1e30f, 0, 1e30f}),
                                   vertex({1e30f, 0, 1e30f})};
  g.add(far);
  EXPECT_EQ(g.wide.size(), 1u);
}

TEST(FillOutline, FlatSquareIsItsLoopAndSkirtBandSixPerPoint) {
  const World w = flat(7);  // perimeter 28 m: 8 samples
  const WorldOutline o = world_outline(w.verts);
  // 28 m in 8 samples is one point each 3.5 m along the loop.
  ASSERT_EQ(o.points.size(), 8u);
  EXPECT_NEAR(o.centre[0], 3.5f, 1e-4f);
  EXPECT_NEAR(o.centre[2], 3.5f, 1e-4f);
  const auto v = build_text(w, "Piece skirt Radius 50 Drop 5");
  // Each outline point has four ring points, 0 to 3, with three bands between them. A band has two
  // triangles for each point: 8 x 3 x 2 = 48.
  EXPECT_EQ(tris(v), 48u);
  for (const Vertex& x : v) EXPECT_GE(x.normal[1], 0.0f);
  const SkirtShape shape{o.points, o.centre, 50, -5};
  const auto rings = skirt_rings(o.points, shape);
  // The first ring lies 5 cm under the ground at 0, the last one at the base and at the full
  // radius from the centre.
  EXPECT_NEAR(rings[0][0][1], -0.05f, 1e-6f);
  EXPECT_NEAR(rings[0][3][1], -5.0f, 1e-6f);
  EXPECT_NEAR(std::hypot(rings[0][3][0] - o.centre[0], rings[0][3][2] - o.centre[2]), 50.0f, 1e-3f);
}

TEST(FillOutline, IslandsFallBackToBins) {
  World w;
  w.verts = square(0, 0, 10);
  for (const Vertex& v : square(90, 90, 10)) w.verts.push_back(v);
  const auto boundary = flat_boundary(w.verts);
  // Four outer edges for each square. The diagonal belongs to two triangles and so is not a
  // boundary.
  EXPECT_EQ(boundary.size(), 8u);
  // Each island covers far less than half the hull: the 128 bins, resampled.
  const WorldOutline o = world_outline(w.verts);
  // Each island has 100 square metres, while the hull round both has 10000 - 8100 = 1900, so
  // neither loop, at about 5 %, can stand for the world's outline.
  EXPECT_GE(o.points.size(), 8u);
  EXPECT_LE(o.points.size(), 256u);
  EXPECT_TRUE(world_outline({}).points.empty());
}

TEST(FillBuilder, SameBitsEveryBuildAndHostileSkirtEnds) {
  const World w = flat();
  const std::string_view text =
      "Piece skirt Radius 60 Drop 4\nPiece ground Point 30 -30 Point 40 -30 Point 40 -40\n"
      "Piece hill Point 0 -30 Point 10 -35 Point 20 -30 Height 3 Width 4\n";
  // Two builds from the same text and world must give equal vertices, so nothing may depend on
  // state left by an earlier build.
  EXPECT_EQ(build_text(w, text), build_text(w, text));
  const auto huge = build_text(w,
                               "Piece skirt Radius 1e30 Drop 1e30\nPiece ground Point 1e30 0 "
                               "Point 0 inf Point 5 5");
  // The skirt adds six triangles for each outline point. A ground of three points would add one
  // more and leave a remainder of 1.
  EXPECT_EQ(tris(huge) % 6, 0u);  // the band; the ground with inf corners makes no triangle
}

}  // namespace
