#pragma once
// The view options of the picture that the renderer, the race view and the HUD
// read each frame. The player's settings hold one of these; settings.cfg keeps
// every field but the field of view. Defaults are the values a new player gets.

#include <array>
#include <cstdint>
#include <optional>

#include "kelvview/render/options.hpp"

namespace kelvview::render {

// The sky look a shot run asks for: exposure, yaw (degrees) and ambient tint
// when given; the sky's sun and its ambient light can be switched off.
struct SkyLook {
  std::optional<float> exposure{}, yaw{};
  std::optional<std::array<float, 3>> ambient_tint{};
  bool sun = true, ambient = true;

  bool operator==(const SkyLook&) const = default;
};

struct RemasterView {
  // Switches of both looks.
  bool shadows = true, halos = true, fog = true, sky_image = true, motion_blur = false,
       lens_flares = true, sparks = true, smoke = true;
  CarShading car_shading = CarShading::Reflection;
  CarDetail car_detail = CarDetail::High;
  GraphicsMode graphics_mode = GraphicsMode::Classic;
  float view_distance = 1.0f;  // factor, 0.3..4.0
  float brightness = 1.0f;     // factor, 0.5..2.0

  // The remaster look.
  bool car_paint = true, dynamic_lights = true;
  RenderAaKind render_aa = RenderAaKind::Msaa;
  uint32_t render_aa_strength = 62;  // percent
  PostAaKind post_aa = PostAaKind::Off;
  uint32_t post_aa_strength = 62;  // percent
  uint16_t anisotropy = 16;        // 1, 2, 4, 8 or 16
  bool pixel_light = true, pixel_fog = true;
  FogStyle fog_style = FogStyle::Enhanced;
  uint32_t fog_strength = 100;  // percent, 20..200
  bool sky_hdri = true, clear_coat = true, signs = true, world_fill = true, tree_models = true,
       water = true, water_reflections = true, local_light = true, texture_pack = true;
  GrassLevel grass = GrassLevel::Full;
  uint32_t grass_range = 100;                          // percent, 50..250
  uint32_t colour_grade = 0, vignette = 0, grain = 0;  // percent, 0..100
  bool hdr = true;
  Tonemap tonemap = Tonemap::Neutral;
  uint32_t exposure = 100;         // percent, 50..200
  uint32_t bloom = 50, ssao = 50;  // percent, 0..100
  // Two-way choices: true is the second word (Smooth, Real, Modern, Velocity,
  // Detailed, Generated).
  bool smooth_halos = true, smooth_flares = true, real_shadows = true, modern_hud = true,
       modern_menu = true, velocity_blur = true, detailed_skids = true, generated_cars = true;
  uint32_t car_lod_distance = 100;  // percent, 25..400
  LightShadows light_shadows = LightShadows::All;
  ShadowQuality shadow_quality = ShadowQuality::High;
  // Rev meter shape: glow, inner, alpha, spec, bloom, thickness, depth, roundness.
  std::array<uint32_t, 8> rev_meter = {100, 100, 100, 100, 100, 100, 41, 210};

  // Not kept in settings.cfg: the horizontal field of view in degrees (at 4:3),
  // copied from its tunable when the defaults are built.
  float fov_x = 90.0f;
  // Degrees added to the sky's yaw when the view's sun is rebuilt from the HDRI's sun.
  std::optional<float> sky_turn{};
  // The local light's bounce gain and sky occlusion strength (Globals.local y and z).
  float bounce_gain = 1.0f, occlusion_strength = 1.0f;
  // The shot run's sky look (its command-line options).
  SkyLook sky_look{};

  bool operator==(const RemasterView&) const = default;
};

}  // namespace kelvview::render
