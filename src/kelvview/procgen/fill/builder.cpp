#include "kelvview/procgen/fill/builder.hpp"

#include <fmt/format.h>

#include "kelvview/scene/scene.hpp"

namespace kelvview::procgen::fill {

std::vector<Vertex> build(const FillFile& fill, const SceneView& scene) {
  if (fill.pieces.empty()) return {};
  FillBuilder b(scene, fill.stamps);
  // Skirts first, so ground heights beyond the world see the file's last
  // skirt wherever it stands; then the rest in file order. Library models
  // come last, once the ground light exists (not built yet).
  std::vector<const FillPiece*> order;
  for (const FillPiece& p : fill.pieces)
    if (std::holds_alternative<Skirt>(p.kind)) order.push_back(&p);
  for (const FillPiece& p : fill.pieces)
    if (!std::holds_alternative<Skirt>(p.kind) && !std::holds_alternative<Model>(p.kind))
      order.push_back(&p);
  bool capped = false;
  for (const FillPiece* p : order) {
    if (b.vertices.size() / 3 >= MAX_TRIANGLES) {
      if (!capped)
        fmt::print(stderr, "fill: more than {} triangles, the remaining pieces are skipped\n",
                   MAX_TRIANGLES);
      capped = true;
      break;
    }
    b.add_piece(*p);
  }
  return std::move(b.vertices);
}

std::vector<Vertex> build_for_scene(const FillFile& fill, const scene::Scene& s) {
  SceneView view{
      .world = s.world,
      .world_tri_texture = s.world_tri_texture,
      .texture_names = s.world_texture_names,
      .light = {.ambient = s.object_ambient, .sun = s.light_colour, .sun_dir = s.light_dir},
      .tree_layers = s.tree_pack_layer};
  return build(fill, view);
}

}  // namespace kelvview::procgen::fill
