#include "kelvview/procgen/fill/builder.hpp"

#include <fmt/format.h>

#include "kelv-data/say.hpp"

namespace kelvview::procgen::fill {

std::vector<Vertex> build(const FillFile& fill, const SceneView& scene) {
  if (fill.pieces.empty()) return {};
  FillBuilder b(scene, fill.stamps);
  // Skirts first, so ground heights beyond the world see the file's last
  // skirt wherever it stands; then the rest in file order. Library models
  // come last, lit by a ground light that includes the fill's own ground.
  std::vector<const FillPiece*> order, models;
  for (const FillPiece& p : fill.pieces)
    if (std::holds_alternative<Skirt>(p.kind)) order.push_back(&p);
  for (const FillPiece& p : fill.pieces) {
    if (std::holds_alternative<Model>(p.kind))
      models.push_back(&p);
    else if (!std::holds_alternative<Skirt>(p.kind))
      order.push_back(&p);
  }
  bool capped = false;
  const auto run = [&](const std::vector<const FillPiece*>& pieces) {
    for (const FillPiece* p : pieces) {
      if (b.vertices.size() / 3 >= MAX_TRIANGLES) {
        if (!capped)
          kelv_data::say::err("fill: more than {} triangles, the remaining pieces are skipped",
                              MAX_TRIANGLES);
        capped = true;
        return;
      }
      b.add_piece(*p);
    }
  };
  run(order);
  if (!models.empty() && scene.tree_layers) {
    b.ground_light.emplace();
    b.ground_light->add(scene.world);
    b.ground_light->add(b.vertices);
    const GroundLight* gl = &*b.ground_light;
    b.tree_match =
        trees::Match::build(scene.cards, scene.layers, [gl](const P3& p) { return gl->at(p); });
    run(models);
  }
  return std::move(b.vertices);
}

}  // namespace kelvview::procgen::fill
