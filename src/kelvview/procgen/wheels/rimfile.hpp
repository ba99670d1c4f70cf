#pragma once
// Rim recipe files: "remaster/rims/carNN.rim" under the game folder, one per
// car, optional. A rim recipe shapes a car's generated wheels (tyre section,
// rim face, spoke star, spoke groups, windows, lugs, rivets, wire spokes and
// calipers; see procgen/wheels/wheel.hpp and procgen/wheels/rim.hpp).
//
// Layout: UTF-8 text, lines ending at LF (a CR before it dropped), numbered
// from 1. '#' starts a comment to the end of the line (the first line is by
// custom the comment "# Kelvrun rim v2 (zorivur)", not checked). A line is a
// keyword (exact case) followed by decimal numbers separated by white space:
//
//   Version n            file version (1 by default)
//   Rim v  Dish v  FaceInset v  Bead v  TyreShape v  InnerInset v  LipRing v
//   Chamfer v  Floor v  Flange v  CaliperAt v  CaliperSpan v  Cap v  StarDepth v
//   Tyre r g b  Caliper r g b      colour bytes (clamped to 0..255, cut)
//   Spokes n             2..24
//   Star a b c           Depth star_depth spoke_depth (version-1 spelling)
//   CapShape sides dome  sides at most 12
//   Lugs count ring lug sides height offset       count <= 24, sides <= 12
//   Rivets count ring radius                      count <= 64
//   Wire count hub spacing thickness lacing       count <= 96
//   Group count offset mirror section depth [smooth] [floor]
//   GroupPoint r a b c d [e]       appended to the last Group
//   Window inner outer wall depth count phase fillet pocket   count <= 64
//   WindowOutline                  starts an outline of the last Window
//   WindowPoint radius angle       appended to the last outline
//   DishPoint u d [sharp]
//   Bar b1..b5  SpokePoint a b c  SpokeTwin f      (version 1 only)
//
// The numbers of a line are read before its keyword is looked at; unknown
// keywords are skipped with their numbers; numbers past those a keyword uses
// are ignored. Counts are whole numbers cut from the value (negative and NaN
// give 0) and then clamped. Messages (the first ends the parse):
//   "line {}: bad number '{}'"          a word that is no number
//   "line {}: {} needs {} values"       too few numbers for the keyword
//   "line {}: GroupPoint before any Group"
//   "line {}: WindowPoint before any Window"
//   "line {}: WindowOutline before any Window"
//   "line {}: more than {} {} lines"    a list past its bound (MAX_* below)
// The loader adds "{}: larger than 1048576 bytes" for a file it will not read.
//
// Pure functions, no shared state: the body and scene threads may call them
// at once.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvview::procgen {

enum class Mirror : uint8_t { None, Twin, Cross };
enum class Section : uint8_t { Flat, Round, Ridge, Facet };

// One spoke group: its GroupPoints (radius fraction of the rim radius first,
// then the sweep, the section's offset and width, a lift and a roll), kept
// sorted by the first value.
struct RimGroup {
  std::vector<std::array<float, 6>> points;
  uint32_t count = 1;   // spokes per pattern repeat, 1..8
  float offset = 0;     // in pattern pitches
  float depth = 0.12f;  // x half width
  bool smooth = false;  // the points are read as a smooth curve
  bool floor = false;   // the spoke stands on the face's floor and closes its outer end
  Mirror mirror = Mirror::Twin;
  Section section = Section::Flat;
  bool operator==(const RimGroup&) const = default;
};

// One window pattern of the rim plate.
struct RimWindow {
  std::vector<std::vector<std::array<float, 2>>> outlines;  // (radius x R, angle rad)
  float inner = 0, outer = 0, rim_wall = 0, depth = 0;
  uint32_t count = 0;  // at most 64
  float phase = 0, fillet = 0, pocket = 0;
  bool operator==(const RimWindow&) const = default;
};

struct RimDishPoint {
  float u = 0, d = 0, sharp = 0;  // sharp is 1 or 0
  bool operator==(const RimDishPoint&) const = default;
};

struct RimLugs {
  uint32_t count = 0;  // at most 24
  float pitch_radius = 0, radius = 0;
  uint32_t sides = 0;  // at most 12; below 3 round
  float height = 0, phase = 0;
  bool operator==(const RimLugs&) const = default;
};

struct RimRivets {
  uint32_t count = 0;  // at most 64
  float ring_radius = 0, radius = 0;
  bool operator==(const RimRivets&) const = default;
};

struct RimWire {
  uint32_t count = 0;  // at most 96
  float hub_radius = 0;
  float spacing = 0;    // flange spacing, x half width
  float thickness = 0;  // x rim radius
  float lacing = 0;     // lacing offset in wire pitches
  bool operator==(const RimWire&) const = default;
};

struct RimRecipe {
  float rim = 0.70f, dish = 0.30f, face_inset = 0.18f, bead = 0.03f, tyre_shape = 3.2f;
  float inner_inset = 0.55f, lip_ring = 0.9f, chamfer = 0.004f, floor = 0.05f, flange = 0.76f;
  std::array<uint8_t, 3> tyre_rgb{38, 38, 38};
  std::array<uint8_t, 3> caliper_rgb{30, 60, 200};
  float caliper_at = 2.1f, caliper_span = 0.36f;
  uint32_t spokes = 5;  // 2..24
  std::array<float, 3> star{0.185f, 0.28f, 0.2f};
  float star_depth = 0.15f;
  float cap = 0.06f;
  uint32_t cap_sides = 0;  // at most 12
  float cap_amount = 0;    // dome height, x half width
  std::optional<RimLugs> lugs;
  std::optional<RimRivets> rivets;
  std::optional<RimWire> wire;
  std::vector<RimGroup> groups;
  std::vector<RimWindow> windows;
  std::optional<std::vector<RimDishPoint>> dish_profile;  // two or more, sorted by u

  // The defaults, with one spoke group from the default bar; the recipe of
  // car 10 when it has no file and the start of every parse.
  static RimRecipe builtin();
  bool operator==(const RimRecipe&) const = default;
};

namespace rimfile {

inline constexpr size_t MAX_FILE_BYTES = 1 << 20;
inline constexpr size_t MAX_GROUPS = 16;
inline constexpr size_t MAX_GROUP_POINTS = 64;  // a group
inline constexpr size_t MAX_WINDOWS = 8;
inline constexpr size_t MAX_WINDOW_OUTLINES = 8;  // a window
inline constexpr size_t MAX_WINDOW_POINTS = 256;  // an outline
inline constexpr size_t MAX_DISH_POINTS = 64;

RimRecipe builtin_recipe();

// The words after a keyword as numbers, or "line {}: bad number '{}'" for the
// first that is none (line counted from 1).
kelv_data::Result<std::vector<float>> line_numbers(std::span<const std::string_view> words,
                                                   size_t line);

// Each channel clamped to 0..255 and cut toward zero; NaN gives 0.
std::array<uint8_t, 3> pack_rgb(float r, float g, float b);

kelv_data::Result<RimRecipe> parse(std::string_view text);

// "remaster/rims/car{:02}.rim" below the game folder.
std::filesystem::path path_for_car(const std::filesystem::path& game, uint32_t car);

// The car's recipe: the file parsed; a file that fails prints "{}: {}" (path,
// message) on standard error. A missing, unreadable or failing file gives the
// built-in recipe for car 10 and none for other cars.
std::optional<RimRecipe> load_for_car(const std::filesystem::path& game, uint32_t car);

}  // namespace rimfile
}  // namespace kelvview::procgen
