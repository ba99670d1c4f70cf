#pragma once
// Writes MYO objects, their polygon records and halo records for tests and the
// sample game. The track world writer reuses the polygon and halo records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/myo.hpp"
#include "support/byte_writer.hpp"

namespace kelv_test {

// Text held as UTF-8 (as the readers give it) back to Latin-1 bytes; only
// code points up to U+00FF are expected.
std::string to_latin1(std::string_view utf8);

// Record length of a polygon kind 0-9.
size_t myo_polygon_length(uint8_t kind);
// One polygon record as the kind lays it out; bytes the layout leaves unnamed
// get `fill`. The poly's lists must have the kind's lengths.
void write_myo_polygon(ByteWriter& w, const kelv_data::myo::MyoPoly& poly, uint8_t fill = 0);
// One 120-byte halo record; unnamed bytes get `fill`.
void write_halo(ByteWriter& w, const kelv_data::myo::Halo& halo, uint8_t fill = 0);

// A whole MYO file: the header, then vertices, polygons, planes, normals,
// texture table, texels, names and (version 2) halos in that order.
std::vector<uint8_t> myo_file(const kelv_data::myo::Myo& m);

// File offsets of the sections myo_file writes for m (for tests that break them).
struct MyoLayout {
  size_t vertices, polygons, planes, normals, table, texels, names, halos, end;
};
MyoLayout myo_layout(const kelv_data::myo::Myo& m);

// A polygon of the kind with corners, normals and colours filled from `seed`.
kelv_data::myo::MyoPoly sample_polygon(uint8_t kind, uint16_t seed);
// A version 2 object with one polygon of every kind 0-9, four vertices, two
// planes, four normals, a texture table of three records over two names,
// texels, and one halo.
kelv_data::myo::Myo sample_myo();

}  // namespace kelv_test
