#pragma once
// MeshMemo: the meshes a drawer built for its last few inputs, handed back
// while the same inputs come round again. For art that is redrawn every frame
// but depends on a few values alone (a dial's face at its size, a track at its
// projection): the mesh is built once for each key and appended from the memo.
//
// The key is compared with ==; a key that never equals itself (a NaN in it)
// is built anew every time. Not thread-safe: a drawer keeps its memo
// thread_local.

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "kelvview/ui/vector/mesh.hpp"

namespace kelvview::ui::vector {

// A key of N floats compared bit for bit: -0 and +0 (which can give
// different vertices) are different keys, and a NaN equals the same NaN.
template <size_t N>
struct BitKey {
  std::array<float, N> values;
  bool operator==(const BitKey& o) const {
    return std::memcmp(values.data(), o.values.data(), sizeof(values)) == 0;
  }
};

template <typename Key, size_t N = 4>
class MeshMemo {
 public:
  // The mesh kept for key, or the one build() makes for it now (then kept in
  // place of the oldest).
  template <typename Build>
  const Mesh& get(const Key& key, Build&& build) {
    for (const auto& k : kept_)
      if (k && k->key == key) return k->mesh;
    auto& slot = kept_[next_];
    next_ = (next_ + 1) % N;
    slot.reset();
    slot.emplace(Kept{key, std::forward<Build>(build)()});
    return slot->mesh;
  }
  // The same, with build(mesh) appending to an empty mesh that keeps the room
  // of the one it replaces: a memo whose keys keep changing stops allocating.
  template <typename Build>
  const Mesh& get_into(const Key& key, Build&& build) {
    for (const auto& k : kept_)
      if (k && k->key == key) return k->mesh;
    auto& slot = kept_[next_];
    next_ = (next_ + 1) % N;
    if (!slot) slot.emplace(Kept{key, Mesh{}});
    slot->key = key;
    slot->mesh.clear();
    std::forward<Build>(build)(slot->mesh);
    return slot->mesh;
  }

 private:
  struct Kept {
    Key key;
    Mesh mesh;
  };
  std::array<std::optional<Kept>, N> kept_;
  size_t next_ = 0;
};

}  // namespace kelvview::ui::vector
