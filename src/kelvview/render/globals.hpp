#pragma once
// The per-view uniform record of the scene shaders (group 0, binding 0 of
// "shader.wgsl"), its flag word, and the 2D layer's transform record.
//
// Globals is a wire format: 7744 bytes, std140-compatible with no padding,
// fields in the order of the WGSL struct. Matrices are column-major (GL and
// WGSL order). Counts are stored as floats and read rounded. The frame
// renderer fills one per view and draw group and writes it with
// Queue::write_buffer before the frame's passes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvview::render {

using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline constexpr size_t MAX_LIGHTS = 32;     // dynamic lights, 2 rows each
inline constexpr size_t MAX_SPOTS = 32;      // car light spots, 4 rows each
inline constexpr size_t MAX_MYW = 16;        // point lights of a lit object, 2 rows each
inline constexpr size_t MAX_LAMPS = 16;      // street lamps, 2 rows each
inline constexpr size_t MAX_WATER = 4;       // water bodies
inline constexpr size_t WATER_ROWS = 7;      // rows per water body
inline constexpr size_t MAX_GRASS = 4;       // grass bodies
inline constexpr size_t GRASS_ROWS = 5;      // rows per grass body
inline constexpr size_t MAX_GRASS_CARS = 8;  // cars pressing the grass, 3 rows each
inline constexpr size_t HOLO_RECTS = 16;     // hologram clip cards
inline constexpr size_t MAX_CLOUDS = 16;     // clouds, 4 rows each

struct Globals {
  Mat4 view_proj = IDENTITY;  // world to clip
  Mat4 view = IDENTITY;       // world to view
  Mat4 model = IDENTITY;      // model to world of the draw
  Mat4 sky_inv = IDENTITY;    // inverse view-projection of an environment probe face
  Vec4 cam_pos{};             // xyz camera; w vertical scale of the objects' env-map coordinates
  Vec4 params{};              // fog start, fog end, brightness, 1 = fog on
  Vec4 fog{};                 // rgb fog colour (classic mixing)
  Vec4 ambient{};             // rgb object ambient; w 1 = lit object
  Vec4 sun{};                 // rgb sun colour x intensity; w specular factor
  Vec4 sun_dir{};             // xyz unit vector towards the sun
  Vec4 sky_top{};             // rgb upper sky; w hologram clip corner radius
  Vec4 sky_bottom{};          // rgb lower sky; w 1 = rounded-rectangle hologram clip
  Vec4 sky_geom{};            // classic sky band or hologram clip shape
  Vec4 env{};                 // car shading, env-map layer, dynamic lights, flag word
  Vec4 spot_n{};              // spots in use, debug mode, wheel spin, hologram road fade
  std::array<Vec4, 2 * MAX_LIGHTS> lights{};
  std::array<Vec4, 4 * MAX_SPOTS> spots{};
  std::array<Vec4, 2 * MAX_MYW> myw{};
  Vec4 myw_n{};  // lights in use, their origin, hologram clip mode, clip gain
  std::array<Vec4, 2 * MAX_LAMPS> lamps{};
  Vec4 lamp_n{};
  std::array<Vec4, MAX_WATER * WATER_ROWS> water{};
  Vec4 water_t{};
  Vec4 fog2{}, fog3{}, fog4{}, fog5{};
  std::array<Vec4, MAX_GRASS * GRASS_ROWS> grass{};
  std::array<Vec4, 3 * MAX_GRASS_CARS> grass_cars{};
  Vec4 grass_n{};
  Vec4 grass_map{};
  std::array<Vec4, 9> sky_sh{};
  Vec4 local{};
  Vec4 local_box{};
  std::array<Vec4, HOLO_RECTS> holo_rects{};
  Vec4 holo_n{};
  std::array<Vec4, 6> paint{};
  Vec4 gain{1, 1, 1, 1};  // the player's brightness per channel
  std::array<Vec4, 16> hell{};
  Vec4 tron{};
  Vec4 flash{};
  Vec4 flash_col{};
  Vec4 obj_bright{};
  std::array<Vec4, 4 * MAX_CLOUDS> clouds{};
  Vec4 cloud_n{};
};
static_assert(sizeof(Globals) == 7744);
static_assert(offsetof(Globals, lights) == 432 && offsetof(Globals, myw_n) == 4016 &&
              offsetof(Globals, water_t) == 5008 && offsetof(Globals, local) == 5968 &&
              offsetof(Globals, hell) == 6384 && offsetof(Globals, cloud_n) == 7728);

// Bits of the flag word in Globals::env.w (the shaders read u32(w + 0.5)).
namespace flag {
inline constexpr uint32_t PIXEL_LIGHT = 1;    // lit objects per pixel
inline constexpr uint32_t PIXEL_FOG = 2;      // fog per pixel
inline constexpr uint32_t CLEAR_COAT = 4;     // Fresnel lacquer over the reflection paint
inline constexpr uint32_t LINEAR = 8;         // HDR target: linear, unclamped output
inline constexpr uint32_t SMOOTH_HALOS = 16;  // lens bursts, lamp strips
inline constexpr uint32_t HALO_BLOOM = 32;    // hot halo core over the bloom threshold
inline constexpr uint32_t LENS_FLARES = 64;   // computed lens-flare elements
inline constexpr uint32_t SHADOW = 128;       // samples the car shadow map
inline constexpr uint32_t SIGN_SHEEN = 256;   // retro-reflective signs reflect the surroundings
inline constexpr uint32_t SPOT = 512;         // samples the lamp shadow atlas
inline constexpr uint32_t REMASTER_FOG = 1024;
inline constexpr uint32_t VOLFOG = 2048;        // the volume pass draws the fog
inline constexpr uint32_t TEXTURE_PACK = 4096;  // textures and normals from the pack
inline constexpr uint32_t TRON = 16384;         // the neon-grid look
}  // namespace flag

// The 2D layer's transform (ui.wgsl, group 0 binding 0; 32 bytes):
// xform x scale x, yz offset in target pixels, w scale y; screen xy the
// target size in pixels.
struct UiGlobals {
  Vec4 xform{};
  Vec4 screen{};
};
static_assert(sizeof(UiGlobals) == 32);

}  // namespace kelvview::render
