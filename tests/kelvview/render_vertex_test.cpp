#include "kelvview/mesh/vertex.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace kelvview::mesh {
namespace {

// The shaders read the six attributes packed in this order with no padding:
// a vertex written field by field lands at the byte offsets of the wire format.
TEST(MeshVertex, FieldsLandAtTheirWireOffsets) {
  Vertex v{.pos = {1, 2, 3},
           .uv = {4, 5},
           .color = {6, 7, 8, 9},
           .layer = 10,
           .normal = {11, 12, 13},
           .env = PROP_ENV};
  float raw[14];
  std::memcpy(raw, &v, sizeof raw);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(raw[i], float(i + 1)) << i;
  EXPECT_EQ(raw[13], 9.0f);
  EXPECT_EQ(Vertex{}.layer, -1.0f);  // untextured unless a layer is given
}

}  // namespace
}  // namespace kelvview::mesh
