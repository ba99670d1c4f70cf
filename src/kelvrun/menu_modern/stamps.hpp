#pragma once
// Meshes of shapes that the modern screens draw many times a frame at
// different places (a standings row's portrait frame, a slot card, a row of
// race pips): built once at the origin for their size and look, and appended
// moved to where each one stands, so a frame copies their vertices instead of
// tessellating the same outline again. The drawn geometry is the same as a
// fresh build's but for float rounding of the move.

#include <cstddef>

#include "kelvrun/glass/layout.hpp"
#include "kelvview/ui/vector/mesh_memo.hpp"

namespace kelvrun::menu_modern {

// Appends `from` to `to` with every vertex (main and glow layers) moved by
// `by` canvas units.
void append_moved(Mesh& to, const Mesh& from, Point by);
// Appends `from` to `to` as it is (both layers), its indices moved past the
// vertices already there.
void append_mesh(Mesh& to, const Mesh& from);

// The meshes of one kind of shape by key (a record of the values the shape
// depends on, compared with ==), the last N keys kept, as a MeshMemo keeps
// them. Used by one thread (the drawing thread): callers hold one per thread.
template <typename Key, size_t N = 8>
class Stamps : public kelvview::ui::vector::MeshMemo<Key, N> {
 public:
  using kelvview::ui::vector::MeshMemo<Key, N>::get;
  // Appends the key's mesh to `to`, moved by `by`.
  template <typename Build>
  void append(Mesh& to, const Key& key, Point by, Build&& build) {
    append_moved(to, get(key, build), by);
  }
  // Draws the key's mesh into the batch, moved by `by`.
  template <typename Build>
  void draw(Batch& batch, const Key& key, Point by, Build&& build) {
    batch.mesh_moved(get(key, build), by);
  }
};

}  // namespace kelvrun::menu_modern
