// The frame renderer in the classic look: hand-made scenes drawn through
// Gpu::draw_frame into small targets (64 x 64 to 160 x 100) on llvmpipe and
// checked by their properties: where things project, fog and far
// silhouettes, viewports and the mirror, halos and particles, motion blur
// history, the view kinds (in both looks) and the faults a frame can carry.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::px;
using render_test::Px;

constexpr std::array<float, 4> GREEN = {0, 1, 0, 1};
constexpr std::array<float, 4> RED = {1, 0, 0, 1};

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

// A quad facing +z, counter-clockwise seen from +z: [x0, x1] x [y0, y1] at z.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, float z,
                         std::array<float, 4> colour, float layer = -1) {
  auto v = [&](float x, float y, float u, float w) { return vtx(x, y, z, colour, layer, {u, w}); };
  return {v(x0, y0, 0, 1), v(x1, y0, 1, 1), v(x1, y1, 1, 0),
          v(x0, y0, 0, 1), v(x1, y1, 1, 0), v(x0, y1, 0, 0)};
}

void append(std::vector<Vertex>& out, const std::vector<Vertex>& in) {
  out.insert(out.end(), in.begin(), in.end());
}

// Layer 0 opaque white; layer 1 the same (halos and smoke read it).
scene::Scene base_scene() {
  scene::Scene s;
  s.textures.assign(2, std::vector<uint8_t>(256 * 256 * 4, 255));
  s.sky_top = {0, 0, 1};     // blue above the horizon
  s.sky_bottom = {0, 0, 0};  // black below
  s.cue_colour = {1, 1, 1};  // white fog
  s.view_distance = 100;
  return s;
}

struct Shot {
  uint32_t w = 64, h = 64;
  Camera camera{};
  RemasterView view{};
  Frame frame{};
};

struct Picture {
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  Px at(float x, float y) const { return px(pixels, w, uint32_t(x), uint32_t(y)); }
};

// Fills the target with one colour.
void clear_to(const gpu::Texture& tex, gpu::Color colour) {
  auto enc = gpu().device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.label = "test clear",
       .color_attachments = {{.view = tex.create_view(), .clear_value = colour}}});
  pass.end();
  render_test::submit(enc);
}

// Draws the shots in order into one target (cleared to magenta first) and reads it.
Picture draw(const std::vector<const Shot*>& shots, const gpu::Texture* keep = nullptr) {
  Gpu& g = gpu();
  const Shot& first = *shots.front();
  gpu::Texture tex = keep ? *keep : render_test::target(first.w, first.h);
  if (!keep) clear_to(tex, {1, 0, 1, 1});
  auto depth = g.depth_target(std::max(first.w, 1u), std::max(first.h, 1u));
  auto enc = g.device.create_command_encoder();
  for (const Shot* s : shots)
    g.draw_frame(enc, tex.create_view(), depth, s->w, s->h, s->camera, s->view, s->frame);
  render_test::submit(enc);
  return {render_test::read_rgba8(tex), tex.width(), tex.height()};
}

Picture draw(const Shot& shot) {
  return draw(std::vector<const Shot*>{&shot});
}

// Centre of the pixels whose colour is exactly `c`, and how many there are.
std::pair<std::array<float, 2>, int> centroid(const Picture& p, Px c) {
  double sx = 0, sy = 0;
  int n = 0;
  for (uint32_t y = 0; y < p.h; ++y)
    for (uint32_t x = 0; x < p.w; ++x)
      if (p.at(float(x), float(y)) == c) sx += x + 0.5, sy += y + 0.5, ++n;
  if (n == 0) return {{-1, -1}, 0};
  return {{float(sx / n), float(sy / n)}, n};
}

// The name plates' formula, written out independently of the renderer.
std::array<float, 2> plate(const Camera& c, float fov, float w, float h, std::array<float, 3> p) {
  const float cy = std::cos(c.yaw), sy = std::sin(c.yaw), cp = std::cos(c.pitch),
              sp = std::sin(c.pitch);
  const float f[3] = {sy * cp, sp, -cy * cp};
  const float r[3] = {cy, 0, sy};
  const float u[3] = {-sy * sp, cp, cy * sp};
  float d[3], depth = 0, x = 0, y = 0;
  for (int i = 0; i < 3; ++i) d[i] = p[i] - c.eye[i];
  for (int i = 0; i < 3; ++i) depth += f[i] * d[i], x += r[i] * d[i], y += u[i] * d[i];
  const float focal =
      std::min(w / 2, 2 * h / 3) * c.zoom / std::tan(fov * std::numbers::pi_v<float> / 360);
  return {w / 2 + focal * x / depth, h / 2 - focal * y / depth};
}

// A small quad facing the eye around point p.
std::vector<Vertex> marker(const Camera& c, std::array<float, 3> p, float half,
                           std::array<float, 4> colour) {
  const CameraAxes a = camera_axes(c);
  auto at = [&](float sx, float sy) {
    return vtx(p[0] + half * (sx * a.right[0] + sy * a.up[0]),
               p[1] + half * (sx * a.right[1] + sy * a.up[1]),
               p[2] + half * (sx * a.right[2] + sy * a.up[2]), colour);
  };
  return {at(-1, -1), at(1, -1), at(1, 1), at(-1, -1), at(1, 1), at(-1, 1)};
}

TEST(RenderFrame, CameraLookingHeadsAlongTheDirection) {
  const Camera c = camera_looking({1, 2, 3}, {1, 5, 0});
  EXPECT_EQ(c.eye, (std::array<float, 3>{1, 2, 3}));
  EXPECT_FLOAT_EQ(c.yaw, std::numbers::pi_v<float> / 2);
  EXPECT_EQ(c.pitch, 0);
  EXPECT_EQ(c.roll, 0);
  EXPECT_EQ(c.zoom, 1);
  EXPECT_EQ(c.far_scale, 1);
  EXPECT_EQ(camera_looking({}, {0, 0, -1}).yaw, 0);
}

// A green quad at a point lands where the name-plate formula puts the point,
// within a pixel, in pictures wider and narrower than 4:3, with zoom, yaw,
// pitch and field of view varied.
TEST(RenderFrame, QuadProjectsWhereTheNamePlateFormulaSays) {
  struct Case {
    uint32_t w, h;
    float fov, zoom, yaw, pitch;
    std::array<float, 3> point;
  };
  const Case cases[] = {
      {64, 64, 90, 1, 0, 0, {0, 0, -5}},
      {160, 100, 90, 1, 0, 0, {1.5f, 0.5f, -6}},
      {100, 160, 90, 1, 0.3f, 0, {1, -1, -5}},
      {160, 100, 60, 1.5f, -0.4f, 0.2f, {-2, 1, -5}},
      {64, 64, 75, 1, 2.0f, -0.25f, {6, -1.5f, 2}},
      {160, 100, 110, 0.8f, 3.0f, 0.1f, {1, 0, 8}},
  };
  for (const Case& k : cases) {
    scene::Scene sc = base_scene();
    Shot s;
    s.w = k.w, s.h = k.h;
    s.camera.yaw = k.yaw, s.camera.pitch = k.pitch, s.camera.zoom = k.zoom;
    s.view.fov_x = k.fov;
    sc.world = marker(s.camera, k.point, 0.12f, GREEN);
    gpu().install_scene(sc);
    s.frame.scene = &sc;
    const Picture p = draw(s);
    const auto [c, n] = centroid(p, {0, 255, 0, 255});
    const auto want = plate(s.camera, k.fov, float(k.w), float(k.h), k.point);
    const auto api = project_point(s.camera, k.fov, float(k.w), float(k.h), k.point);
    ASSERT_GT(n, 0) << k.w << "x" << k.h << " yaw " << k.yaw;
    EXPECT_NEAR(c[0], want[0], 1.0) << k.w << "x" << k.h << " yaw " << k.yaw;
    EXPECT_NEAR(c[1], want[1], 1.0) << k.w << "x" << k.h << " yaw " << k.yaw;
    ASSERT_TRUE(api);
    EXPECT_NEAR((*api)[0], want[0], 1e-3);
    EXPECT_NEAR((*api)[1], want[1], 1e-3);
  }
}

// Above the horizon the sky's top colour, below it the bottom colour; a
// pitched camera moves the horizon.
TEST(RenderFrame, SkyBandFollowsThePitch) {
  scene::Scene sc = base_scene();
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  Picture level = draw(s);
  EXPECT_EQ(level.at(32, 20), (Px{0, 0, 255, 255}));
  EXPECT_EQ(level.at(32, 44), (Px{0, 0, 0, 255}));
  s.camera.pitch = -0.5f;  // looking down: the horizon rises
  Picture down = draw(s);
  EXPECT_EQ(down.at(32, 20), (Px{0, 0, 0, 255}));
  EXPECT_EQ(down.at(32, 4), (Px{0, 0, 255, 255}));
}

// The classic fog: none near, half way at 45 % of the far plane, and the far
// silhouette in the fog colour at 78 % of it; the player's view distance
// pushes the far plane out, the fog switch turns the fog off.
TEST(RenderFrame, ClassicFogAndFarSilhouettes) {
  scene::Scene sc = base_scene();
  append(sc.world, quad(-3, 0.5f, -0.5f, 3, -5, GREEN));     // near, upper left
  append(sc.world, quad(10, 5, 40, 40, -45, {0, 0, 1, 1}));  // 45 m, upper right
  append(sc.world, quad(-70, -70, 70, -5, -78, RED));        // 78 m, below
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  const auto near_px = plate(s.camera, 90, 64, 64, {-1.5f, 1.5f, -5});
  const auto mid_px = plate(s.camera, 90, 64, 64, {20, 15, -45});
  const auto far_px = plate(s.camera, 90, 64, 64, {0, -20, -78});
  Picture p = draw(s);
  EXPECT_EQ(p.at(near_px[0], near_px[1]), (Px{0, 255, 0, 255}));
  Px mid = p.at(mid_px[0], mid_px[1]);
  EXPECT_NEAR(mid[0], 128, 2);
  EXPECT_NEAR(mid[2], 255, 1);
  // Beyond the far test the quad is only a silhouette: the fog colour.
  EXPECT_EQ(p.at(far_px[0], far_px[1]), (Px{255, 255, 255, 255}));

  s.view.view_distance = 2;  // far 200: the red quad at 0.39 is drawn, 38 % fogged
  Px pushed = draw(s).at(far_px[0], far_px[1]);
  EXPECT_EQ(pushed[0], 255);
  EXPECT_NEAR(pushed[1], 97, 2);

  s.view.fog = false;
  s.view.view_distance = 1;
  Picture clear = draw(s);
  EXPECT_EQ(clear.at(mid_px[0], mid_px[1]), (Px{0, 0, 255, 255}));
}

// The frame's gain scales the picture per channel (the Hell lightning) and
// its fog colour replaces the track's (the underwater look), in the fog and
// where nothing is drawn.
TEST(RenderFrame, FrameGainAndFogColour) {
  scene::Scene sc = base_scene();
  append(sc.world, quad(-3, 0.5f, -0.5f, 3, -5, {0.25f, 0.25f, 0.5f, 1}));  // near
  append(sc.world, quad(10, 5, 40, 40, -45, {0, 0, 1, 1}));                 // 45 m
  append(sc.world, quad(-70, -70, 70, -5, -78, RED));                       // 78 m
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  const auto near_px = plate(s.camera, 90, 64, 64, {-1.5f, 1.5f, -5});
  const auto mid_px = plate(s.camera, 90, 64, 64, {20, 15, -45});
  const auto far_px = plate(s.camera, 90, 64, 64, {0, -20, -78});
  const Picture plain = draw(s);
  Shot lit = s;
  lit.frame.gain = {3, 2, 1};
  const Px bright = draw(lit).at(near_px[0], near_px[1]);
  const Px base = plain.at(near_px[0], near_px[1]);
  EXPECT_NEAR(bright[0], std::min(3 * base[0], 255), 2);
  EXPECT_NEAR(bright[1], std::min(2 * base[1], 255), 2);
  EXPECT_NEAR(bright[2], base[2], 2);

  Shot wet = s;
  wet.frame.fog_colour = std::array<float, 3>{0, 100.0f / 255, 64.0f / 255};
  const Picture sea = draw(wet);
  const Px mid = sea.at(mid_px[0], mid_px[1]);
  const Px white_mid = plain.at(mid_px[0], mid_px[1]);
  EXPECT_LT(mid[0], white_mid[0] - 60) << "the fog is no longer white";
  EXPECT_EQ(sea.at(far_px[0], far_px[1]), (Px{0, 100, 64, 255})) << "a far silhouette";
  EXPECT_EQ(sea.at(near_px[0], near_px[1]), base) << "near: no fog";
}

// A viewport view touches only its rectangle; a mirrored view shows a
// point right of the centre at the mirrored place.
TEST(RenderFrame, ViewportConfinementAndMirror) {
  scene::Scene sc = base_scene();
  Camera cam;
  const std::array<float, 3> point = {1.2f, 0.3f, -4};
  sc.world = marker(cam, point, 0.1f, GREEN);
  gpu().install_scene(sc);
  struct Case {
    Viewport vp;
    bool mirrored;
  };
  const Case cases[] = {
      {{40, 10, 64, 48}, false}, {{40, 10, 64, 48}, true}, {{0, 52, 80, 48}, true}};
  for (const Case& k : cases) {
    Shot s;
    s.w = 160, s.h = 100;
    s.frame.scene = &sc;
    s.frame.viewport = k.vp;
    s.frame.mirrored = k.mirrored;
    const Picture p = draw(s);
    for (uint32_t y = 0; y < p.h; ++y)
      for (uint32_t x = 0; x < p.w; ++x) {
        const bool inside =
            x >= k.vp.x && x < k.vp.x + k.vp.width && y >= k.vp.y && y < k.vp.y + k.vp.height;
        if (!inside) {
          ASSERT_EQ(p.at(float(x), float(y)), (Px{255, 0, 255, 255})) << x << "," << y;
        }
      }
    auto want = plate(cam, 90, k.vp.width, k.vp.height, point);
    if (k.mirrored) want[0] = k.vp.width - want[0];
    const auto [c, n] = centroid(p, {0, 255, 0, 255});
    ASSERT_GT(n, 0);
    EXPECT_NEAR(c[0], k.vp.x + want[0], 1.0) << k.mirrored;
    EXPECT_NEAR(c[1], k.vp.y + want[1], 1.0) << k.mirrored;
  }
}

// A halo shows where its position projects (added over the sky) and not
// with the halo switch off; sparks and smoke quads show where they stand.
TEST(RenderFrame, HalosAndParticlesWhereTheyProject) {
  scene::Scene sc = base_scene();
  scene::Halo h;
  h.p0 = h.p1 = {-1, 0.8f, -5};
  h.colour = {1, 0, 0};
  h.texture = 1;
  h.size = 0.3f;
  sc.halos.push_back(h);
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  // A spark streak right of centre and a smoke puff below it.
  for (Vertex v : quad(0.6f, 0.6f, 1.4f, 1.0f, -5, {1, 1, 1, 1})) s.frame.sparks.push_back(v);
  for (Vertex v : quad(0.5f, -1.5f, 1.5f, -0.5f, -5, {0, 1, 0, 1}, 1)) {
    v.normal = {-100, 0, 0};  // ground far below
    s.frame.smoke.push_back(v);
  }
  const auto halo_px = plate(s.camera, 90, 64, 64, {-1, 0.8f, -5});
  const auto spark_px = plate(s.camera, 90, 64, 64, {1.0f, 0.8f, -5});
  const auto smoke_px = plate(s.camera, 90, 64, 64, {1.0f, -1.0f, -5});
  const Picture p = draw(s);
  EXPECT_GT(p.at(halo_px[0], halo_px[1])[0], 150);  // red added to the blue sky
  EXPECT_EQ(p.at(halo_px[0], halo_px[1])[2], 255);
  EXPECT_GT(p.at(spark_px[0], spark_px[1])[0], 40);  // white streak over blue
  EXPECT_GT(p.at(smoke_px[0], smoke_px[1])[1], 20);  // green smoke over black
  EXPECT_EQ(p.at(32 - 12, 48), (Px{0, 0, 0, 255}));  // nothing elsewhere below
  s.view.halos = s.view.sparks = s.view.smoke = false;
  const Picture off = draw(s);
  EXPECT_EQ(off.at(halo_px[0], halo_px[1]), (Px{0, 0, 255, 255}));
  EXPECT_EQ(off.at(spark_px[0], spark_px[1]), (Px{0, 0, 255, 255}));
  EXPECT_EQ(off.at(smoke_px[0], smoke_px[1]), (Px{0, 0, 0, 255}));
}

// The classic motion blur lays the previous main-view frame over the new
// one; views with a viewport neither blend nor replace that history.
TEST(RenderFrame, MotionBlurBlendsThePreviousMainFrameOnly) {
  scene::Scene sc = base_scene();
  sc.world = quad(-50, -50, 50, 50, -10, GREEN);
  gpu().install_scene(sc);  // a new scene starts without history
  Shot looking;
  looking.frame.scene = &sc;
  looking.view.motion_blur = true;
  Shot away = looking;
  away.camera.yaw = std::numbers::pi_v<float>;  // the sky's blue above, black below
  Shot mirror = away;
  mirror.frame.viewport = Viewport{0, 0, 64, 64};  // covers the window, but is a viewport

  auto tex = render_test::target(64, 64);
  draw({&looking}, &tex);
  // The mirror view after the green frame: no blend in it.
  const Picture m = draw({&mirror}, &tex);
  EXPECT_EQ(m.at(32, 10), (Px{0, 0, 255, 255}));
  // The main view: half of the green frame over the blue sky (the mirror did
  // not become the history).
  const Picture b = draw({&away}, &tex);
  const Px blended = b.at(32, 10);
  EXPECT_NEAR(blended[1], 128, 2);
  EXPECT_NEAR(blended[2], 128, 2);
  // Without the switch, no blend.
  Shot plain = away;
  plain.view.motion_blur = false;
  EXPECT_EQ(draw({&plain}, &tex).at(32, 10), (Px{0, 0, 255, 255}));
}

// The wobble magnifies the main view about its centre (1.25 at phase 0,
// plus a ripple of at most 10/480 of the height); a view with a viewport is
// never warped.
TEST(RenderFrame, NameLooksWarpTheMainViewOnly) {
  scene::Scene sc = base_scene();
  sc.world = quad(-2, 0.5f, -1, 1.5f, -5, GREEN);  // upper left of the centre
  gpu().install_scene(sc);
  Shot plain;
  plain.frame.scene = &sc;
  auto green_centre = [](const Picture& p) {
    double sx = 0, sy = 0;
    int n = 0;
    for (uint32_t y = 0; y < p.h; ++y)
      for (uint32_t x = 0; x < p.w; ++x)
        if (const Px c = p.at(float(x), float(y)); c[1] > 128 && c[2] < 128)
          sx += x + 0.5, sy += y + 0.5, ++n;
    return std::array<double, 3>{sx / std::max(n, 1), sy / std::max(n, 1), double(n)};
  };
  const auto before = green_centre(draw(plain));
  ASSERT_GT(before[2], 20);

  Shot club = plain;
  club.frame.name_look = NAME_LOOK_CLUB;
  club.frame.wobble_phase = 0;
  const auto after = green_centre(draw(club));
  EXPECT_NEAR(after[0], 32 + 1.25 * (before[0] - 32), 2.0);
  EXPECT_NEAR(after[1], 32 + 1.25 * (before[1] - 32), 1.0);
  EXPECT_NEAR(after[2], before[2] * 1.25 * 1.25, before[2] * 0.35);

  Shot swell = plain;
  swell.frame.name_look = NAME_LOOK_UNDERWATER;
  swell.frame.wobble_phase = 0;
  EXPECT_EQ(draw(swell).pixels, draw(club).pixels);

  Shot mirror = club;
  mirror.frame.viewport = Viewport{0, 0, 64, 64};
  Shot mirror_plain = plain;
  mirror_plain.frame.viewport = mirror.frame.viewport;
  EXPECT_EQ(draw(mirror).pixels, draw(mirror_plain).pixels);
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderFrame, NameLookWarpParameters) {
  EXPECT_FALSE(name_look_warp(NAME_LOOK_NONE, 1, 480));
  EXPECT_FALSE(name_look_warp(7, 1, 480));
  for (const uint8_t look : {NAME_LOOK_UNDERWATER, NAME_LOOK_CLUB}) {
    const auto w = name_look_warp(look, 0, 960);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->zoom, 1.25f);
    EXPECT_FLOAT_EQ(w->amplitude, 20);  // 10 px at 480 lines
    EXPECT_FLOAT_EQ(w->waves, 25);      // the name plates' sine(50 (y - H) / H + phase)
    EXPECT_FLOAT_EQ(name_look_warp(look, std::numbers::pi_v<float>, 480)->zoom, 1.15f);
  }
}

// The car meshes of the scene stand where their instance matrices put them.
TEST(RenderFrame, CarInstancesStandWhereTheirMatricesPutThem) {
  scene::Scene sc = base_scene();
  sc.object_ambient = {1, 0, 0};  // lit red: the red car saturates
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    sc.car_meshes.push_back(k == 0 ? quad(-0.3f, -0.3f, 0.3f, 0.3f, 0, RED) : scene::Mesh{});
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  Instance car;
  car.model = 0;
  car.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1.5f, 0.5f, -5, 1};
  s.frame.cars.push_back(car);
  const auto at = plate(s.camera, 90, 64, 64, {-1.5f, 0.5f, -5});
  const Picture p = draw(s);
  EXPECT_EQ(p.at(at[0], at[1]), (Px{255, 0, 0, 255}));
  EXPECT_EQ(p.at(64 - at[0], at[1]), (Px{0, 0, 255, 255}));
}

// A car instance at a body level draws that level's lower-detail body, or
// the full body when the car has no such level (the classic look; the name
// cheats give every car a level).
TEST(RenderFrame, CarInstancesDrawTheBodyOfTheirLevel) {
  scene::Scene sc = base_scene();
  sc.object_ambient = {1, 1, 1};
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    sc.car_meshes.push_back(k == 0 ? quad(-0.3f, -0.3f, 0.3f, 0.3f, 0, RED) : scene::Mesh{});
  sc.car_levels = {{quad(-0.3f, -0.3f, 0.3f, 0.3f, 0, GREEN), scene::Mesh{}, scene::Mesh{}}};
  gpu().install_scene(sc);
  const std::array<float, 3> where = {-1.5f, 0.5f, -5};
  struct Case {
    uint8_t level;
    bool lower;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    Shot s;
    s.frame.scene = &sc;
    Instance car;
    car.model = 0;
    car.level = c.level;
    car.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, where[0], where[1], where[2], 1};
    s.frame.cars.push_back(car);
    const auto at = plate(s.camera, 90, 64, 64, where);
    const Px p = draw(s).at(at[0], at[1]);
    EXPECT_EQ(p[1] > p[0], c.lower)
        << "level " << int(c.level) << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
  }
}

// A car takes the world lights nearest to it: with more lights than its
// list holds, the one close in front (listed last) still lights it red.
TEST(RenderFrame, CarsTakeTheNearestLights) {
  scene::Scene sc = base_scene();
  sc.object_ambient = {0, 0, 0};
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    sc.car_meshes.push_back(k == 0 ? quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, {0.5f, 0.5f, 0.5f, 1})
                                   : scene::Mesh{});
  for (int i = 0; i < 20; ++i)  // far and short: they light nothing
    sc.world_lights.lights.push_back({{float(i) * 3 - 30, 0, -60}, 5, {1, 1, 1}, 1});
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  Instance car;
  car.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  s.frame.cars.push_back(car);
  EXPECT_EQ(draw(s).at(32, 32), (Px{0, 0, 0, 255}));
  sc.world_lights.lights.push_back({{0, 0, -3}, 10, {1, 0, 0}, 1});
  EXPECT_EQ(draw(s).at(32, 32), (Px{255, 0, 0, 255}));
}

// The Hell and underwater skies: the cloud ceiling hangs over the eye where
// the sky band was, tinted halfway down the gradient, and the gradient runs
// down the picture below it; the ceiling's corners reproject to where the
// view puts them, also those behind the eye.
TEST(RenderFrame, CloudCeilingReplacesTheSkyBand) {
  scene::Scene sc = base_scene();
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  s.view.fog = false;
  s.frame.ceiling = CeilingSky{{1, 0, 0}, {0, 0, 1}, {0.25f, 0.5f}};
  const Picture p = draw(s);
  ASSERT_TRUE(render_test::env().errors.empty());
  const Px top = p.at(32, 3);
  EXPECT_NEAR(top[0], 128, 2) << "the ceiling, halfway from red to blue";
  EXPECT_NEAR(top[2], 128, 2);
  // The gradient below the ceiling's edge (21.8 degrees up, row 19).
  const Px low = p.at(32, 60);
  EXPECT_NEAR(low[2], 255 * 60.5 / 64, 3) << "the gradient near the bottom";
  EXPECT_NEAR(low[0], 255 * 3.5 / 64, 3);

  Globals g;
  const Camera cam = s.camera;
  const Mat4 vp = mat_mul(projection_matrix(32, 64, 64, NEAR_PLANE, 100, false), view_matrix(cam));
  ceiling_rows(g, *s.frame.ceiling, vp, cam.eye, 100, true);
  EXPECT_EQ(g.hell[0], (Vec4{-1, 1, 1, 0}));
  EXPECT_EQ(g.hell[1][2], 0) << "the top row takes the top colour";
  EXPECT_EQ(g.hell[5][2], 1);
  for (size_t k = 0; k < 4; ++k) {
    const Vec4 a = g.hell[8 + 2 * k], b = g.hell[9 + 2 * k];
    EXPECT_EQ(a[3], 1) << "textured";
    // The corner at (+-100, 40, +-100): its clip w is its depth along the view.
    const float cx = k == 1 || k == 2 ? 100 : -100, cz = k >= 2 ? 100 : -100;
    EXPECT_NEAR(a[2], -cz, 1e-3) << k;
    EXPECT_NEAR(a[0] * a[2], 32 * 2 / 64.0f * cx, 1e-2) << k;
    EXPECT_NEAR(b[0], 0.25f + cx / CEILING_TILE, 1e-5);
    EXPECT_NEAR(b[1], 0.5f + cz / CEILING_TILE, 1e-5);
  }
  EXPECT_EQ(g.sky_top, (Vec4{1, 0, 0, 0}));
}

// Each scene object is lit by the lights nearest its own origin: of two
// props far apart, the left one takes the red lamp beside it and the right
// one the green lamp beside it, though both lamps are equally near the eye.
TEST(RenderFrame, PropsTakeTheLightsNearestThemselves) {
  scene::Scene sc = base_scene();
  sc.object_ambient = {0, 0, 0};
  sc.props.push_back(quad(-3, -3, 3, 3, 0, {0.5f, 0.5f, 0.5f, 1}));
  // A ring of white lights 40 m round the eye: nearer to it than the lamps
  // below, too far and too short to light either prop.
  for (int i = 0; i < 20; ++i) {
    const float a = float(i) * 0.314f;
    sc.world_lights.lights.push_back({{40 * std::cos(a), 0, 40 * std::sin(a)}, 2, {1, 1, 1}, 1});
  }
  sc.world_lights.lights.push_back({{-40, 0, -52}, 10, {1, 0, 0}, 1});
  sc.world_lights.lights.push_back({{40, 0, -52}, 10, {0, 1, 0}, 1});
  gpu().install_scene(sc);
  Shot s;
  s.frame.scene = &sc;
  auto at = [](float x, float z) { return Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, z, 1}; };
  s.frame.props.push_back({.model = 0, .matrix = at(-40, -55)});
  s.frame.props.push_back({.model = 0, .matrix = at(40, -55)});
  s.camera.yaw = 0;
  s.view.fog = false;
  const Picture p = draw(s);
  const auto left = plate(s.camera, 90, 64, 64, {-40, 0, -55});
  const auto right = plate(s.camera, 90, 64, 64, {40, 0, -55});
  const Px l = p.at(left[0], left[1]), r = p.at(right[0], right[1]);
  EXPECT_GT(l[0], 60) << "red lamp on the left prop";
  EXPECT_LT(l[1], 8);
  EXPECT_GT(r[1], 20) << "green lamp on the right prop";
  EXPECT_LT(r[0], 8);
  ASSERT_TRUE(render_test::env().errors.empty());
}

// Every view kind draws with no device error and stays in its rectangle;
// faults (zero sizes, unknown slots, too many cars, too many vertices) draw
// what fits and never fail.
// The view kinds a frame is drawn for (race, mirror, a kind 3 mesh
// backdrop, a preview in a viewport, a menu car preview, the menus'
// hologram backdrop) draw without a device error, something at their
// rectangle's centre and nothing outside it, and the faults draw what fits or nothing. In the remaster look the
// race view runs every pass (TAA, velocity blur, SSAO, bloom, depth of
// field, frost) and the other views skip those that keep history.
void view_kinds_and_faults(GraphicsMode look) {
  scene::Scene sc = base_scene();
  append(sc.world, quad(-20, -2, 20, -1, -10, GREEN));
  for (size_t k = 0; k < scene::CAR_MESHES; ++k)
    sc.car_meshes.push_back(quad(-0.3f, -0.3f, 0.3f, 0.3f, 0, RED));
  scene::Halo h;
  h.p0 = h.p1 = {0, 0.5f, 0};
  h.colour = {1, 1, 0};
  h.texture = 1;
  h.size = 0.2f;
  sc.car_halos.assign(scene::CAR_MESHES, {h});
  sc.props.push_back(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, {1, 1, 0, 1}));
  sc.prop_halos.push_back({});
  gpu().install_scene(sc);

  auto car_at = [](float x, uint32_t model) {
    Instance i;
    i.model = model;
    i.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, -6, 1};
    return i;
  };
  Shot race;
  race.w = 160, race.h = 100;
  race.frame.scene = &sc;
  for (int i = 0; i < 8; ++i) race.frame.cars.push_back(car_at(float(i) - 4, uint32_t(i % 5)));
  race.frame.see_through.push_back(car_at(2, 0));
  race.frame.props.push_back(car_at(-2, 0));
  race.frame.shadows = quad(-1, -1, 1, 1, -6, {0, 0, 0, 0.5f});
  race.frame.skids = quad(-1, -2, 1, -1, -6, {0.5f, 0.5f, 0.5f, 1});
  race.frame.smoke = quad(-1, -1, 1, 1, -7, {1, 1, 1, 1}, 1);
  race.frame.sparks = quad(-1, 1, 1, 1.2f, -7, {1, 1, 1, 1});
  race.view.motion_blur = true;
  race.view.graphics_mode = look;
  race.view.post_aa = PostAaKind::Taa;
  race.frame.focus = 6.0f;
  race.frame.frost.cards.push_back({40, 50, 20, 20});
  race.frame.frost.blur = 4;

  Shot mirror = race;
  mirror.frame.viewport = Viewport{50, 4, 60, 20};
  mirror.frame.mirrored = true;

  Shot backdrop;
  backdrop.w = 160, backdrop.h = 100;
  backdrop.view.graphics_mode = look;
  backdrop.frame.meshes.push_back({quad(-1, -1, 1, 1, -4, GREEN), IDENTITY, false});
  backdrop.frame.meshes.push_back({quad(1, -1, 2, 1, -4, RED), IDENTITY, true});

  Shot preview;
  preview.w = 160, preview.h = 100;
  preview.view.graphics_mode = look;
  preview.frame.scene = &sc;
  preview.frame.viewport = Viewport{100, 50, 48, 40};
  preview.frame.cars.push_back(car_at(0, 0));
  Shot studio = preview;
  studio.frame.studio = true;
  studio.frame.preview.slot = 0;
  studio.frame.preview.colours[0] = {0, 0, 1};

  Shot hologram;
  hologram.w = 160, hologram.h = 100;
  hologram.view.graphics_mode = look;
  hologram.frame.scene = &sc;
  hologram.frame.hologram = true;
  hologram.frame.cars.push_back(car_at(0, 0));
  hologram.frame.glass.cards.push_back({80, 50, 30, 20});
  hologram.frame.glass.blur = 3;

  struct Kind {
    const char* name;
    const Shot* shot;
  };
  for (const Kind& k :
       {Kind{"race", &race}, Kind{"mirror", &mirror}, Kind{"backdrop", &backdrop},
        Kind{"preview", &preview}, Kind{"car preview", &studio}, Kind{"hologram", &hologram}}) {
    const size_t errors = render_test::env().errors.size();
    const Picture p = draw({k.shot});
    EXPECT_EQ(render_test::env().errors.size(), errors) << k.name;
    // Something was drawn, and only inside the view's rectangle.
    const Viewport vp = k.shot->frame.viewport.value_or(Viewport{0, 0, 160, 100});
    EXPECT_NE(p.at(vp.x + vp.width / 2, vp.y + vp.height / 2), (Px{255, 0, 255, 255})) << k.name;
    if (k.shot->frame.viewport) {
      EXPECT_EQ(p.at(1, 99), (Px{255, 0, 255, 255})) << k.name;
    }
  }

  // Faults: each draws what fits (or nothing) without a device error.
  struct Fault {
    const char* name;
    uint32_t w, h;
    std::optional<Viewport> vp;
    bool drawn;
  };
  Shot many = race;
  for (int i = 0; i < 70; ++i) many.frame.cars.push_back(car_at(float(i % 9) - 4, 0));
  many.frame.cars.push_back(car_at(0, 999));                                    // unknown slot
  many.frame.props.push_back(car_at(0, 999));                                   // unknown prop
  many.frame.smoke.assign(FRAME_VERTICES + 6, vtx(0, 0, -5, {1, 1, 1, 1}, 1));  // no room
  const Fault faults[] = {
      {"zero window", 0, 0, std::nullopt, false},
      {"zero width", 0, 100, std::nullopt, false},
      {"zero viewport", 160, 100, Viewport{10, 10, 0, 0}, false},
      {"outside", 160, 100, Viewport{200, 10, 20, 20}, false},
      {"nan", 160, 100, Viewport{NAN, 10, 20, 20}, false},
      {"overflow", 160, 100, std::nullopt, true},
  };
  for (const Fault& f : faults) {
    Shot s = many;
    s.w = f.w, s.h = f.h;
    s.frame.viewport = f.vp;
    auto tex = render_test::target(160, 100);
    clear_to(tex, {1, 0, 1, 1});
    const size_t errors = render_test::env().errors.size();
    const Picture p = draw({&s}, &tex);
    EXPECT_EQ(render_test::env().errors.size(), errors) << f.name;
    bool touched = false;
    for (uint32_t i = 0; i < p.pixels.size(); i += 4)
      touched |= Px{p.pixels[i], p.pixels[i + 1], p.pixels[i + 2], p.pixels[i + 3]} !=
                 Px{255, 0, 255, 255};
    EXPECT_EQ(touched, f.drawn) << f.name;
  }
}

TEST(RenderFrame, ViewKindsAndFaults) {
  view_kinds_and_faults(GraphicsMode::Classic);
}

TEST(RenderFrame, RemasterViewKindsAndFaults) {
  view_kinds_and_faults(GraphicsMode::Remaster);
}

TEST(RenderFrame, ViewRect) {
  EXPECT_EQ(view_rect(std::nullopt, 64, 48), (ViewRect{0, 0, 64, 48, true}));
  EXPECT_EQ(view_rect(Viewport{10.4f, 5.6f, 20, 10}, 64, 48), (ViewRect{10, 6, 20, 10, false}));
  EXPECT_EQ(view_rect(Viewport{50, 40, 30, 30}, 64, 48), (ViewRect{50, 40, 14, 8, false}));
  EXPECT_EQ(view_rect(Viewport{-10, -10, 30, 30}, 64, 48), (ViewRect{0, 0, 20, 20, false}));
  EXPECT_FALSE(view_rect(Viewport{0, 0, -5, 10}, 64, 48));
  EXPECT_EQ(view_rect(Viewport{0, 0, INFINITY, 10}, 64, 48), (ViewRect{0, 0, 64, 10, false}));
  EXPECT_FALSE(view_rect(std::nullopt, 0, 48));
}

}  // namespace
}  // namespace kelvview::render
