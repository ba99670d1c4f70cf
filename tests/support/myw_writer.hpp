#pragma once
// Writes MYW track worlds for tests and the sample game.

#include <cstdint>
#include <vector>

#include "kelv-data/myw.hpp"

namespace kelv_test {

struct MywBuilt {
  std::vector<uint8_t> bytes;
  // The input with everything the layout decides filled in (sections, each
  // cell's object and light list offsets, each object's offset): what
  // Myw::parse gives back for `bytes`.
  kelv_data::myw::Myw world;
};

// Lays out a world: the header, the cells, then sections 0 (object headers),
// 1, 3, 4, 5 (object vertices, polygons, planes, normals), 6 (texture table),
// 7 (texels), 8 (lights), 9 (light list nodes), 10 (names), 11 (halos).
// Each cell whose `object` is not -1 takes the next of `objects`; each cell's
// light list is written from `cell_lights` (an empty list gives -1). The
// `cells`, `cell_lights` and `objects` lists must agree in length.
MywBuilt myw_file(kelv_data::myw::Myw w);

// A 1 x 1 world: one object (a textured quad and a flat triangle), two
// lights both listed in the cell, two texture names, a halo and a sun.
kelv_data::myw::Myw one_cell_myw();

}  // namespace kelv_test
