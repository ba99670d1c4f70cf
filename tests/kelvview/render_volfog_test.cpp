// The volumetric fog: its history state (cuts, jitter, weight), the apply
// cells by sample count, U against volfog.wgsl's layout, and on llvmpipe the
// inject + integrate passes (a uniform medium seen down one column) and the
// apply pass over small targets (near against far pixels, sky by direction,
// pixels nearer than the volume).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/render/camera.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/render/volfog.hpp"
#include "render_fixture.hpp"
#include "render_images.hpp"

namespace kelvview::volfog {
namespace {

using render::Mat4;
using render_test::gpu;

const Vec3 ORIGIN{0, 0, 0};
const Vec3 AHEAD{0, 0, -1};

Mat4 vp_at(float x) {
  Mat4 m = render::IDENTITY;
  m[12] = x;
  return m;
}

TEST(VolFogHistory, FirstFrameHasNoHistoryAndTheNextCycleThe16Jitters) {
  History h;
  Step first = h.advance(vp_at(1), ORIGIN, AHEAD, 300);
  EXPECT_EQ(first.jit, (Vec4{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(first.prev_vp, render::IDENTITY);
  EXPECT_EQ(h.run, 1u);
  EXPECT_EQ(h.frame, 1u);

  Step second = h.advance(vp_at(2), ORIGIN, AHEAD, 300);
  EXPECT_EQ(second.prev_vp, vp_at(1));  // the previous frame's matrix
  // Run 1: r = 2, the radical inverses of 2 in bases 2, 3 and 5.
  EXPECT_FLOAT_EQ(second.jit[0], 0.25f);
  EXPECT_FLOAT_EQ(second.jit[1], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(second.jit[2], 0.4f);
  EXPECT_FLOAT_EQ(second.jit[3], kelv_tune::tune::load_f32(HISTORY));

  std::vector<Vec4> jitters{second.jit};
  for (int i = 0; i < 32; ++i) jitters.push_back(h.advance(vp_at(3), ORIGIN, AHEAD, 300).jit);
  for (size_t i = 0; i + 16 < jitters.size(); ++i) EXPECT_EQ(jitters[i], jitters[i + 16]) << i;
  for (size_t i = 1; i < 16; ++i) EXPECT_NE(jitters[0], jitters[i]) << i;
  EXPECT_EQ(h.frame, 34u);
}

TEST(VolFogHistory, CutsStartANewRunWithWeightZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float c = 0.79f, s = std::sqrt(1 - c * c);
  struct Case {
    const char* what;
    Vec3 cam, fwd;
    float far;
    bool cut;
  };
  const Case cases[] = {
      {"still", ORIGIN, AHEAD, 300, false},
      {"14 m", {14, 0, 0}, AHEAD, 300, false},
      {"16 m", {0, 16, 0}, AHEAD, 300, true},
      {"turn to cos 0.81", ORIGIN, {0.59f, 0, -0.81f}, 300, false},
      {"turn to cos 0.79", ORIGIN, {s, 0, -c}, 300, true},
      {"far 300.5", ORIGIN, AHEAD, 300.5f, true},
      {"far NaN", ORIGIN, AHEAD, nan, true},
      {"camera NaN", {nan, 0, 0}, AHEAD, 300, true},
  };
  for (const Case& k : cases) {
    History h;
    h.advance(render::IDENTITY, ORIGIN, AHEAD, 300);
    h.advance(render::IDENTITY, ORIGIN, AHEAD, 300);
    Step s2 = h.advance(vp_at(5), k.cam, k.fwd, k.far);
    EXPECT_EQ(s2.jit[3] == 0, k.cut) << k.what;
    EXPECT_EQ(h.run, k.cut ? 1u : 3u) << k.what;
    if (k.cut) {
      EXPECT_EQ(s2.jit, (Vec4{0.5f, 0.5f, 0.5f, 0.0f})) << k.what;
      EXPECT_EQ(s2.prev_vp, render::IDENTITY) << k.what;
      // The frame after the cut has history again; a NaN never equals
      // itself, so it goes on cutting.
      const bool nan_in = std::isnan(k.far) || std::isnan(k.cam[0]);
      EXPECT_EQ(h.advance(vp_at(5), k.cam, k.fwd, k.far).jit[3] > 0, !nan_in) << k.what;
    }
    EXPECT_EQ(h.frame, k.cut ? 4u : 3u) << k.what;
  }
}

TEST(VolFogFrame, TheViewsGlobalsFillU) {
  render::Globals g;
  g.cam_pos = {1, 2, 3, 0.5f};
  g.sun = {0.9f, 0.8f, 0.7f, 0.2f};
  g.fog2 = {0.003f, -1, 0.02f, 0.8f};
  g.fog3 = {0.5f, 1.2f, 2.0f, 0};  // the dome's turn and exposure stay behind
  g.fog5 = {36, 180, 1, 1};
  g.lamp_n = {3, 0.766f, 0.342f, 0.25f};
  g.lamps[5] = {1, 0.5f, 0.25f, -1};
  g.spot_n = {2, 6, 1.5f, 0};
  g.spots[127] = {0, 1, 0, 4};
  g.clouds[63] = {7, 7, 7, 7};
  g.cloud_n = {16, 0, 0, 0};
  ViewInputs in;
  in.proj = render::projection_matrix(200, 640, 400, 0.1f, 500, false);
  in.proj[8] = 0.01f;
  in.proj[9] = -0.02f;
  in.view_proj = render::mat_mul(in.proj, vp_at(4));
  in.forward = {0, 0, -1};
  in.width = 640;
  in.height = 400;
  in.near = 0.1f;
  in.far = 500;
  in.lamp_gain = 5;
  Step step;
  step.prev_vp = vp_at(9);
  step.jit = {0.25f, 0.5f, 0.75f, 0.9f};
  const U u = frame_u(g, in, step);
  EXPECT_EQ(u.cam, (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(u.fwd, (Vec4{0, 0, -1, 0}));
  EXPECT_EQ(u.fog2, g.fog2);
  EXPECT_EQ(u.fog3, (Vec4{0.5f, 0, 0, 0}));
  EXPECT_EQ(u.proj, (Vec4{in.proj[0], in.proj[5], 0.1f, 500}));
  EXPECT_EQ(u.vol, (Vec4{1, 500, 64, 160}));
  EXPECT_EQ(u.scr, (Vec4{640, 400, 0.01f, -0.02f}));
  EXPECT_EQ(u.lamp_n, (Vec4{3, 0.766f, 0.342f, 5}));
  EXPECT_EQ(u.lamps[5], g.lamps[5]);
  EXPECT_FLOAT_EQ(u.spot_n[3], 5 * kelv_tune::tune::load_f32(HEAD_SCATTER));
  EXPECT_EQ(u.spot_n[0], 2);
  EXPECT_EQ(u.spots[127], g.spots[127]);
  EXPECT_EQ(u.clouds[63], g.clouds[63]);
  EXPECT_EQ(u.cloud_n[0], 16);
  EXPECT_EQ(u.prev_vp, step.prev_vp);
  EXPECT_EQ(u.jit, step.jit);
  EXPECT_EQ(u.shaft[0], 0);  // no shafts without a fog shadow map
  const Mat4 id = render::mat_mul(u.inv_vp, in.view_proj);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(id[i], render::IDENTITY[i], 1e-4f) << i;
}

TEST(VolFogApplyCell, HighestSetBitOfTheSampleCount) {
  const std::pair<uint32_t, size_t> cases[] = {{1, 0}, {2, 1},  {3, 1}, {4, 2},
                                               {8, 3}, {16, 4}, {31, 4}};
  for (auto [samples, cell] : cases) EXPECT_EQ(apply_cell(samples), cell) << samples;
}

TEST(VolFogApplyCellDeathTest, ZeroOr32SamplesStop) {
  EXPECT_EXIT(apply_cell(0), testing::ExitedWithCode(101), "sample count 0");
  EXPECT_EXIT(apply_cell(32), testing::ExitedWithCode(101), "sample count 32");
}

TEST(VolFogU, OffsetsMatchTheShadersLayout) {
  std::string code = render::shaders::depth_variant(
      "volfog.wgsl", render::shaders::source("volfog.wgsl").view(), false);
  auto m = gpu::wgsl::Module::compile(code, "volfog.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto l = m->struct_layout("U");
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->size, sizeof(U));
  auto at = [&](std::string_view name) -> int64_t {
    for (const auto& member : l->members)
      if (member.name == name) return int64_t(member.offset);
    return -1;
  };
  EXPECT_EQ(at("cam"), int64_t(offsetof(U, cam)));
  EXPECT_EQ(at("fog2"), int64_t(offsetof(U, fog2)));
  EXPECT_EQ(at("scr"), int64_t(offsetof(U, scr)));
  EXPECT_EQ(at("lamps"), 272);
  EXPECT_EQ(at("lamps"), int64_t(offsetof(U, lamps)));
  EXPECT_EQ(at("spot_n"), 784);
  EXPECT_EQ(at("spots"), int64_t(offsetof(U, spots)));
  EXPECT_EQ(at("prev_vp"), 2848);
  EXPECT_EQ(at("prev_vp"), int64_t(offsetof(U, prev_vp)));
  EXPECT_EQ(at("jit"), int64_t(offsetof(U, jit)));
  EXPECT_EQ(at("shaft_vp"), int64_t(offsetof(U, shaft_vp)));
  EXPECT_EQ(at("shaft"), int64_t(offsetof(U, shaft)));
  EXPECT_EQ(at("clouds"), 3008);
  EXPECT_EQ(at("clouds"), int64_t(offsetof(U, clouds)));
  EXPECT_EQ(at("cloud_n"), 4032);
}

// ---- on the GPU -------------------------------------------------------------------------------

constexpr float FAR = 100.0f;  // the volume's and the depth buffer's far plane
constexpr float DENSITY = 0.05f;
const Vec4 TINT{0.5f, 0.6f, 0.7f, 0.0f};

// A camera at the origin looking down -z with a 90-degree square view.
struct View {
  Mat4 proj, vp, inv;
};
View square_view(uint32_t size) {
  View v;
  v.proj = render::projection_matrix(size / 2.0f, float(size), float(size), 0.5f, FAR, false);
  v.vp = v.proj;  // the view matrix is the identity
  v.inv = render::mat_inverse(v.vp);
  return v;
}

// A uniform medium of DENSITY lit by TINT alone, no sun, lamps or clouds,
// no distance ramp.
U uniform_fog(const View& v, uint32_t size, const Step& step) {
  U u;
  u.inv_vp = v.inv;
  u.cam = {0, 0, 0, 1};
  u.fwd = {0, 0, -1, 0};
  u.fog2 = {DENSITY, 0, 0, 0};
  u.fog4 = TINT;
  u.fog5 = {1e6f, 2e6f, 0, 1};
  u.proj = {v.proj[0], v.proj[5], 0.5f, FAR};
  u.vol = {NEAR, FAR, float(SLICES), float(COLUMNS[0])};
  u.scr = {float(size), float(size), 0, 0};
  u.prev_vp = step.prev_vp;
  u.jit = step.jit;
  return u;
}

// The fog volume with its history started anew, and this frame's step.
VolFog& fresh_fog(Step& step, const Mat4& vp) {
  VolFog& v = gpu().init_volfog();
  v.history = History{};
  step = v.update(vp, ORIGIN, AHEAD, FAR);
  return v;
}

VolFog& fog_after(const U& u) {
  render::Gpu& g = gpu();
  VolFog& v = g.init_volfog();
  g.queue.write_buffer(v.globals, 0, render_test::bytes_of(&u, sizeof u));
  auto enc = g.device.create_command_encoder();
  v.dispatch(enc);
  render_test::submit(enc);
  return v;
}

// The texels (x, y, 0..63) of a volume texture, read by a small compute copy.
std::vector<std::array<float, 4>> column(const gpu::TextureView& tex, uint32_t x, uint32_t y) {
  render::Gpu& g = gpu();
  static const char* const COPY = R"(
@group(0) @binding(0) var src: texture_3d<f32>;
@group(0) @binding(1) var<storage, read_write> dst: array<vec4<f32>, 64>;
@group(0) @binding(2) var<uniform> at: vec4<u32>;
@compute @workgroup_size(64, 1, 1)
fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  dst[id.x] = textureLoad(src, vec3<i32>(i32(at.x), i32(at.y), i32(id.x)), 0);
}
)";
  using B = gpu::BufferUsage;
  auto layout = g.device.create_bind_group_layout(
      {.entries = {{.binding = 0,
                    .visibility = gpu::ShaderStage::Compute,
                    .texture = {.sample_type = gpu::TextureSampleType::UnfilterableFloat,
                                .view_dimension = gpu::TextureViewDimension::D3}},
                   {.binding = 1,
                    .visibility = gpu::ShaderStage::Compute,
                    .buffer = {.type = gpu::BufferBindingType::Storage}},
                   {.binding = 2,
                    .visibility = gpu::ShaderStage::Compute,
                    .buffer = {.type = gpu::BufferBindingType::Uniform}}}});
  auto pipeline = g.device.create_compute_pipeline(
      {.layout = g.device.create_pipeline_layout({.bind_group_layouts = {layout}}),
       .compute = {.module = g.device.create_shader_module({.code = COPY}),
                   .entry_point = "main"}});
  const uint32_t where[4] = {x, y, 0, 0};
  auto at = g.device.create_buffer_init({.size = sizeof where, .usage = B::Uniform},
                                        render_test::bytes_of(where, sizeof where));
  constexpr uint64_t n = 64 * 16;
  auto out = g.device.create_buffer({.size = n, .usage = B::Storage | B::CopySrc});
  auto read = g.device.create_buffer({.size = n, .usage = B::MapRead | B::CopyDst});
  auto group = g.device.create_bind_group({.layout = layout,
                                           .entries = {{.binding = 0, .texture_view = tex},
                                                       {.binding = 1, .buffer = out},
                                                       {.binding = 2, .buffer = at}}});
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(1);
  pass.end();
  enc.copy_buffer_to_buffer(out, 0, read, 0, n);
  auto index = g.queue.submit(enc.finish());
  read.map_async(gpu::MapMode::Read, 0, n, [](gpu::MapAsyncStatus) {});
  g.device.poll(true, index);
  std::vector<std::array<float, 4>> texels(64);
  std::memcpy(texels.data(), read.get_mapped_range().data(), n);
  read.unmap();
  return texels;
}

float slice_z(float k) {
  return NEAR * std::pow(FAR / NEAR, k / float(SLICES));
}

TEST(VolFogGpu, BothModulesAndEveryPipelineBuild) {
  render::Gpu& g = gpu();
  VolFog& v = g.init_volfog();
  EXPECT_TRUE(g.shadow_pass.fog.filled());
  EXPECT_TRUE(v.inject.built());
  EXPECT_TRUE(v.integrate.built());
  EXPECT_EQ(v.volume_tex.width(), 160u);
  EXPECT_EQ(v.volume_tex.height(), 90u);
  EXPECT_EQ(v.volume_tex.depth_or_array_layers(), 64u);
  EXPECT_EQ(v.volume_tex.format(), FORMAT);
  EXPECT_EQ(v.globals.size(), 4048u);
  EXPECT_TRUE(g.init_fog_apply(1, render::HDR).built());
  EXPECT_TRUE(g.init_fog_apply(4, render::HDR).built());  // the multisampled module
  EXPECT_TRUE(g.init_fog_apply(1, g.format).built());
  EXPECT_EQ(&g.init_fog_apply(1, render::HDR), &g.init_fog_apply(1, render::HDR));
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Seen down the centre column, a uniform medium's transmittance falls and
// its in-scatter grows slice by slice, as exp(-density x depth) integrates.
TEST(VolFogGpu, UniformFogAccumulatesSliceBySlice) {
  View view = square_view(16);
  Step step;
  VolFog& v = fresh_fog(step, view.vp);
  fog_after(uniform_fog(view, 16, step));
  // Column 80 of 160 starts at the centre; per_z there is 1 within 0.1 %.
  const auto texels = column(v.volume, 80, 45);
  for (uint32_t k = 0; k < SLICES; ++k) {
    const float t = std::exp(-DENSITY * (slice_z(float(k + 1)) - NEAR));
    EXPECT_NEAR(texels[k][3], t, 0.004f + 0.002f * t) << k;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(texels[k][c], TINT[c] * (1 - t), 0.004f) << k;
    if (k == 0) continue;
    EXPECT_LT(texels[k][3], texels[k - 1][3]) << k;
    for (int c = 0; c < 3; ++c) EXPECT_GT(texels[k][c], texels[k - 1][c]) << k;
  }
  // The history written this frame (odd frame: history 1) holds the samples.
  const auto samples = column(v.history_view[1], 80, 45);
  EXPECT_NEAR(samples[10][3], DENSITY, 1e-4f);
  EXPECT_NEAR(samples[10][2], TINT[2], 1e-3f);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The frame counter's parity alternates the histories, and the history of a
// thinner medium, clamped to this frame's uniform samples, leaves no trail.
TEST(VolFogGpu, HistoriesAlternateAndTheClampKeepsTheOldMediumOut) {
  View view = square_view(16);
  Step a;
  VolFog& v = fresh_fog(a, view.vp);
  fog_after(uniform_fog(view, 16, a));
  EXPECT_EQ(&v.history_written(), &v.history_tex[1]);
  Step b = v.update(view.vp, ORIGIN, AHEAD, FAR);
  ASSERT_GT(b.jit[3], 0);
  EXPECT_EQ(&v.history_written(), &v.history_tex[0]);
  U u = uniform_fog(view, 16, b);
  // A denser medium this frame: the history is clamped to the new samples'
  // neighbourhood, so the old density leaves no trail.
  u.fog2[0] = 2 * DENSITY;
  fog_after(u);
  EXPECT_NEAR(column(v.history_view[0], 80, 45)[30][3], 2 * DENSITY, 2e-4f);
  const auto texels = column(v.volume, 80, 45);
  const float t = std::exp(-2 * DENSITY * (slice_z(20) - NEAR));
  EXPECT_NEAR(texels[19][3], t, 0.004f);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The apply pass over a red scene at one depth: (r, g, b, a) of pixel (x, y).
std::array<float, 4> applied(const U& u, float view_depth, uint32_t size, uint32_t x, uint32_t y) {
  render::Gpu& g = gpu();
  VolFog& v = g.init_volfog();
  const float near = u.proj[2], far = u.proj[3];
  const float d = view_depth <= 0 ? 1.0f : far * (view_depth - near) / (view_depth * (far - near));
  auto depth = render_test::cleared_depth(size, size, d);
  using T = gpu::TextureUsage;
  auto scene = g.device.create_texture({.label = "test scene",
                                        .size = {size, size, 1},
                                        .format = render::HDR,
                                        .usage = T::RenderAttachment | T::CopySrc});
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = scene.create_view(), .clear_value = {1, 0, 0, 1}}}});
  pass.set_pipeline(v.apply(g.device, 1, render::HDR));
  pass.set_bind_group(0, v.apply_group(g.device, depth.create_view(), false));
  pass.draw(3);
  pass.end();
  render_test::submit(enc);
  const auto px = render_test::read_halves(scene, 4);
  const size_t i = (size_t(y) * size + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(VolFogGpu, ApplyFogsFarPixelsMoreThanNearOnesAndKeepsTheNearest) {
  constexpr uint32_t S = 8;
  View view = square_view(S);
  Step step;
  fresh_fog(step, view.vp);
  const U u = uniform_fog(view, S, step);
  fog_after(u);
  const auto near = applied(u, 3, S, 4, 4);
  const auto far = applied(u, 60, S, 4, 4);
  const auto closest = applied(u, 0.7f, S, 4, 4);
  // scene x T + S: the red falls, the fog's blue climbs with distance.
  EXPECT_LT(far[0], near[0]);
  EXPECT_GT(far[2], near[2]);
  EXPECT_LT(near[0], 1.0f);
  EXPECT_GT(far[2], 0.5f * TINT[2]);
  // Nearer than the volume's first slice the scene is left alone.
  EXPECT_NEAR(closest[0], 1.0f, 1e-3f);
  EXPECT_NEAR(closest[2], 0.0f, 1e-3f);
  EXPECT_NEAR(near[3], 1.0f, 1e-3f);  // the alpha is kept
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(VolFogGpu, ApplyFogsTheSkyByDirection) {
  constexpr uint32_t S = 8;
  View view = square_view(S);
  Step step;
  fresh_fog(step, view.vp);
  U u = uniform_fog(view, S, step);
  u.fog2 = {0.002f, 0, 0.02f, 0};  // a thin haze with a 50 m height scale
  fog_after(u);
  const auto top = applied(u, 0, S, 4, 0);      // about 40 degrees up
  const auto horizon = applied(u, 0, S, 4, 3);  // just above the horizon
  const auto below = applied(u, 0, S, 4, 7);    // looking down: all fog
  EXPECT_GT(top[0], horizon[0]);                // more of the red sky is left up high
  EXPECT_GT(horizon[2], top[2]);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(below[c], TINT[c], 2e-3f) << c;
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::volfog
