#pragma once
// The graphics, display, HUD and camera option rows, and the one place where
// a row's value changes (Game::step_option).

#include <cstdint>
#include <optional>

namespace kelvrun::front {

// The 86 option rows in their fixed order; the number is also the index of
// the row's help text.
enum class GfxRow : uint8_t {
  // clang-format off
  RenderDevice, Monitor, ScreenMode, ScreenRatio, MenuPicture, Resolution, VSync, FrameLimit,
  Brightness, CdMusic, DetailMode, Shadows, Halos, Fog, CarShading, TrackDetail, CarDetail,
  SkidMarks, NamePlates, SkyImage, MotionBlur, Smoke, Sparks, LensFlares, GraphicsMode,
  ModeSwitch, DynamicLights, LocalLight, TexturePack, RenderAa, RenderAaStrength, PostAa,
  PostAaStrength, TextureFilter, PixelLight, PixelFog, FogStrength, ClearCoat, Signs,
  WorldFill, TreeModels, Water, WaterReflections, Grass, GrassRange, ViewDistance,
  ColourGrade, Vignette, Grain, Hdr, Tonemap, Exposure, Bloom, Ssao, HudStyle, MenuStyle,
  CarModels, CarLodDistance, LightShadows, ShadowQuality, InfoDetail, CheckpointInfo,
  CheckpointDelay, RoadMap, CamStart, CamMirror, CamFreeLook, CamPullIn, CamFollow, HudScale,
  HudMargin, HudCluster, HudClock, HudLapClock, HudBest, HudLap, HudPos, HudMap, HudMapMode,
  HudMapRotate, HudMapNumbers, HudProximity, HudPlateFrame, HudLapDelay, HudLiveGaps,
  // clang-format on
  HudSectorDelay,
};
inline constexpr size_t GFX_ROW_COUNT = 86;

// The merged step of an on/off setting and, in the remaster look, its level
// (classic or remaster version): Off, Classic, Remaster in a cycle of three.
// Without a level the setting just toggles.
void step_merged(bool& on, bool* level, bool forward);

}  // namespace kelvrun::front
