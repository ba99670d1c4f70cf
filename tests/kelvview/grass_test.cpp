// Grass on small hand-made worlds: the automatic bodies, which triangles
// grow grass, the shell base vertices, the rows and the edge map.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "kelvview/procgen/grass/grass.hpp"
#include "kelvview/scene/hooks.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::grass;

struct World {
  std::vector<Vertex> verts;
  std::vector<uint32_t> tri_texture;
  std::vector<std::string> names = {"GRAS1.IFF", "kerb.iff", "grasfade2"};

  void tri(const Tri& t, uint32_t texture, P3 normal = {0, 1, 0}) {
    for (const P3& p : t) {
      Vertex v;
      v.pos = p;
      v.normal = normal;
      v.color = {0.3f, 0.6f, 0.2f, 1};
      v.layer = texture == UINT32_MAX ? -1 : float(texture);
      verts.push_back(v);
    }
    tri_texture.push_back(texture);
  }
  grass::World view() const { return {verts, tri_texture, names, {}, {}}; }
};

GrassSpec spec(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  const std::vector<std::string_view> views(words.begin(), words.end());
  auto s = GrassSpec::parse(views);
  EXPECT_TRUE(s.has_value()) << line;
  return *s;
}

TEST(Grass, AutomaticBodiesByTextureName) {
  const std::vector<std::string> names = {
      "Gras1.IFF", "grasfade2", "GRASPATCH.iff", "grasmur1", "gras1", "road", "gra"};
  const auto meadow = tag_textures(GrassStyle::Meadow, names);
  ASSERT_TRUE(meadow);
  EXPECT_EQ(meadow->textures, (std::vector<std::string>{"gras1"}));
  EXPECT_EQ(meadow->height, 0.35f);
  const auto verge = tag_textures(GrassStyle::Verge, names);
  ASSERT_TRUE(verge);
  EXPECT_EQ(verge->textures, (std::vector<std::string>{"grasfade2"}));
  EXPECT_EQ(verge->style, GrassStyle::Verge);
  EXPECT_EQ(verge->height, 0.22f);
  EXPECT_EQ(tag_textures(GrassStyle::Patch, names)->textures,
            (std::vector<std::string>{"graspatch"}));
  EXPECT_FALSE(tag_textures(GrassStyle::Verge, std::vector<std::string>{"grasmur1", "gras1"}));
}

TEST(Grass, SceneBodiesFollowTheFill) {
  using kelvview::scene::grass_bodies;
  const std::vector<std::string> names = {"gras1.iff", "grasfade2.iff"};
  kelvview::scene::WorldFill fill;
  auto automatic = grass_bodies(fill, names);
  ASSERT_EQ(automatic.size(), 2u);
  EXPECT_EQ(automatic[0].description, "meadow gras1");
  EXPECT_EQ(automatic[1].description, "verge grasfade2");
  fill.grass.push_back(spec("Texture road+kerb Style patch"));
  const auto given = grass_bodies(fill, names);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].description, "patch road+kerb");
  EXPECT_EQ(given[0].params.size(), 20u);
  fill.no_grass = true;
  EXPECT_TRUE(grass_bodies(fill, names).empty());
}

TEST(Grass, UpwardGrassTrianglesAndTheirEdgeDistance) {
  World w;
  w.tri({{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}}, 0);                      // grass
  w.tri({{{0, 0, 0}, {10, 0, 10}, {10, 0, 0}}}, 0);                      // grass
  w.tri({{{-1, 0, 0}, {-1, 0, 10}, {0, 0, 10}}}, 1);                     // kerb along x = 0
  w.tri({{{10, 0, 0}, {10, 0, 10}, {20, 5, 10}}}, 0, {-0.6f, 0.4f, 0});  // steep bank
  const std::vector<GrassSpec> bodies = {spec("Texture gras1 EdgeFade 1")};
  const GrassMeshes m = build(bodies, w.view(), {});
  ASSERT_EQ(m.vertices.size(), 6u);
  ASSERT_EQ(m.bodies.size(), 1u);
  EXPECT_EQ(m.bodies[0], (std::pair<std::string, uint64_t>{"meadow", 2}));
  for (const Vertex& v : m.vertices) {
    EXPECT_EQ(v.env, 32);
    EXPECT_LE(v.color[3], 1);
  }
  // The corner (0, 0, 10) lies on the kerb (alpha 0); the steep bank's
  // edges touch (10, 0, 0).
  EXPECT_EQ(m.vertices[1].color[3], 0);
  EXPECT_EQ(m.vertices[5].color[3], 0);
  // A grass corner 0.3 m from a kerb edge, and 3 m from it.
  World k;
  k.tri({{{0.3f, 0, 0}, {0.3f, 0, 10}, {3, 0, 10}}}, 0);
  k.tri({{{-1, 0, -5}, {-1, 0, 15}, {0, 0, 15}}}, 1);
  k.tri({{{0, 0, 15}, {0, 0, -5}, {-1, 0, -5}}}, 1);
  const GrassMeshes km = build(bodies, k.view(), {});
  ASSERT_EQ(km.vertices.size(), 3u);
  EXPECT_NEAR(km.vertices[0].color[3], 0.3f, 1e-5f);
  EXPECT_EQ(km.vertices[2].color[3], 1);
}

TEST(Grass, SharedCornersShareTheSmoothedNormal) {
  World w;
  w.names = {"gras1", "grasfade2"};
  w.tri({{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}}}, 0, {0.6f, 0.8f, 0});
  w.tri({{{4, 0, 4}, {8, 0, 4}, {8, 0, 0}}}, 1, {-0.6f, 0.8f, 0});
  const GrassMeshes m =
      build(std::vector{spec("Texture gras1"), spec("Texture grasfade2")}, w.view(), {});
  ASSERT_EQ(m.vertices.size(), 6u);
  EXPECT_EQ(m.vertices[2].normal, m.vertices[3].normal);
  EXPECT_NEAR(m.vertices[2].normal[1], 1, 1e-6f);
  EXPECT_EQ(m.vertices[0].normal, (P3{0.6f, 0.8f, 0}));
  EXPECT_EQ(m.vertices[3].env, 33);
  EXPECT_EQ(m.params.size(), 40u);
}

TEST(Grass, BodyLimitsMissingTexturesAndFillTriangles) {
  World w;
  w.tri({{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}}}, 0);
  w.tri({{{9, 0, 0}, {9, 0, 4}, {9, 0, 4}}}, 7);  // texture beyond the names
  std::vector<Vertex> fill(6);
  for (Vertex& v : fill) v.normal = {0, 1, 0}, v.layer = 0, v.pos = {20, 0, 20};
  fill[3].layer = 2;  // a fill triangle of another layer
  std::vector<GrassSpec> bodies;
  for (int i = 0; i < 5; ++i) bodies.push_back(spec("Texture gras1"));
  bodies[1] = spec("Texture clover Height 0.5");
  testing::internal::CaptureStderr();
  const GrassMeshes m = build(bodies, w.view(), fill);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("grass: only the first 4 of 5 bodies are used\n"), std::string::npos);
  EXPECT_NE(err.find("grass: no world texture 'clover'\n"), std::string::npos);
  ASSERT_EQ(m.bodies.size(), 4u);
  EXPECT_EQ(m.bodies[0].second, 2u);  // the world triangle and one fill triangle
  EXPECT_EQ(m.bodies[1].second, 0u);
  EXPECT_EQ(m.params[20], 0.5f);
  EXPECT_EQ(m.vertices.size(), 3u * 6);  // three bodies take both
  // The world's grass comes first and the fill pieces' after it, so the
  // renderer can leave the latter out with the pieces.
  EXPECT_EQ(m.fill_vertices, 3u * 3);
  for (size_t i = 0; i < m.vertices.size(); ++i)
    EXPECT_EQ(m.vertices[i].pos == w.verts[i % 3].pos, i < m.vertices.size() - m.fill_vertices)
        << i;
}

// A fill piece lying on the grass clears the turf under it only while the
// fill is drawn: the texels it alone clears keep their value without it.
TEST(GrassEdgeMap, TexelsUnderAFillPieceKeepTheirValueWithoutTheFill) {
  World w;
  w.tri({{{0, 0, 0}, {0, 0, 8}, {8, 0, 0}}}, 0);
  w.tri({{{8, 0, 0}, {0, 0, 8}, {8, 0, 8}}}, 0);
  // A kerb ribbon of the world across x 2..3, 2 cm over the grass.
  w.tri({{{2, 0.02f, 0}, {2, 0.02f, 8}, {3, 0.02f, 0}}}, 1);
  w.tri({{{3, 0.02f, 0}, {2, 0.02f, 8}, {3, 0.02f, 8}}}, 1);
  // A fill piece of another layer across x 5..7, also 2 cm over it.
  std::vector<Vertex> fill;
  for (const P3& p : std::vector<P3>{{5, 0.02f, 0},
                                     {5, 0.02f, 8},
                                     {7, 0.02f, 0},
                                     {7, 0.02f, 0},
                                     {5, 0.02f, 8},
                                     {7, 0.02f, 8}}) {
    Vertex v;
    v.pos = p;
    v.normal = {0, 1, 0};
    v.layer = 5;
    fill.push_back(v);
  }
  const GrassMeshes m = build(std::vector{spec("Texture gras1 EdgeFade 2")}, w.view(), fill);
  ASSERT_TRUE(m.edge);
  const EdgeMap& e = *m.edge;
  const auto index = [&](float x, float z) {
    return uint32_t((z - e.origin_z) / e.texel) * e.width + uint32_t((x - e.origin_x) / e.texel);
  };
  const auto restored = [&](uint32_t k) -> std::optional<uint8_t> {
    for (const auto& [at, value] : e.under_fill)
      if (at == k) return value;
    return std::nullopt;
  };
  EXPECT_EQ(e.bytes[index(2.5f, 4)], 0);  // under the kerb, fill or not
  EXPECT_FALSE(restored(index(2.5f, 4)));
  EXPECT_EQ(e.bytes[index(6, 4)], 0);              // under the fill piece
  EXPECT_EQ(restored(index(6, 4)), uint8_t{255});  // 3 m from the kerb: past the fade
  EXPECT_GT(e.bytes[index(4, 4)], 0);              // between them
  EXPECT_FALSE(restored(index(4, 4)));
  for (const auto& [k, value] : e.under_fill) {
    EXPECT_EQ(e.bytes[k], 0) << k;
    EXPECT_GT(value, 0) << k;
  }
  // Without fill pieces there is nothing to restore.
  EXPECT_TRUE(build(std::vector{spec("Texture gras1")}, w.view(), {}).edge->under_fill.empty());
}

TEST(GrassEdgeMap, SizeFollowsTheGrassExtent) {
  const fill::EdgeGrid none({}, 1);
  struct Case {
    float x, z;
    float texel;
    uint32_t width, height;
  };
  const std::vector<Case> cases = {{100, 40, 0.5f, 202, 82}, {3000, 40, 3001.0f / 4094, 4095, 0}};
  for (const Case& c : cases) {
    const std::vector<Tri> grass = {{{{0, 0, 0}, {c.x, 0, 0}, {0, 0, c.z}}}};
    const auto m = edge_map(grass, 1, none);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->texel, c.texel);
    EXPECT_EQ(m->width, c.width);
    if (c.height) {
      EXPECT_EQ(m->height, c.height);
    }
    EXPECT_EQ(m->bytes.size(), size_t(m->width) * m->height);
    EXPECT_EQ(m->origin_x, -m->texel);
  }
  EXPECT_FALSE(edge_map({}, 1, none));
}

TEST(GrassEdgeMap, CoverageAndTheSmallerDistance) {
  const fill::EdgeGrid none({}, 2);
  const std::vector<Tri> one = {{{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}}};
  const auto m = edge_map(one, 2, none);
  ASSERT_TRUE(m);
  const auto at = [&](float x, float z) {
    const uint32_t i = uint32_t((x - m->origin_x) / m->texel),
                   j = uint32_t((z - m->origin_z) / m->texel);
    return m->bytes[j * m->width + i];
  };
  EXPECT_EQ(at(1, 1), 255);
  EXPECT_EQ(at(3.9f, 3.9f), 0);  // beyond half a diagonal of the outline
  // A bank 1 m above, edged along its top: the smaller distance wins.
  const fill::EdgeGrid top({{{{0, 1, 1.25f}, {4, 1, 1.25f}}}}, 2);
  const std::vector<Tri> two = {{{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}},
                                {{{0, 1, 0}, {0, 1, 4}, {4, 1, 0}}},
                                {{{0, 0, 0}, {0, 5, 0}, {4, 0, 0}}}};  // vertical in plan
  const auto b = edge_map(two, 2, top);
  ASSERT_TRUE(b);
  const uint32_t i = uint32_t((0.75f - b->origin_x) / b->texel),
                 j = uint32_t((1.25f - b->origin_z) / b->texel);
  EXPECT_EQ(b->bytes[j * b->width + i], 0);  // on the bank's edge
  EXPECT_EQ(b->scale, 2);
}

TEST(GrassEdgeMap, TexelsUnderARoadOnTheGrassAreClearedButNotUnderABridge) {
  const fill::EdgeGrid none({}, 2);
  const std::vector<Tri> ground = {{{{0, 0, 0}, {0, 0, 8}, {8, 0, 0}}},
                                   {{{8, 0, 0}, {0, 0, 8}, {8, 0, 8}}}};
  auto m = edge_map(ground, 2, none);
  ASSERT_TRUE(m);
  // A road ribbon 2 cm over the ground across x 2..4; a deck 5 m up across x 5..7.
  const std::vector<Tri> covers = {{{{2, 0.02f, 0}, {2, 0.02f, 8}, {4, 0.02f, 0}}},
                                   {{{4, 0.02f, 0}, {2, 0.02f, 8}, {4, 0.02f, 8}}},
                                   {{{5, 5, 0}, {5, 5, 8}, {7, 5, 0}}},
                                   {{{7, 5, 0}, {5, 5, 8}, {7, 5, 8}}}};
  clear_covered(*m, ground, covers, 0.35f);
  const auto at = [&](float x, float z) {
    const uint32_t i = uint32_t((x - m->origin_x) / m->texel),
                   j = uint32_t((z - m->origin_z) / m->texel);
    return m->bytes[j * m->width + i];
  };
  EXPECT_EQ(at(3, 4), 0);    // under the road
  EXPECT_EQ(at(1, 4), 255);  // beside it
  EXPECT_EQ(at(6, 4), 255);  // under the deck
}

// Covered texels are found by searching each row for the run where the
// weights hold; the result must equal testing every texel centre of the map
// against every triangle, also for slivers, triangles leaving the map and
// triangles of nearly no area.
TEST(GrassEdgeMap, ClearingEqualsTestingEveryTexel) {
  EdgeMap m;
  m.origin_x = -3.3f, m.origin_z = 1.7f, m.width = 157, m.height = 121, m.texel = 0.13f;
  m.scale = 1;
  m.bytes.assign(size_t(m.width) * m.height, 200);
  uint32_t seed = 12345;
  const auto rnd = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  const auto random_tri = [&](float y0, float y1) {
    Tri t;
    for (P3& p : t) p = {rnd(-6, 20), rnd(y0, y1), rnd(-1, 19)};
    if (rnd(0, 1) < 0.4f) {  // a sliver: the third corner near the first edge
      const float u = rnd(0, 1);
      for (int a = 0; a < 3; a += 2)
        t[2][a] = t[0][a] + u * (t[1][a] - t[0][a]) + rnd(-0.002f, 0.002f);
    }
    return t;
  };
  std::vector<Tri> grass, covers;
  for (int i = 0; i < 60; ++i) grass.push_back(random_tri(0, 0.3f));
  for (int i = 0; i < 300; ++i) covers.push_back(random_tri(-0.1f, 0.6f));

  const auto weights = [&](const Tri& t, uint32_t i, uint32_t j) -> std::optional<float> {
    const P3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
    const float area = (p2[2] - p0[2]) * (p1[0] - p0[0]) - (p2[0] - p0[0]) * (p1[2] - p0[2]);
    if (!(std::fabs(area) >= 1e-6f)) return std::nullopt;
    const float cx = m.origin_x + (float(i) + 0.5f) * m.texel;
    const float cz = m.origin_z + (float(j) + 0.5f) * m.texel;
    const float w1 = ((p2[2] - p0[2]) * (cx - p0[0]) - (p2[0] - p0[0]) * (cz - p0[2])) / area;
    const float w2 = ((cz - p0[2]) * (p1[0] - p0[0]) - (cx - p0[0]) * (p1[2] - p0[2])) / area;
    const float w0 = 1 - w1 - w2;
    if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) return std::nullopt;
    return w0 * p0[1] + w1 * p1[1] + w2 * p2[1];
  };
  std::vector<uint8_t> want = m.bytes;
  size_t cleared = 0;
  for (uint32_t j = 0; j < m.height; ++j)
    for (uint32_t i = 0; i < m.width; ++i) {
      float top = -INFINITY;
      for (const Tri& t : grass)
        if (const auto y = weights(t, i, j)) top = std::max(top, *y);
      for (const Tri& t : covers)
        if (const auto y = weights(t, i, j); y && *y >= top - COVER_BELOW && *y <= top + 0.2f)
          want[size_t(j) * m.width + i] = 0;
      cleared += want[size_t(j) * m.width + i] == 0;
    }
  ASSERT_GT(cleared, 1000u);  // the fixture clears a good part of the map
  clear_covered(m, grass, covers, 0.2f);
  EXPECT_EQ(m.bytes, want);
}

}  // namespace
