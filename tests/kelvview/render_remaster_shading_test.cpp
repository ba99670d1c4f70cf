// Remaster shading through the remaster set: small hand-made scenes drawn
// into 64 x 64 targets (a top-down orthographic view over the ground, or a
// perspective view down -z), checked by their properties: car shadows on
// the world and on lit objects, the sky's ambient, per-vertex light, the
// HDR surface limit, retro-reflective signs and the paint finishes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/probes/cache.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::px;
using render_test::Px;

constexpr uint32_t N = 64;

Vertex vtx(std::array<float, 3> p, std::array<float, 4> colour, std::array<float, 3> n,
           float env = 0) {
  Vertex v;
  v.pos = p;
  v.color = colour;
  v.layer = -1;
  v.normal = n;
  v.env = env;
  return v;
}

// A horizontal quad at height y over [x0, x1] x [z0, z1], facing up (its
// front seen in the top-down view).
void ground(std::vector<Vertex>& out, float x0, float z0, float x1, float z1, float y,
            std::array<float, 4> colour, float env = 0) {
  auto v = [&](float x, float z) { return vtx({x, y, z}, colour, {0, 1, 0}, env); };
  for (const Vertex& c : {v(x0, z1), v(x1, z0), v(x1, z1), v(x0, z1), v(x0, z0), v(x1, z0)})
    out.push_back(c);
}

// A quad facing +z at depth z over [x0, x1] x [y0, y1] with normal n.
void wall(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float z,
          std::array<float, 4> colour, std::array<float, 3> n = {0, 0, 1}, float env = 0) {
  auto v = [&](float x, float y) { return vtx({x, y, z}, colour, n, env); };
  for (const Vertex& c : {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)})
    out.push_back(c);
}

// Looking straight down from height h over a square of half side r; depth
// 0..1 over d metres below h. The same matrix serves as a shadow map's.
Mat4 top_down(float r, float h, float d) {
  return {1 / r, 0, 0, 0, 0, 0, -1 / d, 0, 0, 1 / r, 0, 0, 0, 0, h / d, 1};
}

// Looking down -z from the origin, 90 degrees across, near 0.1, far 100.
Mat4 perspective() {
  const float n = 0.1f, f = 100;
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
}

// The pixel over world point (x, z) in the top-down view of half side r.
std::pair<uint32_t, uint32_t> below(float x, float z, float r) {
  return {uint32_t((x / r * 0.5f + 0.5f) * N), uint32_t((0.5f - z / r * 0.5f) * N)};
}

gpu::Buffer vertex_buffer(const std::vector<Vertex>& v) {
  return gpu().device.create_buffer_init(
      {.label = "test vertices",
       .size = v.size() * sizeof(Vertex),
       .usage = gpu::BufferUsage::Vertex},
      render_test::bytes_of(v.data(), v.size() * sizeof(Vertex)));
}

void install_empty_scene() {
  if (gpu().scene()) return;
  scene::Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  gpu().install_scene(s);
}

struct Draw {
  const Globals* globals;  // the view's, or a lit object's (car globals 0)
  std::vector<Vertex> vertices;
};

struct View {
  Globals globals;
  ShadowU shadow{};
  std::vector<Vertex> casters;  // drawn into the car shadow map first
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
};

Globals base_globals(uint32_t flags) {
  Globals g;
  g.params = {0, 100, 1, 0};  // fog off
  g.gain = {1, 1, 1, 1};
  g.obj_bright = {1, 1, 1, 0};
  g.env = {0, 0, 0, float(flags)};
  g.lamp_n = {0, 0.9f, 0.7f, 1};
  return g;
}

// Draws the view and returns the target's texels as floats (rgba).
std::vector<float> render(const View& v, const std::vector<Draw>& draws) {
  Gpu& g = gpu();
  install_empty_scene();
  const SceneGpu& s = *g.scene();
  ShadowMap& car = g.init_car_shadow();
  g.queue.write_buffer(car.uniform, 0, render_test::bytes_of(&v.shadow, sizeof v.shadow));
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&v.globals, sizeof v.globals));
  auto enc = g.device.create_command_encoder();
  {
    // The caster pass (cleared even without casters).
    auto pass = enc.begin_render_pass(
        {.label = "car shadow",
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = car.view}});
    gpu::Buffer buf;
    if (!v.casters.empty()) {
      buf = vertex_buffer(v.casters);
      pass.set_pipeline(car.caster);
      pass.set_bind_group(0, s.groups.main);
      pass.set_bind_group(1, g.anisotropic[0]);
      pass.set_bind_group(2, car.caster_group);
      pass.set_vertex_buffer(0, buf);
      pass.draw(uint32_t(v.casters.size()));
    }
    pass.end();
  }
  const PipelineSet& set = g.init_pipelines_for(v.format, 1);
  using U = gpu::TextureUsage;
  auto tex = g.device.create_texture({.label = "test target",
                                      .size = {N, N, 1},
                                      .format = v.format,
                                      .usage = U::RenderAttachment | U::CopySrc});
  auto depth = g.depth_target(N, N);
  std::vector<gpu::Buffer> keep;
  {
    auto pass = enc.begin_render_pass(
        {.label = "test scene",
         .color_attachments = {{.view = tex.create_view(), .clear_value = {0, 0, 0, 1}}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
    pass.set_pipeline(set.get("tris"));
    pass.set_bind_group(1, g.anisotropic[0]);
    pass.set_bind_group(2, car.group);
    for (const Draw& d : draws) {
      bool own = d.globals != &v.globals;
      if (own) {
        g.queue.write_buffer(g.car_globals[0], 0,
                             render_test::bytes_of(d.globals, sizeof(Globals)));
      }
      pass.set_bind_group(0, own ? s.groups.cars[0] : s.groups.main);
      keep.push_back(vertex_buffer(d.vertices));
      pass.set_vertex_buffer(0, keep.back());
      pass.draw(uint32_t(d.vertices.size()));
    }
    pass.end();
  }
  // Read back.
  uint32_t bpp = v.format == HDR ? 8 : 4;
  uint32_t row = (N * bpp + 255) / 256 * 256;
  auto buf =
      g.device.create_buffer({.label = "test readback",
                              .size = uint64_t(row) * N,
                              .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  enc.copy_texture_to_buffer({.texture = tex},
                             {.buffer = buf, .layout = {.bytes_per_row = row, .rows_per_image = N}},
                             {N, N, 1});
  auto index = g.queue.submit(enc.finish());
  buf.map_async(gpu::MapMode::Read, 0, buf.size(), [](gpu::MapAsyncStatus) {});
  g.device.poll(true, index);
  auto range = buf.get_mapped_range();
  std::vector<float> out;
  for (uint32_t y = 0; y < N; ++y) {
    for (uint32_t x = 0; x < N * 4; ++x) {
      const uint8_t* p = range.data() + size_t(y) * row;
      if (bpp == 4) {
        out.push_back(p[x] / 255.0f);
      } else {
        uint16_t h;
        std::memcpy(&h, p + x * 2, 2);
        int e = (h >> 10) & 31, m = h & 1023;
        float f = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 1024), e - 25);
        out.push_back((h & 0x8000) ? -f : f);
      }
    }
  }
  buf.unmap();
  return out;
}

std::array<float, 3> at(const std::vector<float>& img, std::pair<uint32_t, uint32_t> p) {
  size_t i = (size_t(p.second) * N + p.first) * 4;
  return {img[i], img[i + 1], img[i + 2]};
}

constexpr float R = 8, H = 10;
constexpr uint32_t SHADOW = flag::SHADOW;

// The top-down view over a pre-lit ground of 0.8 grey with a caster quad
// over [-1, 1] x [-1, 1] at 2 m and one across the map's edge at x 3..7;
// the shadow map covers [-4, 4] x [-4, 4] to `range` metres below 10 m.
View shadow_view(float range, float overhead) {
  View v;
  v.globals = base_globals(SHADOW);
  v.globals.view_proj = top_down(R, H, 20);
  v.globals.cam_pos = {0, H, 0, 1};
  v.globals.sun = {1, 1, 1, 0};
  v.globals.ambient = {0.2f, 0.2f, 0.2f, 0};
  v.globals.sun_dir = {0, 1, 0, 0};
  v.shadow.vp = top_down(4, H, range);
  v.shadow.p = {range, 1.0f / SHADOW_SIZE, 0.001f, overhead};
  ground(v.casters, -1, -1, 1, 1, 2, {1, 1, 1, 1});
  ground(v.casters, 3, -1, 7, 1, 2, {1, 1, 1, 1});
  return v;
}

TEST(RenderRemasterShading, CarShadowDarkensTheWorldWithinTheMapAndItsDepthRange) {
  std::vector<Vertex> world;
  ground(world, -8, -8, 8, 8, 0, {0.8f, 0.8f, 0.8f, 1});
  struct Case {
    float range, overhead;
    float under;  // the ground under the first caster
  };
  // share = 1 / 1.201: dark = min(1.25, 0.6) = 0.6; overhead: 0.55.
  for (Case c : {Case{12, 0, 0.8f * 0.4f}, Case{9, 0, 0.8f}, Case{12, 0.01f, 0.8f * 0.45f}}) {
    View v = shadow_view(c.range, c.overhead);
    auto img = render(v, {{&v.globals, world}});
    EXPECT_NEAR(at(img, below(0, 0, R))[0], c.under, 0.02f) << c.range << " " << c.overhead;
    // Beside the casters: lit.
    EXPECT_NEAR(at(img, below(-2.5f, 2.5f, R))[0], 0.8f, 0.01f);
    // Inside the map near its edge the shadow holds; past the edge it is gone.
    if (c.range == 12 && c.overhead == 0) {
      EXPECT_NEAR(at(img, below(3.4f, 0, R))[0], 0.32f, 0.03f);
      EXPECT_NEAR(at(img, below(5.5f, 0, R))[0], 0.8f, 0.01f);
    }
  }
}

TEST(RenderRemasterShading, OverheadShadowLeavesLitObjectsAlone) {
  std::vector<Vertex> prop;
  ground(prop, -2, -2, 2, 2, 0, {0.5f, 0.5f, 0.5f, 1});
  std::array<float, 3> lit_with{}, lit_without{};
  for (float overhead : {0.0f, 0.01f}) {
    View v = shadow_view(12, overhead);
    Globals obj = v.globals;
    obj.ambient[3] = 1;
    obj.env[3] = float(SHADOW | flag::PIXEL_LIGHT);
    auto img = render(v, {{&obj, prop}});
    View plain = v;
    plain.casters.clear();
    auto ref = render(plain, {{&obj, prop}});
    lit_with = at(img, below(0, 0, R));
    lit_without = at(ref, below(0, 0, R));
    if (overhead > 0) {
      EXPECT_NEAR(lit_with[0], lit_without[0], 0.005f);
    } else {
      EXPECT_LT(lit_with[0], lit_without[0] - 0.1f);  // the sun's share is shadowed
    }
  }
}

// One SH term: the same ambient for every normal; sun and lights off.
TEST(RenderRemasterShading, SkyOfOneTermLightsEveryNormalAlike) {
  View v;
  v.globals = base_globals(flag::PIXEL_LIGHT);
  v.globals.view_proj = perspective();
  Globals obj = v.globals;
  obj.ambient = {0.9f, 0.1f, 0.1f, 1};  // replaced by the sky
  obj.sky_sh[0] = {0.25f, 0.25f, 0.25f, 1};
  std::vector<Vertex> quads;
  const float s = 0.7071f;
  wall(quads, -3, -1, -1, 1, -5, {1, 1, 1, 1}, {0, 0, 1});
  wall(quads, 1, -1, 3, 1, -5, {1, 1, 1, 1}, {s, s, 0});
  wall(quads, -1, 1.5f, 1, 3, -5, {1, 1, 1, 1}, {0, -1, 0});
  auto img = render(v, {{&obj, quads}});
  float want = std::pow(0.25f, 1 / 2.2f);
  for (auto p : {std::pair<uint32_t, uint32_t>{19, 32}, {44, 32}, {32, 18}})
    for (float c : at(img, p)) EXPECT_NEAR(c, want, 0.01f) << p.first << "," << p.second;
}

// The local light's lookup in a baked volume: a lit ground under a bridge
// deck gets less of the sky and none of the sun (straight overhead) than the
// same ground in the open; at the volume's strength 0 the two are alike.
TEST(RenderRemasterShading, LocalLightDarkensTheGroundUnderABridge) {
  using probes::Bvh;
  std::vector<Bvh::Tri> tris;
  std::vector<probes::V3> normals;
  auto quad = [&](float z0, float z1, float y, bool up) {
    const probes::V3 a{-16, y, z0}, b{-16, y, z1}, c{16, y, z1}, d{16, y, z0};
    auto tri = [&](probes::V3 p, probes::V3 q, probes::V3 r) {
      tris.push_back({p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]});
      normals.push_back({0, up ? 1.0f : -1.0f, 0});
    };
    if (up)
      tri(a, b, c), tri(a, c, d);
    else
      tri(a, c, b), tri(a, d, c);
  };
  quad(-16, 16, -0.5f, true);  // the road
  quad(-4, 4, 5, true);        // the deck, seen from above and below
  quad(-4, 4, 5, false);
  probes::ProbeGrid grid;
  for (int32_t x = -2; x < 2; ++x)
    for (int32_t z = -2; z < 2; ++z) grid.bricks.push_back({x, 0, z});
  std::vector<Bvh::Tri> albedo(tris.size());
  for (auto& a : albedo) a.fill(0.5f);
  const auto input = probes::ProbeInput::from_parts(
      Bvh(std::move(tris), std::move(albedo), std::move(normals)), std::move(grid));
  const std::atomic<bool> cancel{false};
  const auto baked = probes::bake(input, input.grid, {0, 1, 0}, 2, cancel);
  ASSERT_TRUE(baked);
  const auto volume = probes::pack_volume(*baked);
  ASSERT_TRUE(volume);
  install_empty_scene();
  LocalLight::upload(gpu(), *volume, false, LocalLight::Clock::now());
  ASSERT_TRUE(gpu().scene()->local.bound);

  std::vector<Vertex> prop;
  ground(prop, -16, -16, 16, 16, 0.5f, {1, 1, 1, 1});
  std::array<std::array<float, 3>, 2> under{}, open{};
  for (int strength = 0; strength < 2; ++strength) {
    View v;
    v.globals = base_globals(flag::PIXEL_LIGHT);
    v.globals.view_proj = top_down(16, H, 20);
    Globals obj = v.globals;
    obj.ambient = {0, 0, 0, 1};
    obj.sky_sh[0] = {0.25f, 0.25f, 0.25f, 1};
    obj.sun = {0.5f, 0.5f, 0.5f, 0};
    obj.sun_dir = {0, 1, 0, 0};
    obj.local = {float(strength), 0, 1, 0};
    obj.local_box = {float(volume->origin[0]), float(volume->origin[1]), float(volume->origin[2]),
                     0};
    const auto img = render(v, {{&obj, prop}});
    under[strength] = at(img, below(1, 1, 16));
    open[strength] = at(img, below(1, 12, 16));
  }
  EXPECT_NEAR(under[0][0], open[0][0], 0.005f);
  EXPECT_NEAR(open[1][0], open[0][0], 0.05f);  // the open ground keeps most of its light
  EXPECT_LT(under[1][0], open[1][0] - 0.2f);
}

// Per-pixel light off: the lit object takes its light per vertex (a point
// light over the middle lights the corners alike and the middle is their
// mix), while per pixel the middle is brightest; the world does not change.
TEST(RenderRemasterShading, PerPixelLightOffGivesTheVertexLight) {
  std::vector<Vertex> prop, world;
  wall(prop, -2, -2, 2, 2, -5, {0.5f, 0.5f, 0.5f, 1});
  wall(world, -4, -4, 4, 4, -8, {0.3f, 0.6f, 0.9f, 1});
  std::array<std::vector<float>, 2> img;
  for (int pixel = 0; pixel < 2; ++pixel) {
    View v;
    v.globals = base_globals(pixel ? flag::PIXEL_LIGHT : 0);
    v.globals.view_proj = perspective();
    Globals obj = v.globals;
    obj.ambient = {0.1f, 0.1f, 0.1f, 1};
    obj.myw_n = {1, 0, 0, 0};
    obj.myw[0] = {0, 0, -4.5f, 3};
    obj.myw[1] = {1, 1, 1, 1};
    img[pixel] = render(v, {{&v.globals, world}, {&obj, prop}});
  }
  std::pair<uint32_t, uint32_t> mid{32, 32}, corner{21, 21}, sky{17, 17};
  EXPECT_GT(at(img[1], mid)[0], at(img[0], mid)[0] + 0.1f);
  EXPECT_NEAR(at(img[0], mid)[0], at(img[0], corner)[0], 0.03f);
  EXPECT_EQ(at(img[0], sky), at(img[1], sky));
  EXPECT_NEAR(at(img[0], sky)[2], 0.9f, 0.01f);
}

// In HDR a surface colour of 3 is limited to 1 + 2 / 11 = 1.18 (before the
// linear output); nothing passes 1.2.
TEST(RenderRemasterShading, SurfaceLimitInHdr) {
  View v;
  v.format = HDR;
  v.globals = base_globals(flag::PIXEL_LIGHT | flag::LINEAR);
  v.globals.view_proj = perspective();
  Globals obj = v.globals;
  obj.ambient = {0, 0, 0, 1};
  obj.sky_sh[0] = {1, 1, 1, 1};
  std::vector<Vertex> quads;
  wall(quads, -3, -1, -1, 1, -5, {3, 3, 3, 1});
  wall(quads, 1, -1, 3, 1, -5, {100, 100, 100, 1});
  auto img = render(v, {{&obj, quads}});
  EXPECT_NEAR(at(img, {19, 32})[0], std::pow(1 + 2.0f / 11, 2.2f), 0.01f);
  float top = at(img, {44, 32})[0];
  EXPECT_GT(top, std::pow(1.19f, 2.2f));
  EXPECT_LT(top, std::pow(1.2f, 2.2f));
}

// A headlight at the eye lights a retro-reflective sign 20 m ahead; the
// same sign at 150 m, beyond the sign's reach, gets nothing.
TEST(RenderRemasterShading, RetroReflectionReachesOnlyNearSigns) {
  for (float z : {-20.0f, -150.0f}) {
    std::vector<Vertex> sign;
    float h = -z * 0.2f;
    wall(sign, -h, -h, h, h, z, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 1}, 8);
    std::array<std::array<float, 3>, 2> c;
    for (int on = 0; on < 2; ++on) {
      View v;
      v.globals = base_globals(flag::PIXEL_LIGHT);
      v.globals.view_proj = perspective();
      v.globals.spot_n = {float(on), 0, 0, 0};
      v.globals.spots[0] = {0, 0.2f, 0, 400};
      v.globals.spots[1] = {1, 1, 1, 0};  // a headlight
      v.globals.spots[2] = {0, 0, -1, 0};
      v.globals.spots[3] = {0, 1, 0, -1};
      c[on] = at(render(v, {{&v.globals, sign}}), {32, 32});
    }
    if (z == -20.0f) {
      EXPECT_GT(c[1][0], c[0][0] + 0.2f);
    } else {
      EXPECT_NEAR(c[1][0], c[0][0], 0.01f);
    }
  }
}

// The paint finishes, evaluated by a small fragment shader over the scene
// module: a white pearl turns pink-gold at the silhouette, a black one
// stays uncoloured there, and both keep their own colour facing the eye.
TEST(RenderRemasterShading, PearlTurnsWhiteTowardsPinkGoldAndKeepsBlackNeutral) {
  Gpu& g = gpu();
  std::string code = shaders::scene_source() + R"(
@vertex
fn vs_test(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
}

@fragment
fn fs_test(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  let k = u32(pos.x);
  let zone = select(vec3<f32>(0.0), vec3<f32>(1.0), (k & 1u) == 1u);
  var t = 1.0;
  if (k >= 2u) {
    t = 0.05;
  }
  let n = vec3<f32>(0.0, 0.0, 1.0);
  let v = vec3<f32>(sqrt(1.0 - t * t), 0.0, t);
  let z = vec3<f32>(0.0);
  let c = finish_shade(finish_of(2u), zone, n, v, normalize(v + n), vec3<f32>(1.0), z,
                       vec3<f32>(0.5), vec3<f32>(0.5), 1.0, z);
  return vec4<f32>(c, 1.0);
}
)";
  auto module = g.device.create_shader_module({.label = "paint test", .code = code});
  auto layout = g.device.create_bind_group_layout({.label = "empty"});
  auto pipeline = fullscreen_pipeline(g.device, "paint test", module, layout, "vs_test", "fs_test",
                                      HDR, std::nullopt);
  using U = gpu::TextureUsage;
  auto tex = g.device.create_texture({.label = "paint",
                                      .size = {4, 1, 1},
                                      .format = HDR,
                                      .usage = U::RenderAttachment | U::CopySrc});
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass({.color_attachments = {{.view = tex.create_view()}}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, g.device.create_bind_group({.layout = layout}));
  pass.draw(3);
  pass.end();
  auto buf = g.device.create_buffer(
      {.size = 256, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  enc.copy_texture_to_buffer({.texture = tex},
                             {.buffer = buf, .layout = {.bytes_per_row = 256, .rows_per_image = 1}},
                             {4, 1, 1});
  auto index = g.queue.submit(enc.finish());
  buf.map_async(gpu::MapMode::Read, 0, 256, [](gpu::MapAsyncStatus) {});
  g.device.poll(true, index);
  auto range = buf.get_mapped_range();
  std::array<std::array<float, 3>, 4> c;
  for (size_t k = 0; k < 4; ++k) {
    for (size_t ch = 0; ch < 3; ++ch) {
      uint16_t h;
      std::memcpy(&h, range.data() + k * 8 + ch * 2, 2);
      int e = (h >> 10) & 31, m = h & 1023;
      c[k][ch] = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 1024), e - 25);
    }
  }
  buf.unmap();
  // Facing the eye: black and white keep their colour (no tint).
  for (size_t k : {0u, 1u}) {
    EXPECT_NEAR(c[k][0], c[k][1], 0.01f) << k;
    EXPECT_NEAR(c[k][1], c[k][2], 0.01f) << k;
  }
  // At the silhouette: the black pearl stays neutral, the white one turns
  // warm (red over green over blue).
  EXPECT_NEAR(c[2][0], c[2][1], 0.01f);
  EXPECT_NEAR(c[2][1], c[2][2], 0.01f);
  EXPECT_GT(c[3][0], c[3][1] + 0.05f);
  EXPECT_GT(c[3][1], c[3][2]);
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
