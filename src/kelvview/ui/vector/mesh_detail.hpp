#pragma once
// Helpers shared by the mesh operations (not part of the public interface).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "kelvview/ui/vector/append.hpp"
#include "kelvview/ui/vector/mesh.hpp"
#include "kelvview/ui/vector/tessellator.hpp"

namespace kelvview::ui::vector::detail {

using vector_append::append_made;
using vector_append::reserve_more;

inline Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

// True when n more vertices keep every index of the layer within the u32 range
// the tessellator allows; an operation that would overflow adds nothing.
inline bool has_room(const std::vector<MeshVertex>& verts, uint64_t n) {
  return uint64_t(verts.size()) + n <= tess::MAX_VERTEX_INDEX + 1;
}

}  // namespace kelvview::ui::vector::detail
