#pragma once
// MYO objects: one mesh (car body, wheel, emblem, scene object) with its
// polygons of ten kinds, planes, normals, texture table and names, per-corner
// texel bytes and, in version 2, halos. Values stay as stored, in the classic
// game's coordinates.
//
// Header (120 bytes, little-endian):
//   0    4 bytes    "!OYM" (version 1) or "2OYM" (version 2)
//   4    12 x 7     section entries 0-6 (count, size, offset; see sections.hpp):
//                   0 vertices (3 x f32, 12 apart), 1 polygons (records below,
//                   size checked), 2 planes (4 x f32, 16 apart), 3 normals
//                   (3 x f32), 4 texture table (12-byte records, first u32 = name
//                   index), 5 texel bytes (size bytes), 6 texture names (count
//                   NUL-terminated strings)
//   88   4          (unused)
//   92   u32        halo count (version 2)
//   96   4          (unused)
//   100  u32        halo offset (version 2), 120-byte halo records
//   104  f32        radius
//   108  3 x f32    centre
//
// Polygon record: u8 kind (0-9), u8 flags, u16 plane, then per kind:
//   kind  corners colours length texel@ texture@  after the corners
//   0     3       1       16     -      -         u16 trailer
//   1     4       1       20     -      -         u16 trailer
//   2     3       1       24     18     20        u16 trailer
//   3     4       1       24     18     20        u16 trailer
//   4     3       3       24     -      -         u16 trailer
//   5     4       4       32     -      -         u16 trailer
//   6     3       3       32     26     28        u16 trailer
//   7     4       4       36     30     32        u16 trailer
//   8     3       1       20     -      -         u16 normal index per corner
//   9     4       1       24     -      -         u16 normal index per corner
// Colours (4 bytes each: red, green, blue, a fourth byte) start at 4, the u16
// corners (vertex indexes) follow them. texel@ is a u16 byte offset into the
// texel bytes of the corners' (u, v) pairs; texture@ a u32 byte offset into the
// texture table. Bytes not named here are not read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sections.hpp"

namespace kelv_data::myo {

struct MyoPoly {
  std::vector<std::array<uint8_t, 4>> colours;  // red, green, blue, fourth byte
  std::vector<uint16_t> corners;                // vertex indexes
  std::vector<uint16_t> corner_normals;         // normal indexes; kinds 8 and 9 only
  std::optional<uint32_t> texture_ref;   // byte offset into the texture table; kinds 2, 3, 6, 7
  std::optional<uint16_t> trailer;       // kinds 0 to 7
  std::optional<uint16_t> texel_offset;  // byte offset into the texels; kinds 2, 3, 6, 7
  uint16_t plane = 0;                    // plane index
  uint8_t kind = 0;
  // 0x04 colour 0 of the texture is see-through, 0x10 self-lit, 0x20 / 0x40
  // environment-mapped (kinds 8 and 9 of scene objects).
  uint8_t flags = 0;

  bool operator==(const MyoPoly&) const = default;
};

struct Myo {
  std::vector<Vec3> vertices;
  std::vector<MyoPoly> polygons;
  std::vector<Vec4> planes;  // normal x, y, z, d
  std::vector<Vec3> normals;
  std::vector<uint32_t> texture_table;  // name index of each 12-byte record
  std::vector<uint8_t> texels;
  std::vector<std::string> texture_names;
  std::vector<Halo> halos;  // empty in version 1
  float radius = 0;
  Vec3 centre{};
  uint8_t version = 1;

  bool operator==(const Myo&) const = default;
};

// The whole file. Fails with "not a MYO mesh", the polygon reader's messages
// or the byte and record readers' messages.
Result<Myo> load_object(Bytes data);

// count polygon records one after the other from off. With an expected size,
// the bytes they take must equal it ("polygon section size mismatch {} != {}").
// A kind above 9 fails with "unknown polygon type {} at {:#x}".
Result<std::vector<MyoPoly>> read_polygons(Bytes data, uint64_t off, uint64_t count,
                                           std::optional<uint64_t> expected_size);

struct PolyTexture {
  std::string_view name;                     // borrowed from the texture names
  std::vector<std::array<float, 2>> texels;  // (u, v) per corner, texel centres, in texels
};

// The texture name and per-corner texel coordinates of a textured polygon, or
// none when the polygon is untextured or any index is out of range.
std::optional<PolyTexture> poly_texture(const Myo& object, const MyoPoly& poly);
// The same rule over tables held elsewhere (a track world keeps the texture
// table and names for all its objects, and the texels per object).
std::optional<PolyTexture> poly_texture(const std::vector<uint32_t>& texture_table,
                                        const std::vector<std::string>& texture_names,
                                        const std::vector<uint8_t>& texels, const MyoPoly& poly);

}  // namespace kelv_data::myo
