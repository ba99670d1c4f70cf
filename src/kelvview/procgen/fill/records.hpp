#pragma once
// The Water and Grass records of a world fill file: the readers of the words
// after the line's first word, with every value's limit and the defaults of
// each style. A value outside its limit is clamped to it; the style sets the
// defaults wherever its key stands on the line.
//
// Water faults: "Water needs Texture or Area", "Water Area needs 3 Point",
// "unknown water style '{}'", "{} needs a name", "{} needs {} values".
// Grass faults: "Grass needs Texture (or none)", "unknown grass style '{}'",
// "{} needs a name", "{} needs {} values".
// Keys are compared exactly; unknown keys and stray numbers are ignored.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvview::procgen::fill {

using Rgb3 = std::array<float, 3>;

enum class WaterStyle : uint8_t { Still, Ocean };

// The world's untextured polygons, as a water texture name.
inline constexpr std::string_view UNTEXTURED = "untextured";

// Water on the world polygons of a texture (names may be joined by '+'),
// optionally only the piece round a point.
struct WaterTexture {
  std::string name;
  std::optional<std::array<float, 3>> piece;
  bool operator==(const WaterTexture&) const = default;
};
// Water over an outline of x z points at a height.
struct WaterArea {
  std::vector<std::array<float, 2>> points;  // at least 3
  float level = 0;
  bool operator==(const WaterArea&) const = default;
};

struct WaterSpec {
  std::variant<WaterTexture, WaterArea> source;
  std::optional<std::string> bed;
  Rgb3 deep{}, shallow{};
  float clarity = 0, wave_height = 0, wave_length = 0, speed = 0, direction = 0, chop = 0, foam = 0,
        reflect = 0;
  Rgb3 shore{};
  float visibility = 0, extinction = 0, refraction = 0, bed_depth = 0, tiling = 0, normals = 0,
        shore_foam = 0, foam_height = 0, caustics = 0, fill_holes = 0;
  WaterStyle style = WaterStyle::Still;

  // The words after "Water"; the first fault's text on failure.
  static std::expected<WaterSpec, std::string> parse(std::span<const std::string_view> words);
  bool operator==(const WaterSpec&) const = default;
};

enum class GrassStyle : uint8_t { Meadow, Verge, Patch };
inline constexpr std::array<std::string_view, 3> GRASS_NAMES = {"meadow", "verge", "patch"};

struct GrassSpec {
  std::vector<std::string> textures;  // at least one
  float height = 0, density = 0, thickness = 0;
  uint32_t shells = 0;  // 1..64
  float reach = 0, sway = 0, root_shade = 0, edge_fade = 0;
  Rgb3 tint{}, tip{};
  float tip_mix = 0, blade_density = 0, blade_width = 0, blade_reach = 0, blade_bend = 0;
  GrassStyle style = GrassStyle::Meadow;

  // The words after "Grass" (not the "Grass none" line); the first fault's
  // text on failure.
  static std::expected<GrassSpec, std::string> parse(std::span<const std::string_view> words);
  bool operator==(const GrassSpec&) const = default;
};

// A number key and the run of number words that followed it.
struct NumberKey {
  std::string_view key;
  std::vector<float> values;
};

// Whether a word reads as a decimal 32-bit float (sign, digits with an
// optional point, exponent; inf, infinity, nan in any case), and its value.
std::optional<float> number_word(std::string_view word);

}  // namespace kelvview::procgen::fill
