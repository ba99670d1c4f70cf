#include "kelvview/procgen/fill/builder.hpp"

#include <fmt/format.h>

#include "kelvview/scene/scene.hpp"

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
          fmt::print(stderr, "fill: more than {} triangles, the remaining pieces are skipped\n",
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

std::vector<Vertex> build_for_scene(const FillFile& fill, const scene::Scene& s) {
  SceneView view{
      .world = s.world,
      .world_tri_texture = s.world_tri_texture,
      .texture_names = s.world_texture_names,
      .light = {.ambient = s.object_ambient, .sun = s.light_colour, .sun_dir = s.light_dir},
      .tree_layers = s.tree_pack_layer,
      .props = s.props,
      .prop_names = s.prop_names,
      .object_brightness = s.object_brightness,
      .water_taken = &s.water_tri,
      .card_hidden = &s.tree_cards};
  // The cards as measured, for the colour match of library models.
  std::vector<trees::CardTree> cards;
  for (const scene::TreeRecord& r : s.trees) {
    trees::CardTree t;
    t.has_layer = r.has_layer;
    t.layer = r.layer;
    t.texture = r.texture;
    t.centre_x = r.base[0], t.base_y = r.base[1], t.centre_z = r.base[2];
    t.height = r.height, t.width = r.width, t.colour = r.colour;
    t.first_triangle = r.triangle;
    cards.push_back(std::move(t));
  }
  view.cards = cards;
  view.layers = s.textures;
  return build(fill, view);
}

}  // namespace kelvview::procgen::fill
