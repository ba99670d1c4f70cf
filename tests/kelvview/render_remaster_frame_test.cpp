// A hand-filled remaster frame of a small scene (a pre-lit ground, a lit
// roof above it casting the car shadow, an HDRI sky) renders headless
// through the remaster set at 4 samples, SSAO, bloom and the post pass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"
#include "support/remaster_frame.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

uint16_t to_half(float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  uint32_t sign = (x >> 16) & 0x8000;
  int e = int((x >> 23) & 255) - 127 + 15;
  uint32_t m = (x >> 13) & 1023;
  if (e <= 0) return uint16_t(sign);
  if (e >= 31) return uint16_t(sign | 0x7c00);
  return uint16_t(sign | (uint32_t(e) << 10) | m);
}

// An 8 x 4 sky: bright blue at the top, pale at the horizon, dark below.
scene::Sky gradient_sky() {
  scene::Sky s;
  s.width = 8;
  s.height = 4;
  s.levels = 1;
  const float rows[4][3] = {
      {0.3f, 0.5f, 1.2f}, {0.6f, 0.8f, 1.0f}, {0.2f, 0.2f, 0.2f}, {0.05f, 0.05f, 0.05f}};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      for (float c : {rows[y][0], rows[y][1], rows[y][2], 1.0f}) {
        uint16_t h = to_half(c);
        s.mips.push_back(uint8_t(h & 255));
        s.mips.push_back(uint8_t(h >> 8));
      }
  return s;
}

Vertex vtx(std::array<float, 3> p, std::array<float, 4> colour) {
  Vertex v;
  v.pos = p;
  v.color = colour;
  v.layer = -1;
  v.normal = {0, 1, 0};
  return v;
}

// A quad facing up over [x0, x1] x [z0, z1] at height y, counter-clockwise from above.
std::vector<Vertex> up_quad(float x0, float z0, float x1, float z1, float y,
                            std::array<float, 4> c) {
  auto v = [&](float x, float z) { return vtx({x, y, z}, c); };
  return {v(x0, z1), v(x1, z1), v(x1, z0), v(x0, z1), v(x1, z0), v(x0, z0)};
}

using M = std::array<double, 16>;  // column-major

M mul(const M& a, const M& b) {
  M r{};
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr)
      for (int k = 0; k < 4; ++k) r[c * 4 + rr] += a[k * 4 + rr] * b[c * 4 + k];
  return r;
}

M inverse(M m) {
  M inv{};
  for (int i = 0; i < 4; ++i) inv[i * 4 + i] = 1;
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::abs(m[c * 4 + r]) > std::abs(m[c * 4 + p])) p = r;
    for (int k = 0; k < 4; ++k) {
      std::swap(m[k * 4 + c], m[k * 4 + p]);
      std::swap(inv[k * 4 + c], inv[k * 4 + p]);
    }
    double d = m[c * 4 + c];
    for (int k = 0; k < 4; ++k) {
      m[k * 4 + c] /= d;
      inv[k * 4 + c] /= d;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      double f = m[c * 4 + r];
      for (int k = 0; k < 4; ++k) {
        m[k * 4 + r] -= f * m[k * 4 + c];
        inv[k * 4 + r] -= f * inv[k * 4 + c];
      }
    }
  }
  return inv;
}

Mat4 to_f(const M& m) {
  Mat4 out;
  for (int i = 0; i < 16; ++i) out[i] = float(m[i]);
  return out;
}

TEST(RenderRemasterFrame, TwoQuadSceneRendersShadowedAndTonemapped) {
  Gpu& g = gpu();
  scene::Scene sc;
  sc.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  sc.world = up_quad(-20, -20, 20, 20, 0, {0.6f, 0.6f, 0.6f, 1});
  sc.sky = gradient_sky();
  g.install_scene(sc);
  const SceneGpu& s = *g.scene();
  auto roof_v = up_quad(-1, -2, 1, 2, 1.2f, {0.8f, 0.1f, 0.1f, 1});
  VertexBuffer roof{g.device.create_buffer_init(
                        {.label = "roof",
                         .size = roof_v.size() * sizeof(Vertex),
                         .usage = gpu::BufferUsage::Vertex},
                        render_test::bytes_of(roof_v.data(), roof_v.size() * sizeof(Vertex))),
                    uint32_t(roof_v.size())};

  // The camera at (0, 4, 8) looking at the origin: 90 degrees, near 0.1, far 100.
  const double n = 0.1, f = 100;
  M proj = {1, 0, 0, 0, 0, 1.6, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
  double len = std::sqrt(16.0 + 64.0);
  double fy = -4 / len, fz = -8 / len;  // forward
  // Right (1, 0, 0), up = right x forward... rows of the view rotation.
  double uy = -fz, uz = fy;  // up = (0, -fz, fy)
  M view = {1, 0, 0, 0, 0, uy, -fy, 0, 0, uz, -fz, 0, 0, -(uy * 4 + uz * 8), fy * 4 + fz * 8, 1};
  M vp = mul(proj, view);

  kelv_test::RemasterFrame fr;
  fr.width = 64;
  fr.height = 40;
  fr.samples = 4;
  Globals& w = fr.view;
  w.view_proj = to_f(vp);
  w.view = to_f(view);
  w.sky_inv = to_f(inverse(vp));
  w.cam_pos = {0, 4, 8, 1};
  w.params = {0, 100, 1, 0};
  w.sun = {1, 0.95f, 0.9f, 0.5f};
  w.sun_dir = {0, 1, 0, 0};
  w.ambient = {0.3f, 0.3f, 0.35f, 0};
  w.gain = {1, 1, 1, 1};
  w.obj_bright = {1, 1, 1, 0};
  w.fog3 = {0, 0, 1, 0};  // dome exposure 1
  w.env = {2, 0, 0, float(flag::PIXEL_LIGHT | flag::LINEAR | flag::SHADOW)};
  fr.lit = w;
  fr.lit.ambient[3] = 1;
  // The car shadow map: straight down over [-4, 4]^2 from 10 m, 20 m deep.
  fr.shadow.vp = {0.25f, 0, 0, 0, 0, 0, -0.05f, 0, 0, 0.25f, 0, 0, 0, 0, 0.5f, 1};
  fr.shadow.p = {20, 1.0f / SHADOW_SIZE, 0.001f, 0};
  fr.casters = &roof;
  fr.draws = {{&s.tris, false}, {&roof, true}};
  auto targets = kelv_test::remaster_targets(g, fr);
  kelv_test::draw_remaster_frame(g, fr, targets);
  auto img = render_test::read_rgba8(targets.out);
  auto at = [&](uint32_t x, uint32_t y) { return render_test::px(img, fr.width, x, y); };
  auto screen = [&](double x, double y, double z) {
    std::array<double, 4> c{};
    for (int r = 0; r < 4; ++r) c[r] = vp[r] * x + vp[4 + r] * y + vp[8 + r] * z + vp[12 + r];
    return std::pair<uint32_t, uint32_t>{uint32_t((c[0] / c[3] * 0.5 + 0.5) * fr.width),
                                         uint32_t((0.5 - c[1] / c[3] * 0.5) * fr.height)};
  };
  auto [sx, sy] = screen(0, 0, 1.6);  // ground in the roof's shadow, in front of it
  auto [lx, ly] = screen(3, 0, 1.6);  // ground in the sun
  auto [rx, ry] = screen(0, 1.2, 0);  // the roof
  auto shade = at(sx, sy), lit = at(lx, ly), roof_px = at(rx, ry);
  EXPECT_LT(shade[1] + 40, lit[1]) << "shadow " << shade[1] << " sun " << lit[1];
  EXPECT_GT(roof_px[0], roof_px[1] + 60);  // red
  // The sky at the top row: the dome's blue through the tonemapper, below 1.
  auto sky = at(32, 0);
  EXPECT_GT(sky[2], sky[0]);
  EXPECT_LT(sky[2], 255);
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
