/*
 * Pins the text side of the render settings: words parsed into enum values, and names and labels
 * printed from them. An unknown word yields an empty optional, and an enum's value doubles as its
 * index in the matching name table, so a printed name reads back as the same value. Antialiasing
 * strength is a percentage cut into four stops labelled 2x to 16x, and such a label parses to a
 * percentage inside its own stop.
 */
#include "kelvview/render/options.hpp"

#include <gtest/gtest.h>

using namespace kelvview::render;

TEST(RenderOptions, WordsIgnoreAsciiCaseOnly) {
  for (const char* w : {"MSAA", "msaa", "MsAa"})
    EXPECT_EQ(parse_render_aa(w), RenderAaKind::Msaa) << w;
  EXPECT_EQ(parse_render_aa("msaa "), std::nullopt);
  EXPECT_EQ(parse_light_shadows("head"), LightShadows::Headlights);
  EXPECT_EQ(parse_light_shadows("HEADLIGHTS"), LightShadows::Headlights);
  // "head" and "headlights" are both accepted but this spelling between them is not, so words
  // match whole, not by prefix.
  EXPECT_EQ(parse_light_shadows("headlight"), std::nullopt);
  EXPECT_EQ(parse_tonemap("aces"), Tonemap::Aces);
  EXPECT_EQ(look_parse("Remaster"), GraphicsMode::Remaster);
  EXPECT_EQ(parse_post_aa("fxaa"), PostAaKind::Fxaa);
  EXPECT_EQ(parse_render_aa("fxaa"), std::nullopt);
}

TEST(RenderOptions, DisplayNamesReadBack) {
  // The index is cast to the enum, so reordering the names without the enum fails here.
  for (size_t i = 0; i < TONEMAP_NAMES.size(); ++i)
    EXPECT_EQ(parse_tonemap(TONEMAP_NAMES[i]), Tonemap(i));
  for (size_t i = 0; i < FOG_STYLE_NAMES.size(); ++i)
    EXPECT_EQ(parse_fog_style(FOG_STYLE_NAMES[i]), FogStyle(i));
  for (size_t i = 0; i < CAR_SHADING_NAMES.size(); ++i)
    EXPECT_EQ(parse_car_shading(CAR_SHADING_NAMES[i]), CarShading(i));
  for (size_t i = 0; i < CAR_DETAIL_NAMES.size(); ++i)
    EXPECT_EQ(parse_car_detail(CAR_DETAIL_NAMES[i]), CarDetail(i));
  for (size_t i = 0; i < GRASS_LEVEL_NAMES.size(); ++i)
    EXPECT_EQ(parse_grass_level(GRASS_LEVEL_NAMES[i]), GrassLevel(i));
  for (size_t i = 0; i < LIGHT_SHADOWS_NAMES.size(); ++i)
    EXPECT_EQ(parse_light_shadows(LIGHT_SHADOWS_NAMES[i]), LightShadows(i));
  for (size_t i = 0; i < SHADOW_QUALITY_NAMES.size(); ++i)
    EXPECT_EQ(parse_shadow_quality(SHADOW_QUALITY_NAMES[i]), ShadowQuality(i));
  for (size_t i = 0; i < RENDER_AA_NAMES.size(); ++i) {
    EXPECT_EQ(parse_render_aa(name(RenderAaKind(i))), RenderAaKind(i));
  }
  for (size_t i = 0; i < POST_AA_NAMES.size(); ++i)
    EXPECT_EQ(parse_post_aa(name(PostAaKind(i))), PostAaKind(i));
}

TEST(RenderOptions, StrengthStops) {
  struct Case {
    uint32_t percent, stop;
  };
  // Stops are 25 wide and the last is open-ended: 74 / 25 = 2, while 100 / 25 = 4 is held to 3.
  for (Case c : {Case{0, 0}, Case{24, 0}, Case{25, 1}, Case{49, 1}, Case{50, 2}, Case{74, 2},
                 Case{75, 3}, Case{100, 3}, Case{4000000000u, 3}})
    EXPECT_EQ(aa_stop(c.percent), c.stop) << c.percent;
  EXPECT_EQ(aa_stop_label(24, true), "2x");
  EXPECT_EQ(aa_stop_label(25, true), "4x");
  EXPECT_EQ(aa_stop_label(500, true), "16x");
  EXPECT_EQ(aa_stop_label(50, false), "n/a");
}

TEST(RenderOptions, StrengthWords) {
  // clang-format off
  struct Case { const char* word; std::optional<uint32_t> percent; };
  // A label gives the middle of its stop: 4X is 37, and 37 / 25 = 1, which is labelled 4x again.
  // 150 is held to 100, but 4294967296, one past the uint32_t range, is refused rather than
  // wrapped to 0.
  const Case cases[] = {{"2x", 12}, {"4X", 37}, {"8x", 62}, {"16X", 87}, {"150", 100}, {"+40", 40},
                        {"0", 0}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
                        {"-5", std::nullopt}, {"32x", std::nullopt}, {"4294967296", std::nullopt},
                        // clang-format on
                        {" 5", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(aa_factor_parse(c.word), c.percent) << c.word;
}
