#pragma once
// A track's fog settings: the distance ramp, the height haze and the sun's
// glow in it, with where the fog's colour comes from. Every track starts from
// FogTune::BASE; the per-track table, the remaster fog files and the
// command-line overrides are read by the fog module's loader.
//
// Units: distances and heights in metres; colours linear 0..1.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvview::scene {

// Where the fog's colour comes from: the sky, the track's CueColour, or an
// RGB triple.
struct FogColour {
  enum class Kind : uint8_t { Sky, Track, Rgb };
  Kind kind = Kind::Sky;
  std::array<float, 3> rgb{};  // only for Kind::Rgb

  bool operator==(const FogColour&) const = default;
};

struct FogTune {
  float start = 36.0f;      // m where the distance ramp begins
  float full = 180.0f;      // m where it reaches its full amount
  float opacity = 1.0f;     // the ramp's full amount (1 opaque)
  float curve = 1.0f;       // amount at ramp position t: opacity x t^curve
  float density = 0.3f;     // height haze density at the ground
  float height = 50.0f;     // height haze scale, m
  FogColour colour;         // where the colour comes from
  float brightness = 1.0f;  // multiplies the fog colour
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  float glow = 0.8f;        // sun glow strength in the haze
  float anisotropy = 0.5f;  // the glow lobe's Henyey-Greenstein g
  float sky_haze = 0.6f;    // how far up the sky the fog climbs
  float lamps = 5.0f;       // street lamps' scatter gain in the volumetric fog
  float shafts = 0.5f;      // darkening of the haze in the sun's shadow

  // The values every track starts from.
  static const FogTune BASE;

  // The track's settings: its entry of fog::TABLE (tracks 1..8, else BASE)
  // with the game folder's remaster/fog/trackNN.fog over it. A file that
  // cannot be read is silently left out; each problem inside it goes to
  // standard error as "{path}: {message}".
  static FogTune for_track(const std::filesystem::path& game, uint32_t track);
  // The settings of a fog file's text over `base`, with one message per
  // line that changed nothing (in line order). Never fails.
  static std::pair<FogTune, std::vector<std::string>> parse(std::string_view text,
                                                            const FogTune& base);

  bool operator==(const FogTune&) const = default;
};

inline const FogTune FogTune::BASE{};

namespace fog {

// The code defaults of the eight tracks (index: track number - 1).
extern const std::array<FogTune, 8> TABLE;

// The shot run's --fog-tune value over the track's settings: every ',' a
// line break, every '=' a space, parsed over FogTune::for_track; the
// messages come back (the caller prints them with "--fog-tune: ").
std::pair<FogTune, std::vector<std::string>> command_line(const std::filesystem::path& game,
                                                          uint32_t track, std::string_view value);

}  // namespace fog

}  // namespace kelvview::scene
