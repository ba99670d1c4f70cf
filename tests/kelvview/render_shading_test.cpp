// Classic shading through the renderer: a hand-made scene is uploaded with
// the scene upload and drawn with the classic set into 64 x 64 targets; the
// pictures are checked by their properties.

#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::px;
using render_test::Px;

constexpr uint32_t N = 64;
constexpr float FAR = 100;

// Looking down -z from the origin; 90 degrees across, depth 0..1 (near 0.1).
Mat4 perspective() {
  const float n = 0.1f, f = FAR;
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
}

Vertex vtx(float x, float y, float z, std::array<float, 4> colour, float layer = -1,
           std::array<float, 2> uv = {0, 0}) {
  Vertex v;
  v.pos = {x, y, z};
  v.color = colour;
  v.layer = layer;
  v.uv = uv;
  v.normal = {0, 0, 1};
  return v;
}

// A quad facing the camera (+z), counter-clockwise seen from it; its
// corners span [x0, x1] x [y0, y1] at depth z, uv running 0..1 across.
void quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float z,
          std::array<float, 4> colour, float layer = -1) {
  auto v = [&](float x, float y, float u, float w) { return vtx(x, y, z, colour, layer, {u, w}); };
  for (const Vertex& c : {v(x0, y0, 0, 1), v(x1, y0, 1, 1), v(x1, y1, 1, 0), v(x0, y0, 0, 1),
                          v(x1, y1, 1, 0), v(x0, y1, 0, 0)})
    out.push_back(c);
}

// Screen pixel of a scene point (for choosing where to look).
std::pair<uint32_t, uint32_t> screen(float x, float y, float z) {
  float sx = x / -z, sy = y / -z;
  return {uint32_t((sx * 0.5f + 0.5f) * N), uint32_t((0.5f - sy * 0.5f) * N)};
}

// Layer 0: the left half see-through (alpha 0), the right half opaque white.
std::vector<uint8_t> keyed_layer() {
  std::vector<uint8_t> t(256 * 256 * 4, 255);
  for (size_t y = 0; y < 256; ++y)
    for (size_t x = 0; x < 128; ++x) t[(y * 256 + x) * 4 + 3] = 0;
  return t;
}

Globals view_globals() {
  Globals g;
  g.view_proj = perspective();
  g.params = {0, FAR, 1, 1};  // fog on, ending at the far plane
  g.fog = {1, 1, 1, 0};       // white fog
  g.obj_bright = {1, 1, 1, 0};
  g.gain = {1, 1, 1, 1};
  return g;
}

struct Draw {
  const char* pipeline;
  const VertexBuffer* buffer;  // none: a sky, drawn without a buffer
  uint32_t vertices = 3;       // of a sky
};

std::vector<uint8_t> render(const Globals& globals, std::vector<Draw> draws) {
  Gpu& g = gpu();
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&globals, sizeof globals));
  auto tex = render_test::target(N, N);
  auto depth = g.depth_target(N, N);
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.label = "test scene",
       .color_attachments = {{.view = tex.create_view(), .clear_value = {0, 0, 0, 1}}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
  pass.set_bind_group(0, g.scene()->groups.main);
  for (const Draw& d : draws) {
    pass.set_pipeline(std::string(d.pipeline) == "far" ? g.classic.far_silhouettes()[0]
                                                       : g.classic.get(d.pipeline));
    if (d.buffer) {
      pass.set_vertex_buffer(0, d.buffer->buffer);
      pass.draw(d.buffer->count);
    } else {
      pass.draw(d.vertices);
    }
  }
  pass.end();
  render_test::submit(enc);
  return render_test::read_rgba8(tex);
}

// The two-quad world: green near on the left, blue far on the right, a
// colour-keyed textured quad below, and a quad past the far test.
scene::Scene two_quads() {
  scene::Scene s;
  s.textures.push_back(keyed_layer());
  quad(s.world, -3, 0.5f, -0.5f, 3, -5, {0, 1, 0, 1});      // near, upper left
  quad(s.world, 10, 5, 40, 40, -45, {0, 0, 1, 1});          // far, upper right
  quad(s.world, -4, -4, 4, -0.5f, -5, {1, 0.5f, 0, 1}, 0);  // keyed, below
  return s;
}

TEST(RenderShading, TwoQuadsStandWhereTheyAreWithFogRisingWithDistance) {
  gpu().install_scene(two_quads());
  const SceneGpu& s = *gpu().scene();
  ASSERT_EQ(s.tris.count, 18u);
  auto img = render(view_globals(), {{"tris", &s.tris}});
  auto [nx, ny] = screen(-1.5f, 1.5f, -5);
  auto [fx, fy] = screen(20, 15, -45);
  Px near = px(img, N, nx, ny), far = px(img, N, fx, fy);
  // Near: sz = 0.05, no fog: pure green.
  EXPECT_EQ(near, (Px{0, 255, 0, 255}));
  // Far: sz = 0.45, half fogged (0.5): the blue is mixed with white.
  EXPECT_NEAR(far[2], 255, 1);
  EXPECT_NEAR(far[0], 128, 2);
  EXPECT_NEAR(far[1], 128, 2);
  // Nothing where no quad stands.
  EXPECT_EQ(px(img, N, 2, 2), (Px{0, 0, 0, 255}));
  // The fog falls with the fog switch.
  Globals clear = view_globals();
  clear.params[3] = 0;
  EXPECT_EQ(px(render(clear, {{"tris", &s.tris}}), N, fx, fy), (Px{0, 0, 255, 255}));
}

TEST(RenderShading, ColourKeyAndTexture) {
  gpu().install_scene(two_quads());
  const SceneGpu& s = *gpu().scene();
  auto img = render(view_globals(), {{"tris", &s.tris}});
  auto [lx, ly] = screen(-2.5f, -2, -5);  // left half of the keyed quad: see-through
  auto [rx, ry] = screen(2.5f, -2, -5);   // right half: white texel x orange
  EXPECT_EQ(px(img, N, lx, ly), (Px{0, 0, 0, 255}));
  EXPECT_EQ(px(img, N, rx, ry), (Px{255, 128, 0, 255}));
}

// A triangle whose corners all lie past 0.7 of the far plane is not drawn
// by "tris"; the far silhouette lays the fog colour over what lies behind,
// solid up to 0.8 of the far plane.
TEST(RenderShading, FarSilhouette) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  quad(sc.world, -60, -60, 60, 60, -78, {1, 0, 0, 1});  // sz 0.78: solid silhouette
  gpu().install_scene(sc);
  const SceneGpu& s = *gpu().scene();
  Globals g = view_globals();
  g.fog = {0.2f, 0.4f, 0.6f, 0};
  auto main_only = render(g, {{"tris", &s.tris}});
  EXPECT_EQ(px(main_only, N, 32, 32), (Px{0, 0, 0, 255}));
  auto with_far = render(g, {{"tris", &s.tris}, {"far", &s.tris}});
  EXPECT_EQ(px(with_far, N, 32, 32), (Px{51, 102, 153, 255}));
}

// A lit scene object: the object light (ambient plus a point light in front
// of it) brightens the vertex colour; without the light only the ambient
// term remains.
TEST(RenderShading, LitPropTakesItsPointLight) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  quad(sc.world, -2, -2, 2, 2, -4, {0.5f, 0.5f, 0.5f, 1});
  gpu().install_scene(sc);
  const SceneGpu& s = *gpu().scene();
  Globals g = view_globals();
  g.ambient = {0.2f, 0.2f, 0.2f, 1};  // lit draw
  g.myw_n = {0, 0, 0, 0};             // lights at the vertex, none in use
  auto dark = render(g, {{"tris", &s.tris}});
  g.myw_n[0] = 1;
  g.myw[0] = {0, 0, -3, 10};  // a light 1 m in front, range 10
  g.myw[1] = {1, 0.5f, 0.25f, 1};
  auto lit = render(g, {{"tris", &s.tris}});
  Px d = px(dark, N, 32, 32), l = px(lit, N, 32, 32);
  // Ambient only: 0.5 x 1.4 x 0.2 = 0.14.
  EXPECT_NEAR(d[0], 36, 2);
  EXPECT_EQ(d[0], d[1]);
  // At the corners the light is 3 m away and 71 degrees off the normal.
  EXPECT_GT(l[0], d[0] + 20);
  // The light's colour shows: red strongest, blue weakest.
  EXPECT_GT(l[0], l[1]);
  EXPECT_GT(l[1], l[2]);
  // The light fades with distance: the quad's corner is darker than its middle.
  EXPECT_LT(px(lit, N, 8, 8)[0], l[0]);
}

// Per-object light records: each vertex finds its record through "prop light
// records"; the record's origin lights the whole object alike.
TEST(RenderShading, ObjectLightRecords) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  quad(sc.world, -2, -2, 2, 2, -4, {0.5f, 0.5f, 0.5f, 1});
  gpu().install_scene(sc);
  Gpu& gp = gpu();
  std::vector<Vec4> record(PROP_REC);
  record[0] = {0, 0, -4, 1};   // origin at the quad's centre, one light
  record[1] = {0, 0, -3, 10};  // 1 m in front, range 10
  record[2] = {1, 1, 1, 1};
  record[PROP_REC - 1] = {1, 1, 1, 0};  // tint
  // Record 1 is left dark; the quad's vertices use record 0.
  gp.queue.write_buffer(gp.prop_lights, 0,
                        render_test::bytes_of(record.data(), record.size() * 16));
  std::vector<uint32_t> index(6, 0);
  gp.queue.write_buffer(gp.prop_of, 0, render_test::bytes_of(index.data(), index.size() * 4));
  Globals g = view_globals();
  g.ambient = {0.2f, 0.2f, 0.2f, 1};
  g.myw_n = {0, 2, 0, 0};
  auto img = render(g, {{"tris", &gp.scene()->tris}});
  // 0.5 x (1.4 x 0.2 + (1.5 + 1) x 0.4) = 0.64 everywhere on the quad.
  for (auto [x, y] : {std::pair{32u, 32u}, {18u, 18u}, {45u, 45u}})
    EXPECT_NEAR(px(img, N, x, y)[0], 163, 2);
}

// An env-mapped object polygon (code 9) multiplies its lit colour by the
// environment texture (layer env.y) at its sphere-map coordinates.
TEST(RenderShading, EnvMappedObject) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  std::vector<uint8_t> env(256 * 256 * 4, 255);
  for (size_t i = 0; i < 256 * 256; ++i) env[i * 4 + 1] = 128, env[i * 4 + 2] = 0;
  sc.textures.push_back(env);
  quad(sc.world, -2, -2, 0, 2, -4, {1, 1, 1, 1});
  quad(sc.world, 0, -2, 2, 2, -4, {1, 1, 1, 1});
  for (size_t i = 0; i < 6; ++i) sc.world[i].env = mesh::PROP_ENV;
  gpu().install_scene(sc);
  Globals g = view_globals();
  g.ambient = {1, 1, 1, 1};  // lit; 1.4 x ambient saturates the object light
  g.env = {0, 1, 0, 0};      // the env map in layer 1
  g.cam_pos = {0, 0, 0, 1};
  auto img = render(g, {{"tris", &gpu().scene()->tris}});
  EXPECT_EQ(px(img, N, 24, 32), (Px{255, 128, 0, 255}));    // env-mapped half
  EXPECT_EQ(px(img, N, 40, 32), (Px{255, 255, 255, 255}));  // plain half
}

// Hologram edges: HOLO x the edge strength, everywhere with clip mode 0 or 3,
// only inside the clip circle with mode 1 and only outside it with mode 2.
TEST(RenderShading, HologramEdgesFollowTheirClip) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  // A line segment pair across the view at the screen's middle row.
  sc.ai_line = {vtx(-10, 0.05f, -5, {1, 1, 1, 1}), vtx(10, 0.05f, -5, {1, 1, 1, 1})};
  gpu().install_scene(sc);
  const SceneGpu& s = *gpu().scene();
  ASSERT_EQ(s.lines.count, 2u);
  auto run = [&](float mode) {
    Globals g = view_globals();
    g.myw_n = {0, 0, mode, 1};
    g.sky_geom = {32, 32, 10, 1000};  // a circle of 10 px round the centre, its chord far below
    return render(g, {{"hologram edges", &s.lines}});
  };
  const uint32_t row = 31;
  for (float mode : {0.0f, 3.0f}) {
    auto img = run(mode);
    EXPECT_EQ(px(img, N, 32, row), (Px{64, 178, 255, 255})) << mode;
    EXPECT_EQ(px(img, N, 4, row), (Px{64, 178, 255, 255})) << mode;
  }
  auto inside = run(1);
  EXPECT_EQ(px(inside, N, 32, row), (Px{64, 178, 255, 255}));
  EXPECT_EQ(px(inside, N, 4, row), (Px{0, 0, 0, 255}));
  auto outside = run(2);
  EXPECT_EQ(px(outside, N, 32, row), (Px{0, 0, 0, 255}));
  EXPECT_EQ(px(outside, N, 4, row), (Px{64, 178, 255, 255}));
}

// Hell mode's ceiling: two quads from Globals.hell, mixing the sky's top and
// bottom colours by their rows' mix values.
TEST(RenderShading, HellCeiling) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  gpu().install_scene(sc);
  Globals g = view_globals();
  g.sky_top = {1, 0, 0, 0};
  g.sky_bottom = {0, 0, 1, 0};
  const std::array<std::array<float, 2>, 8> corners = {
      {{-1, 1}, {1, 1}, {1, 0}, {-1, 0}, {-1, 0}, {1, 0}, {1, -1}, {-1, -1}}};
  for (size_t k = 0; k < 8; ++k) {
    g.hell[2 * k] = {corners[k][0], corners[k][1], 1, 0};
    g.hell[2 * k + 1] = {0, 0, k < 4 ? 0.0f : 1.0f, 0};
  }
  auto img = render(g, {{"hell sky", nullptr, 12}});
  EXPECT_EQ(px(img, N, 32, 8), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(img, N, 32, 56), (Px{0, 0, 255, 255}));
}

// Halos add texel x colour; sparks glow at their head and fade to the tail.
TEST(RenderShading, HalosAndSparksAdd) {
  scene::Scene sc;
  sc.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  quad(sc.world, -2, -2, 2, 2, -4, {0.5f, 0.25f, 0, 1}, 0);
  gpu().install_scene(sc);
  const SceneGpu& s = *gpu().scene();
  auto once = render(view_globals(), {{"halos", &s.tris}});
  EXPECT_EQ(px(once, N, 32, 32), (Px{128, 64, 0, 255}));
  auto twice = render(view_globals(), {{"halos", &s.tris}, {"halos", &s.tris}});
  EXPECT_EQ(px(twice, N, 32, 32), (Px{255, 128, 0, 255}));
  // The quad's uv.x runs 0 (left, the tail) to 1 (right, the head).
  auto spark = render(view_globals(), {{"sparks", &s.tris}});
  EXPECT_GT(px(spark, N, 44, 32)[0], 3 * px(spark, N, 22, 32)[0]);
  EXPECT_EQ(px(spark, N, 2, 32), (Px{0, 0, 0, 255}));
}

// The sky band: above it the top colour, below it the bottom colour, inside
// it the classic sky picture.
TEST(RenderShading, SkyBand) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  sc.background = scene::Background{std::vector<uint8_t>(4 * 4 * 4, 0), 4, 4};
  for (size_t i = 0; i < 16; ++i)
    sc.background->pixels[i * 4 + 1] = 200, sc.background->pixels[i * 4 + 3] = 255;
  gpu().install_scene(sc);
  Globals g = view_globals();
  g.sky_top = {1, 0, 0, 0};
  g.sky_bottom = {0, 0, 1, 0};
  g.sky_geom = {0.25f, 0.5f, 0, 1};  // the band covers the middle half of the screen
  auto img = render(g, {{"sky", nullptr}});
  EXPECT_EQ(px(img, N, 32, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(img, N, 32, 32), (Px{0, 200, 0, 255}));
  EXPECT_EQ(px(img, N, 32, 60), (Px{0, 0, 255, 255}));
}

// A world of 187,246 vertices goes up in three slices; the only visible
// triangle lies in the last one and draws.
TEST(RenderShading, SlicedBufferDraws) {
  scene::Scene sc;
  sc.textures.push_back(keyed_layer());
  sc.world.assign(187246 - 6 - 1, vtx(0, 0, -5, {0, 0, 0, 1}));  // degenerate triangles
  quad(sc.world, -1, -1, 1, 1, -5, {1, 1, 0, 1});
  sc.world.push_back(vtx(0, 0, -5, {0, 0, 0, 1}));  // trailing: no triangle
  ASSERT_EQ(sc.world.size(), 187246u);
  gpu().install_scene(sc);
  auto img = render(view_globals(), {{"tris", &gpu().scene()->tris}});
  EXPECT_EQ(px(img, N, 32, 32), (Px{255, 255, 0, 255}));
}

}  // namespace
}  // namespace kelvview::render
