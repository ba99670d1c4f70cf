#pragma once
// The world fill file of one track: remaster/fill/trackNN.fill under the
// scene's base folder, a hand-written UTF-8 text that adds scenery to a
// classic track (ground, buildings, walls, hills, patches, a skirt, plants,
// library models, clouds, copies of objects and stamped buildings) and
// describes its water and grass bodies.
//
// Grammar, one record a line:
//   - '#' starts a comment anywhere in a line (the first line is
//     "# Kelvrun world fill v1" by convention; nothing requires it);
//   - words are split at runs of Unicode white space;
//   - the first word picks the record, compared exactly: Seed N, Piece KIND
//     KEYS..., Stamp NAME KEYS..., Water WORDS..., Grass WORDS... or
//     Grass none; any other line (a lone word included) is skipped.
// Keys of Piece and Stamp lines: a text key (Texture, Roof, Name, Trunk,
// Species) takes the next word; any other word is a number key taking the
// run of number words after it. Unknown keys are skipped with their numbers.
//
// Positions and sizes are metres, angles degrees, in the file's frame (the
// builders put a file point (x, y, z) at the scene's (x, y, -z)).
//
// Problems (each one line, "line {}: {}" with the line's number):
//   "{} needs a name", "{} needs {} values", "unknown species '{}'",
//   "unknown piece '{}'", "ground needs 3 Point", "block needs Centre",
//   "block needs Size", "wall needs From", "wall needs To",
//   "hill needs 2 Point", "patch needs 3 or 4 Vertex", "plant needs Species",
//   "plant needs Centre", "model needs Name", "model needs Centre",
//   "cloud needs Centre", "cloud needs Size", "cloud needs Density",
//   "object needs Name", "object needs Centre", "stamp needs Name",
//   "stamp needs Centre", "Stamp needs Centre", "Stamp needs Size",
//   "more than 256 {}" (a line with more Point or Vertex keys),
//   "line {}: a second Stamp '{}' is skipped", and the Water and Grass
//   readers' own (fill/records.hpp). A file above MAX_FILE_BYTES gives the
//   one problem "larger than 4194304 bytes" and no fill.
//
// A bad line adds its problem and nothing else; reading never stops early.
// Runs on the thread that builds the scene; touches nothing shared but
// standard error.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvview/procgen/fill/records.hpp"

namespace kelvview::procgen::fill {

inline constexpr std::string_view HEADER = "# Kelvrun world fill v1";
inline constexpr float DEFAULT_UV_SCALE = 4.0f;
// Bounds the reader sets where the format has none.
inline constexpr uint64_t MAX_FILE_BYTES = 4u << 20;
inline constexpr size_t MAX_POINTS = 256;  // Point or Vertex keys on one line

using P3 = std::array<float, 3>;

enum class Species : uint8_t { Tree, Pine, Bush, Rock };

// x, z and an optional height (a Point key's third value).
struct GroundPoint {
  float x = 0, z = 0;
  std::optional<float> y;
  bool operator==(const GroundPoint&) const = default;
};

struct Ground {
  std::vector<GroundPoint> points;
  bool operator==(const Ground&) const = default;
};
struct Block {
  std::optional<std::string> roof;
  P3 centre{}, size{};
  float yaw = 0, pitch = 0, roll = 0;
  bool operator==(const Block&) const = default;
};
struct Wall {
  P3 from{}, to{};
  float height = 0;
  bool operator==(const Wall&) const = default;
};
struct Hill {
  std::vector<GroundPoint> points;
  float height = 0, width = 0, base = 0;
  bool operator==(const Hill&) const = default;
};
struct Patch {
  std::vector<P3> vertices;  // 3 or 4
  bool operator==(const Patch&) const = default;
};
struct Skirt {
  float radius = 0, drop = 0;
  bool operator==(const Skirt&) const = default;
};
struct Plant {
  std::optional<std::string> trunk;
  P3 centre{};
  float scale = 1;
  uint32_t variant = 0;
  float yaw = 0;
  Species species = Species::Tree;
  bool operator==(const Plant&) const = default;
};
// A model of the built-in vegetation library, by node name.
struct Model {
  std::string name;
  P3 centre{};
  float scale = 1, yaw = 0;
  bool operator==(const Model&) const = default;
};
// A box of denser fog; no geometry. Density is a percentage.
struct Cloud {
  P3 centre{}, size{};
  float yaw = 0, density = 0;

  // The fog shaders' rows: (centre with z reversed, density / 100 x k), then
  // the three rows that map a world point's offset from the centre into the
  // box's unit coordinates (turned by -yaw, the file's z folded in).
  std::array<std::array<float, 4>, 4> packed(float k) const;
  bool operator==(const Cloud&) const = default;
};
inline constexpr size_t CLOUD_ROWS = 4;
// A copy of one of the track's scene objects, by name.
struct Object {
  std::string name;
  P3 centre{};
  float scale = 1, yaw = 0;
  bool operator==(const Object&) const = default;
};
// A copy of a FillStamp of the same file, by name.
struct StampCopy {
  std::string name;
  P3 centre{};
  float scale = 1, yaw = 0;
  bool operator==(const StampCopy&) const = default;
};

// In the order of the kind words ground, block, wall, hill, patch, skirt,
// plant, model, cloud, object, stamp.
using PieceKind =
    std::variant<Ground, Block, Wall, Hill, Patch, Skirt, Plant, Model, Cloud, Object, StampCopy>;
inline constexpr std::array<std::string_view, 11> KIND_WORDS = {
    "ground", "block", "wall",  "hill",   "patch", "skirt",
    "plant",  "model", "cloud", "object", "stamp"};

struct FillPiece {
  std::string texture;  // empty without a Texture key; a plant's leaf texture
  PieceKind kind;
  float uv_scale = DEFAULT_UV_SCALE;  // unchecked here; the builder treats <= 0 as the default
  bool operator==(const FillPiece&) const = default;
};

// The box round one building of the track, which stamp pieces copy.
struct FillStamp {
  std::string name;  // as written
  P3 centre{}, size{};
  float yaw = 0, floor = 0;
  bool operator==(const FillStamp&) const = default;
};

// The key/value words of a Piece or Stamp line.
struct PieceAttrs {
  std::string texture;
  std::vector<std::vector<float>> points;  // each Point key's values, all kept
  std::vector<P3> vertices;
  std::optional<std::string> roof, name, trunk;
  std::optional<float> uv_scale;
  std::optional<P3> centre, size, from, to;
  std::optional<float> scale, density;
  float yaw = 0, pitch = 0, roll = 0, height = 0, width = 0, base = 0, radius = 0, drop = 0;
  uint32_t variant = 0;  // the value's whole part, clamped to 0..4294967295 (nan 0)
  float floor = 0;
  std::optional<Species> species;

  // The first fault's text on failure.
  static std::expected<PieceAttrs, std::string> parse(std::span<const std::string_view> words);
};

struct FillFile {
  std::vector<FillPiece> pieces;
  std::vector<WaterSpec> water;
  std::vector<GrassSpec> grass;
  std::vector<FillStamp> stamps;  // names unique ignoring ASCII case
  uint32_t seed = 0;              // kept; no builder reads it
  bool no_grass = false;          // "Grass none": the track grows no grass at all

  // The file and its problems, in line order. Never fails.
  static std::pair<FillFile, std::vector<std::string>> parse(std::string_view text);
  bool operator==(const FillFile&) const = default;
};

// remaster/fill/track{:02}.fill under `base`, parsed; each problem printed to
// standard error as "{path}: {problem}". A missing, unreadable or non-UTF-8
// file is an empty fill without a word.
FillFile load_for_track(const std::filesystem::path& base, uint32_t track);

}  // namespace kelvview::procgen::fill
