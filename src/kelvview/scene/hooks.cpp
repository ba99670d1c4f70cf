/*
 * Fills the scene load's hook table with the real fog, sky, texture, car, water, tree, fill and
 * grass builders. Where a builder's types differ from the scene's, a small adapter gathers the
 * input from the scene, runs the builder and moves the result into the scene's types. Trees pass
 * between the steps as records: the card step makes them, and the fill and tree pack steps turn
 * them back into cards.
 */
#include "kelvview/scene/hooks.hpp"

#include <thread>

#include "kelvview/loading/threads.hpp"
#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/procgen/grass/grass.hpp"
#include "kelvview/procgen/water/water.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "kelvview/scene/imported_cars.hpp"

namespace kelvview::scene {

TreeRecord tree_record(const procgen::trees::CardTree& tree) {
  TreeRecord r;
  r.triangle = tree.first_triangle;
  // A texture with no swap row leaves model and yaw at the record's defaults. Otherwise the row's
  // size is the number of models pick() chooses from, and the index it gives is stored as the
  // model.
  if (const auto row = procgen::trees::swap_for(tree.texture)) {
    const procgen::trees::Pick p = procgen::trees::pick(tree, row->size());
    r.model = uint32_t(p.index);
    r.yaw = p.yaw;
  }
  r.base = {tree.centre_x, tree.base_y, tree.centre_z};
  r.height = tree.height;
  r.texture = tree.texture;
  r.has_layer = tree.has_layer;
  r.layer = tree.layer;
  r.width = tree.width;
  r.colour = tree.colour;
  return r;
}

// The way back from tree_record, without model and yaw, which that function derives from the card.
// A measured field added to one of the two must be added to the other, or it is lost before the
// fill and tree pack builders see it.
procgen::trees::CardTree card_tree(const TreeRecord& r) {
  procgen::trees::CardTree t;
  t.has_layer = r.has_layer;
  t.layer = r.layer;
  t.texture = r.texture;
  t.centre_x = r.base[0];
  t.base_y = r.base[1];
  t.centre_z = r.base[2];
  t.height = r.height;
  t.width = r.width;
  t.colour = r.colour;
  t.first_triangle = r.triangle;
  return t;
}

Mesh build_for_scene(const WorldFill& fill, const Scene& s) {
  // The water and card flags are passed as pointers into the scene, so the builder sees just what
  // the earlier water and card steps have stored there.
  procgen::fill::SceneView view{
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
  std::vector<procgen::trees::CardTree> cards;
  for (const TreeRecord& r : s.trees) cards.push_back(card_tree(r));
  view.cards = cards;
  view.layers = s.textures;
  return procgen::fill::build(fill, view);
}

// The subsystems that build these parts put their functions here.
const SceneHooks& default_hooks() {
  // Built on the first call and shared by every later one; the language makes this initialisation
  // run once even when threads race, and the reference stays good until the program exits. Hooks
  // not set here stay empty, and the load must test for that.
  static const SceneHooks hooks = [] {
    SceneHooks h;
    h.fog = [](const std::filesystem::path& game, uint32_t track) {
      return FogTune::for_track(game, track);
    };
    h.sky = Sky::load;
    h.texture_pack = [](const SceneTextures& t) {
      return TexturePack::load(t.layers, t.pack_entries, t.pack_warnings, t.brightness);
    };
    h.imported_car = load_imported_car_models;
    h.parallelism = loading::loader_threads;
    h.load_fill = procgen::fill::load_for_track;
    h.build_fill = build_for_scene;
    h.build_water = [](const WorldFill& fill, const Scene& scene) {
      const procgen::water::World world{.world = scene.world,
                                        .world_tri_texture = scene.world_tri_texture,
                                        .texture_names = scene.world_texture_names,
                                        .light = {},
                                        .tree_layers = {}};
      procgen::water::WaterMeshes m = procgen::water::build(fill.water, world);
      // The values are matched by position: surface and bed are both meshes, so swapping them
      // would still compile. The taken flags are copied one by one into a vector<bool>.
      return WaterBuild{std::move(m.surface), std::move(m.rows),
                        std::vector<bool>(m.taken.begin(), m.taken.end()), std::move(m.bed)};
    };
    h.tree_pack_layers = [] { return procgen::trees::pack_layers(); };
    h.replace_cards = [](const Scene& scene) {
      // Each world cell's first and end are handed over as one range for the card search.
      std::vector<procgen::trees::Range> ranges;
      for (const WorldCell& c : scene.world_cells) ranges.push_back({c.first, c.end});
      procgen::trees::CardSwap swap = procgen::trees::replace_cards(
          scene.world, ranges, scene.world_tri_texture, scene.world_texture_names);
      TreeCards cards;
      for (const auto& t : swap.trees) cards.trees.push_back(tree_record(t));
      cards.cards.assign(swap.hidden.begin(), swap.hidden.end());
      return cards;
    };
    h.pack_meshes = [](const std::vector<TreeRecord>& trees, const Scene& scene,
                       uint64_t first_layer) {
      std::vector<procgen::trees::CardTree> cards;
      for (const TreeRecord& r : trees) cards.push_back(card_tree(r));
      return procgen::trees::pack_meshes(cards, scene.light_dir, scene.textures, first_layer);
    };
    h.grass_bodies = grass_bodies;
    h.build_grass = [](const std::vector<GrassBody>& bodies, const Scene& scene, const Mesh& fill) {
      // The build reads the specs alone; a body's description and packed params are not used here.
      std::vector<procgen::fill::GrassSpec> specs;
      for (const GrassBody& b : bodies) specs.push_back(b.spec);
      const procgen::grass::World world{.world = scene.world,
                                        .world_tri_texture = scene.world_tri_texture,
                                        .texture_names = scene.world_texture_names,
                                        .light = {},
                                        .tree_layers = {}};
      procgen::grass::GrassMeshes m = procgen::grass::build(specs, world, fill);
      GrassBuild g;
      g.vertices = std::move(m.vertices);
      g.fill_vertices = m.fill_vertices;
      // The params come as one flat list with ROWS * 4 floats per body. A list two and a half
      // bodies long gives two rows, as the incomplete tail is skipped. A row must not hold more
      // than ROWS * 4 floats, or the copy for the last body would read past the end.
      for (size_t r = 0; r + procgen::grass::ROWS * 4 <= m.params.size();
           r += procgen::grass::ROWS * 4) {
        ShaderRow80 row{};
        std::copy_n(m.params.begin() + ptrdiff_t(r), row.size(), row.begin());
        g.rows.push_back(row);
      }
      // With no edge from the build, the optional stays empty. The values follow the order of
      // GrassEdges' fields, so a change there must be repeated here.
      if (m.edge)
        g.edges = GrassEdges{std::move(m.edge->bytes),
                             m.edge->width,
                             m.edge->height,
                             m.edge->texel,
                             {m.edge->origin_x, m.edge->origin_z},
                             m.edge->scale,
                             std::move(m.edge->under_fill)};
      return g;
    };
    return h;
  }();
  return hooks;
}

}  // namespace kelvview::scene
