#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/sdf/build.hpp"
#include "kelvview/ui/sdf/field.hpp"

using namespace kelvview::ui::sdf;
namespace ui = kelvview::ui;
namespace ui_font = kelvview::ui::font;

namespace {

// One atlas for the whole suite: it is 64 MiB.
ui::Atlas& shared_atlas() {
  static auto* a = new ui::Atlas();
  return *a;
}

TEST(SdfDistance, MatchesBruteForceOnRandomMasks) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    uint32_t w = 1 + rng() % 13, h = 1 + rng() % 11;
    std::vector<uint8_t> mask(size_t(w) * h);
    int density = 1 + int(rng() % 6);
    for (auto& c : mask) c = int(rng() % 8) < density ? 1 : 0;
    for (uint8_t target : {0, 1}) {
      auto d = distance_field(mask, w, h, target);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          double best = -1;
          for (uint32_t yy = 0; yy < h; ++yy)
            for (uint32_t xx = 0; xx < w; ++xx)
              if (mask[yy * w + xx] == target) {
                double dd = std::hypot(double(xx) - x, double(yy) - y);
                if (best < 0 || dd < best) best = dd;
              }
          float got = d[y * w + x];
          if (best < 0)
            EXPECT_GT(got, 1e9f);
          else
            EXPECT_NEAR(got, best, 1e-4) << "round " << round << " at " << x << "," << y;
        }
    }
  }
}

TEST(SdfDistance, Encoding) {
  EXPECT_EQ(encode(0), 128);  // 127.5 rounds up
  EXPECT_EQ(encode(3), 255);
  EXPECT_EQ(encode(10), 255);
  EXPECT_EQ(encode(-3), 0);
  EXPECT_EQ(encode(-1e10f), 0);
  EXPECT_EQ(encode(1.5f), 191);  // 0.75 x 255 = 191.25
}

TEST(SdfDistance, SignedFieldOfAHalfPlane) {
  // Left half inside (columns 0..7 of 16), one cell per source pixel.
  std::vector<uint8_t> mask(16 * 4, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) mask[y * 16 + x] = 1;
  auto v = signed_field(mask, 16, 4, 1, 1);
  ASSERT_EQ(v.size(), 64u);
  // Column 7 is half a cell inside the edge, column 8 half a cell outside.
  EXPECT_EQ(v[7], encode(0.5f));
  EXPECT_EQ(v[8], encode(-0.5f));
  EXPECT_EQ(v[0], encode(7.5f));
  EXPECT_EQ(v[15], 0);
  // Averaged 2 x 2 with 2 cells per pixel: columns 3 and 4 of the 8 texels
  // straddle the edge symmetrically.
  auto half = signed_field(mask, 16, 4, 2, 2);
  ASSERT_EQ(half.size(), 16u);
  EXPECT_EQ(int(half[3]) + int(half[4]), 255);
}

// An image of w x h pixels in the shared atlas under `name`.
ui::AtlasRect put(const std::string& name, uint32_t w, uint32_t h,
                  const std::function<std::array<uint8_t, 4>(uint32_t, uint32_t)>& px) {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      auto p = px(x, y);
      rgba.insert(rgba.end(), p.begin(), p.end());
    }
  auto r = ui::store_image(shared_atlas(), name, w, h, rgba);
  EXPECT_TRUE(r);
  return *r;
}

TEST(SdfImage, TileSizesFollowTheScale) {
  auto solid = [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{200, 30, 30, 255}; };
  struct Case {
    uint32_t w, h, tw, th;
  } cases[] = {{64, 64, 280, 280}, {65, 64, 142, 140}, {1, 1, 28, 28}};
  for (auto c : cases) {
    auto r = put("t" + std::to_string(c.w), c.w, c.h, solid);
    auto f = image_field(shared_atlas(), SdfJob::image("x", r));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->w, c.tw);
    EXPECT_EQ(f->h, c.th);
    EXPECT_EQ(f->src_w, c.w);
    EXPECT_EQ(f->texels.size(), size_t(c.tw) * c.th * 2);
  }
}

TEST(SdfImage, ImagesTooWideForAnyShelfGetNoField) {
  // A tile of (w + 6) x scale texels must fit a shelf of 2047: wider images
  // could never be packed, so their (large) fields are not built at all.
  auto solid = [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{90, 90, 200, 255}; };
  struct Case {
    uint32_t w, h;
    bool field;
  } cases[] = {{505, 2, true}, {506, 2, false}, {1017, 5, true}, {1018, 5, false}};
  for (auto c : cases) {
    auto r = put("wide" + std::to_string(c.w), c.w, c.h, solid);
    auto f = image_field(shared_atlas(), SdfJob::image("w", r));
    EXPECT_EQ(bool(f), c.field) << c.w;
    if (f) {
      EXPECT_LE(f->w + PAD, WIDTH);
    }
  }
}

TEST(SdfImage, OneColourAndTwoToneImages) {
  // A 12 x 12 white square outlined in black on a transparent background.
  auto outlined = put("outlined", 16, 16, [](uint32_t x, uint32_t y) -> std::array<uint8_t, 4> {
    if (x < 2 || y < 2 || x >= 14 || y >= 14) return {0, 0, 0, 0};
    if (x < 4 || y < 4 || x >= 12 || y >= 12) return {0, 0, 0, 255};
    return {255, 255, 255, 255};
  });
  auto f = image_field(shared_atlas(), SdfJob::image("o", outlined));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fill, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(f->outline, (std::array<float, 3>{0, 0, 0}));
  // At the centre of the black ring (pixel 2.5 of the source, texel
  // (3 + 2.5) x 4 = 22) R is inside and G is outside.
  size_t centre_row = 22 * f->w;
  EXPECT_GT(f->texels[2 * (centre_row + 22)], 128);
  EXPECT_LT(f->texels[2 * (centre_row + 22) + 1], 128);

  auto black = put("black", 10, 10, [](uint32_t, uint32_t) {
    return std::array<uint8_t, 4>{0, 0, 0, 255};
  });
  auto fb = image_field(shared_atlas(), SdfJob::image("b", black));
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->fill, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(fb->outline, fb->fill);
  for (size_t i = 0; i < fb->texels.size(); i += 2) ASSERT_EQ(fb->texels[i], fb->texels[i + 1]);

  auto empty = put("clear", 5, 5, [](uint32_t, uint32_t) {
    return std::array<uint8_t, 4>{9, 9, 9, 0};
  });
  EXPECT_FALSE(image_field(shared_atlas(), SdfJob::image("c", empty)));
  EXPECT_FALSE(image_field(shared_atlas(), SdfJob::image("z", {0, 0, 0, 4})));
}

TEST(SdfImage, DominantColourTiesGoToTheGreatest) {
  std::vector<std::array<uint8_t, 4>> px = {
      {10, 0, 0, 255}, {0, 200, 0, 255}, {10, 0, 0, 255}, {0, 200, 0, 255}};
  auto d = dominant_colour(px);
  ASSERT_TRUE(d);
  EXPECT_FLOAT_EQ(d->colour[0], 10 / 255.0f);
  EXPECT_FLOAT_EQ(d->brightness, 10 / 255.0f);
  EXPECT_FALSE(dominant_colour({}));
}

TEST(SdfImage, SoftEdgesNeedNinePixels) {
  // An anti-aliased disc: brightness falls off at the rim.
  auto disc = [](uint32_t n) {
    return [n](uint32_t x, uint32_t y) -> std::array<uint8_t, 4> {
      float c = float(n) / 2, d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
      float v = std::clamp(c - d, 0.0f, 1.0f);
      return {uint8_t(255 * v), uint8_t(255 * v), uint8_t(255 * v), 255};
    };
  };
  auto r9 = put("disc9", 9, 9, disc(9));
  auto r8 = put("disc8", 8, 8, disc(8));
  auto f9 = image_field(shared_atlas(), SdfJob::image("9", r9));
  auto f8 = image_field(shared_atlas(), SdfJob::image("8", r8));
  ASSERT_TRUE(f9 && f8);
  // The tile size does not depend on softness; the soft one is sampled on a
  // grid twice as fine, so its edge values differ from the hard one's steps.
  EXPECT_EQ(f9->w, (9u + 6) * 4);
  EXPECT_EQ(f8->w, (8u + 6) * 4);
  std::set<uint8_t> soft_values, hard_values;
  for (size_t i = 0; i < f9->texels.size(); i += 2) soft_values.insert(f9->texels[i]);
  for (size_t i = 0; i < f8->texels.size(); i += 2) hard_values.insert(f8->texels[i]);
  EXPECT_GT(soft_values.size(), 10u);
  EXPECT_GT(hard_values.size(), 10u);
}

SdfField field(uint32_t w, uint32_t h, SdfJob key) {
  SdfField f;
  f.key = std::move(key);
  f.w = w, f.h = h, f.src_w = 1, f.src_h = 1;
  f.texels.assign(size_t(w) * h * 2, 77);
  return f;
}

TEST(SdfPack, ShelvesOrderAndLimits) {
  auto empty = pack({});
  EXPECT_EQ(empty.width, 2048u);
  EXPECT_EQ(empty.height, 1u);
  EXPECT_EQ(empty.texels, std::vector<uint8_t>(4096, 0));

  std::vector<SdfField> fields;
  fields.push_back(field(10, 40, SdfJob::menu_glyph(65, {})));
  fields.push_back(field(2047, 5, SdfJob::image("map:1", {})));
  fields.push_back(field(2048, 5, SdfJob::image("map:2", {})));  // never fits
  fields.push_back(field(20, 30, SdfJob::font_glyph(ui_font::HudFont::Label, U'A')));
  auto a = pack(fields);
  // Non-menu tiles first, taller first: A (30 high) at (0, 0), map:1 on the
  // next shelf, the menu glyph on a third.
  const auto* ta = a.glyph_tile(uint8_t(ui_font::HudFont::Label), U'A');
  ASSERT_NE(ta, nullptr);
  EXPECT_EQ(ta->x, 0u);
  EXPECT_EQ(ta->y, 0u);
  ASSERT_TRUE(a.images.contains("map:1"));
  EXPECT_EQ(a.images.find("map:1")->second.y, 31u);
  EXPECT_FALSE(a.images.contains("map:2"));
  ASSERT_TRUE(a.menu_glyphs.contains(65));
  EXPECT_EQ(a.menu_glyphs.at(65).y, 37u);
  EXPECT_EQ(a.height, 37u + 40 + 1);
  EXPECT_EQ(a.texels.size(), size_t(a.height) * 4096);
  EXPECT_EQ(a.texels[size_t(31) * 4096], 77);
  EXPECT_EQ(a.texels[size_t(31) * 4096 + 2 * 2047], 0) << "the padding column stays empty";
}

TEST(SdfBuild, EmbeddedGlyphsAndMaps) {
  put("map:3", 30, 20, [](uint32_t x, uint32_t) -> std::array<uint8_t, 4> {
    return x < 15 ? std::array<uint8_t, 4>{250, 250, 250, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
  });
  auto a = build_atlas(shared_atlas(), nullptr, nullptr);
  ASSERT_TRUE(a.images.contains("map:3"));
  EXPECT_EQ(a.images.find("map:3")->second.src_w, 30u);
  const auto& glyph = ui_font::font(ui_font::HudFont::Label).glyphs.at(U'A');
  const auto* t = a.glyph_tile(uint8_t(ui_font::HudFont::Label), U'A');
  ASSERT_NE(t, nullptr);
  auto [x0, y0, x1, y1] = *glyph.bounds;
  EXPECT_EQ(t->src_w, uint32_t(x1 - x0));
  EXPECT_EQ(t->w, (uint32_t(x1 - x0) + 6) * 4);
  EXPECT_EQ(t->h, (uint32_t(y1 - y0) + 6) * 4);
  EXPECT_EQ(t->fill, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(a.glyph_tile(uint8_t(ui_font::HudFont::Label), U' '), nullptr)
      << "the space has no tile";
  EXPECT_EQ(a.glyph_tile(uint8_t(ui_font::HudFont::Orbitron), U'^'), nullptr);
  // Every tile lies inside the texels, and its border row is outside the shape.
  for (const auto& [k, tile] : a.font_glyphs) {
    ASSERT_LE(tile.x + tile.w, a.width);
    ASSERT_LE(tile.y + tile.h, a.height);
    EXPECT_LT(a.texels[size_t(tile.y) * 4096 + 2 * tile.x], 64);
  }
}

}  // namespace
