// Remaster texture packs: file resolution over the track and shared folders,
// the companion maps, the pack's side and layer limit, the classic cut-out,
// the resampler and the scene textures' hooks into the pack.
#include <gtest/gtest.h>

#include "kelv-data/pdi.hpp"
#include "kelvview/png.hpp"
#include "kelvview/scene/texpack.hpp"
#include "kelvview/scene/textures.hpp"
#include "support/ilbm_writer.hpp"
#include "support/pdi_writer.hpp"
#include "support/png_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::scene;
namespace tp = kelvview::scene::texpack;

constexpr const char* TRACK = "remaster/textures/track01/";
constexpr const char* SHARED = "remaster/textures/";

// A w x h picture of one RGBA colour.
RgbaImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> c) {
  RgbaImage img{{}, w, h};
  for (size_t i = 0; i < size_t(w) * h; ++i)
    img.pixels.insert(img.pixels.end(), c.begin(), c.end());
  return img;
}

std::vector<uint8_t> png_of(const RgbaImage& img) {
  return kelvview::png::encode_rgba(img.pixels, img.width, img.height);
}

std::vector<uint8_t> solid_png(uint32_t w, uint32_t h, std::array<uint8_t, 4> c) {
  return png_of(solid(w, h, c));
}

const uint8_t* at(const RgbaImage& img, uint32_t x, uint32_t y) {
  return &img.pixels[(size_t(y) * img.width + x) * 4];
}

TEST(TexturePack, StemsOfTextureNames) {
  EXPECT_EQ(tp::stem("TRIROAD.IFF"), "triroad");
  EXPECT_EQ(tp::stem("Textures\\Road.iff"), "road");
  EXPECT_EQ(tp::stem("a/b/c.Iff.IFF"), "c.iff");
  EXPECT_EQ(tp::stem("sign.tga"), "sign.tga");
  EXPECT_EQ(tp::stem(".iff"), "");
}

TEST(TexturePack, FilesResolveTrackFolderFirstFileByFile) {
  kelv_test::TempDir game;
  // Colour only in the track folder, the normal only in the shared one.
  game.write_bytes(std::string(TRACK) + "triroad.png", solid_png(4, 4, {200, 0, 0, 255}));
  game.write_bytes(std::string(SHARED) + "triroad.png", solid_png(4, 4, {0, 200, 0, 255}));
  game.write_bytes(std::string(SHARED) + "TRIROAD_N.PNG", solid_png(8, 8, {128, 128, 255, 7}));
  std::vector<std::string> warnings;
  const tp::CompanionMaps m = tp::companion_maps(game.path(), 1, "TRIROAD.IFF", warnings);
  ASSERT_TRUE(m.colour);
  EXPECT_EQ(at(*m.colour, 0, 0)[0], 200);
  ASSERT_TRUE(m.normal);
  EXPECT_EQ(m.normal->width, 8u);
  EXPECT_EQ(at(*m.normal, 3, 3)[3], 255);  // an "_n" map carries roughness 1
  EXPECT_FALSE(m.has_roughness);
  EXPECT_TRUE(warnings.empty());
  // Another track sees only the shared files.
  const tp::CompanionMaps other = tp::companion_maps(game.path(), 2, "triroad.iff", warnings);
  EXPECT_EQ(at(*other.colour, 0, 0)[1], 200);
}

TEST(TexturePack, CorruptTrackFileEndsTheSearchWithAWarning) {
  kelv_test::TempDir game;
  game.write(std::string(TRACK) + "triroad_n.png", "not a png");
  game.write_bytes(std::string(SHARED) + "triroad_n.png", solid_png(4, 4, {1, 2, 3, 4}));
  // A shared file that does not decode is reported too.
  game.write(std::string(SHARED) + "triroad_r.png", "\x89PNG broken");
  std::vector<std::string> warnings;
  const tp::CompanionMaps m = tp::companion_maps(game.path(), 1, "TRIROAD.IFF", warnings);
  EXPECT_FALSE(m.normal);
  EXPECT_FALSE(m.colour);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"triroad_n.png unreadable", "triroad_r.png unreadable"}));
}

TEST(TexturePack, CompanionMapsCombineNormalAndRoughness) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, RgbaImage>> files;
    uint32_t side;     // of the normal image
    uint8_t normal_r;  // the normal's red at (0, 0)
    uint8_t alpha;     // the normal's alpha at (0, 0)
    bool has_roughness;
  };
  const Case cases[] = {
      {"_n beats _nr",
       {{"x_n.png", solid(4, 4, {10, 20, 30, 40})}, {"x_nr.png", solid(4, 4, {50, 60, 70, 80})}},
       4,
       10,
       255,
       false},
      {"_nr alone keeps its alpha", {{"x_nr.png", solid(4, 4, {50, 60, 70, 80})}}, 4, 50, 80, true},
      {"_r alone makes a flat normal of its size",
       {{"x_r.png", solid(512, 512, {90, 1, 2, 3})}},
       512,
       128,
       90,
       true},
      {"_r is resampled to the normal's size",
       {{"x_n.png", solid(1024, 1024, {10, 20, 30, 40})},
        {"x_r.png", solid(256, 256, {33, 0, 0, 0})}},
       1024,
       10,
       33,
       true},
  };
  for (const Case& c : cases) {
    kelv_test::TempDir game;
    for (const auto& [name, img] : c.files)
      game.write_bytes(std::string(TRACK) + name, png_of(img));
    std::vector<std::string> warnings;
    const tp::CompanionMaps m = tp::companion_maps(game.path(), 1, "x.iff", warnings);
    ASSERT_TRUE(m.normal) << c.what;
    EXPECT_EQ(m.normal->width, c.side) << c.what;
    EXPECT_EQ(m.normal->height, c.side) << c.what;
    EXPECT_EQ(at(*m.normal, 0, 0)[0], c.normal_r) << c.what;
    EXPECT_EQ(at(*m.normal, c.side - 1, c.side - 1)[3], c.alpha) << c.what;
    EXPECT_EQ(m.has_roughness, c.has_roughness) << c.what;
    EXPECT_FALSE(m.colour) << c.what;
  }
}

TEST(TexturePack, DecodesEveryPngKindToRgba8) {
  const auto grey = kelv_test::write_png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}});
  const auto g = tp::decode_png(grey);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->pixels, (std::vector<uint8_t>{7, 7, 7, 255, 200, 200, 200, 255}));
  const auto deep = kelv_test::write_png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                                         {{0xff, 0xff, 0x80, 0x80, 0, 0, 0x40, 0x40}});
  const auto d = tp::decode_png(deep);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pixels, (std::vector<uint8_t>{255, 128, 0, 64}));
  EXPECT_FALSE(tp::decode_png(std::vector<uint8_t>{1, 2, 3}));
}

TEST(TexturePack, SideFitsTheBudget) {
  struct Case {
    uint64_t images;
    uint32_t largest, side;
  };
  const Case cases[] = {
      {1, 1, 256},       {1, 200, 256},    {1, 257, 512},
      {1, 1000, 1024},   {1, 4096, 1024},  {160, 2048, 512},  // 80 entries of colour and normal
      {144, 1024, 1024},  // 144 x 4 MiB x 4 / 3 is exactly the budget
      {145, 1024, 512},  {500, 1024, 512}, {500, 600, 512},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tp::side_for(c.images, c.largest), c.side) << c.images << " x " << c.largest;
}

TEST(TexturePack, LoadFillsIdsCountsAndTheLayerLimit) {
  // 100 entries of a colour and a normal each: 96 fit in 192 layers.
  std::vector<PackEntry> entries;
  for (uint32_t i = 0; i < 100; ++i)
    entries.push_back(
        {i, solid(1, 1, {10, 20, 30, 255}), solid(1, 1, {128, 128, 255, 9}), i % 2 == 0});
  const std::vector<std::vector<uint8_t>> layers(100, std::vector<uint8_t>(256 * 256 * 4, 255));
  const TexturePack p =
      TexturePack::load(layers, entries, std::vector<std::string>{"a unreadable"}, {1, 1, 1});
  EXPECT_EQ(p.side, 256u);
  EXPECT_EQ(p.layers.size(), MAX_PACK_LAYERS);
  EXPECT_EQ(p.colour_count, 96u);
  EXPECT_EQ(p.normal_count, 96u);
  EXPECT_EQ(p.roughness_count, 48u);
  EXPECT_EQ(p.warnings, (std::vector<std::string>{"a unreadable", "layer limit reached"}));
  ASSERT_EQ(p.ids.size(), 100u);
  EXPECT_EQ(p.ids[0], (std::array<int32_t, 2>{0, 1}));
  EXPECT_EQ(p.ids[95], (std::array<int32_t, 2>{190, 191}));
  EXPECT_EQ(p.ids[96], (std::array<int32_t, 2>{-1, -1}));
  for (const auto& l : p.layers) EXPECT_EQ(l.size(), 256u * 256 * 4);
  // No entries: side 0 and no ids.
  const TexturePack none = TexturePack::load(layers, {}, {}, {1, 1, 1});
  EXPECT_EQ(none.side, 0u);
  EXPECT_TRUE(none.ids.empty());
}

TEST(TexturePack, OpaqueReplacementKeepsTheClassicCutOut) {
  // The classic layer: its left half see-through.
  std::vector<uint8_t> classic(256 * 256 * 4, 255);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 128; ++x) classic[(size_t(y) * 256 + x) * 4 + 3] = 0;
  const std::vector<std::vector<uint8_t>> layers = {classic};
  const auto alpha_at = [](const TexturePack& p, uint32_t x) { return p.layers[0][x * 4 + 3]; };
  // Opaque: the holes stay; 3DAccBrightness 1.2 lifts 100 to 120 and caps 250.
  const TexturePack opaque = TexturePack::load(
      layers, std::vector<PackEntry>{{0, solid(512, 512, {100, 250, 0, 255}), {}, false}}, {},
      {1.2f, 1.2f, 1.2f});
  EXPECT_EQ(opaque.side, 512u);
  EXPECT_EQ(alpha_at(opaque, 10), 0);
  EXPECT_EQ(alpha_at(opaque, 400), 255);
  EXPECT_EQ(opaque.layers[0][400 * 4], 120);
  EXPECT_EQ(opaque.layers[0][400 * 4 + 1], 255);
  EXPECT_EQ(opaque.ids[0], (std::array<int32_t, 2>{0, -1}));
  // Any alpha below 255: the replacement keeps its own.
  const TexturePack own = TexturePack::load(
      layers, std::vector<PackEntry>{{0, solid(512, 512, {1, 2, 3, 254}), {}, false}}, {},
      {1, 1, 1});
  EXPECT_EQ(alpha_at(own, 10), 254);
}

TEST(TexturePack, ResampleHalvesLargeSourcesFirst) {
  // Columns with x % 4 == 0 white: halving twice gives 64 everywhere, a
  // direct bilinear pass from 2048 to 512 would land between black columns.
  auto striped = [](uint32_t w, uint32_t h) {
    RgbaImage img{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (size_t c = 0; c < 4; ++c)
          img.pixels[(size_t(y) * w + x) * 4 + c] = x % 4 == 0 ? 255 : 0;
    return img;
  };
  const RgbaImage halved = tp::resample(striped(2048, 2048), 512, 512);
  EXPECT_EQ(halved.width, 512u);
  EXPECT_EQ(at(halved, 0, 0)[0], 64);
  EXPECT_EQ(at(halved, 511, 300)[2], 64);
  // 1000 x 600 to 512: no halving (1000 < 2 x 512); pixel 0 samples
  // x = 0.4765625 between the white column 0 and the black column 1.
  const RgbaImage direct = tp::resample(striped(1000, 600), 512, 512);
  EXPECT_EQ(at(direct, 0, 0)[0], 133);
  // The same size is a copy; an odd source is never halved.
  const RgbaImage same = striped(6, 6);
  EXPECT_EQ(tp::resample(same, 6, 6), same);
  EXPECT_EQ(tp::resample(striped(5, 5), 2, 2).width, 2u);
}

// A one-texture container holding TRIROAD.IFF (4 x 4, palette index 0 red).
struct Classic {
  std::vector<uint8_t> bytes;
  std::vector<kelv_data::pdi::Pdi> list;
  Classic() {
    kelv_test::IlbmFile f;
    f.width = 4, f.height = 4, f.planes = 1;
    f.indexes = std::vector<uint8_t>(16, 0);
    f.cmap = {255, 0, 0, 0, 0, 255};
    bytes = kelv_test::PdiWriter().add("TRIROAD.IFF", kelv_test::write_ilbm(f)).bytes();
    list.push_back(*kelv_data::pdi::Pdi::parse(bytes));
  }
};

TEST(TexturePack, SceneTexturesGatherEntriesForTheirClassicLayers) {
  kelv_test::TempDir game;
  game.write_bytes(std::string(TRACK) + "triroad.png", solid_png(8, 8, {9, 9, 9, 255}));
  const Classic classic;
  const auto sheet = kelv_data::Sheet::parse(kelv_data::Bytes{});
  SceneTextures t = SceneTextures::create(game.path(), sheet, 1, true);
  ASSERT_TRUE(t.pack_root);
  const LayerInfo first = texture_layer(t, classic.list, "TRIROAD.IFF", false);
  texture_layer(t, classic.list, "triroad.iff", false);  // the same key asks nothing again
  const LayerInfo keyed = texture_layer(t, classic.list, "triroad.iff", true);
  texture_layer(t, classic.list, "other.iff", false);  // missing and not in the pack
  ASSERT_EQ(t.pack_entries.size(), 2u);
  EXPECT_EQ(t.pack_entries[0].layer, first.layer);
  EXPECT_EQ(t.pack_entries[1].layer, keyed.layer);
  const TexturePack p = TexturePack::load(t.layers, t.pack_entries, t.pack_warnings, t.brightness);
  ASSERT_EQ(p.ids.size(), t.layers.size());
  EXPECT_EQ(p.ids[first.layer], (std::array<int32_t, 2>{0, -1}));
  EXPECT_EQ(p.ids[keyed.layer], (std::array<int32_t, 2>{1, -1}));
  EXPECT_EQ(p.colour_count, 2u);
  // The keyed layer is see-through: the opaque replacement takes its holes.
  EXPECT_EQ(p.layers[1][3], 0);
  EXPECT_EQ(p.layers[0][3], 255);
  // Without the remaster/textures folder, or with the pack off, nothing is asked.
  kelv_test::TempDir bare;
  SceneTextures off = SceneTextures::create(game.path(), sheet, 1, false);
  texture_layer(off, classic.list, "TRIROAD.IFF", false);
  EXPECT_TRUE(off.pack_entries.empty());
  EXPECT_FALSE(SceneTextures::create(bare.path(), sheet, 1, true).pack_root);
}

TEST(TexturePack, ImageLayersAreResampledUnderTheirKey) {
  SceneTextures t;
  const RgbaImage img = solid(64, 32, {1, 2, 3, 4});
  const auto layer = image_layer(t, "glb:car01:0", img);
  ASSERT_TRUE(layer);
  EXPECT_EQ(image_layer(t, "glb:car01:0", solid(2, 2, {0, 0, 0, 0})), layer);
  ASSERT_EQ(t.layers.size(), 1u);
  EXPECT_EQ(t.layers[0][4 * 300], 1);
  EXPECT_EQ(t.index.at({"glb:car01:0", false}), (LayerInfo{0, 64, 32}));
  EXPECT_FALSE(image_layer(t, "empty", RgbaImage{}));
  t.layers.resize(MAX_LAYERS);
  EXPECT_FALSE(image_layer(t, "full", img));
}

}  // namespace
