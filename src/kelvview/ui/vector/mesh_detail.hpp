#pragma once
// Helpers shared by the mesh operations (not part of the public interface).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A list read as make(element) values: handed to vector::insert, which
// builds each one in place in one pass after a single capacity check.
template <typename T, typename V, typename Make>
class MadeFrom {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  MadeFrom(const V* at, const Make* make) : at_(at), make_(make) {}
  T operator*() const { return (*make_)(*at_); }
  MadeFrom& operator++() {
    ++at_;
    return *this;
  }
  MadeFrom operator++(int) {
    MadeFrom was = *this;
    ++at_;
    return was;
  }
  bool operator==(const MadeFrom& o) const { return at_ == o.at_; }

 private:
  const V* at_;
  const Make* make_;
};

// Appends make(v) for every v of src to out.
template <typename T, typename V, typename Make>
void append_made(std::vector<T>& out, const std::vector<V>& src, const Make& make) {
  const V* v = src.data();
  out.insert(out.end(), MadeFrom<T, V, Make>(v, &make),
             MadeFrom<T, V, Make>(v + src.size(), &make));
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
