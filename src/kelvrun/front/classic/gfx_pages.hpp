#pragma once
// The pages of the graphics options and which of their rows the current
// graphics mode shows. The classic graphics screen, the in-race GFX Options
// page and the modern graphics pages all list their rows through gfx_rows.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "kelvrun/front/option_steps.hpp"
#include "kelvrun/front/settings.hpp"

namespace kelvrun::front {

struct GfxPage {
  std::string_view name;
  std::span<const GfxRow> rows;
};

namespace gfx_page_rows {
using R = GfxRow;
inline constexpr std::array SCREEN = {
    R::RenderDevice,   R::Resolution,      R::Brightness, R::InfoDetail, R::RoadMap,
    R::CheckpointInfo, R::CheckpointDelay, R::DetailMode, R::LensFlares, R::Sparks,
    R::Smoke,          R::Halos,           R::Shadows,    R::SkidMarks,  R::NamePlates,
    R::SkyImage,       R::TrackDetail,     R::CarDetail,  R::CarShading, R::ViewDistance,
    R::MotionBlur};
inline constexpr std::array DISPLAY = {
    R::Monitor, R::ScreenMode,     R::ScreenRatio,   R::MenuPicture,
    R::VSync,   R::FrameLimit,     R::RenderAa,      R::RenderAaStrength,
    R::PostAa,  R::PostAaStrength, R::TextureFilter, R::CdMusic};
inline constexpr std::array DETAIL = {R::GraphicsMode,
                                      R::ModeSwitch,
                                      R::Fog,
                                      R::CarModels,
                                      R::CarLodDistance,
                                      R::ClearCoat,
                                      R::PixelLight,
                                      R::DynamicLights,
                                      R::LocalLight,
                                      R::TexturePack,
                                      R::LightShadows,
                                      R::ShadowQuality,
                                      R::PixelFog,
                                      R::FogStrength,
                                      R::Signs,
                                      R::WorldFill,
                                      R::TreeModels,
                                      R::Water,
                                      R::WaterReflections,
                                      R::Grass,
                                      R::GrassRange,
                                      R::Ssao,
                                      R::Hdr,
                                      R::Tonemap,
                                      R::Exposure,
                                      R::Bloom,
                                      R::ColourGrade,
                                      R::Vignette,
                                      R::Grain,
                                      R::HudStyle,
                                      R::MenuStyle};
inline constexpr std::array CAMERA = {R::CamStart, R::CamMirror, R::CamFreeLook, R::CamPullIn,
                                      R::CamFollow};
}  // namespace gfx_page_rows

// Screen, Display, Detail, Camera.
inline constexpr std::array<GfxPage, 4> GFX_PAGES = {{
    {"Screen", gfx_page_rows::SCREEN},
    {"Display", gfx_page_rows::DISPLAY},
    {"Detail", gfx_page_rows::DETAIL},
    {"Camera", gfx_page_rows::CAMERA},
}};
inline constexpr size_t SCREEN_PAGE = 0;
inline constexpr size_t DETAIL_PAGE = 2;
// The Screen page's rows up to and including Detail mode; the rest show only
// while the detail mode is Custom.
inline constexpr size_t SCREEN_CUSTOM_AFTER = 8;
inline constexpr size_t GFX_LIST_ROWS = 15;
inline constexpr std::array<std::string_view, 3> GFX_BUTTONS = {"Apply", "OK", "Cancel"};

// The rows of `rows` that the settings' graphics mode shows, in order.
std::vector<GfxRow> gfx_rows(std::span<const GfxRow> rows, const Settings& settings);
// The first n of them.
std::vector<GfxRow> gfx_rows_upto(std::span<const GfxRow> rows, const Settings& settings, size_t n);
// The rows a graphics page lists now: the Screen page stops at Detail mode
// unless the mode is Custom.
std::vector<GfxRow> gfx_page_list(size_t page, const Settings& settings);
// Whether a row is shown dimmed: it has no effect with the other settings.
bool gfx_row_dimmed(GfxRow row, const Settings& settings);
// The first of n rows a window of s rows shows with the cursor on line
// `cursor` (0 the tab row, k + 1 row k).
size_t gfx_first_row(size_t n, size_t s, size_t cursor);

}  // namespace kelvrun::front
