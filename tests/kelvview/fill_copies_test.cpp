// Fill pieces that copy existing geometry: stamps of the world (their box,
// the triangles water took or tree models hid, names in any case, one copy
// per name), scene objects (name lookup, the podium emblems, scale, colour)
// and the warnings for names that are not found.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelvview/procgen/fill/builder.hpp"

namespace {

using namespace kelvview::procgen::fill;
using kelvview::mesh::SELF_LIT_ENV;

constexpr Rgba GREEN = {0.2f, 0.8f, 0.3f, 1};

Vertex vertex(P3 p, P3 n = {0, 1, 0}, Rgba c = GREEN, float layer = 0, float env = 0) {
  Vertex v;
  v.pos = p;
  v.normal = n;
  v.color = c;
  v.layer = layer;
  v.env = env;
  return v;
}

// A small upward triangle whose centroid is exactly g (world coordinates).
void tri_at(std::vector<Vertex>& out, P3 g, float env = 0) {
  out.push_back(vertex({g[0] - 1, g[1], g[2] - 1}, {0, 1, 0}, GREEN, 0, env));
  out.push_back(vertex({g[0], g[1], g[2] + 2}, {0, 1, 0}, GREEN, 0, env));
  out.push_back(vertex({g[0] + 1, g[1], g[2] - 1}, {0, 1, 0}, GREEN, 0, env));
}

// The world of the stamp cases: one triangle per case, in this order.
// The stamp stands at file (10, 0, -20), world (10, 0, 20), 8 x 5 x 6 m,
// floor 0.5.
struct StampCase {
  const char* what;
  P3 centroid;  // world
  bool copied;
};
const StampCase STAMP_CASES[] = {
    {"inside", {10, 1, 20}, true},
    {"centroid on the x side", {14, 1, 20}, true},
    {"beyond the x side", {14.5f, 1, 20}, false},
    {"beyond the z side", {10, 1, 23.5f}, false},
    {"above the box", {10, 6, 20}, false},
    {"below the floor", {10, 0.25f, 20}, false},
    {"taken by water", {10, 2, 21}, false},
    {"hidden by a tree model", {10, 2, 19}, false},
    {"inside, past the end of both flag lists", {11, 1, 21}, true},
};
constexpr size_t TAKEN = 6, HIDDEN = 7, FLAGS = 8;

std::vector<Vertex> stamp_world() {
  std::vector<Vertex> w;
  for (size_t i = 0; i < std::size(STAMP_CASES); ++i)
    tri_at(w, STAMP_CASES[i].centroid, i == 1 ? kelvview::mesh::RETRO_ENV : 0.0f);
  return w;
}

const FillStamp HOUSE{"house", {10, 0, -20}, {8, 5, 6}, 0, 0.5f};

TEST(FillCopies, StampCopiesTheFreeWorldTrianglesInItsBox) {
  const auto world = stamp_world();
  std::vector<bool> taken(FLAGS), hidden(FLAGS);
  taken[TAKEN] = true;
  hidden[HIDDEN] = true;
  const auto copy = stamp_triangles(world, HOUSE, &taken, &hidden);
  size_t at = 0;
  for (size_t i = 0; i < std::size(STAMP_CASES); ++i) {
    const StampCase& c = STAMP_CASES[i];
    if (!c.copied) continue;
    ASSERT_LE(at + 3, copy.size()) << c.what;
    for (size_t k = 0; k < 3; ++k) {
      const Vertex& w = world[3 * i + k];
      const Vertex& v = copy[at + k];
      // The stamp's own frame: file coordinates from its centre.
      EXPECT_EQ(v.pos[0], w.pos[0] - 10) << c.what;
      EXPECT_EQ(v.pos[1], w.pos[1]) << c.what;
      EXPECT_EQ(v.pos[2], -w.pos[2] + 20) << c.what;
      EXPECT_EQ(v.normal[1], 1.0f);
      EXPECT_EQ(v.color, w.color);
      EXPECT_EQ(v.layer, w.layer);
      EXPECT_EQ(v.env, w.env) << c.what;  // a retro-reflective face stays one
    }
    at += 3;
  }
  EXPECT_EQ(at, copy.size());

  // Without flag lists the taken and hidden triangles are copied too.
  EXPECT_EQ(stamp_triangles(world, HOUSE, nullptr, nullptr).size(), at + 6);
}

struct Built {
  std::vector<Vertex> vertices;
  std::string errors;
};

Built build_text(const SceneView& view, std::string_view text) {
  const auto [fill, problems] = FillFile::parse(text);
  EXPECT_TRUE(problems.empty()) << problems[0];
  testing::internal::CaptureStderr();
  Built b;
  b.vertices = build(fill, view);
  b.errors = testing::internal::GetCapturedStderr();
  return b;
}

SceneView view_of(std::span<const Vertex> world) {
  SceneView v{world, {}, {}, {{0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}}, {}};
  return v;
}

TEST(FillCopies, StampPieceAtTheStampsPlacePutsTheCopyOverTheWorld) {
  // Turned boxes too: the piece turns the copy back the way the box turned.
  for (float yaw : {0.0f, 90.0f, 30.0f}) {
    std::vector<Vertex> world;
    tri_at(world, {10, 1, 20});
    tri_at(world, {11, 2, 21});
    tri_at(world, {60, 1, 20});  // outside
    const auto text = fmt::format(
        "Stamp house Centre 10 0 -20 Size 8 5 8 Yaw {0}\nPiece stamp Name HOUSE Centre 10 0 -20 "
        "Yaw {0}\n",
        yaw);
    const Built b = build_text(view_of(world), text);
    EXPECT_EQ(b.errors, "");
    ASSERT_EQ(b.vertices.size(), 6u) << yaw;
    for (size_t i = 0; i < 6; ++i)
      for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(b.vertices[i].pos[c], world[i].pos[c], 1e-4f) << yaw;
        EXPECT_NEAR(b.vertices[i].normal[c], world[i].normal[c], 1e-6f) << yaw;
      }
  }
}

TEST(FillCopies, StampNamesMatchInAnyCaseAndShareOneCopy) {
  std::vector<Vertex> world;
  tri_at(world, {10, 1, 20});
  std::vector<bool> taken(1, false);
  SceneView view = view_of(world);
  view.water_taken = &taken;
  // The second piece, a quarter turn and twice the size elsewhere, copies the
  // same triangle: (x, z) in the stamp's frame becomes (k z, -k x) in the file
  // for a yaw of 90 degrees.
  const Built b = build_text(view,
                             "Stamp house Centre 10 0 -20 Size 8 5 8\n"
                             "Piece stamp Name HOUSE Centre 50 0 -50\n"
                             "Piece stamp Name House Centre 0 3 0 Yaw 90 Scale 2\n");
  EXPECT_EQ(b.errors, "");
  ASSERT_EQ(b.vertices.size(), 6u);
  for (size_t k = 0; k < 3; ++k) {
    const P3 l = {world[k].pos[0] - 10, world[k].pos[1], -world[k].pos[2] + 20};
    EXPECT_NEAR(b.vertices[k].pos[0], 50 + l[0], 1e-5f);
    EXPECT_NEAR(b.vertices[k].pos[1], l[1], 1e-5f);
    EXPECT_NEAR(b.vertices[k].pos[2], -(-50 + l[2]), 1e-5f);
    EXPECT_NEAR(b.vertices[3 + k].pos[0], 2 * l[2], 1e-5f);
    EXPECT_NEAR(b.vertices[3 + k].pos[1], 3 + 2 * l[1], 1e-5f);
    EXPECT_NEAR(b.vertices[3 + k].pos[2], -(-2 * l[0]), 1e-5f);
  }
}

TEST(FillCopies, WaterAndTreeModelsKeepTheirTrianglesFromStamps) {
  std::vector<Vertex> world;
  tri_at(world, {10, 1, 20});
  tri_at(world, {11, 1, 21});
  tri_at(world, {9, 1, 19});
  std::vector<bool> taken = {false, true, false}, hidden = {false, false, true};
  SceneView view = view_of(world);
  view.water_taken = &taken;
  view.card_hidden = &hidden;
  const Built b = build_text(view,
                             "Stamp house Centre 10 0 -20 Size 8 5 8\n"
                             "Piece stamp Name house Centre 10 0 -20\n");
  ASSERT_EQ(b.vertices.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.vertices[k].pos[0], world[k].pos[0], 1e-5f);
}

// The scene objects: a mesh 1 m wide standing from y = 0.5 to 1.5, its top
// face textured, its sides untextured, one side self-lit.
std::vector<Vertex> crate(Rgba side = {0.9f, 0.1f, 0.1f, 1}) {
  std::vector<Vertex> m;
  m.push_back(vertex({-0.5f, 1.5f, -0.5f}, {0, 1, 0}, side, 0));
  m.push_back(vertex({0.5f, 1.5f, 0.5f}, {0, 2, 0}, side, 0));
  m.push_back(vertex({0.5f, 1.5f, -0.5f}, {0, 1, 0}, side, 0));
  m.push_back(vertex({-0.5f, 0.5f, -0.5f}, {0, 1, 0}, side, -1));
  m.push_back(vertex({-0.5f, 1.5f, -0.5f}, {0, 1, 0}, side, -1, SELF_LIT_ENV));
  m.push_back(vertex({-0.5f, 0.5f, 0.5f}, {0, 0, 0}, side, -1));
  return m;
}

struct Props {
  std::vector<std::vector<Vertex>> meshes;
  std::vector<std::string> names;
};

TEST(FillCopies, ObjectPieceFindsItsPropByNameSkippingEmptyMeshesAndEmblems) {
  const Rgba A = {0.1f, 0.2f, 0.9f, 1}, B = {0.7f, 0.6f, 0.5f, 1};
  Props p;
  p.names = {"Crate", "crate", "CRATE", "winner"};
  p.meshes = {{}, crate(A), crate(B), crate(), crate(), crate()};
  // Three objects and the three podium emblems; a fourth name, "winner",
  // falls on the first emblem, which is never a candidate.
  std::vector<Vertex> world;
  tri_at(world, {0, 0, 0});
  SceneView view = view_of(world);
  view.props = p.meshes;
  view.prop_names = p.names;
  const Built b = build_text(view,
                             "Piece object Name cRaTe Centre 0 0 0\n"
                             "Piece object Name winner Centre 0 0 0\n");
  ASSERT_EQ(b.vertices.size(), 6u);
  EXPECT_EQ(b.vertices[3].color[0], A[0] * GREEN[0]);  // the first non-empty "crate"
  EXPECT_EQ(b.errors, "fill: no scene object 'winner' on this track, piece skipped\n");

  // Fewer than four meshes: nothing is a candidate.
  Props few;
  few.names = {"crate"};
  few.meshes = {crate(), crate(), crate()};
  view.props = few.meshes;
  view.prop_names = few.names;
  const Built none = build_text(view, "Piece object Name crate Centre 0 0 0\n");
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_EQ(none.errors, "fill: no scene object 'crate' on this track, piece skipped\n");
}

TEST(FillCopies, ObjectStandsOnTheCentreScaledAndLit) {
  std::vector<Vertex> world;
  tri_at(world, {5, 2, 7});  // GREEN, facing up: the light of upward faces
  const auto samples = WorldSamples::build(world, {{0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}});
  const auto mesh = crate();
  const Rgb3 base = {0.5f * PROP_TEX_FACE, 0.6f * PROP_TEX_FACE, 0.7f * PROP_TEX_FACE};
  for (float scale : {2.0f, 0.0f, -3.0f}) {
    std::vector<Vertex> out;
    place_object(out, mesh, {5, 2, 7}, yaw_rotation(0), std::max(scale, 0.01f), base, samples);
    const float k = std::max(scale, 0.01f);
    ASSERT_EQ(out.size(), mesh.size());
    float lowest = INFINITY;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i].pos[0], 5 + k * mesh[i].pos[0]) << scale;
      EXPECT_FLOAT_EQ(out[i].pos[1], 2 + k * (mesh[i].pos[1] - 0.5f)) << scale;
      EXPECT_FLOAT_EQ(out[i].pos[2], 7 + k * mesh[i].pos[2]) << scale;
      lowest = std::min(lowest, out[i].pos[1]);
      EXPECT_EQ(out[i].env, 0.0f);
      EXPECT_EQ(out[i].color[3], 1.0f);
      EXPECT_EQ(out[i].layer, mesh[i].layer);
    }
    EXPECT_EQ(lowest, 2.0f);  // the bottom rests at the centre's height
    // Normals are unit; a zero normal becomes straight up.
    EXPECT_EQ(out[1].normal[1], 1.0f);
    EXPECT_EQ(out[5].normal[1], 1.0f);
    // Textured: the object brightness share, lit; untextured: its own colour,
    // lit; self-lit untextured: its own colour.
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(out[0].color[c], base[c] * GREEN[c]);
      EXPECT_FLOAT_EQ(out[3].color[c], mesh[3].color[c] * GREEN[c]);
      EXPECT_EQ(out[4].color[c], mesh[4].color[c]);
    }
  }
}

TEST(FillCopies, ObjectPieceTurnsByTheFileYaw) {
  // A file yaw of 90 degrees turns by -90 about the world's vertical axis:
  // the mesh's +x ends up along the world's +z.
  std::vector<Vertex> world;
  tri_at(world, {0, 0, 0});
  std::vector<std::vector<Vertex>> meshes = {
      {vertex({1, 0, 0}), vertex({0, 0, 0}), vertex({0, 1, 0})}, {}, {}, {}};
  std::vector<std::string> names = {"marker"};
  SceneView view = view_of(world);
  view.props = meshes;
  view.prop_names = names;
  const Built b = build_text(view, "Piece object Name marker Centre 3 0 -4 Yaw 90\n");
  ASSERT_EQ(b.vertices.size(), 3u);
  EXPECT_NEAR(b.vertices[0].pos[0], 3, 1e-5f);
  EXPECT_NEAR(b.vertices[0].pos[2], 5, 1e-5f);
}

TEST(FillCopies, MissingNamesWarnOncePerName) {
  std::vector<Vertex> world;
  tri_at(world, {0, 0, 0});
  std::vector<std::vector<Vertex>> meshes = {crate(), {}, {}, {}};
  std::vector<std::string> names = {"crate"};
  SceneView view = view_of(world);
  view.props = meshes;
  view.prop_names = names;
  view.tree_layers = 0;
  const Built b = build_text(view,
                             "Stamp house Centre 10 0 -20 Size 8 5 8\n"
                             "Piece object Name barn Centre 0 0 0\n"
                             "Piece object Name barn Centre 5 0 0\n"
                             "Piece stamp Name shed Centre 0 0 0\n"
                             "Piece stamp Name shed Centre 1 0 0\n"
                             "Piece model Name Oak-99 Centre 0 0 0\n"
                             "Piece model Name Oak-99 Centre 2 0 0\n"
                             "Piece stamp Name house Centre 0 0 0\n");  // an empty box: silent
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_EQ(b.errors,
            "fill: no scene object 'barn' on this track, piece skipped\n"
            "fill: no Stamp 'shed' in the fill file, piece skipped\n"
            "fill: no model 'Oak-99' in the tree pack\n");
}

}  // namespace
