// The GPU side of the 2D layer (atlas, "ui" pass, glow) and the frames read
// back from the GPU (captures, dissolve), checked on 64 x 64 readbacks.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "kelvview/ui/atlas.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/sdf/build.hpp"
#include "kelvview/ui/sdf/sdf_atlas.hpp"
#include "render_fixture.hpp"
#include "support/ui_batch.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::px;
using render_test::Px;
using ui::UiVertex;

constexpr uint32_t N = 64;
constexpr ui::Canvas CANVAS{64, 64, false};

// The test atlas: opaque white everywhere but the texels x >= 2048, which are
// fully transparent white.
void ensure_atlas() {
  Gpu& g = gpu();
  if (g.has_atlas()) return;
  std::vector<uint8_t> pixels(size_t(UI_ATLAS) * UI_ATLAS * 4, 255);
  for (size_t y = 0; y < UI_ATLAS; ++y)
    for (size_t x = UI_ATLAS / 2; x < UI_ATLAS; ++x) pixels[(y * UI_ATLAS + x) * 4 + 3] = 0;
  g.upload_ui_atlas(pixels);
}

// A tiny field atlas: every texel deep inside both shapes.
const ui::sdf::SdfAtlas& fields() {
  static ui::sdf::SdfAtlas* a = [] {
    auto* a = new ui::sdf::SdfAtlas;
    a->width = 4;
    a->height = 4;
    a->texels.assign(4 * 4 * 2, 255);
    return a;
  }();
  return *a;
}

// Two triangles over the canvas rectangle, sampling the atlas at uv.
std::vector<UiVertex> quad(float x0, float y0, float x1, float y1, std::array<float, 4> colour,
                           std::array<float, 4> clip = {}, float u = 0.1f, float aux_w = 0) {
  auto v = [&](float x, float y) {
    return UiVertex{{x, y}, {u, 0.1f}, colour, clip, {0, 0, 0, aux_w}};
  };
  return {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)};
}

std::vector<uint8_t> draw(const std::vector<UiVertex>& verts, std::array<float, 3> clear,
                          const ui::sdf::SdfAtlas* sdf = nullptr) {
  ensure_atlas();
  Gpu& g = gpu();
  auto tex = render_test::target(N, N);
  auto enc = g.device.create_command_encoder();
  g.upload_ui_verts(enc, tex.create_view(), N, N, CANVAS, kelv_test::PlainList(verts), clear, sdf);
  render_test::submit(enc);
  return render_test::read_rgba8(tex);
}

TEST(RenderUi, CanvasTransform) {
  struct Case {
    ui::Canvas canvas;
    uint32_t w, h;
    Vec4 want;
  };
  const Case cases[] = {
      {{640, 400, false}, 1920, 1080, {2.7f, 96, 0, 2.7f}},
      {{640, 400, true}, 1920, 1080, {3.0f, 0, 0, 2.7f}},
      {{640, 480, false}, 640, 960, {1, 0, 240, 1}},
  };
  for (const Case& c : cases) {
    UiGlobals u = ui_transform(c.canvas, c.w, c.h);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(u.xform[i], c.want[i]) << i;
    EXPECT_EQ(u.screen[0], float(c.w));
    EXPECT_EQ(u.screen[1], float(c.h));
  }
}

TEST(RenderUi, NoVerticesStillClear) {
  auto img = draw({}, {0.2f, 0.4f, 0.6f});
  for (uint32_t y : {0u, 31u, 63u})
    for (uint32_t x : {0u, 40u, 63u}) EXPECT_EQ(px(img, N, x, y), (Px{51, 102, 153, 255}));
}

// A full-canvas red quad under an ellipse clip: positive radii keep the
// inside, negative radii the outside; in the plain shading and as a vector
// mesh of the field shading (whose dither moves a channel by one step) alike.
TEST(RenderUi, EllipseClip) {
  const Px red{255, 0, 0, 255}, black{0, 0, 0, 255};
  auto near = [](Px a, Px b) {
    for (size_t i = 0; i < 4; ++i)
      if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
    return true;
  };
  struct Case {
    float radius;
    Px centre, corner;
  };
  for (const ui::sdf::SdfAtlas* sdf : {(const ui::sdf::SdfAtlas*)nullptr, &fields()})
    for (Case c : {Case{20, red, black}, Case{-20, black, red}}) {
      const float mode = sdf ? ui::effect::MESH : 0.0f;
      auto img = draw(quad(0, 0, 64, 64, {1, 0, 0, 1}, {32, 32, c.radius, c.radius}, 0.1f, mode),
                      {0, 0, 0}, sdf);
      const bool mesh = sdf != nullptr;
      EXPECT_TRUE(near(px(img, N, 32, 32), c.centre)) << c.radius << " " << mesh;
      EXPECT_TRUE(near(px(img, N, 32, 14), c.centre)) << c.radius << " " << mesh;  // inside
      EXPECT_TRUE(near(px(img, N, 2, 2), c.corner)) << c.radius << " " << mesh;
      EXPECT_TRUE(near(px(img, N, 32, 2), c.corner)) << c.radius << " " << mesh;  // outside
    }
}

// A texel times colour whose alpha is below 0.01 writes nothing, even where a
// blend of it would round to a visible step.
TEST(RenderUi, FaintFragmentsAreDiscarded) {
  auto faint = draw(quad(0, 0, 64, 64, {1, 1, 1, 0.009f}), {0, 0, 0});
  EXPECT_EQ(px(faint, N, 32, 32), (Px{0, 0, 0, 255}));
  auto transparent_texel = draw(quad(0, 0, 64, 64, {1, 1, 1, 1}, {}, 0.75f), {0, 0, 0});
  EXPECT_EQ(px(transparent_texel, N, 32, 32), (Px{0, 0, 0, 255}));
  auto visible = draw(quad(0, 0, 64, 64, {1, 1, 1, 0.02f}), {0, 0, 0});
  EXPECT_GT(px(visible, N, 32, 32)[0], 2);
}

TEST(RenderUi, RemasterPlainQuadMatchesTheClassicOne) {
  auto verts = quad(16, 16, 48, 48, {0, 1, 0, 1});
  auto classic = draw(verts, {0, 0, 0});
  auto remaster = draw(verts, {0, 0, 0}, &fields());
  for (auto [x, y] : {std::pair{32u, 32u}, {8u, 8u}, {20u, 40u}})
    EXPECT_EQ(px(classic, N, x, y), px(remaster, N, x, y)) << x << "," << y;
  EXPECT_EQ(px(remaster, N, 32, 32), (Px{0, 255, 0, 255}));
}

// The glow of a small white square spreads light round it; far away and
// without glow sources the target keeps its colour.
TEST(RenderUi, GlowAroundASource) {
  ensure_atlas();
  Gpu& g = gpu();
  auto run = [&](const std::vector<UiVertex>& sources) {
    auto tex = render_test::target(N, N);
    auto view = tex.create_view();
    auto enc = g.device.create_command_encoder();
    g.upload_ui_verts(enc, view, N, N, CANVAS, {}, std::array<float, 3>{0, 0, 0}, &fields());
    g.draw_glow(enc, view, N, N, CANVAS, kelv_test::PlainList(sources), &fields());
    render_test::submit(enc);
    return render_test::read_rgba8(tex);
  };
  auto none = run({});
  for (uint32_t x : {0u, 32u, 36u}) EXPECT_EQ(px(none, N, x, 32), (Px{0, 0, 0, 255}));

  auto glow = run(quad(28, 28, 36, 36, {1, 1, 1, 1}));
  const auto& targets = g.init_glow().unguarded().targets;
  ASSERT_TRUE(targets.has_value());
  EXPECT_EQ(targets->width, 32u);
  EXPECT_EQ(targets->height, 32u);
  int centre = px(glow, N, 32, 32)[0];
  int near = px(glow, N, 39, 32)[0];  // 3 px outside the square
  int far = px(glow, N, 50, 32)[0];   // 14 px outside
  EXPECT_GT(centre, near);
  EXPECT_GT(near, 10);
  EXPECT_GT(near, far);
  EXPECT_LE(px(glow, N, 2, 2)[0], 1);
  // The glow is white light: the channels stay together.
  EXPECT_NEAR(px(glow, N, 39, 32)[1], near, 2);
}

// A canvas-filling quad in the rev meter's art units: canvas (0, 0) is art
// (-7.2, 2.4), canvas (64, 64) is art (7.2, -2.4).
std::vector<UiVertex> rev_meter(float cut, float red) {
  auto v = [&](float x, float y) {
    return UiVertex{{x, y},
                    {-7.2f + x / 64 * 14.4f, 2.4f - y / 64 * 4.8f},
                    {1, 1, 1, 1},         // glow, inner glow, glass alpha, specular
                    {1, 1, 0.41f, 2.1f},  // bloom, thickness, depth, roundness
                    {cut, red, red, -1}};
  };
  return {v(0, 0), v(64, 0), v(64, 64), v(0, 0), v(64, 64), v(0, 64)};
}

int brightness(const Px& p) {
  return p[0] + p[1] + p[2];
}

// The lit part (left of the cut) glows in the ramp's colour, the part past
// the cut is muted; at full redline the lit glass turns transparent and
// loses its halo.
TEST(RenderUi, RevMeterMode) {
  // Spine points: art (-3.09, -1.36) on the lit side, (3.17, 1.46) past the cut.
  const uint32_t lx = 18, ly = 50, mx = 46, my = 12;
  auto img = draw(rev_meter(0, 0), {0, 0, 0}, &fields());
  Px lit = px(img, N, lx, ly), muted = px(img, N, mx, my);
  EXPECT_GT(brightness(lit), brightness(muted) + 100);
  EXPECT_GT(lit[1], lit[2]);                        // the ramp's green end
  EXPECT_EQ(px(img, N, 2, 2), (Px{0, 0, 0, 255}));  // far from the tube: nothing
  auto red = draw(rev_meter(0, 1), {0, 0, 0}, &fields());
  EXPECT_LT(brightness(px(red, N, lx, ly)), brightness(lit) / 2);
  // Just below the lit tube: its halo, gone at full redline.
  EXPECT_GT(brightness(px(img, N, lx, 61)), 10);
  EXPECT_EQ(px(red, N, lx, 61), (Px{0, 0, 0, 255}));
  // Past the cut the redline changes nothing but the glass edge.
  EXPECT_NEAR(brightness(px(red, N, mx, my)), brightness(muted), 60);
}

// A flat vector mesh is its colour with a dither of about one 8-bit step.
TEST(RenderUi, MeshModeDithers) {
  auto img = draw(quad(0, 0, 64, 64, {0.5f, 0.5f, 0.5f, 1}, {}, 0.1f, -6), {0, 0, 0}, &fields());
  std::set<int> values;
  for (uint32_t y = 0; y < N; ++y)
    for (uint32_t x = 0; x < N; ++x) {
      int v = px(img, N, x, y)[0];
      EXPECT_NEAR(v, 128, 2);
      values.insert(v);
    }
  EXPECT_GT(values.size(), 1u);
}

// A box-filtered image samples only inside its uv rectangle: a quad whose uv
// runs into the atlas's transparent half stays opaque when its rectangle
// ends before that half.
TEST(RenderUi, FilteredImageStaysInItsRectangle) {
  auto v = [](float x, float y, std::array<float, 4> rect) {
    return UiVertex{{x, y}, {0.45f + x / 64 * 0.1f, 0.5f}, {1, 0, 1, 1}, rect, {0, 0, 0, -2}};
  };
  auto run = [&](std::array<float, 4> rect) {
    return draw({v(0, 0, rect), v(64, 0, rect), v(64, 64, rect), v(0, 0, rect), v(64, 64, rect),
                 v(0, 64, rect)},
                {0, 0, 0}, &fields());
  };
  auto inside = run({0, 0, 0.499f, 1});
  EXPECT_EQ(px(inside, N, 56, 32), (Px{255, 0, 255, 255}));
  auto open = run({0, 0, 1, 1});
  EXPECT_EQ(px(open, N, 56, 32), (Px{0, 0, 0, 255}));  // transparent texels: discarded
  EXPECT_EQ(px(open, N, 8, 32), (Px{255, 0, 255, 255}));
}

// A side-wall slice of a proximity arrow: the ramp's colour at a third of
// its strength, glass alpha over the background.
TEST(RenderUi, ProximityArrowSlice) {
  auto verts = quad(0, 0, 64, 64, {0, 1, 0.5f, 0}, {0, 0, 1, 0}, 0.1f, -5);
  auto img = draw(verts, {0, 0, 0}, &fields());
  Px p = px(img, N, 32, 32);
  EXPECT_GT(p[1], 40);
  EXPECT_GT(p[1], p[0]);
  EXPECT_GT(p[1], p[2]);
  EXPECT_LT(p[1], 120);
}

// The thinnest upright shape of a font slot: a stem letter when the slot has
// one, else its narrowest glyph that is at least as tall as it is wide.
char32_t thin_glyph(ui::font::HudFont f) {
  const auto& glyphs = ui::font::font(f).glyphs;
  for (char32_t c : std::u32string_view(U"l|I1i!"))
    if (auto it = glyphs.find(c); it != glyphs.end() && it->second.bounds) return c;
  char32_t best = 0;
  int32_t best_w = 1 << 30;
  for (const auto& [c, g] : glyphs) {
    if (!g.bounds) continue;
    const auto [x0, y0, x1, y1] = *g.bounds;
    if (x1 - x0 > 0 && y1 - y0 >= x1 - x0 && (x1 - x0 < best_w || (x1 - x0 == best_w && c < best)))
      best = c, best_w = x1 - x0;
  }
  return best;
}

// Small text keeps every stroke: the thinnest glyph of every font slot, drawn
// at small sizes (0.4 to 0.7 window pixels per field source pixel, about 6 to
// 11 px an em) at eight sub-pixel offsets, always has a pixel at half
// brightness or more. A stroke thinner than a pixel whose middle falls
// between pixel centres still shows.
TEST(RenderUi, ThinStrokesShowAtSmallSizes) {
  struct Slot {
    ui::font::HudFont font;
    char32_t ch;
  };
  std::vector<Slot> slots;
  std::vector<ui::sdf::SdfJob> jobs;
  for (ui::font::HudFont f : ui::font::ALL) {
    const char32_t c = thin_glyph(f);
    ASSERT_NE(c, 0u) << int(f);
    slots.push_back({f, c});
    jobs.push_back(ui::sdf::SdfJob::font_glyph(f, c));
  }
  static const auto* atlas = new ui::Atlas();
  const ui::sdf::SdfAtlas fields = ui::sdf::pack(ui::sdf::run_jobs(jobs, 4, *atlas));
  constexpr uint32_t CELL = 20, OFFSETS = 8;
  const uint32_t W = CELL * OFFSETS, H = CELL * uint32_t(slots.size());
  const ui::Canvas canvas{float(W), float(H), false};
  for (float k : {0.4f, 0.55f, 0.7f}) {
    std::vector<UiVertex> verts;
    for (size_t row = 0; row < slots.size(); ++row) {
      const auto* t = fields.glyph_tile(uint8_t(slots[row].font), slots[row].ch);
      ASSERT_NE(t, nullptr);
      for (uint32_t i = 0; i < OFFSETS; ++i) {
        const float sub = float(i) / OFFSETS;
        const float x0 = float(i * CELL) + 4 + sub, y0 = float(row * CELL) + 3 + sub;
        const float b = float(ui::sdf::BORDER) * k;
        const float x1 = x0 + float(t->src_w) * k, y1 = y0 + float(t->src_h) * k;
        const float u0 = float(t->x) / float(fields.width),
                    u1 = float(t->x + t->w) / float(fields.width);
        const float v0 = float(t->y) / float(fields.height),
                    v1 = float(t->y + t->h) / float(fields.height);
        auto v = [&](float x, float y, float u, float vv) {
          return UiVertex{{x, y}, {u, vv}, {1, 1, 1, 1}, {}, {1, 1, 1, 2}};
        };
        const UiVertex a = v(x0 - b, y0 - b, u0, v0), bb = v(x1 + b, y0 - b, u1, v0),
                       c = v(x1 + b, y1 + b, u1, v1), d = v(x0 - b, y1 + b, u0, v1);
        verts.insert(verts.end(), {a, bb, c, a, c, d});
      }
    }
    ensure_atlas();
    Gpu& g = gpu();
    auto tex = render_test::target(W, H);
    auto enc = g.device.create_command_encoder();
    g.upload_ui_verts(enc, tex.create_view(), W, H, canvas, kelv_test::PlainList(verts),
                      {{0, 0, 0}}, &fields);
    render_test::submit(enc);
    const auto img = render_test::read_rgba8(tex);
    for (size_t row = 0; row < slots.size(); ++row)
      for (uint32_t i = 0; i < OFFSETS; ++i) {
        int peak = 0;
        for (uint32_t y = uint32_t(row) * CELL; y < uint32_t(row + 1) * CELL; ++y)
          for (uint32_t x = i * CELL; x < (i + 1) * CELL; ++x)
            peak = std::max(peak, px(img, W, x, y)[0]);
        EXPECT_GE(peak, 128) << "slot " << int(slots[row].font) << " glyph U+" << std::hex
                             << uint32_t(slots[row].ch) << std::dec << " at " << k
                             << " px per source pixel, offset " << i << "/8";
      }
  }
}

TEST(RenderUi, AtlasRectangleLandsInPlace) {
  ensure_atlas();
  Gpu& g = gpu();
  // A red 4 x 4 patch at (8, 8) of an otherwise unchanged image.
  std::vector<uint8_t> image(size_t(UI_ATLAS) * UI_ATLAS * 4, 255);
  for (uint32_t y = 8; y < 12; ++y)
    for (uint32_t x = 8; x < 12; ++x) {
      image[(size_t(y) * UI_ATLAS + x) * 4 + 1] = 0;
      image[(size_t(y) * UI_ATLAS + x) * 4 + 2] = 0;
    }
  g.write_atlas_rect(image, 8, 8, 4, 4);
  // A quad whose uv runs over atlas texels 0..16 shows the patch in its middle quarter.
  auto v = [](float x, float y) {
    return UiVertex{
        {x, y}, {x / 64.0f * 16.0f / UI_ATLAS, y / 64.0f * 16.0f / UI_ATLAS}, {1, 1, 1, 1}, {}, {}};
  };
  std::vector<UiVertex> verts = {v(0, 0), v(64, 0), v(64, 64), v(0, 0), v(64, 64), v(0, 64)};
  auto img = draw(verts, {0, 0, 0});
  EXPECT_EQ(px(img, N, 40, 40), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(img, N, 4, 4), (Px{255, 255, 255, 255}));
  // Put the white back for the other tests.
  std::fill(image.begin(), image.end(), uint8_t(255));
  g.write_atlas_rect(image, 8, 8, 4, 4);
}

TEST(RenderUiDeath, AtlasRectangleOutsideTheAtlasStops) {
  auto& g = gpu();
  ensure_atlas();
  std::vector<uint8_t> image(size_t(UI_ATLAS) * UI_ATLAS * 4, 0);
  EXPECT_DEATH(g.write_atlas_rect(image, 4090, 0, 8, 1), "outside the atlas");
  EXPECT_DEATH(g.write_atlas_rect(image, 0, 4095, 1, 2), "outside the atlas");
}

TEST(RenderUi, NoAtlasDrawsNothing) {
  auto& e = render_test::env();
  auto fresh = Gpu::create(e.adapter, e.device, e.device.queue(), gpu::TextureFormat::Rgba8Unorm);
  EXPECT_FALSE(fresh->has_atlas());
  std::vector<uint8_t> image(size_t(UI_ATLAS) * UI_ATLAS * 4, 0);
  fresh->write_atlas_rect(image, 0, 0, 4, 4);  // nothing happens
  auto tex = render_test::target(N, N);
  auto enc = e.device.create_command_encoder();
  auto view = tex.create_view();
  // Cleared first by a plain pass, then the UI calls must leave it alone.
  enc.begin_render_pass({.color_attachments = {{.view = view, .clear_value = {0, 0, 1, 1}}}}).end();
  fresh->upload_ui_verts(enc, view, N, N, CANVAS,
                         kelv_test::PlainList(quad(0, 0, 64, 64, {1, 0, 0, 1})),
                         std::array<float, 3>{1, 1, 1}, nullptr);
  fresh->draw_glow(enc, view, N, N, CANVAS, kelv_test::PlainList(quad(0, 0, 64, 64, {1, 0, 0, 1})),
                   &fields());
  render_test::submit(enc);
  EXPECT_EQ(px(render_test::read_rgba8(tex), N, 32, 32), (Px{0, 0, 255, 255}));
  EXPECT_FALSE(fresh->ui_pass.glow.filled());
}

// ---- captures and the dissolve ----------------------------------------------------------

TEST(RenderCapture, PaddedRows) {
  struct Case {
    uint64_t width, row;
  };
  for (Case c : {Case{1, 256}, Case{64, 256}, Case{65, 512}, Case{1920, 7680},
                 Case{4294967295u, 17179869184u}})
    EXPECT_EQ(padded_bytes_per_row(c.width), c.row) << c.width;
}

TEST(RenderCapture, SizesOutsideTheDeviceAreRefused) {
  Gpu& g = gpu();
  bool drawn = false;
  FrameDraw draw = [&](auto&, auto&, auto&, uint32_t, uint32_t) { drawn = true; };
  for (auto [w, h] :
       {std::pair{0u, 10u}, {10u, 0u}, {g.max_texture_2d + 1, 4u}, {4294967295u, 4294967295u}}) {
    auto c = g.capture_shot(w, h, draw);
    ASSERT_FALSE(c.has_value()) << w << "x" << h;
    EXPECT_EQ(c.error(), fmt::format("capture size {}x{} outside 1..{}", w, h, g.max_texture_2d));
  }
  EXPECT_FALSE(drawn);
}

// A frame whose read-back buffer (padded rows) passes the device's buffer
// limit is refused before anything is drawn, though each side fits.
TEST(RenderCapture, FramesPastTheBufferLimitAreRefused) {
  Gpu& g = gpu();
  const uint64_t limit = g.device.limits().max_buffer_size;
  EXPECT_EQ(max_capture_bytes(), limit);
  const uint32_t w = std::min(g.max_texture_2d, 16384u);
  const uint64_t rows = limit / padded_bytes_per_row(w);
  if (rows + 1 > g.max_texture_2d) GTEST_SKIP() << "the limit fits every texture size";
  EXPECT_EQ(capture_bytes(w, uint32_t(rows)), padded_bytes_per_row(w) * rows);
  bool drawn = false;
  FrameDraw draw = [&](auto&, auto&, auto&, uint32_t, uint32_t) { drawn = true; };
  const uint32_t h = uint32_t(rows) + 1;
  auto c = g.capture_shot(w, h, draw);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(
      c.error(),
      fmt::format("capture size {}x{} needs a read-back buffer of {} bytes, over the limit of "
                  "{} bytes",
                  w, h, capture_bytes(w, h), limit));
  EXPECT_FALSE(drawn);
}

// A poll that fails stops the read under "device poll" with the poll's
// error, not later for want of a mapping. The device allows no fake; a
// capture that names a submission the device never made fails its poll.
TEST(RenderCaptureDeath, AFailedPollStopsTheRead) {
  // The GL context does not survive a fork: the child starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Gpu& g = gpu();
        auto c = g.capture_shot(8, 8, [](auto&, auto&, auto&, uint32_t, uint32_t) {});
        if (!c) std::abort();
        c->index += 1000;
        g.read_capture(std::move(*c));
      },
      "device poll: submission [0-9]+ was never made");
}

// A 65-pixel-wide frame comes back tight: 65 x 4 bytes a row, every row.
TEST(RenderCapture, ReadBackDropsThePadding) {
  ensure_atlas();
  Gpu& g = gpu();
  const uint32_t w = 65, h = 3;
  auto c = g.capture_shot(w, h,
                          [&](gpu::CommandEncoder& enc, const gpu::TextureView& view,
                              const gpu::TextureView&, uint32_t fw, uint32_t fh) {
                            EXPECT_EQ(fw, w);
                            EXPECT_EQ(fh, h);
                            g.upload_ui_verts(enc, view, fw, fh, {65, 3, true}, {},
                                              std::array<float, 3>{1, 0.5f, 0}, nullptr);
                          });
  ASSERT_TRUE(c.has_value()) << c.error();
  EXPECT_EQ(c->padded_row, 512u);
  auto pixels = g.read_capture(std::move(*c));
  ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x : {0u, 64u}) EXPECT_EQ(px(pixels, w, x, y), (Px{255, 128, 0, 255}));
}

// The tool sheets: one UI batch in the field shading over black.
TEST(RenderCapture, SheetsDrawOneBatch) {
  ensure_atlas();
  Gpu& g = gpu();
  const kelv_test::PlainList verts(quad(16, 16, 48, 48, {0, 0, 1, 1}));
  for (bool rev : {false, true}) {
    auto c = rev ? g.capture_rev_sheet(N, N, CANVAS, verts, fields())
                 : g.capture_font_sheet(N, N, CANVAS, verts, fields());
    ASSERT_TRUE(c.has_value());
    auto pixels = g.read_capture(std::move(*c));
    EXPECT_EQ(px(pixels, N, 32, 32), (Px{0, 0, 255, 255})) << rev;
    EXPECT_EQ(px(pixels, N, 4, 4), (Px{0, 0, 0, 255})) << rev;
  }
}

TEST(RenderCapture, DissolveWeights) {
  struct Case {
    double t, w;
  };
  for (Case c :
       {Case{0, 1}, Case{0.5, 0.5}, Case{0.25, 0.84375}, Case{1, 0}, Case{-1, 1}, Case{2, 0}})
    EXPECT_DOUBLE_EQ(dissolve_weight(c.t), c.w) << c.t;
}

// The snapshot (red) over a new frame (blue): weight 1 shows the snapshot,
// 0 the new frame, 0.5 half of each.
TEST(RenderCapture, DissolveBlendsTheSnapshot) {
  ensure_atlas();
  Gpu& g = gpu();
  auto snap = g.dissolve_snapshot(N, N);
  {
    auto enc = g.device.create_command_encoder();
    g.upload_ui_verts(enc, snap.view, N, N, CANVAS, {}, std::array<float, 3>{1, 0, 0}, nullptr);
    render_test::submit(enc);
  }
  struct Case {
    double weight;
    Px want;
  };
  for (Case c :
       {Case{1, {255, 0, 0, 255}}, Case{0, {0, 0, 255, 255}}, Case{0.5, {128, 0, 128, 255}}}) {
    g.shot_dissolve = snap;
    g.dissolve_progress = c.weight == 1 ? 0 : c.weight == 0 ? 1 : 0.5;
    auto cap = g.capture_shot_dissolve(
        N, N,
        [&](gpu::CommandEncoder& enc, const gpu::TextureView& view, const gpu::TextureView&,
            uint32_t w, uint32_t h) {
          g.upload_ui_verts(enc, view, w, h, CANVAS, {}, std::array<float, 3>{0, 0, 1}, nullptr);
        });
    ASSERT_TRUE(cap.has_value());
    auto pixels = g.read_capture(std::move(*cap));
    Px got = px(pixels, N, 17, 40);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1) << c.weight << " channel " << i;
  }
  g.shot_dissolve.reset();
}

TEST(RenderCapture, ViewStateRoundTrip) {
  Gpu& g = gpu();
  EXPECT_FALSE(g.save_view_state().has_value());  // before any velocity pass
  VelocityHistory h;
  h.camera[12] = 5;
  h.objects[7] = IDENTITY;
  g.restore_view_state(h);
  auto saved = g.save_view_state();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->camera[12], 5.0f);
  EXPECT_EQ(saved->objects.size(), 1u);
  g.restore_view_state(std::nullopt);
  EXPECT_FALSE(g.save_view_state().has_value());
}

}  // namespace
}  // namespace kelvview::render
