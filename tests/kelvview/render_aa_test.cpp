// The anti-aliasing sets on tiny hand-made pictures: the SSAA box, FXAA,
// SMAA's edges, weights and blend, the TAA resolve and sharpen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "kelvview/render/aa_sets.hpp"
#include "render_images.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::Image;
constexpr gpu::TextureFormat RGBA8 = gpu::TextureFormat::Rgba8Unorm;

using render_test::fullscreen;
using render_test::picture;
using render_test::upload;

// A motion target (rgba16float) holding one texel everywhere.
gpu::Texture motion(uint32_t w, uint32_t h, std::array<float, 4> v) {
  return render_test::upload_half(w, h, [&](uint32_t, uint32_t) { return v; });
}

int grey(const Image& img, uint32_t w, uint32_t x, uint32_t y) {
  return render_test::px(img, w, x, y)[0];
}

// ---- the "aa" set ----

Image aa_pass(const gpu::Texture& src, uint32_t w, uint32_t h, AaU u, bool fxaa) {
  Gpu& g = gpu();
  AaPipelines& aa = g.init_aa();
  g.queue.write_buffer(aa.uniform, 0, render_test::bytes_of(&u, sizeof u));
  auto out = render_test::target(w, h);
  fullscreen(
      out, fxaa ? aa.fxaa : aa.down[0],
      g.device.create_bind_group({.layout = aa.layout,
                                  .entries = {{.binding = 0, .texture_view = src.create_view()},
                                              {.binding = 1, .sampler = aa.sampler},
                                              {.binding = 2, .buffer = aa.uniform}}}));
  return render_test::read_rgba8(out);
}

TEST(RenderAa, DownsampleIsABoxOneOutputPixelWide) {
  // One white source column under output column 1, at every offset inside
  // it: the box gives 1 / scale there and nothing beside it. Two taps per
  // axis cover the box up to a scale of 4; a scale of 8 needs four.
  const uint32_t W = 3, H = 2;
  for (uint32_t scale : {2u, 4u, 8u}) {
    for (uint32_t k = 0; k < scale; ++k) {
      auto img = picture(W * scale, H * scale, [&](uint32_t x, uint32_t) {
        int v = x == scale + k ? 255 : 0;
        return render_test::Px{v, v, v, 255};
      });
      auto src = upload(W * scale, H * scale, img);
      auto out = aa_pass(src, W, H, {float(W), float(H), float(scale), 1}, false);
      EXPECT_NEAR(grey(out, W, 1, 1), 255.0 / scale, 1.5) << scale << " " << k;
      EXPECT_EQ(grey(out, W, 0, 1), 0) << scale << " " << k;
      EXPECT_EQ(grey(out, W, 2, 0), 0) << scale << " " << k;
    }
  }
}

TEST(RenderAa, FxaaLeavesLowContrastAloneAndSoftensAHardDiagonal) {
  const uint32_t N = 64;
  AaU u = {float(N), float(N), 1, fxaa_quality(3)};
  // Flat, and stripes whose luma steps stay under the edge threshold.
  for (int step : {0, 12}) {
    auto img = picture(N, N, [&](uint32_t x, uint32_t) {
      int v = 120 + (x % 2 ? step : 0);
      return render_test::Px{v, v + 20, v - 30, 255};
    });
    auto out = aa_pass(upload(N, N, img), N, N, u, true);
    EXPECT_EQ(out, img) << step;
  }
  auto img = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = x > y ? 255 : 0;
    return render_test::Px{v, v, v, 255};
  });
  auto out = aa_pass(upload(N, N, img), N, N, u, true);
  int softened = 0;
  for (uint32_t y = 4; y < N - 4; ++y) {
    for (uint32_t x = 0; x < N; ++x) {
      int v = grey(out, N, x, y);
      if (std::abs(int(x) - int(y)) > 2) {
        EXPECT_EQ(v, grey(img, N, x, y)) << x << " " << y;
      } else if (v > 25 && v < 230) {
        ++softened;
      }
    }
  }
  EXPECT_GT(softened, int(N - 8)) << "the diagonal's pixels should take in-between values";
}

// ---- SMAA ----

struct SmaaRun {
  Image edges, weights, out;
};

SmaaRun smaa(const Image& img, uint32_t n, SmaaU preset) {
  Gpu& g = gpu();
  SmaaPipelines& s = g.init_smaa();
  g.queue.write_buffer(s.uniform, 0, render_test::bytes_of(&preset, sizeof preset));
  auto src = upload(n, n, img);
  auto edges = render_test::target(n, n, SMAA_EDGES);
  auto weights = render_test::target(n, n, SMAA_WEIGHTS);
  auto out = render_test::target(n, n);
  auto group = [&](const gpu::Texture& e, const gpu::Texture& w) {
    return g.device.create_bind_group(
        {.layout = s.layout,
         .entries = {{.binding = 0, .texture_view = src.create_view()},
                     {.binding = 1, .texture_view = e.create_view()},
                     {.binding = 2, .texture_view = w.create_view()},
                     {.binding = 3, .buffer = s.uniform}}});
  };
  // Each pass binds the targets it does not draw into; a scratch stands in.
  auto scratch_rg = render_test::target(1, 1, SMAA_EDGES);
  auto scratch = render_test::target(1, 1, SMAA_WEIGHTS);
  fullscreen(edges, s.edges, group(scratch_rg, scratch));
  fullscreen(weights, s.weights, group(edges, scratch));
  fullscreen(out, s.blend, group(edges, weights));
  return {{}, render_test::read_rgba8(weights), render_test::read_rgba8(out)};
}

TEST(RenderAa, SmaaWithoutEdgesHasNoWeightsAndKeepsThePicture) {
  const uint32_t N = 16;
  auto img = picture(N, N, [](uint32_t x, uint32_t y) {
    return render_test::Px{int(40 + x), int(80 + y), 90, 255};  // steps far under the threshold
  });
  auto r = smaa(img, N, smaa_preset(3));
  EXPECT_EQ(r.weights, Image(N * N * 4, 0));
  EXPECT_EQ(r.out, img);
}

TEST(RenderAa, SmaaStaircaseBlendsBothSidesByTheIdealLinesArea) {
  // White right of a 45-degree staircase: each step is a Z of length 1 whose
  // ideal line cuts an eighth off the pixels on both sides, so every pair
  // across a step averages to half coverage.
  const uint32_t N = 32;
  auto img = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = x > y ? 255 : 0;
    return render_test::Px{v, v, v, 255};
  });
  for (uint32_t stop : {1u, 3u}) {
    auto r = smaa(img, N, smaa_preset(stop));
    for (uint32_t y = 3; y < N - 3; ++y) {
      int dark = grey(r.out, N, y, y), light = grey(r.out, N, y + 1, y);
      EXPECT_NEAR(dark, 255 * 0.125, 4) << stop << " " << y;
      EXPECT_NEAR(light, 255 * 0.875, 4) << stop << " " << y;
      EXPECT_EQ(grey(r.out, N, y + 3, y), 255);
      EXPECT_EQ(grey(r.out, N, y - 2, y), 0);
    }
  }
}

TEST(RenderAa, SmaaCornerRoundingOnlyWithTheStrongPresets) {
  // A white square: its top line is a U (ramps from half a pixel at both
  // ends to 0 in the middle) whose end pixels would blend 7/16 towards the
  // black above and the fourth 1/16; the real corners keep a quarter of that
  // with rounding 0.75, all of it without rounding.
  const uint32_t N = 24;
  auto img = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = x >= 8 && x < 16 && y >= 8 && y < 16 ? 255 : 0;
    return render_test::Px{v, v, v, 255};
  });
  struct Case {
    uint32_t stop;
    double corner, inner;
  };
  for (Case c : {Case{0, 7.0 / 16, 1.0 / 16}, Case{1, 7.0 / 16, 1.0 / 16},
                 Case{2, 7.0 / 64, 1.0 / 64}, Case{3, 7.0 / 64, 1.0 / 64}}) {
    auto r = smaa(img, N, smaa_preset(c.stop));
    auto w = render_test::px(r.weights, N, 8, 8);
    EXPECT_NEAR(w[0] / 255.0, c.corner, 0.01) << c.stop;
    EXPECT_NEAR(render_test::px(r.weights, N, 11, 8)[0] / 255.0, c.inner, 0.005) << c.stop;
    EXPECT_EQ(render_test::px(r.weights, N, 8, 8)[1], 0) << c.stop;  // nothing below the line
  }
}

// ---- TAA ----

TEST(RenderAa, TaaResolveFallsBackToTheCurrentFrameAndClipsTheHistory) {
  const uint32_t N = 16;
  Gpu& g = gpu();
  TaaPipelines& t = g.init_taa();
  auto run = [&](const Image& cur, const Image& hist, std::array<float, 4> mv, float has_history) {
    TaaU u{.sizes = {float(N), float(N), float(N), float(N)}, .p = {0.85f, 0.2f, has_history, 1}};
    g.queue.write_buffer(t.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto out = render_test::target(N, N);
    auto c = upload(N, N, cur), h = upload(N, N, hist), m = motion(N, N, mv);
    fullscreen(
        out, t.resolve[0],
        g.device.create_bind_group({.layout = t.layout,
                                    .entries = {{.binding = 0, .texture_view = c.create_view()},
                                                {.binding = 1, .texture_view = h.create_view()},
                                                {.binding = 2, .texture_view = m.create_view()},
                                                {.binding = 3, .sampler = t.sampler},
                                                {.binding = 4, .buffer = t.uniform}}}));
    return render_test::read_rgba8(out);
  };
  auto noisy = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = (x * 7 + y * 13) % 5 * 40 + 20;
    return render_test::Px{v, 255 - v, v / 2, 255};
  });
  auto checker = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = (x + y) % 2 ? 102 : 153;
    return render_test::Px{v, v, v, 255};
  });
  auto flat = [](int v, int a) {
    return picture(N, N, [=](uint32_t, uint32_t) { return render_test::Px{v, v, v, a}; });
  };
  auto rgb_equal = [](const Image& a, const Image& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3 && std::abs(int(a[i]) - int(b[i])) > 1) return false;
    return true;
  };
  // No history, or a history position outside the picture: the current frame.
  EXPECT_TRUE(rgb_equal(run(noisy, flat(255, 0), {0, 0, 5, 0}, 0), noisy));
  EXPECT_TRUE(rgb_equal(run(noisy, flat(255, 0), {40, 0, 5, 0}, 1), noisy));
  // A flat frame's colour box is a point: a white history is clipped to it.
  EXPECT_TRUE(rgb_equal(run(flat(128, 255), flat(255, 0), {0, 0, 5, 0}, 1), flat(128, 255)));
  // Inside the box the history is taken at 0.85.
  auto acc = run(checker, flat(128, 0), {0, 0, 5, 0}, 1);
  EXPECT_NEAR(grey(acc, N, 4, 4), 0.15 * 153 + 0.85 * 128, 1.5);
  EXPECT_NEAR(grey(acc, N, 5, 4), 0.15 * 102 + 0.85 * 128, 1.5);
  EXPECT_EQ(render_test::px(acc, N, 4, 4)[3], 0);  // no motion
  // A history that moved fast (alpha 0.9: 36 px a frame) where nothing moves now: dropped.
  EXPECT_TRUE(rgb_equal(run(checker, flat(128, 230), {0, 0, 5, 0}, 1), checker));
}

TEST(RenderAa, TaaSharpenStaysWithinTheNeighbourhood) {
  const uint32_t N = 16;
  Gpu& g = gpu();
  TaaPipelines& t = g.init_taa();
  auto img = picture(N, N, [](uint32_t x, uint32_t y) {
    int v = (x * 37 + y * 91 + x * y * 11) % 256;
    return render_test::Px{v, (v * 3) % 256, 255 - v, 255};
  });
  for (float strength : {0.2f, 1.0f}) {
    TaaU u{.sizes = {float(N), float(N), float(N), float(N)}, .p = {0.85f, strength, 1, 1}};
    g.queue.write_buffer(t.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto out = render_test::target(N, N);
    auto c = upload(N, N, img), m = motion(1, 1, {0, 0, 0, 0});
    fullscreen(
        out, t.sharpen[0],
        g.device.create_bind_group({.layout = t.layout,
                                    .entries = {{.binding = 0, .texture_view = c.create_view()},
                                                {.binding = 1, .texture_view = c.create_view()},
                                                {.binding = 2, .texture_view = m.create_view()},
                                                {.binding = 3, .sampler = t.sampler},
                                                {.binding = 4, .buffer = t.uniform}}}));
    auto res = render_test::read_rgba8(out);
    int changed = 0;
    for (uint32_t y = 0; y < N; ++y)
      for (uint32_t x = 0; x < N; ++x)
        for (size_t ch = 0; ch < 3; ++ch) {
          int lo = 255, hi = 0;
          for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            uint32_t sx = uint32_t(std::clamp(int(x) + dx, 0, int(N) - 1));
            uint32_t sy = uint32_t(std::clamp(int(y) + dy, 0, int(N) - 1));
            int v = render_test::px(img, N, sx, sy)[ch];
            lo = std::min(lo, v), hi = std::max(hi, v);
          }
          int v = render_test::px(res, N, x, y)[ch];
          EXPECT_GE(v, lo) << x << " " << y;
          EXPECT_LE(v, hi) << x << " " << y;
          changed += v != render_test::px(img, N, x, y)[ch];
        }
    EXPECT_GT(changed, 100) << strength;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderAa, EverySetBuildsWithoutDeviceErrors) {
  Gpu& g = gpu();
  g.init_aa();
  g.init_smaa();
  g.init_taa();
  EXPECT_TRUE(g.post_pass.aa.filled() && g.post_pass.smaa.filled() && g.post_pass.taa.filled());
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
