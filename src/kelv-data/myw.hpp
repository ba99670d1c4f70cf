#pragma once
// MYW track worlds: the drawable world of a track. A grid of cells, each with
// an optional embedded object (MYO polygon records) and a list of point
// lights; a world-wide texture table and names, the lights, halos and the sun.
// Values stay as stored, in the classic game's coordinates.
//
// Header (236 bytes, little-endian):
//   0    u32       0x4D595721 ("!WYM")
//   8    2 x u32   grid: cells along the two axes
//   16   2 x f64   step
//   32   3 x f32   origin
//   44   3 x f32   aux_point
//   56   3 x u8    aux_rgb
//   60   f64       aux_level
//   68   3 x u8    sun_rgb
//   72   f32       sun_intensity
//   76   3 x f32   sun_dir
//   88   u32       offset of the cell records
//   92   12 x 12   section entries (count, size, offset):
//                  0 object headers   1 vertices    2 (unused)  3 polygons
//                  4 planes           5 normals     6 texture table (12-byte records)
//                  7 texel bytes      8 point lights (196 bytes)
//                  9 light list nodes 10 texture names  11 halos (120 bytes)
// Cell record (24 bytes, grid[0] x grid[1] of them):
//   0 i32 object header offset from section 0 (-1 none), 8 i32 first light
//   list node offset from section 9 (negative none), 16 2 x u32 extra
// Object header (228 bytes): 112 3 x f32 centre, 124 f32 radius, 128 u16
//   vertex / normal / plane / polygon counts, 136 u32 texel byte count, then
//   u32 offsets of vertices (from section 1), planes (4), normals (5),
//   texels (7), polygons (3) at 140, 144, 148, 152, 156.
// Point light (196 bytes): 4 3 x f32 pos, 28 3 x f32 rgb, 40 f32 intensity,
//   44 f32 range.
// Light list node (8 bytes): u32 byte offset of a light within section 8,
//   i32 offset of the next node from section 9 (negative ends the list).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/myo.hpp"
#include "kelv-data/sections.hpp"

namespace kelv_data::myw {

// Light lists longer than this are cut (they may also run in a circle).
inline constexpr size_t MAX_CELL_LIGHTS = 64;

using Sections = std::array<myo::SectionEntry, 12>;

struct MywCell {
  int32_t object = -1;  // header offset from section 0; -1 none
  int32_t lights = -1;  // first node offset from section 9; negative none
  std::array<uint32_t, 2> extra{};

  bool operator==(const MywCell&) const = default;
};

// The most memory the decoded objects of one world may take; a world asking
// for more is refused ("MYW objects take more than {} bytes").
inline constexpr uint64_t MAX_OBJECT_BYTES = uint64_t{512} << 20;

struct MywObject {
  std::vector<Vec3> vertices;
  std::vector<Vec4> planes;
  std::vector<Vec3> normals;
  std::vector<uint8_t> texels;
  std::vector<myo::MyoPoly> polygons;  // texture_ref indexes the world's texture table
  uint64_t offset = 0;                 // file offset of the header: the object's identity
  Vec3 centre{};
  float radius = 0;

  bool operator==(const MywObject&) const = default;
};

struct MywLight {
  Vec3 pos{};
  Vec3 rgb{};
  float intensity = 0;
  float range = 0;

  bool operator==(const MywLight&) const = default;
};

struct Myw {
  Sections sections{};
  std::vector<MywCell> cells;      // file order
  std::vector<MywObject> objects;  // one per cell with an object, in cell order
  std::vector<uint32_t> texture_table;
  std::vector<std::string> texture_names;
  std::vector<myo::Halo> halos;
  std::vector<MywLight> lights;
  std::vector<std::vector<uint16_t>> cell_lights;  // light indexes per cell
  std::array<uint32_t, 2> grid{};
  std::array<double, 2> step{};
  Vec3 origin{};
  Vec3 aux_point{};
  std::array<uint8_t, 3> aux_rgb{};
  float aux_level = 0;
  std::array<uint8_t, 3> sun_rgb{};
  float sun_intensity = 0;
  Vec3 sun_dir{};

  // The whole file. Fails with "not a MYW world" or the messages of the byte,
  // record and polygon readers; one bad object fails the whole world.
  static Result<Myw> parse(Bytes data);

  bool operator==(const Myw&) const = default;
};

// The object whose header lies at section 0's offset + object (signed).
Result<MywObject> read_object(Bytes data, const Sections& sections, int32_t object);

}  // namespace kelv_data::myw
