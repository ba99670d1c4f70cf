// The scene texture array: classic textures by name from the track's packs,
// picture files, material pairs, the resampler and the layer cap.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "kelv-data/pdi.hpp"
#include "kelvview/png.hpp"
#include "kelvview/scene/textures.hpp"
#include "support/ilbm_writer.hpp"
#include "support/pdi_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
using kelv_data::iff::Ilbm;

kelv_data::Sheet sheet_of(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A w x h picture of palette indexes; palette 0 black, 1 red, 2 green, 3 blue.
Ilbm picture(uint32_t w, uint32_t h, std::vector<uint8_t> indexes) {
  Ilbm p;
  p.width = w;
  p.height = h;
  p.indexes = std::move(indexes);
  p.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  return p;
}

std::vector<uint8_t> ilbm_file(uint16_t w, uint16_t h, std::vector<uint8_t> indexes,
                               uint8_t masking = 0, uint16_t transparent = 0) {
  kelv_test::IlbmFile f;
  f.width = w;
  f.height = h;
  f.planes = 2;
  f.masking = masking;
  f.transparent = transparent;
  f.indexes = std::move(indexes);
  f.cmap = std::vector<uint8_t>{0, 0, 0, 250, 100, 0, 0, 255, 0, 0, 0, 255};
  return kelv_test::write_ilbm(f);
}

const uint8_t* px(const Layer& l, uint32_t x, uint32_t y) {
  return &l[(size_t(y) * TEX + x) * 4];
}

struct Packs {
  std::vector<uint8_t> bytes;
  std::vector<kelv_data::pdi::Pdi> list;
  explicit Packs(const kelv_test::PdiWriter& w) : bytes(w.bytes()) {
    list.push_back(*kelv_data::pdi::Pdi::parse(bytes));
  }
};

TEST(SceneTextures, ResamplesTilingAndKeepsSourceSize) {
  // 64 x 32: the left column red, the rest green. Output column 0 samples
  // between the last and the first source column: the edges blend.
  std::vector<uint8_t> idx(64 * 32, 2);
  for (uint32_t y = 0; y < 32; ++y) idx[y * 64] = 1;
  const Layer l = convert_texture(picture(64, 32, idx), std::nullopt);
  ASSERT_EQ(l.size(), LAYER_BYTES);
  // Column 0 samples source columns 63 and 0 at 0.625, column 255 columns 63
  // and 0 at 0.375: the right edge blends into the left.
  EXPECT_EQ(px(l, 0, 0)[0], 159);
  EXPECT_EQ(px(l, 0, 0)[1], 96);
  EXPECT_EQ(px(l, 255, 0)[0], 96);
  EXPECT_EQ(px(l, 255, 0)[1], 159);
  EXPECT_EQ(px(l, 128, 0)[1], 255);
  EXPECT_EQ(px(l, 128, 0)[3], 255);
}

TEST(SceneTextures, SeeThroughPixelsLendNoColour) {
  // 2 x 1: red and see-through black; the blend stays red with falling alpha.
  const Layer l = convert_texture(picture(2, 1, {1, 0}), uint16_t{0});
  for (uint32_t x : {0u, 40u, 64u, 100u}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(px(l, x, 0)[0], 255);
    EXPECT_EQ(px(l, x, 0)[1], 0);
  }
  EXPECT_GE(px(l, 64, 0)[3], 254);   // next to the red pixel's centre
  EXPECT_LE(px(l, 192, 0)[3], 1);    // next to the see-through pixel's centre
  EXPECT_GT(px(l, 128, 0)[3], 100);  // between them
  EXPECT_LT(px(l, 128, 0)[3], 160);
}

TEST(SceneTextures, PlaceholderIsACheckerboard) {
  const Layer& l = missing_texture();
  EXPECT_EQ(std::vector<uint8_t>(px(l, 0, 0), px(l, 0, 0) + 4),
            (std::vector<uint8_t>{255, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(px(l, 32, 0), px(l, 32, 0) + 4),
            (std::vector<uint8_t>{40, 0, 40, 255}));
  EXPECT_EQ(px(l, 32, 32)[0], 255);
  EXPECT_EQ(px(l, 31, 63)[0], 40);
}

TEST(SceneTextures, ClassicTexturesByNameAndTransparency) {
  kelv_test::TempDir dir;
  const auto sheet = sheet_of(("ZeroTransparent FENCE.iff\n3DAccBrightness 1.2 1.2 1.2\n"));
  Packs packs(kelv_test::PdiWriter()
                  .add("road.iff", ilbm_file(4, 4, std::vector<uint8_t>(16, 1)))
                  .add("fence.iff", ilbm_file(4, 4, std::vector<uint8_t>(16, 0))));
  SceneTextures t = SceneTextures::create(dir.path(), sheet, 1, true);
  EXPECT_FALSE(t.pack_root);

  const LayerInfo opaque = texture_layer(t, packs.list, "Road.IFF", false);
  const LayerInfo keyed = texture_layer(t, packs.list, "road.iff", true);
  EXPECT_NE(opaque.layer, keyed.layer);
  EXPECT_EQ(opaque.width, 4u);
  // 250 x 1.2 saturates, 100 x 1.2 gives 120.
  EXPECT_EQ(px(t.layers[opaque.layer], 5, 5)[0], 255);
  EXPECT_EQ(px(t.layers[opaque.layer], 5, 5)[1], 120);
  // A name with a folder part is found under its base name; the key is the whole name.
  const LayerInfo folder = texture_layer(t, packs.list, "textures\\ROAD.IFF", false);
  EXPECT_NE(folder.layer, opaque.layer);
  EXPECT_EQ(px(t.layers[folder.layer], 5, 5)[1], 120);
  // The sheet's ZeroTransparent name is see-through without the polygon bit.
  const LayerInfo fence = texture_layer(t, packs.list, "fence.IFF", false);
  EXPECT_EQ(px(t.layers[fence.layer], 5, 5)[3], 0);
  EXPECT_EQ(texture_layer(t, packs.list, "FENCE.iff", true), fence);
  // Missing: the placeholder, counted once.
  const LayerInfo gone = texture_layer(t, packs.list, "gone.iff", false);
  EXPECT_EQ(texture_layer(t, packs.list, "GONE.iff", false), gone);
  EXPECT_EQ(t.layers[gone.layer], missing_texture());
  EXPECT_EQ(t.missing, 1u);
  EXPECT_EQ(t.layers.size(), 5u);
}

TEST(SceneTextures, BrightnessOfTwoNumbersIsIgnored) {
  kelv_test::TempDir dir;
  const auto t =
      SceneTextures::create(dir.path(), sheet_of(("3DAccBrightness 1.2 1.2\n")), 1, true);
  EXPECT_EQ(t.brightness, (Vec3{1, 1, 1}));
}

TEST(SceneTextures, FullArrayAnswersLayerZeroWithoutCounting) {
  kelv_test::TempDir dir;
  SceneTextures t;
  t.layers.assign(MAX_LAYERS, Layer{});
  const std::vector<kelv_data::pdi::Pdi> none;
  EXPECT_EQ(texture_layer(t, none, "new.iff", false), (LayerInfo{0, 256, 256}));
  EXPECT_EQ(texture_layer(t, none, "new.iff", false), (LayerInfo{0, 256, 256}));
  EXPECT_EQ(t.missing, 0u);
  EXPECT_EQ(t.layers.size(), MAX_LAYERS);
  dir.write_bytes("a.iff", ilbm_file(2, 2, {1, 1, 1, 1}));
  EXPECT_FALSE(file_layer(t, dir.path(), "a.iff"));
}

TEST(SceneTextures, FilesPairsAndEffects) {
  kelv_test::TempDir dir;
  SceneTextures t;
  // A masked picture: its own transparent colour is see-through.
  dir.write_bytes("Data/Pic.iff", ilbm_file(2, 2, {2, 2, 2, 2}, 2, 2));
  const auto pic = file_layer(t, dir.path(), "Data/Pic.iff");
  ASSERT_TRUE(pic);
  EXPECT_EQ(px(t.layers[*pic], 0, 0)[3], 0);
  EXPECT_EQ(file_layer(t, dir.path(), "data/PIC.IFF"), pic);
  EXPECT_FALSE(file_layer(t, dir.path(), "Data/none.iff"));
  // An ILBM of width 0 counts as not decoded.
  dir.write_bytes("Data/empty.iff", ilbm_file(0, 2, {}));
  EXPECT_FALSE(file_layer(t, dir.path(), "Data/empty.iff"));

  // Smoke frames with 03 absent: eight layers in number order.
  for (int i = 1; i <= 9; ++i)
    if (i != 3)
      dir.write_bytes(fmt::format("Data/d3d/smoke/smoke{:02}.iff", i),
                      ilbm_file(2, 2, {1, 1, 1, uint8_t(i % 4)}));
  dir.write_bytes("Data/hwhex.iff", ilbm_file(2, 2, {1, 1, 1, 1}));
  const size_t before = t.layers.size();
  const EffectTextures e = effect_textures(t, dir.path());
  ASSERT_EQ(e.smoke.size(), 8u);
  EXPECT_EQ(e.smoke.front(), before);
  EXPECT_TRUE(std::is_sorted(e.smoke.begin(), e.smoke.end()));
  EXPECT_TRUE(e.grass.empty());
  EXPECT_FALSE(e.hex);
  EXPECT_TRUE(e.hwhex);

  // A material pair: two layers once; a picture of the wrong size adds none.
  const std::vector<uint8_t> rgba(size_t{TEX} * TEX * 4, 200);
  const auto png = kelvview::png::encode_rgba(rgba, TEX, TEX);
  const auto small = kelvview::png::encode_rgba(std::vector<uint8_t>(64, 1), 4, 4);
  const size_t n = t.layers.size();
  EXPECT_EQ(asset_layers(t, "tyre", png, png), float(n));
  EXPECT_EQ(asset_layers(t, "tyre", png, png), float(n));
  EXPECT_EQ(t.layers.size(), n + 2);
  EXPECT_FALSE(asset_layers(t, "carbon", png, small));
  EXPECT_EQ(t.layers.size(), n + 2);
}

TEST(SceneTextures, LayersOfKeyFollowTheSheetLines) {
  kelv_test::TempDir dir;
  dir.write_bytes("h1.iff", ilbm_file(2, 2, {1, 1, 1, 1}));
  SceneTextures t;
  const auto sheet =
      sheet_of(std::string_view("Halo h1.iff\nhalo\nHALO missing.iff\nHalo H1.IFF extra\n"));
  const auto table = layers_of_key(t, dir.path(), sheet, "Halo");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], std::optional<uint32_t>(0));
  EXPECT_FALSE(table[1]);
  EXPECT_EQ(table[2], std::optional<uint32_t>(0));
}

TEST(SceneTextures, WeightedMeanColour) {
  struct Case {
    std::vector<uint8_t> rgba;
    Vec3 want;
  } cases[] = {
      {{255, 255, 255, 255, 255, 255, 255, 255}, {1, 1, 1}},
      {{255, 128, 0, 255, 255, 128, 0, 255}, {1, 128 / 255.0f, 0}},
      {{0, 0, 0, 255}, {1, 1, 1}},
      {{}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const Vec3 got = weighted_mean_colour(c.rgba);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6);
  }
}

}  // namespace
