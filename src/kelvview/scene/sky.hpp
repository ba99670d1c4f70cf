#pragma once
// The remaster HDRI sky of a track: an equirectangular OpenEXR picture of the
// whole sky, cleaned, turned into a mip chain of half floats, with the
// direction of its sun, its colour just above the horizon and its irradiance
// as nine spherical-harmonic terms. Loaded once per scene load, on the
// loading thread; absent when the track has none.
//
// Files below the game folder:
//   remaster/sky/sky.cfg      optional, one line per setting group:
//                               track<N> [file NAME] [yaw F] [exposure F] [sun on|off]
//                             "//" starts a comment; keys ignore ASCII case;
//                             later lines override earlier ones key by key
//   remaster/sky/trackNN.exr  the default picture of track NN (two digits);
//                             sky.cfg may name another file in remaster/sky
//
// Frames: a texel (x, y) of a w x h level looks along polar angle
// theta = (y + 0.5) / h * pi (0 straight up) and azimuth
// phi = ((x + 0.5) / w - 0.5) * 2 pi, the direction
// (sin theta sin phi, cos theta, -sin theta cos phi): y up, the middle column
// looks along -z. Angles in radians; colours linear.
//
// Messages (standard error, one line each; the sky is then absent):
//   "sky.cfg: unknown key {}"           (the rest of the line still applies)
//   "sky: {path}: {reader's message}"   unreadable file, no R, G, B layer
//   "sky: {path}: image too small"      a side below 2
//   "sky: {path}: image too large"      a side above MAX_SIDE or more than
//                                       MAX_TEXELS texels (from the header,
//                                       before any pixel is allocated)
//   "sky: {path}: file name leaves remaster/sky"  an absolute sky.cfg file
//                                       name or one with a ".." component

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-tune/tune.hpp"

namespace kelvview::scene {

struct Sky {
  // The whole mip chain, level 0 first, rows from the top, 8 bytes a texel
  // (R, G, B, A as little-endian IEEE half floats, A 1.0). Level k is
  // max(width >> k, 1) x max(height >> k, 1).
  std::vector<uint8_t> mips;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  float sun_azimuth = 0;           // radians, the picture's sun in its own frame
  float sun_elevation = 0;         // radians above the horizon
  std::array<float, 3> horizon{};  // linear colour just above the horizon
  // Irradiance terms (R, G, B) of the polynomials 1, y, z, x, xy, yz,
  // 3z^2 - 1, xz, x^2 - y^2, in that order, the clipped sun left out.
  std::array<std::array<float, 3>, 9> sh{};
  float yaw = 0;  // the settings as read
  float exposure = 0;
  bool sun = true;

  // The sky of `track` from the game folder's remaster/sky, or none (no
  // picture, or one that cannot be used: see the messages above).
  static std::optional<Sky> load(const std::filesystem::path& game, uint32_t track);

  bool operator==(const Sky&) const = default;
};

}  // namespace kelvview::scene

namespace kelvview::sky {

/// Columns of the mip level the irradiance is projected from (the sky is smooth at that size).
inline constexpr uint32_t SH_WIDTH = 512;
/// Mip levels of the sky at most.
inline constexpr uint32_t MAX_LEVELS = 10;
/// Largest side of a sky picture: the device's largest 2D texture.
inline constexpr uint32_t MAX_SIDE = 16384;
/// Most texels of a sky picture (8192 x 4096).
inline constexpr uint64_t MAX_TEXELS = uint64_t{8192} * 4096;

// Tunables read once per load (sky.cpp): the largest radiance kept, and the
// sun clip of the irradiance projection.
extern kelv_tune::tune::F32Cell MAX_RADIANCE, SH_SUN_CLIP;

// A track's settings from sky.cfg.
struct Settings {
  std::optional<std::string> file;  // the picture's name in remaster/sky
  float yaw = 0;
  float exposure = 0;
  bool sun = true;

  bool operator==(const Settings&) const = default;
};

// The settings of `track` from sky.cfg's text over the defaults, with one
// message per unknown key ("sky.cfg: unknown key {}").
std::pair<Settings, std::vector<std::string>> parse_settings(std::string_view text, uint32_t track);

// The nine irradiance terms of a level of w x h texels (R, G, B floats a
// texel, rows from the top): texels brighter than SH_SUN_CLIP times the
// upper half's median luminance are scaled down to it first; sums in double.
std::array<std::array<float, 3>, 9> irradiance_sh(std::span<const float> rgb, uint32_t w,
                                                  uint32_t h);

// The sky of level-0 texels (R, G, B floats, w and h at least 1): cleaned
// (not finite: 0; else clamped into 0..MAX_RADIANCE), then the sun
// direction, horizon colour, mip chain and irradiance; the settings copied in.
scene::Sky build(std::vector<float> rgb, uint32_t w, uint32_t h, const Settings& settings);

}  // namespace kelvview::sky
