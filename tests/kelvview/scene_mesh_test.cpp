// Classic polygons to scene triangles, the sheet value readers, the ground
// grid and the lamps.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/scene/car_model.hpp"
#include "kelvview/scene/ground_grid.hpp"
#include "kelvview/scene/lamps.hpp"
#include "kelvview/scene/object_mesh.hpp"
#include "kelvview/scene/sheet_values.hpp"
#include "support/ilbm_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
using kelv_data::myo::MyoPoly;
namespace tune = kelv_tune::tune;

kelv_data::Sheet sheet_of(std::string_view text) {
  // The bytes are a view of the text. The tests pass string literals, so the text outlives the
  // sheet.
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A unit square in the ground plane, file coordinates; its face normal up.
const std::vector<kelv_data::Vec3> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
const std::vector<kelv_data::Vec4> UP = {{0, 1, 0, 0}};

// Unlike the file format's many kinds, the colour list is passed as it is, without being fitted to
// the kind. This lets a test build a broken polygon, for example one with no colour.
MyoPoly poly(uint8_t kind, std::vector<uint16_t> corners, uint8_t flags = 0,
             std::vector<std::array<uint8_t, 4>> colours = {{200, 100, 50, 0}}) {
  MyoPoly p;
  p.kind = kind;
  p.flags = flags;
  p.corners = std::move(corners);
  p.colours = std::move(colours);
  return p;
}

std::vector<Vertex> world_tris(const MyoPoly& p, Vec3 brightness = {1, 1, 1}, bool tron = false,
                               std::span<const kelv_data::Vec4> faces = UP) {
  std::vector<Vertex> out;
  // The null normals pointer is what marks a world polygon. Object polygons pass a list, even an
  // empty one, and then their colours are not limited to 1.
  object_vertices(out, p, SQUARE, {}, std::nullopt, {nullptr, faces, brightness, tron});
  return out;
}

Vec3 tri_normal(const Vertex* v) {
  const Vec3 a = v[0].pos, b = v[1].pos, c = v[2].pos;
  // The cross product of two edges, left at its raw length because the caller looks only at the
  // sign of y.
  const Vec3 e = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
             f = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  return {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
}

TEST(SceneMesh, TronCodesFollowThePolygonEdges) {
  // Corners listed so that the scene (mirrored) fan faces up: no swap.
  const auto tri = world_tris(poly(1, {0, 1, 2}), {1, 1, 1}, true);
  ASSERT_EQ(tri.size(), 3u);
  // The alpha is 2 plus edge bits plus 8 for dark: 2 + 7 + 8 = 17. Bit 1 stands for the edge
  // opposite the first vertex, 2 for the second and 4 for the third. A single triangle has three
  // outer edges, so 1 + 2 + 4 = 7.
  EXPECT_EQ(tri[0].color[3], 2 + 7 + 8);  // untextured flat: TRON_DARK added
  const auto quad =
      world_tris(poly(5, {0, 1, 2, 3}, 0, {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}}),
                 {1, 1, 1}, true);
  ASSERT_EQ(quad.size(), 6u);
  // A quad is split along its diagonal, whose bit is left out. In triangle 0, 1, 2 the diagonal
  // lies opposite the second vertex, so 1 + 4 = 5; in 0, 2, 3 it lies opposite the third, so 1 + 2
  // = 3.
  EXPECT_EQ(quad[0].color[3], 2 + 5 + 8);
  EXPECT_EQ(quad[3].color[3], 2 + 3 + 8);
  // A textured kind (no layer here) adds no TRON_DARK: alphas 9, 7, 5.
  EXPECT_EQ(world_tris(poly(8, {0, 1, 2}), {1, 1, 1}, true)[0].color[3], 9);
  const auto q8 = world_tris(poly(9, {0, 1, 2, 3}), {1, 1, 1}, true);
  EXPECT_EQ(q8[0].color[3], 7);
  EXPECT_EQ(q8[3].color[3], 5);
  // Outside a Tron scene the alpha is 1.
  EXPECT_EQ(world_tris(poly(1, {0, 1, 2}))[0].color[3], 1);
}

TEST(SceneMesh, WindingFollowsTheFaceNormal) {
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down);
    const std::vector<kelv_data::Vec4> face = {{0, down ? -1.0f : 1.0f, 0, 0}};
    const auto q = world_tris(poly(9, {0, 1, 2, 3}), {1, 1, 1}, true, face);
    ASSERT_EQ(q.size(), 6u);
    // Turning the face normal over must turn both triangles of the quad, so the drawn side agrees
    // with the normal in the file.
    for (size_t t = 0; t < 2; ++t) EXPECT_EQ(tri_normal(&q[3 * t])[1] > 0, !down);
    // Swapped: the bits follow the emitted order (first triangle keeps bit 1).
    EXPECT_EQ(q[0].color[3], down ? 2 + 3 : 2 + 5);
    EXPECT_EQ(q[0].normal, (Vec3{0, down ? -1.0f : 1.0f, -0.0f}));
  }
  // A face normal outside the list: order 0, i, i + 1 and normal (0, 0, 0).
  auto p = poly(1, {0, 3, 2, 1});
  // The list holds one plane, so index 5 is out of range. The polygon is still drawn, in the order
  // of its corners: q[1] is vertex 3 and q[4], the middle of the second triangle, is vertex 2,
  // both with z mirrored.
  p.plane = 5;
  const auto q = world_tris(p);
  EXPECT_EQ(q[1].pos, (Vec3{0, 0, -1}));
  EXPECT_EQ(q[4].pos, (Vec3{1, 0, -1}));
  EXPECT_EQ(q[0].normal, (Vec3{0, 0, 0}));
}

TEST(SceneMesh, ColoursAndBrightness) {
  const auto one = world_tris(poly(1, {0, 1, 2, 3}));
  for (const Vertex& v : one) EXPECT_FLOAT_EQ(v.color[0], 200 / 255.0f);
  const auto gouraud = world_tris(
      poly(5, {0, 1, 2, 3}, 0, {{10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}}));
  EXPECT_FLOAT_EQ(gouraud[5].color[0], 40 / 255.0f);  // corner 3 of the second triangle
  // Brightness 2: world colours limited to 1, object colours not.
  EXPECT_FLOAT_EQ(world_tris(poly(1, {0, 1, 2}), {2, 2, 2})[0].color[0], 1.0f);
  std::vector<Vertex> obj;
  const std::vector<kelv_data::Vec3> normals;
  object_vertices(obj, poly(1, {0, 1, 2}), SQUARE, {}, std::nullopt,
                  {&normals, UP, {2, 2, 2}, false});
  EXPECT_NEAR(obj[0].color[0], 1.57f, 0.005f);
  // Broken polygons are skipped: a corner past the positions, no colour.
  EXPECT_TRUE(world_tris(poly(1, {0, 1, 9})).empty());
  EXPECT_TRUE(world_tris(poly(1, {0, 1, 2}, 0, {})).empty());
}

TEST(SceneMesh, TexelsPastTheEndReadAsZero) {
  kelv_test::TempDir dir;
  SceneTextures t;
  const std::vector<kelv_data::pdi::Pdi> none;
  auto p = poly(2, {0, 1, 2});
  // Corner 0 reads bytes 4 and 5, which are 63 and 127. The other two corners start at byte 6,
  // past the end, and get 0. Half a texel is added before dividing by 256, so 63 becomes 63.5 /
  // 256 and 0 becomes 0.5 / 256.
  p.texel_offset = 4;
  const std::vector<uint8_t> texels = {0, 0, 0, 0, 63, 127};
  std::vector<Vertex> out;
  // No pack holds x.iff, and the polygon still gets a valid layer, 0, instead of being dropped.
  object_vertices(out, p, SQUARE, texels, TextureRequest{"x.iff", &t, &none},
                  {nullptr, UP, {1, 1, 1}, false});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].layer, 0);
  EXPECT_EQ(out[0].uv, (std::array<float, 2>{63.5f / 256, 127.5f / 256}));
  EXPECT_EQ(out[1].uv, (std::array<float, 2>{0.5f / 256, 0.5f / 256}));
}

TEST(SceneMesh, SignTexturesByName) {
  struct Case {
    std::string_view name;
    bool retro;
  } cases[] = {
      {"SKYP.IFF", true}, {"skyp", true}, {"skyp2.iff", false}, {"_100M.iff", true}, {"", false}};
  // The match ignores case and the extension but needs the whole name: "skyp" fits and "skyp2.iff"
  // does not.
  for (const Case& c : cases) EXPECT_EQ(is_retro_texture(c.name), c.retro) << c.name;
}

TEST(SceneMesh, PropEnvCodes) {
  kelv_data::myo::Myo m;
  m.vertices = SQUARE;
  m.planes = UP;
  m.normals = {{0, 1, 0}};
  // The kind and the flag decide env together: 0x20 on kind 9 gives PROP_ENV, while 0x10 gives
  // SELF_LIT_ENV on kind 1 and nothing on kind 9. Quads take 6 vertices and triangles 3, so the
  // polygons start at 0, 6, 12 and 15.
  m.polygons = {poly(9, {0, 1, 2, 3}, 0x20), poly(9, {0, 1, 2, 3}, 0x10), poly(1, {0, 1, 2}, 0x10),
                poly(8, {0, 1, 2})};
  m.polygons[3].corner_normals = {0, 7, 0};
  SceneTextures t;
  const auto mesh = prop_mesh(m, t, {}, {1, 1, 1}, false);
  ASSERT_EQ(mesh.size(), 18u);
  EXPECT_EQ(mesh[0].env, PROP_ENV);
  EXPECT_EQ(mesh[6].env, 0);
  EXPECT_EQ(mesh[12].env, SELF_LIT_ENV);
  EXPECT_EQ(mesh[15].env, 0);
  // Vertex normals: a corner index past the list takes the face normal.
  EXPECT_EQ(mesh[16].normal, (Vec3{0, 1, -0.0f}));
}

TEST(SceneSheet, ValueReaders) {
  const auto s = sheet_of(
      "WorldBrightness 1.2 x 0.8 0.9\nCol1 1 2\nCol2 300 -5 7.9\nEmpty\nName  Oval   Park\n"
      "One nan 4\n");
  // Keys match in either case, and a word that is not a number is passed over: "1.2 x 0.8 0.9"
  // still gives three values. Col1 has just two, so the whole default is taken and not a mixture.
  EXPECT_EQ(key_triple(s, "worldbrightness", {1, 1, 1}), (Vec3{1.2f, 0.8f, 0.9f}));
  EXPECT_EQ(key_triple(s, "Col1", {5, 5, 5}), (Vec3{5, 5, 5}));
  const auto rgb = read_rgb3(s, "Col1", "col2", "Missing");
  EXPECT_EQ(rgb[0], (Rgb{0, 0, 0}));
  // Values are limited to a byte and cut, not rounded: 300 gives 255, -5 gives 0 and 7.9 gives 7.
  EXPECT_EQ(rgb[1], (Rgb{255, 0, 7}));
  EXPECT_EQ(rgb[2], (Rgb{0, 0, 0}));
  // The text "nan" is read as a number, so callers can receive a NaN; the default is for keys that
  // are absent.
  EXPECT_TRUE(std::isnan(key_float(s, "One", 2)));
  EXPECT_EQ(key_float(s, "Missing", 2), 2);
  // A key without a value counts as missing. The message repeats the key as the caller spelled it.
  EXPECT_EQ(required_value(s, "Empty").error(), "config key Empty missing");
  EXPECT_EQ(required_value(s, "BasePath").error(), "config key BasePath missing");
  // This reader returns the first word, while joined_values returns them all with single spaces
  // between, however many the sheet has.
  EXPECT_EQ(*required_value(s, "name"), "Oval");
  EXPECT_EQ(joined_values(s, "Name"), "Oval Park");
}

TEST(SceneGround, HeightNearLooksFiveCellsWide) {
  EXPECT_EQ(GroundGrid().height_near(1, 1), 0);
  const std::vector<kelv_data::Vec3> a = {{9.5f, 3, 1}}, b = {{13, 4, 1}},
                                     c = {{-0.1f, 5, 0}, {0.1f, 6, 0}};
  // The search covers the point's own cell and two on either side: from x = 1 it reaches the point
  // at 9.5, but not the one at 13, which gives the 0 of an empty grid below.
  EXPECT_EQ(GroundGrid(std::vector<std::span<const kelv_data::Vec3>>{a, b}).height_near(1, 1), 3);
  EXPECT_EQ(GroundGrid(std::vector<std::span<const kelv_data::Vec3>>{b}).height_near(1, 1), 0);
  const GroundGrid g(std::vector<std::span<const kelv_data::Vec3>>{c});
  // Cells are found by rounding down, so -0.1 falls in cell -1 and not together with 0.1 in cell
  // 0.
  EXPECT_EQ(g.cell(-1, 0).size(), 1u);
  EXPECT_EQ(g.cell(0, 0).size(), 1u);
  // A point in the last cell of the i32 range: its neighbours lie past it.
  const std::vector<kelv_data::Vec3> far = {{3e38f, 7, 0}};
  EXPECT_EQ(GroundGrid(std::vector<std::span<const kelv_data::Vec3>>{far}).height_near(3e38f, 0),
            7);
}

Halo halo_at(Vec3 c, Vec3 colour = {1, 1, 1}) {
  Halo h;
  // The ends lie 0.1 to either side of c, so c is the middle of the halo.
  h.p0 = {c[0] - 0.1f, c[1], c[2]};
  h.p1 = {c[0] + 0.1f, c[1], c[2]};
  h.colour = colour;
  return h;
}

TEST(SceneLamps, LightsMergeAndTakeTheirRangeFromTheirHeight) {
  // Ground points at y = 0 around x = 0..8, z = 0 (file coordinates).
  std::vector<kelv_data::Vec3> ground;
  for (int x = 0; x <= 40; ++x) ground.push_back({float(x), 0, 0});
  const GroundGrid g(std::vector<std::span<const kelv_data::Vec3>>{ground});
  const Halo pair[] = {halo_at({0, 3, 0}), halo_at({1.4f, 3, 0})};
  // Lamps 1.4 apart become one light and lamps 1.6 apart stay two, so the merging distance lies
  // between.
  EXPECT_EQ(lamp_lights(pair, g).size(), 1u);
  const Halo apart[] = {halo_at({0, 3, 0}), halo_at({1.6f, 3, 0})};
  EXPECT_EQ(lamp_lights(apart, g).size(), 2u);
  struct Case {
    Vec3 c;
    float range;
  } cases[] = {{{10, 3, 0}, 7.5f}, {{10, 12, 0}, 25}, {{10, 0.4f, 0}, 10}, {{10, 3, -30}, 10}};
  for (const Case& c : cases) {
    const Halo h[] = {halo_at(c.c, {1, 0.5f, 0})};
    const auto l = lamp_lights(h, g);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_FLOAT_EQ(l[0].range, c.range);
    EXPECT_EQ(l[0].colour, (Vec3{1, 0.5f, 0}));
  }
  // The limit is a shared setting, so it is put back at the end. The check in between is an EXPECT
  // and not an ASSERT, because a failure must not skip the restore.
  const float max = tune::load_f32(LAMP_RANGE_MAX);
  tune::store_f32(LAMP_RANGE_MAX, 5);
  const Halo high[] = {halo_at({10, 12, 0})};
  // With the upper limit set to 5, the lower bound of 6 wins.
  EXPECT_FLOAT_EQ(lamp_lights(high, g)[0].range, 6);
  tune::store_f32(LAMP_RANGE_MAX, max);
}

TEST(SceneLamps, RecordsBecomeHalosAndPropsGetHeadlamps) {
  kelv_test::TempDir dir;
  kelv_test::IlbmFile f{.width = 2,
                        .height = 1,
                        .planes = 1,
                        .indexes = {1, 1},
                        .cmap = std::vector<uint8_t>{0, 0, 0, 255, 128, 0}};
  dir.write_bytes("Cars/Textures/HALOWHIT.IFF", kelv_test::write_ilbm(f));
  SceneTextures t;
  // Indexed by a record's picture index: entry 0 has no picture, entry 1 does. The file was
  // written in upper case and is asked for in lower case, so the lookup must ignore case.
  const std::optional<uint32_t> table[] = {std::nullopt,
                                           file_layer(t, dir.path(), "cars/textures/halowhit.iff")};
  // Flags 2 and picture 1 make this record a valid halo. The two copies changed below each break
  // one of these conditions, so one halo is left of three.
  kelv_data::myo::Halo keep{2, 1, {1, 2, 3}, {4, 5, 6}, {255, 0, 51}};
  kelv_data::myo::Halo records[] = {keep, keep, keep};
  records[1].flags = 1;  // no halo bit
  records[2].index = 0;  // an absent picture
  const auto halos = halos_from_records(records, table, t.layers, 0.5f);
  ASSERT_EQ(halos.size(), 1u);
  EXPECT_EQ(halos[0].p0, (Vec3{1, 2, -3}));
  EXPECT_EQ(halos[0].p1, (Vec3{4, 5, -6}));
  // Colour bytes are divided by 255, so 51 becomes 0.2. The tint comes from the picture instead,
  // whose two pixels are both 255, 128, 0.
  EXPECT_FLOAT_EQ(halos[0].colour[2], 0.2f);
  EXPECT_EQ(halos[0].size, 0.5f);
  EXPECT_NEAR(halos[0].tint[1], 128 / 255.0f, 1e-6);

  const PropHeadlamps none = prop_headlamps("cone", t, dir.path());
  EXPECT_TRUE(none.halos.empty());
  const PropHeadlamps lamps = prop_headlamps("JE_SPINN", t, dir.path());
  ASSERT_EQ(lamps.halos.size(), 2u);
  EXPECT_EQ(lamps.forward, (Vec3{0, 0, 1}));
  EXPECT_NEAR(lamps.halos[0].p1[0] - lamps.halos[0].p0[0], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(lamps.halos[0].p0[2], 3.7f);
  EXPECT_EQ(lamps.halos[1].size, 0.2f);
  EXPECT_EQ(lamps.halos[1].flags, 2u);
}

}  // namespace
