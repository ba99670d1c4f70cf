// The velocity blur and depth of field sets on tiny hand-filled targets:
// the velocity pass, the motion pass, the blur, late sparks and the gather.

#include <gtest/gtest.h>

#include <algorithm>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/motion_sets.hpp"
#include "render_images.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::Image;

// N is also the factor between uv and pixels in the expected values: on an 8-pixel target, 0.25 in
// uv is 2 pixels.
constexpr uint32_t N = 8;
// The tests put these same planes into the uniforms, and lin uses them too, so an expected
// distance only matches the shader's while both take them from here.
constexpr float NEAR = 0.2f, FAR = 100;

// Element 12 is the x translation and element 15 scales the homogeneous w. With w = 0.1 a point of
// w 1 lands at 0.1, nearer than NEAR, which is how the motion test gets a previous position with
// no valid projection.
Mat4 shifted_x(float dx, float w = 1) {
  Mat4 m = IDENTITY;
  m[12] = dx;
  m[15] = w;
  return m;
}

// Turns a depth buffer value in 0..1 into a distance from the eye: 0 gives NEAR, 1 gives FAR, and
// 0.5 gives 20 / 50.1, about 0.399, since most of the depth range lies close to the near plane.
float lin(float d) {
  return NEAR * FAR / (FAR - d * (FAR - NEAR));
}

// The "velocity blur" bind group of the single-sampled kind.
struct BlurInputs {
  gpu::Texture scene, depth, vel, motion;
  gpu::Buffer shadow;
  gpu::Texture shadow_map;
  gpu::Sampler shadow_sampler;
};

// Adds a neutral shadow set to the four textures, because the bind group needs every entry even
// when a test has no interest in shadows. Tests pass a 1 x 1 target for a texture whose content
// they do not set.
BlurInputs inputs(gpu::Texture scene, gpu::Texture depth, gpu::Texture vel, gpu::Texture motion) {
  Gpu& g = gpu();
  BlurInputs in{scene, depth, vel, motion, {}, {}, {}};
  in.shadow =
      g.device.create_buffer({.label = "test shadow",
                              .size = sizeof(ShadowU),
                              .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  ShadowU su;
  g.queue.write_buffer(in.shadow, 0, render_test::bytes_of(&su, sizeof su));
  // A map cleared to the far value 1 holds no caster: under LessEqual any reference depth up to 1
  // passes, so a lookup reports full light.
  in.shadow_map = render_test::cleared_depth(4, 4, 1);
  in.shadow_sampler = g.device.create_sampler({.mag_filter = gpu::FilterMode::Linear,
                                               .min_filter = gpu::FilterMode::Linear,
                                               .compare = gpu::CompareFunction::LessEqual});
  return in;
}

// The motion texture is bound only when its view is passed; in.motion alone has no effect here.
// Without it the dummy view fills binding 8, as in the motion pass, which produces that texture
// itself. The layout is the one for pipelines built with ms = false, so the group must not be used
// with the others.
gpu::BindGroup blur_group(const BlurInputs& in, std::optional<gpu::TextureView> motion = {}) {
  Gpu& g = gpu();
  VelBlur& v = g.init_velocity();
  return g.device.create_bind_group(
      {.layout = v.layout[0],
       .entries = {{.binding = 0, .texture_view = in.scene.create_view()},
                   {.binding = 1, .sampler = v.sampler},
                   {.binding = 2, .texture_view = in.depth.create_view()},
                   {.binding = 3, .texture_view = in.vel.create_view()},
                   {.binding = 4, .buffer = v.uniform},
                   {.binding = 5, .buffer = in.shadow},
                   {.binding = 6, .texture_view = in.shadow_map.create_view()},
                   {.binding = 7, .sampler = in.shadow_sampler},
                   {.binding = 8, .texture_view = motion ? *motion : v.motion_dummy_view}}});
}

// One uniform buffer is shared by every blur group, so this has to run before the draw is
// submitted, and each call replaces the values of the case before it.
void write_blur(const BlurU& u) {
  gpu().queue.write_buffer(gpu().init_velocity().uniform, 0, render_test::bytes_of(&u, sizeof u));
}

// Expects w to be the row length of img in texels, and x and y to be inside the image; there is no
// bounds check.
std::array<float, 4> texel(const std::vector<float>& img, uint32_t w, uint32_t x, uint32_t y) {
  size_t i = (size_t(y) * w + x) * 4;
  return {img[i], img[i + 1], img[i + 2], img[i + 3]};
}

// The same triangle is drawn with first instance 0 and then 3. Only record 3 has a shifted
// previous matrix, so a shader that ignored the instance index would give both draws the same
// velocity and fail one of them.
TEST(RenderMotion, VelocityPassReadsTheDrawsMatricesByInstanceIndex) {
  Gpu& g = gpu();
  VelBlur& v = g.init_velocity();
  std::array<CarVel, 4> cars{};
  cars[3].prev = shifted_x(0.5f);  // only the fourth draw moved
  g.queue.write_buffer(v.car_matrices, 0, render_test::bytes_of(cars.data(), sizeof cars));
  std::vector<Vertex> tri(3);
  // The corners at 3 reach past the clip square, so this single triangle covers the whole target
  // and the texel read at (4, 4) is certain to be inside it.
  tri[0].pos = {-1, -1, 0.5f}, tri[1].pos = {3, -1, 0.5f}, tri[2].pos = {-1, 3, 0.5f};
  auto buf = g.device.create_buffer_init(
      {.label = "test triangle", .size = sizeof(Vertex) * 3, .usage = gpu::BufferUsage::Vertex},
      render_test::bytes_of(tri.data(), sizeof(Vertex) * 3));
  for (uint32_t first : {0u, 3u}) {
    auto target = render_test::target(N, N, HDR);
    auto depth = g.depth_target(N, N);
    auto enc = g.device.create_command_encoder();
    auto pass = enc.begin_render_pass(
        {.color_attachments = {{.view = target.create_view()}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
    pass.set_pipeline(v.car_velocity);
    pass.set_bind_group(1, v.car_group);
    pass.set_vertex_buffer(0, buf);
    // The last argument is the first instance, which becomes the index into the car matrices.
    pass.draw(3, 1, 0, first);
    pass.end();
    render_test::submit(enc);
    auto t = texel(render_test::read_half(target), N, 4, 4);
    // The previous position sat half a clip unit to the right: -0.25 in uv.
    EXPECT_NEAR(t[0], first == 3 ? -0.25f : 0, 1e-3) << first;
    EXPECT_NEAR(t[1], 0, 1e-3);
    EXPECT_NEAR(t[2], 1, 1e-3);  // the clip w
    EXPECT_EQ(t[3], 1);
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Runs the motion pass alone and reads its output: velocity in pixels in x and y, distance in z,
// and a sign in the fourth channel that tells the road (1) from a car (-1).
TEST(RenderMotion, MotionFromTheCameraTheCarsAndNothingBehindTheEye) {
  Gpu& g = gpu();
  const float d = 0.5f, z = lin(d);
  // A car texel at (1, 1), a little nearer than the road.
  auto vel = render_test::upload_half(N, N, [&](uint32_t x, uint32_t y) {
    // A fourth channel of 1 marks a car texel and 0 an empty one. The velocity is in uv, so 0.05
    // becomes 0.05 x 8 = 0.4 pixels in the output.
    return x == 1 && y == 1 ? std::array<float, 4>{0.05f, 0, z - 0.01f, 1}
                            : std::array<float, 4>{0, 0, 0, 0};
  });
  auto in = inputs(render_test::target(N, N), render_test::cleared_depth(N, N, d), vel,
                   render_test::target(1, 1, HDR));
  struct Case {
    Mat4 prev;
    // Both fields are in pixels. The limit shortens a vector but keeps its sign: -2 under a limit
    // of 1.5 becomes -1.5.
    float longest;
    float road_vx;
  };
  // Camera moved by half a clip unit: -0.25 uv = -2 px; behind the eye none;
  // clamped to the longest blur.
  for (Case c : {Case{shifted_x(0.5f), 1e30f, -2}, Case{shifted_x(0.5f, 0.1f), 1e30f, 0},
                 Case{shifted_x(0.5f), 1.5f, -1.5f}}) {
    write_blur({.prev_view_proj = c.prev, .p = {1, c.longest, NEAR, FAR}, .q = {0, 1, 0, 1}});
    auto out = render_test::target(N, N, HDR);
    render_test::fullscreen(out, g.init_velocity_motion(false), blur_group(in));
    auto img = render_test::read_half(out);
    auto road = texel(img, N, 6, 5);
    EXPECT_NEAR(road[0], c.road_vx, 2e-3) << c.road_vx;
    EXPECT_NEAR(road[1], 0, 1e-3);
    EXPECT_NEAR(road[2], z, z * 1e-3);
    EXPECT_EQ(road[3], 1);                               // no car shadow map: a factor of exactly 1
    // Texel (2, 2) holds no car itself but touches (1, 1) diagonally, and must still get the car's
    // velocity, distance and sign, so that the blur can spread past the silhouette. The 0.4 pixels
    // stay under every limit used here, and the camera's motion must not leak in.
    for (auto [x, y] : {std::pair{1u, 1u}, {2u, 2u}}) {  // the car and its outline
      auto car = texel(img, N, x, y);
      EXPECT_NEAR(car[0], std::min(0.05f * N, c.longest), 2e-3) << x;
      EXPECT_NEAR(car[2], z - 0.01f, z * 1e-3);
      EXPECT_EQ(car[3], -1);
    }
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The still case asks for byte equality, so even a rounding difference from filtering or a colour
// conversion fails it. The 4-pixel case shows that the blur is really running and the equality is
// not the result of a plain copy.
TEST(RenderMotion, BlurCopiesPixelsThatMoveUnderHalfAPixel) {
  Gpu& g = gpu();
  auto scene_img = render_test::picture(N, N, [](uint32_t x, uint32_t y) {
    // Neighbours in a row differ by 53 (modulo 256), so averaging even two of them changes the
    // bytes. Pixel (1, 0), for example, is 53, 202, 115.
    int v = (x * 53 + y * 29) % 256;
    return render_test::Px{v, 255 - v, (v * 7) % 256, 255};
  });
  auto scene = render_test::upload(N, N, scene_img);
  write_blur({.p = {1, 100, NEAR, FAR}, .q = {0, 1, 0, 1}});
  for (float vx : {0.45f, 4.0f}) {
    auto motion = render_test::upload_half(N, N, [&](uint32_t, uint32_t) {
      return std::array<float, 4>{vx, 0, 5, 1};
    });
    auto in = inputs(scene, render_test::cleared_depth(N, N, 0.5f), render_test::target(1, 1, HDR),
                     motion);
    auto out = render_test::target(N, N);
    render_test::fullscreen(out, g.init_velocity_blur(gpu::TextureFormat::Rgba8Unorm, false),
                            blur_group(in, motion.create_view()));
    auto img = render_test::read_rgba8(out);
    if (vx < 0.5f)
      EXPECT_EQ(img, scene_img);
    else
      EXPECT_NE(img, scene_img);
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// A thin bright line moving at the longest blur (128 px, 24 taps 5.3 px
// apart) reaches the whole of its streak in every column and every frame of
// the jitter: no stretch of the streak stays dark (as between two copies of
// the line near the streak's ends). A tap reaches a 2-px line at random
// spacing, so short dark runs remain; a fifth of the streak does not.
TEST(RenderMotion, AThinLineAtTheLongestBlurReachesItsWholeStreak) {
  Gpu& g = gpu();
  // LONGEST_DARK is in rows: 24 of the 114 rows scanned below, about a fifth.
  constexpr uint32_t W = 8, H = 256, LINE = 128, LONGEST_DARK = 24;
  constexpr float L = 128;
  auto scene = render_test::upload(W, H, render_test::picture(W, H, [](uint32_t, uint32_t y) {
                                     const int v = y == LINE || y == LINE + 1 ? 255 : 0;
                                     return render_test::Px{v, v, v, 255};
                                   }));
  auto motion = render_test::upload_half(W, H, [](uint32_t, uint32_t) {
    return std::array<float, 4>{0, L, 5, 1};
  });
  auto in =
      inputs(scene, render_test::cleared_depth(W, H, 0.5f), render_test::target(1, 1, HDR), motion);
  for (float frame : {0.0f, 1.0f, 2.0f, 3.0f}) {
    write_blur({.p = {1.5f, L, NEAR, FAR}, .q = {frame, 1, 0, 1}});
    auto out = render_test::target(W, H);
    render_test::fullscreen(out, g.init_velocity_blur(gpu::TextureFormat::Rgba8Unorm, false),
                            blur_group(in, motion.create_view()));
    const auto img = render_test::read_rgba8(out);
    for (uint32_t x = 0; x < W; ++x) {
      uint32_t run = 0, longest = 0;
      // The scan covers 56 rows on either side of the two-row line, 8 short of half the blur
      // length (64), so the thin ends of the streak do not count as gaps. A lit row resets the
      // run; a value of 1 still counts as dark.
      for (uint32_t y = LINE - 56; y < LINE + 58; ++y) {
        run = img[(size_t(y) * W + x) * 4] <= 1 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      EXPECT_LE(longest, LONGEST_DARK) << "frame " << frame << ", column " << x;
    }
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The pass has no depth attachment, so hiding a spark is up to the shader, which compares against
// the depth texture in the bind group. With the scene at 0.5, a quad at 0.7 must leave nothing and
// one at 0.3 must show.
TEST(RenderMotion, LateSparksTestTheSceneDepth) {
  Gpu& g = gpu();
  std::vector<Vertex> quad(6);
  const std::array<std::array<float, 2>, 6> corners = {
      {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
  struct Case {
    float z, exponent, red;
  };
  // The head of a streak (uv x 0.95, on its axis): shape 0.95^1.5 x 0.5.
  const float shape = std::pow(0.95f, 1.5f) * 0.5f;
  for (Case c : {Case{0.7f, 1, 0}, Case{0.3f, 1, shape}, Case{0.3f, 2.2f, 4 * shape}}) {
    for (size_t i = 0; i < 6; ++i) {
      quad[i].pos = {corners[i][0], corners[i][1], c.z};
      // All six corners share one uv, so every pixel of the quad has the same brightness and any
      // texel can be read.
      quad[i].uv = {0.95f, 0.5f};
      quad[i].color = {1, 0.5f, 0.25f, 1};
    }
    auto buf = g.device.create_buffer_init(
        {.label = "test sparks", .size = sizeof(Vertex) * 6, .usage = gpu::BufferUsage::Vertex},
        render_test::bytes_of(quad.data(), sizeof(Vertex) * 6));
    write_blur({.p = {1, 100, NEAR, FAR}, .q = {0, 1, 0, c.exponent}});
    auto in = inputs(render_test::target(1, 1), render_test::cleared_depth(N, N, 0.5f),
                     render_test::target(1, 1, HDR), render_test::target(1, 1, HDR));
    auto out = render_test::target(N, N, HDR);
    auto enc = g.device.create_command_encoder();
    auto pass = enc.begin_render_pass({.color_attachments = {{.view = out.create_view()}}});
    pass.set_pipeline(g.init_late_sparks(HDR, false));
    pass.set_bind_group(0, blur_group(in));
    pass.set_vertex_buffer(0, buf);
    pass.draw(6);
    pass.end();
    render_test::submit(enc);
    auto t = texel(render_test::read_half(out), N, 3, 3);
    EXPECT_NEAR(t[0], c.red, 2e-3) << c.z << " " << c.exponent;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The source asks for a radius of 3 pixels everywhere, so only the limit in the uniform differs
// between the runs: 0.5 is no more than one step and leaves the centre sample alone, while 4 lets
// the full radius through.
TEST(RenderMotion, DofGatherReturnsTheCentreBelowOneStepAndBlursBeyond) {
  Gpu& g = gpu();
  DofPipelines& dof = g.init_dof();
  auto texel_at = [](uint32_t x, uint32_t y) {
    float v = float((x * 5 + y * 3) % 7) / 7;
    return std::array<float, 4>{v, 1 - v, 0.5f, 3};  // a blur radius of 3 px everywhere
  };
  auto src = render_test::upload_half(N, N, texel_at);
  // Kept in the order read_half returns, four floats a texel row by row, so the two can be
  // compared index by index.
  std::vector<float> plain;
  for (uint32_t y = 0; y < N; ++y)
    for (uint32_t x = 0; x < N; ++x)
      for (float c : texel_at(x, y)) plain.push_back(c);
  for (float largest : {0.5f, 4.0f}) {
    // The third value of b is the step, 0.5 pixels, and the second the colour exponent; 1 makes
    // the average linear.
    DofU u{.a = {10, 5, largest, NEAR}, .b = {FAR, 1, 0.5f, 0}};
    g.queue.write_buffer(dof.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto out = render_test::target(N, N, HDR);
    render_test::fullscreen(
        out, dof.gather[1],
        g.device.create_bind_group({.layout = dof.gather_layout,
                                    .entries = {{.binding = 0, .texture_view = src.create_view()},
                                                {.binding = 2, .buffer = dof.uniform}}}));
    auto img = render_test::read_half(out);
    float diff = 0;
    // The fourth channel carries the blur radius, not colour, so it is left out of the comparison.
    for (size_t i = 0; i < img.size(); ++i)
      if (i % 4 != 3) diff = std::max(diff, std::abs(img[i] - plain[i]));
    if (largest <= 0.5f)
      EXPECT_LT(diff, 1e-3f);
    else
      EXPECT_GT(diff, 0.1f);
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The depth of field's globals from the view: its field of view comes in
// degrees (90 degrees on a 36 mm sensor is an 18 mm lens), the largest radius
// and the step from the tunables, the colour exponent from the scene's light.
TEST(RenderMotion, DofGlobalsTakeTheViewsFieldOfViewInDegrees) {
  // Thin-lens blur scale in metres, turned into pixels by the width over the sensor: f = 0.018,
  // aperture 2.8 and focus at 10 give about 0.412 at 1280 pixels.
  const double f = 0.018, k = f * f / (2.8 * (10 - f)) * 1280 / 0.036;
  const DofU hdr = dof_uniform(90, 10, 1280, 0.2f, 1000, true);
  EXPECT_NEAR(hdr.a[0], k, 1e-3 * k);
  EXPECT_FLOAT_EQ(hdr.a[1], 10);
  EXPECT_FLOAT_EQ(hdr.a[2], 0.012f * 1280);
  EXPECT_FLOAT_EQ(hdr.a[3], 0.2f);
  EXPECT_EQ(hdr.b, (Vec4{1000, 1, 0.5f, 0}));
  // At a width of 40 the limit would be 0.012 x 40 = 0.48 pixels, so the floor of 1 takes over.
  const DofU gamma = dof_uniform(90, 10, 40, 0.2f, 1000, false);
  EXPECT_FLOAT_EQ(gamma.a[2], 1) << "at least a pixel";
  EXPECT_FLOAT_EQ(gamma.b[1], 2.2f);
}

// Builds both sample kinds against both colour formats, including combinations the drawing tests
// never use. Nothing is drawn, so the error list is the only thing that can fail.
TEST(RenderMotion, EveryPipelineOfTheSetsBuilds) {
  Gpu& g = gpu();
  for (bool ms : {false, true}) {
    g.init_velocity_motion(ms);
    for (auto f : {g.format, HDR}) {
      g.init_velocity_blur(f, ms);
      g.init_late_sparks(f, ms);
    }
  }
  g.init_dof();
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
