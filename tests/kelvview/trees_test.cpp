// The tree pack (box filter, import, first use, the card table), the card
// replacement, the colour match and placed models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "kelvview/png.hpp"
#include "kelvview/procgen/trees/trees.hpp"

namespace {

using namespace kelvview::procgen::trees;

// The row comes before the column, so at(l, 0, 200, 3) reads the alpha of the texel in the top row
// at x = 200. Rows are TEX texels of four bytes, and nothing is range-checked.
uint8_t at(const Layer& l, uint32_t row, uint32_t col, uint32_t ch) {
  return l[(size_t(row) * TEX + col) * 4 + ch];
}

TEST(TreePack, BoxFilterOntoOneLayer) {
  // 512 x 512 RGBA: boxes of 2 x 2 texels.
  std::vector<uint8_t> big(512 * 512 * 4);
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) {
      uint8_t* p = &big[(y * 512 + x) * 4];
      // Red alternates 50 and 100 by column, so a box two texels wide averages to 75 wherever it
      // lies.
      p[0] = uint8_t(x % 2 ? 100 : 50), p[1] = 10, p[2] = 20;
      // The left half is fully transparent, which makes output columns 0 to 127 the alpha-0 boxes
      // tested below.
      p[3] = x < 256 ? 0 : 255;
      if (x == 300 && y % 2 == 0) p[3] = 0;  // one box of four: three opaque texels
    }
  const Layer l = picture_layer(big, 512, 512, 4);
  ASSERT_EQ(l.size(), size_t(TEX) * TEX * 4);
  // Output column 200 is averaged from source columns 400 and 401, both opaque: (50 + 100) / 2 =
  // 75.
  EXPECT_EQ(at(l, 0, 200, 0), 75);
  EXPECT_EQ(at(l, 0, 200, 3), 255);
  // Alpha-0 boxes take the picture's alpha-weighted mean colour.
  EXPECT_EQ(at(l, 3, 10, 3), 0);
  // The mean is taken over the opaque right half. The texels cleared at x = 300 take 256 reds of
  // 50 out of it, giving about 75.05, which still rounds to 75.
  EXPECT_EQ(at(l, 3, 10, 0), 75);
  EXPECT_EQ(at(l, 3, 10, 1), 10);
  // A box of 2 x 2 with one texel of alpha 255: a quarter, boosted twice: 128.
  std::vector<uint8_t> quarter(512 * 512 * 4, 0);
  quarter[3] = 255;
  // One opaque texel in four averages to 63.75; doubled that is 127.5, which is stored as 128.
  EXPECT_EQ(at(picture_layer(quarter, 512, 512, 4), 0, 0, 3), 128);
  // 100 x 100 RGB: each source texel reaches two or three output texels; opaque.
  std::vector<uint8_t> small(100 * 100 * 3);
  // Only the top source row gets its column number as red; output row 0 reads from that row alone,
  // so its red tells which source column it came from.
  for (uint32_t x = 0; x < 100; ++x) small[x * 3] = uint8_t(x);
  const Layer s = picture_layer(small, 100, 100, 3);
  std::vector<int> reach(100);
  // The red value serves directly as an index, which stays in range because the source columns run
  // from 0 to 99. With 256 outputs for 100 sources the share is 2.56, hence two or three each.
  for (uint32_t c = 0; c < TEX; ++c) ++reach[at(s, 0, c, 0)];
  for (int n : reach) EXPECT_TRUE(n == 2 || n == 3) << n;
  // A three-channel picture brings no alpha, so the layer's alpha must be filled with 255.
  for (uint32_t c = 0; c < TEX; ++c) EXPECT_EQ(at(s, 5, c, 3), 255);
}

TEST(TreePack, QuantiseAndSwapRows) {
  // The arguments are three channel sums and a count. 255 / 2 = 127.5 rounds to 128, 510 / 2 is
  // 255, and 1275 / 2 = 637.5 is capped at 255. Red goes in the lowest byte.
  EXPECT_EQ(quantise_rgb(255, 510, 1275, 2), 128u | 255u << 8 | 255u << 16);  // halves up
  // A count of zero gives white instead of dividing by it.
  EXPECT_EQ(quantise_rgb(10, 20, 30, 0), 255u | 255u << 8 | 255u << 16);
  struct Case {
    std::string_view name;
    size_t models;
    std::string_view first;
  };
  // The lookup ignores case and drops everything from the extension on, even a double one as in
  // Tree6.bmp.iff; a bare name works too.
  for (const Case& c : std::vector<Case>{{"tree3.iff", 4, "Tree-01-1"},
                                         {"BUSKE.IFF", 5, "Bush-01"},
                                         {"_ettree1", 2, "Tree-03-3"},
                                         {"Tree6.bmp.iff", 4, "Tree-03-1"}}) {
    const auto row = swap_for(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->size(), c.models);
    EXPECT_EQ((*row)[0], c.first);
  }
  // The whole stem must match: neither a longer name that starts with a listed one nor a shorter
  // one finds a row.
  EXPECT_FALSE(swap_for("tree33.iff"));
  EXPECT_FALSE(swap_for("tree"));
}

TEST(TreePack, BuiltInPackLoadsOnceWithEveryModelOnTheGround) {
  std::vector<const TreePack*> seen(8);
  std::vector<std::thread> threads;
  // Eight threads race for the first use. Each writes only its own slot of a vector that is
  // already full size, so the test needs no lock; i is captured by value because the loop goes on
  // changing it.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = pack(); });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  // Equal pointers show that all callers share one pack instead of each getting its own load.
  for (const TreePack* p : seen) EXPECT_EQ(p, seen[0]);
  const TreePack& p = *seen[0];
  EXPECT_EQ(p.models.size(), 30u);
  for (const Layer& l : p.layers) EXPECT_EQ(l.size(), size_t(TEX) * TEX * 4);
  for (std::string_view card : {"tree3", "fetree", "tree5", "tree2", "tree6", "_ettree1",
                                "_ettree2", "_ettree3", "buske"}) {
    const auto row = swap_for(card);
    ASSERT_TRUE(row);
    // Every model a card row can name has to exist in the pack, or a swap would pick a model that
    // cannot be drawn.
    for (std::string_view m : *row) EXPECT_TRUE(p.models.contains(m)) << m;
  }
  for (const auto& [name, model] : p.models) {
    float low = INFINITY;
    for (const PackVertex& v : model.vertices) {
      low = std::min(low, v.pos[1]);
      // NaN needs its own check: std::min(low, NaN) keeps low, so a bad coordinate would otherwise
      // slip past the ground test.
      for (float f : v.pos) EXPECT_FALSE(std::isnan(f)) << name;
      EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1], v.normal[2]), 1, 1e-4f) << name;
      if (v.textured) {
        EXPECT_LT(v.layer, p.layers.size());
      }
    }
    // This is exact, not near, and it also fails for a model without vertices, whose low stays at
    // infinity.
    EXPECT_EQ(low, 0) << name;
    EXPECT_EQ(model.vertices.size() % 3, 0u);
  }
  EXPECT_EQ(pack_layers().size(), p.layers.size());
}

// A glTF text with one node of two primitives sharing one picture.
std::string small_gltf(const std::string& node_extra) {
  const std::vector<uint8_t> rgba(4 * 4 * 4, 200);
  const auto png = kelvview::png::encode_rgba(rgba, 4, 4);
  std::vector<uint8_t> buf;
  // Copies the floats' raw bytes, which matches glTF's little-endian buffers on a little-endian
  // machine.
  const auto put = [&](std::initializer_list<float> fs) {
    for (float f : fs) {
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      buf.insert(buf.end(), b, b + 4);
    }
  };
  // The accessors and buffer views in the JSON below hard-code these sizes and offsets, so
  // changing the vertex data means changing them as well.
  put({1, 0, 0, 0, 1, 0, 0, 0, 1});  // positions 0..36
  put({0, 0, 1, 0, 0, 1, 0, 0, 1});  // normals 36..72
  put({0, 0, 1, 0, 0, 1});           // uvs 72..96
  // Taken before the picture is appended, so it is the PNG's own offset, 96.
  const size_t image = buf.size();
  buf.insert(buf.end(), png.begin(), png.end());
  static const char* B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // Three bytes become four characters. Bytes missing at the end count as zero and their
  // characters become '='; a single last byte 255 gives "/w==".
  for (size_t i = 0; i < buf.size(); i += 3) {
    const uint32_t v = uint32_t(buf[i]) << 16 | (i + 1 < buf.size() ? buf[i + 1] << 8 : 0) |
                       (i + 2 < buf.size() ? buf[i + 2] : 0);
    b64 += B64[v >> 18 & 63];
    b64 += B64[v >> 12 & 63];
    b64 += i + 1 < buf.size() ? B64[v >> 6 & 63] : '=';
    b64 += i + 2 < buf.size() ? B64[v & 63] : '=';
  }
  // node_extra is pasted right after the mesh entry, so it must be empty or start with a comma.
  // The second primitive has positions only, to exercise the defaults for normals and texture
  // coordinates.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
  "nodes":[{"name":"Thing","mesh":0)" +
         node_extra + R"(}],
  "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"material":0},
                           {"attributes":{"POSITION":0},"material":0}]}],
  "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"baseColorFactor":[0.5,1,1,1]}}],
  "textures":[{"source":0}],"images":[{"bufferView":3,"mimeType":"image/png"}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,1]},
               {"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},
               {"bufferView":2,"componentType":5126,"count":3,"type":"VEC2"}],
  "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},
                 {"buffer":0,"byteOffset":72,"byteLength":24},{"buffer":0,"byteOffset":)" +
         std::to_string(image) + R"(,"byteLength":)" + std::to_string(png.size()) + R"(}],
  "buffers":[{"byteLength":)" +
         std::to_string(buf.size()) + R"(,"uri":"data:application/octet-stream;base64,)" + b64 +
         R"("}]})";
}

std::span<const uint8_t> bytes(const std::string& s) {
  // The span only views the string's bytes, so the string has to outlive it.
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(TreePack, ImportDropsTranslationTurnsScalesAndSharesLayers) {
  // A quarter turn about y (x goes to -z) and scale 2, translated away.
  const std::string text = small_gltf(
      R"(,"translation":[9.4,0,2.7],"rotation":[0,0.70710678,0,0.70710678],"scale":[2,2,2])");
  const auto p = import_pack(bytes(text));
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->layers.size(), 1u);
  const PackModel& m = p->models.at("Thing");
  // Two primitives of three vertices each end up in one model, in order: 0 to 2 have normals, 3 to
  // 5 do not.
  ASSERT_EQ(m.vertices.size(), 6u);
  EXPECT_NEAR(m.vertices[0].pos[0], 0, 1e-5f);
  // Vertex 0 starts at (1, 0, 0), is scaled to (2, 0, 0) and turned to (0, 0, -2). The node's 9.4
  // and 2.7 leave no trace in x or z.
  EXPECT_NEAR(m.vertices[0].pos[2], -2, 1e-5f);
  EXPECT_NEAR(m.vertices[1].pos[1], 2, 1e-5f);     // lowest y already 0
  EXPECT_NEAR(m.vertices[0].normal[0], 1, 1e-5f);  // +z turned to +x, unit length
  EXPECT_EQ(m.vertices[3].normal, (P3{0, 1, 0}));  // no normals: up
  EXPECT_TRUE(m.vertices[3].textured);
  EXPECT_EQ(m.vertices[3].layer, 0u);
  EXPECT_EQ(m.vertices[0].colour[0], 0.5f);
  EXPECT_NEAR(m.height, 2, 1e-5f);
  // The picture is a uniform 200, so the model's mean red is 200 / 255 times the material's factor
  // 0.5, about 0.39.
  EXPECT_NEAR(m.colour[0], 0.5f * 200 / 255, 1e-5f);
  const std::string empty = R"({"asset":{"version":"2.0"},"nodes":[]})";
  const auto none = import_pack(bytes(empty));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no tree models in the pack");
  const std::string broken = "{not json";
  EXPECT_FALSE(import_pack(bytes(broken)));
}

// A pack with one model under every name of a row.
TreePack fake_pack(float height, float width, const std::vector<std::string>& names) {
  PackModel m;
  m.height = height;
  m.width = width;
  m.colour = {0.2f, 0.2f, 0.2f};
  // Vertices 0 and 1 are the foot corners and vertex 2 is the top; the scaling test picks them by
  // these indices.
  const std::vector<P3> ps = {{-width / 2, 0, 0}, {width / 2, 0, 0}, {0, height, 0}};
  for (const P3& p : ps) {
    PackVertex v;
    v.pos = p;
    v.normal = {0, 0, 1};
    m.vertices.push_back(v);
  }
  TreePack pack;
  for (const std::string& n : names) pack.models[n] = m;
  return pack;
}

// A card quad in the plane through (x, z) at angle a (0: along x).
void card(std::vector<Vertex>& w, std::vector<uint32_t>& tex, float x, float z, float h, float half,
          float a, uint32_t texture, float y = 0) {
  const float dx = std::cos(a) * half, dz = std::sin(a) * half;
  const P3 p0 = {x - dx, y, z - dz}, p1 = {x + dx, y, z + dz}, p2 = {x + dx, y + h, z + dz},
           p3 = {x - dx, y + h, z - dz};
  for (const P3& p : {p0, p1, p2, p0, p2, p3}) {
    Vertex v;
    v.pos = p;
    v.color = {1, 1, 1, 1};
    v.layer = float(texture);
    w.push_back(v);
  }
  // One texture entry per triangle, two for each card, keeps the vertex list at three times the
  // length of tex.
  tex.insert(tex.end(), {texture, texture});
}

TEST(TreeCards, GroupingMergingAndHeights) {
  const std::vector<std::string> names = {"tree3.iff", "BUSKE.IFF", "road"};
  struct Case {
    const char* what;
    float h1, h2, gap;
    uint32_t t2;
    size_t trees;
  };
  const float pi2 = std::numbers::pi_v<float> / 2;
  // At the same gap of 0.3 m, crossed cards of 2 m and 1 m become one tree, while two of 1 m stay
  // apart. Distance or a different texture also keeps cards separate.
  for (const Case& c : std::vector<Case>{{"crossed, 2 m", 2, 1, 0.3f, 0, 1},
                                         {"crossed, 1 m", 1, 1, 0.3f, 0, 2},
                                         {"far apart", 2, 2, 30, 0, 2},
                                         {"other texture", 2, 2, 0.3f, 1, 2}}) {
    std::vector<Vertex> w;
    std::vector<uint32_t> tex;
    card(w, tex, 0, 0, c.h1, 1, 0, 0);
    card(w, tex, c.gap, 0, c.h2, 1, pi2, c.t2);
    const std::vector<Range> ranges = {{0, tex.size()}};
    const CardSwap s = replace_cards(w, ranges, tex, names);
    EXPECT_EQ(s.trees.size(), c.trees) << c.what;
    EXPECT_EQ(s.hidden, (std::vector<uint8_t>{1, 1, 1, 1})) << c.what;
  }
  // Coinciding vertices of different textures stay two trees; a 0.4 m card
  // stays visible; an untextured or road triangle is never a card.
  std::vector<Vertex> w;
  std::vector<uint32_t> tex;
  card(w, tex, 0, 0, 3, 1, 0, 0);
  card(w, tex, 0, 0, 3, 1, 0, 1);
  card(w, tex, 20, 0, 0.4f, 0.3f, 0, 1);
  card(w, tex, 40, 0, 3, 1, 0, 2);
  card(w, tex, 60, 0, 3, 1, 0, 0);
  // Triangles 8 and 9 are the fifth card. Its vertices still carry layer 0, so it is the entry in
  // tex that makes it untextured.
  tex[8] = tex[9] = UINT32_MAX;
  const std::vector<Range> ranges = {{0, tex.size()}};
  const CardSwap s = replace_cards(w, ranges, tex, names);
  ASSERT_EQ(s.trees.size(), 2u);
  EXPECT_EQ(s.trees[0].texture, "tree3.iff");
  EXPECT_EQ(s.trees[1].texture, "BUSKE.IFF");
  // Flags come in pairs per card: the two trees are hidden, while the low bush, the road and the
  // untextured card stay visible.
  EXPECT_EQ(s.hidden, (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(TreeCards, ModelsScaleTurnAndTintRepeatably) {
  const TreePack pack = fake_pack(10, 4, {"Tree-01-1", "Tree-01-2", "Tree-01-3", "Tree-01-4"});
  CardTree t;
  t.texture = "TREE3.IFF";
  t.centre_x = 7.3f, t.centre_z = -2.1f, t.base_y = 1;
  t.height = 5, t.width = 6;
  t.colour = {0.2f, 0.2f, 0.2f};
  t.has_layer = true, t.layer = 0;
  struct Case {
    uint8_t grey;
    float k;
  };
  // Grey 153 is 0.6, and 0.6 over the colour 0.2 gives a tint of 3. Grey 255 would give 5 and is
  // capped at 4; grey 4 would give about 0.08 and is raised to 0.4.
  for (const Case& c : std::vector<Case>{{153, 3}, {255, 4}, {4, 0.4f}}) {
    std::vector<Layer> layers = {Layer(size_t(TEX) * TEX * 4, c.grey)};
    // The fill above wrote the grey into alpha too, so alpha is set back to opaque.
    for (size_t i = 3; i < layers[0].size(); i += 4) layers[0][i] = 255;
    const auto a = pack_meshes(&pack, std::span(&t, 1), {0, 1, 0}, layers, 7);
    const auto b = pack_meshes(&pack, std::span(&t, 1), {0, 1, 0}, layers, 7);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a, b);
    // The top vertex: y / height 1, normal along the card: shade 1.15 x 0.85.
    const float shade = 1.15f * 0.85f;
    EXPECT_NEAR(a[2].color[0], 0.2f * c.k * shade, 1e-5f) << int(c.grey);
    EXPECT_EQ(a[2].pos[1], 1 + 5);  // sy 0.5
    // The distance between the foot corners does not depend on the yaw. The plain ratio of widths,
    // 6 / 4, would be 1.5, so the sideways scale is being limited here.
    const float span = std::hypot(a[1].pos[0] - a[0].pos[0], a[1].pos[2] - a[0].pos[2]);
    EXPECT_NEAR(span, 4 * 0.8f, 1e-4f);  // sx 0.8
  }
  EXPECT_TRUE(pack_meshes(nullptr, std::span(&t, 1), {0, 1, 0}, {}, 0).empty());
  const Pick p = pick(t, 4), q = pick(t, 4);
  EXPECT_EQ(p.index, q.index);
  EXPECT_EQ(p.yaw, q.yaw);
  CardTree moved = t;
  // In quarter metres the move is from 29.2 to 29.4.
  moved.centre_x += 0.05f;  // the same quarter metre
  EXPECT_EQ(pick(moved, 4).yaw, p.yaw);
}

TEST(TreeMatch, UpperMedianLightAndFamilies) {
  const auto trees_with = [](std::vector<float> reds) {
    std::vector<CardTree> ts;
    for (float r : reds) {
      CardTree t;
      t.texture = "tree3.iff";
      t.colour = {r, 1, 1};
      t.has_layer = true;
      ts.push_back(t);
    }
    return ts;
  };
  const LightAt one = [](const P3&) { return std::optional<Rgb>(Rgb{1, 1, 1}); };
  const std::vector<Layer> layers = {Layer(size_t(TEX) * TEX * 4, 255)};
  const auto m = Match::build(trees_with({2.0f, 0.4f, 1.2f, 0.8f}), layers, one);
  ASSERT_TRUE(m);
  // Sorted, the reds are 0.4, 0.8, 1.2 and 2.0; with an even count the upper of the two middle
  // values is taken, not their mean of 1.0.
  EXPECT_FLOAT_EQ(m->light[0], 1.2f);
  ASSERT_EQ(m->families.size(), 1u);  // one layer, seen once
  EXPECT_EQ(m->families[0].models.size(), 4u);
  // A median of 3 is capped at 1.5.
  EXPECT_FLOAT_EQ(Match::build(trees_with({3.0f}), layers, one)->light[0], 1.5f);
  const LightAt none = [](const P3&) { return std::optional<Rgb>(); };
  // With no ground light to compare against, the match falls back to neutral white.
  EXPECT_EQ(Match::build(trees_with({3.0f}), layers, none)->light, (Rgb{1, 1, 1}));
  EXPECT_FALSE(Match::build({}, layers, one));
}

TEST(TreeMatch, PlacedModelsSampleTheGroundLightAround) {
  // A model 2 m wide: r = 1 at scale 1.
  TreePack pack;
  PackModel m;
  m.width = 2, m.height = 1, m.colour = {0.5f, 0.5f, 0.5f};
  for (const P3& p : std::vector<P3>{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}) {
    PackVertex v;
    v.pos = p;
    m.vertices.push_back(v);
  }
  // All three names share one model, so any difference in the results comes from the name alone.
  for (const char* n : {"Clover-01", "Hedge-01", "Tree-02-3"}) pack.models[n] = m;
  const LightAt at = [](const P3& p) -> std::optional<Rgb> {
    if (p[0] > 10.5f) return Rgb{0.8f, 0.8f, 0.8f};  // +x
    if (p[2] > 0.5f) return Rgb{0.4f, 0.4f, 0.4f};   // +z
    return Rgb{0.2f, 0.2f, 0.2f};
  };
  std::vector<Vertex> out;
  ASSERT_TRUE(place_model(&pack, "Clover-01", {10, 0, 0}, 1, 0, {at, nullptr, {1, 1, 1}}, {0, 1, 0},
                          3, out));
  ASSERT_EQ(out.size(), 3u);
  const float shade = 0.7f * 1.15f;
  EXPECT_NEAR(out[0].color[0], 0.2f * shade, 1e-5f);
  EXPECT_NEAR(out[1].color[0], 0.8f * shade, 1e-5f);
  // The corner vertex lies equally towards +x and +z, so each side's difference from the centre
  // light counts half: 0.2 + 0.3 + 0.1 = 0.6. Vertex 1 lies wholly towards +x and takes all of the
  // 0.8.
  EXPECT_NEAR(out[2].color[0], (0.2f + 0.5f * 0.6f + 0.5f * 0.2f) * shade, 1e-5f);
  EXPECT_EQ(out[0].layer, -1);
  // Clover keeps its colour under a match but takes its light; a hedge,
  // which no row lists, is tinted towards all families; a tree only towards
  // the families that list it.
  Match match;
  match.light = {1.2f, 1, 1};
  match.families = {{{"Tree-01-1"}, {0.25f, 0.5f, 0.5f}}, {{"Tree-02-3"}, {1, 1, 1}}};
  const LightAt flat = [](const P3&) { return std::optional<Rgb>(Rgb{0.5f, 0.5f, 0.5f}); };
  const auto red = [&](const char* name) {
    std::vector<Vertex> o;
    EXPECT_TRUE(
        place_model(&pack, name, {0, 0, 0}, 1, 0, {flat, &match, {1, 1, 1}}, {0, 1, 0}, 0, o));
    // Dividing by the ground light and the shade leaves only the match's light times the tint.
    return o[0].color[0] / (0.5f * shade);
  };
  EXPECT_NEAR(red("Clover-01"), 1.2f, 1e-5f);
  // The two families average (0.25 + 1) / 2 = 0.625, and over the model's own 0.5 that is a tint
  // of 1.25.
  EXPECT_NEAR(red("Hedge-01"), 1.2f * (0.625f / 0.5f), 1e-5f);
  // Only the second family lists this tree, so its red 1 over 0.5 gives 2; averaging both families
  // would give 1.25.
  EXPECT_NEAR(red("Tree-02-3"), 1.2f * 2, 1e-5f);
  EXPECT_FALSE(place_model(&pack, "Tree-09-9", {0, 0, 0}, 1, 0, {}, {0, 1, 0}, 0, out));
  EXPECT_FALSE(place_model(nullptr, "Clover-01", {0, 0, 0}, 1, 0, {}, {0, 1, 0}, 0, out));
  // Scale 0 is 0.01; a model 0.1 m wide samples 0.1 m away.
  std::vector<P3> asked;
  const LightAt record = [&](const P3& p) {
    asked.push_back(p);
    return std::optional<Rgb>();
  };
  std::vector<Vertex> tiny;
  ASSERT_TRUE(place_model(&pack, "Clover-01", {0, 0, 0}, 0, 0, {record, nullptr, {1, 1, 1}},
                          {0, 0, 0}, 0, tiny));
  // One sample at the centre and four around it, with +x asked for second. None returns a light,
  // yet the model is still placed.
  ASSERT_EQ(asked.size(), 5u);
  // At scale 0.01 half the width is only 0.01 m, so the sampling distance has a lower bound of its
  // own.
  EXPECT_NEAR(asked[1][0], 0.1f, 1e-6f);
  EXPECT_NEAR(tiny[1].pos[0], 0.01f, 1e-6f);
}

}  // namespace
