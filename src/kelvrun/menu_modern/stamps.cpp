/*
 * Joins one mesh onto another by copying its vertices and rebasing its indices, since an index
 * counts from the start of its own vertex list. The main and glow layers have separate lists, so
 * each goes through the same helper in turn, with or without a move.
 */
#include "kelvrun/menu_modern/stamps.hpp"

#include <cstdint>
#include <vector>

namespace kelvrun::menu_modern {

namespace {

// The source and target must be different lists, as one is read while the other grows.
void append_layer(std::vector<kelvview::ui::vector::MeshVertex>& to_verts,
                  std::vector<uint32_t>& to_indices,
                  const std::vector<kelvview::ui::vector::MeshVertex>& verts,
                  const std::vector<uint32_t>& indices, Point by) {
  // Taken before any vertex is added: with 4 vertices already there, an added index 2 becomes 6.
  const uint32_t base = uint32_t(to_verts.size());
  to_verts.reserve(to_verts.size() + verts.size());
  for (const auto& v : verts) to_verts.push_back({v.colour, {v.pos[0] + by[0], v.pos[1] + by[1]}});
  to_indices.reserve(to_indices.size() + indices.size());
  for (const uint32_t i : indices) to_indices.push_back(base + i);
}

void append_layer(std::vector<kelvview::ui::vector::MeshVertex>& to_verts,
                  std::vector<uint32_t>& to_indices,
                  const std::vector<kelvview::ui::vector::MeshVertex>& verts,
                  const std::vector<uint32_t>& indices) {
  const uint32_t base = uint32_t(to_verts.size());
  to_verts.insert(to_verts.end(), verts.begin(), verts.end());
  // Marks where the added indices begin, so the shift leaves the earlier ones alone.
  const size_t first = to_indices.size();
  to_indices.insert(to_indices.end(), indices.begin(), indices.end());
  for (size_t k = first; k < to_indices.size(); ++k) to_indices[k] += base;
}

}  // namespace

void append_mesh(Mesh& to, const Mesh& from) {
  append_layer(to.verts, to.indices, from.verts, from.indices);
  append_layer(to.glow_verts, to.glow_indices, from.glow_verts, from.glow_indices);
}

void append_moved(Mesh& to, const Mesh& from, Point by) {
  append_layer(to.verts, to.indices, from.verts, from.indices, by);
  append_layer(to.glow_verts, to.glow_indices, from.glow_verts, from.glow_indices, by);
}

}  // namespace kelvrun::menu_modern
