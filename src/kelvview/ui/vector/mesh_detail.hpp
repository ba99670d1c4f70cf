#pragma once
// Helpers shared by the mesh operations (not part of the public interface).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kelvview/ui/vector/mesh.hpp"
#include "kelvview/ui/vector/tessellator.hpp"

namespace kelvview::ui_vector::detail {

// Makes room for n more elements with geometric growth, so a list grows at
// most once per operation and appending stays linear overall.
template <typename T>
void reserve_more(std::vector<T>& v, size_t n) {
  if (v.capacity() - v.size() < n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}

inline Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

// True when n more vertices keep every index of the layer within the u32 range
// the tessellator allows; an operation that would overflow adds nothing.
inline bool has_room(const std::vector<MeshVertex>& verts, uint64_t n) {
  return uint64_t(verts.size()) + n <= tess::MAX_VERTEX_INDEX + 1;
}

}  // namespace kelvview::ui_vector::detail
