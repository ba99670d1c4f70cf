/*
 * Steps option rows one at a time through Game::step_option and checks which setting moves, how
 * far, and whether it stops or wraps at the end. Display choices such as resolution and monitor
 * change in an edited copy, while the other rows change the live settings. Some rows act
 * differently by graphics mode, so tests begin in the classic look and switch to Remaster where
 * needed. Steps within a test build on the state left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/option_steps.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvview/render/options.hpp"

using namespace kelvrun::front;
namespace render = kelvview::render;

namespace {

struct Stepper {
  Game g;
  // Initialised from g, so g has to stay declared above it: members are built in order of
  // declaration.
  Settings shown = g.prefs->settings;
  void right(GfxRow r) { g.step_option(shown, r, false, false); }
  void left(GfxRow r) { g.step_option(shown, r, true, false); }
  // Enter passes the rightward direction plus its own flag, since rows may treat it apart: it
  // wraps HudMap to Off but leaves HudScale alone.
  void enter(GfxRow r) { g.step_option(shown, r, false, true); }
  void remaster() { g.prefs->settings.view.graphics_mode = render::GraphicsMode::Remaster; }
};

}  // namespace

TEST(OptionSteps, FrameLimitAndResolution) {
  Stepper s;
  s.g.prefs->settings.frame_limit = 75;
  // 75 is not an offered limit and steps as if it were 60: right gives 90, left gives 30.
  s.right(GfxRow::FrameLimit);
  EXPECT_EQ(s.g.prefs->settings.frame_limit, 90u);
  s.g.prefs->settings.frame_limit = 75;
  s.left(GfxRow::FrameLimit);
  EXPECT_EQ(s.g.prefs->settings.frame_limit, 30u);
  s.g.prefs->settings.frame_limit = 240;
  s.enter(GfxRow::FrameLimit);
  EXPECT_EQ(s.g.prefs->settings.frame_limit, 0u);

  s.shown.resolution = {1920, 1080};
  // Flips the shape and picks a resolution that has it: 1920x1080 becomes 1400x1050, and further
  // down 640x480 becomes 1280x720.
  s.right(GfxRow::ScreenRatio);
  EXPECT_FALSE(s.shown.wide);
  EXPECT_EQ(s.shown.resolution, (Resolution{1400, 1050}));
  s.shown.resolution = {640, 480};
  s.right(GfxRow::ScreenRatio);
  EXPECT_EQ(s.shown.resolution, (Resolution{1280, 720}));
  // 1x1 is not an offered resolution, yet a step from it must land on one that is.
  s.shown.resolution = {1, 1};
  s.left(GfxRow::Resolution);
  EXPECT_EQ(s.shown.resolution, (Resolution{3840, 2160}));
  EXPECT_EQ(s.g.prefs->settings.resolution, (Resolution{1280, 720}));  // only the edit moves
  s.g.installed->monitor_names = {"a", "b"};
  // 9 is past the two names; one step brings the index back into range.
  s.shown.monitor = 9;
  s.right(GfxRow::Monitor);
  EXPECT_EQ(s.shown.monitor, 0u);
}

TEST(OptionSteps, AntiAliasingAndFilter) {
  Stepper s;
  s.g.prefs->settings.view.render_aa_strength = 50;
  s.right(GfxRow::RenderAaStrength);
  // The row moves between set strengths, not by a fixed amount: from 50 it is 37 up but 13 down.
  // Enter does nothing here.
  EXPECT_EQ(s.g.prefs->settings.view.render_aa_strength, 87u);
  s.g.prefs->settings.view.render_aa_strength = 50;
  s.left(GfxRow::RenderAaStrength);
  EXPECT_EQ(s.g.prefs->settings.view.render_aa_strength, 37u);
  s.enter(GfxRow::RenderAaStrength);
  EXPECT_EQ(s.g.prefs->settings.view.render_aa_strength, 37u);
  // 3 is not an offered level. The step leads to 1, which is plain trilinear filtering.
  s.g.prefs->settings.view.anisotropy = 3;
  s.right(GfxRow::TextureFilter);
  EXPECT_EQ(s.g.prefs->settings.view.anisotropy, 1u);
}

TEST(OptionSteps, FogAndCarShadingByLook) {
  Stepper s;
  // In the classic look fog is just on or off. Changing it also turns the detail level into
  // Custom, as the preset no longer describes the settings.
  s.right(GfxRow::Fog);
  EXPECT_FALSE(s.g.prefs->settings.view.fog);
  EXPECT_EQ(s.g.prefs->settings.detail_mode, CUSTOM_DETAIL);
  s.remaster();
  s.g.prefs->settings.view.fog = true;
  s.g.prefs->settings.view.fog_style = render::FogStyle::Volumetric;
  s.right(GfxRow::Fog);
  EXPECT_FALSE(s.g.prefs->settings.view.fog);
  // Turning fog back on starts at the Classic style, not at the Volumetric one in use before it
  // went off.
  s.right(GfxRow::Fog);
  EXPECT_TRUE(s.g.prefs->settings.view.fog);
  EXPECT_EQ(s.g.prefs->settings.view.fog_style, render::FogStyle::Classic);
  // Fog strength stays while the style is Classic.
  s.right(GfxRow::FogStrength);
  EXPECT_EQ(s.g.prefs->settings.view.fog_strength, 100u);

  s.g.prefs->settings.view.car_shading = render::CarShading::Gouraud;
  s.g.prefs->settings.view.car_paint = false;
  s.right(GfxRow::CarShading);
  EXPECT_EQ(s.g.prefs->settings.view.car_shading, render::CarShading::Reflection);
  EXPECT_FALSE(s.g.prefs->settings.view.car_paint);
  // The third look is kept in the car_paint flag, so the step after it has to clear the flag as
  // well as return to Gouraud.
  s.right(GfxRow::CarShading);
  EXPECT_TRUE(s.g.prefs->settings.view.car_paint);
  s.right(GfxRow::CarShading);
  EXPECT_EQ(s.g.prefs->settings.view.car_shading, render::CarShading::Gouraud);
  EXPECT_FALSE(s.g.prefs->settings.view.car_paint);
}

TEST(OptionSteps, MergedRows) {
  // One row drives two flags. With the last argument true, on with level set goes to off, and the
  // next step turns it on with level cleared. With false just the first flag flips, and the level
  // pointer may then be null.
  bool on = true, level = true;
  step_merged(on, &level, true);
  EXPECT_FALSE(on);
  step_merged(on, &level, true);
  EXPECT_TRUE(on);
  EXPECT_FALSE(level);
  step_merged(on, &level, false);
  EXPECT_FALSE(on);
  step_merged(on, nullptr, false);
  EXPECT_TRUE(on);
}

TEST(OptionSteps, HudPiecesAndMap) {
  Stepper s;
  s.g.prefs->settings.info_detail = 1;  // Selective
  // Selective's own switches are copied first, with the first clock off, and then that clock is
  // flipped on. The level ends as 3, Custom.
  s.right(GfxRow::HudClock);
  EXPECT_EQ(s.g.prefs->settings.hud_clocks, (std::array<bool, 3>{true, true, false}));
  EXPECT_TRUE(s.g.prefs->settings.hud_cluster);
  EXPECT_TRUE(s.g.prefs->settings.hud_lap);
  EXPECT_FALSE(s.g.prefs->settings.hud_pos);
  EXPECT_EQ(s.g.prefs->settings.info_detail, 3u);

  s.right(GfxRow::HudMap);  // All cars stays
  EXPECT_EQ(s.g.prefs->settings.road_map, 2u);
  // The map is held in two settings, hud_map and road_map, and both must change together. Left at
  // Off then stays at Off instead of wrapping.
  s.enter(GfxRow::HudMap);  // wraps to Off
  EXPECT_FALSE(s.g.prefs->settings.hud_map);
  EXPECT_EQ(s.g.prefs->settings.road_map, 0u);
  s.left(GfxRow::HudMap);
  EXPECT_FALSE(s.g.prefs->settings.hud_map);
  s.right(GfxRow::HudMapMode);  // only while the map is on
  EXPECT_FALSE(s.g.prefs->settings.hud_map_close);

  s.right(GfxRow::HudScale);  // only with the modern HUD
  EXPECT_EQ(s.g.prefs->settings.hud_scale, 100u);
  s.remaster();
  s.right(GfxRow::HudScale);
  EXPECT_EQ(s.g.prefs->settings.hud_scale, 110u);
  s.enter(GfxRow::HudScale);
  EXPECT_EQ(s.g.prefs->settings.hud_scale, 110u);
}

TEST(OptionSteps, DetailModesAndSliders) {
  Stepper s;
  s.g.prefs->settings.detail_mode = 3;
  // Choosing a preset writes its values into the settings, here a view distance of 0.8.
  s.left(GfxRow::DetailMode);  // Max -> High applies High
  EXPECT_EQ(s.g.prefs->settings.view.view_distance, 0.8f);
  s.g.prefs->settings.detail_mode = 2;
  s.right(GfxRow::DetailMode);  // Max
  s.right(GfxRow::DetailMode);  // Custom keeps Max's values
  EXPECT_EQ(s.g.prefs->settings.detail_mode, CUSTOM_DETAIL);
  EXPECT_EQ(s.g.prefs->settings.view.view_distance, 1.0f);
  EXPECT_EQ(s.g.prefs->settings.perspective, 1u);
  // Steps are 0.1, so 40 of them from 1.0 would reach 5.0; the value must stop at 4.0.
  for (int i = 0; i < 40; ++i) s.right(GfxRow::ViewDistance);
  EXPECT_EQ(s.g.prefs->settings.view.view_distance, 4.0f);
  s.left(GfxRow::ViewDistance);
  // 0.1 has no exact float form, so this comparison allows a small rounding difference.
  EXPECT_FLOAT_EQ(s.g.prefs->settings.view.view_distance, 3.9f);
  s.g.prefs->settings.checkpoint_delay = 10;
  s.right(GfxRow::CheckpointDelay);
  EXPECT_EQ(s.g.prefs->settings.checkpoint_delay, 10u);  // classic look: at most 10
  s.g.prefs->settings.view.brightness = 1.95f;
  // On this slider Enter does step upwards, unlike on HudScale, and the value ends at 2.0.
  s.enter(GfxRow::Brightness);
  EXPECT_EQ(s.g.prefs->settings.view.brightness, 2.0f);
}
