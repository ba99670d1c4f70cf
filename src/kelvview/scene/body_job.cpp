/*
 * Turns a car model into the input of a body build: drawable polygons become cage faces with
 * colours, texture coordinates and material values, repeated faces are dropped, and the geometry
 * is shifted along x so that the recipe's centre lies at 0. make_body_job drives the other
 * functions in that order and adds wheels, halos and, if the recipe wants it, the carbon layer.
 */
#include "kelvview/scene/body_job.hpp"

#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/materials.hpp"
#include "kelvview/scene/object_mesh.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

// car_mesh_list relies on these checks: it indexes vertices by corner without a bound test and
// falls back to colour 0 when a corner has none.
bool drawable(const Myo& model, const MyoPoly& poly) {
  if (poly.corners.size() < 3 || poly.colours.empty()) return false;
  for (const uint16_t c : poly.corners)
    if (c >= model.vertices.size()) return false;
  return true;
}

float finish_env(uint8_t finish) {
  return finish == 1 ? METALLIC_ENV : PEARL_ENV;
}

}  // namespace

std::vector<CagePoly> car_mesh_list(const Myo& model, const std::vector<Rgb>& tags,
                                    const Vec3& colour_factors, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const std::vector<uint8_t>* finishes) {
  std::vector<CagePoly> cage;
  cage.reserve(model.polygons.size());
  for (size_t j = 0; j < model.polygons.size(); ++j) {
    // tags and finishes are indexed by j, the place in the model, not in the cage: with only
    // polygon 3 skipped, polygon 4 becomes cage[3] yet still reads tags[4].
    const MyoPoly& poly = model.polygons[j];
    if (!drawable(model, poly)) continue;
    CagePoly f;
    const size_t n = poly.corners.size();
    std::optional<LayerInfo> info;
    if (const auto name = poly_texture_name(model.texture_table, model.texture_names, poly))
      info = texture_layer(textures, containers, *name, (poly.flags & ZERO_TRANSPARENT) != 0);
    for (size_t k = 0; k < n; ++k) {
      f.points.push_back(model.vertices[poly.corners[k]]);
      const auto& c = poly.colours[k < poly.colours.size() ? k : 0];
      f.colours.push_back({float(c[0]) / 255.0f * colour_factors[0],
                           float(c[1]) / 255.0f * colour_factors[1],
                           float(c[2]) / 255.0f * colour_factors[2], 1.0f});
      procgen::Vec2 uv{0, 0};
      if (info && poly.texel_offset) {
        // Each corner takes two values: offset 10 and corner 2 read texels 14 and 15, and a read
        // past the end counts as 0. Adding 0.5 aims at the texel's centre, so u 31 on a width of
        // 64 gives 31.5 / 64 = 0.492.
        const size_t at = size_t{*poly.texel_offset} + 2 * k;
        const float u = at < model.texels.size() ? model.texels[at] : 0;
        const float v = at + 1 < model.texels.size() ? model.texels[at + 1] : 0;
        uv = {(u + 0.5f) / float(info->width), (v + 0.5f) / float(info->height)};
      }
      f.uvs.push_back(uv);
    }
    f.normal = poly.plane < model.planes.size()
                   ? Vec3{model.planes[poly.plane][0], model.planes[poly.plane][1],
                          model.planes[poly.plane][2]}
                   : Vec3{0, 1, 0};
    f.layer = info ? float(info->layer) : -1.0f;
    f.env = (poly.kind == 8 || poly.kind == 9) ? mesh::GLOSS_ENV : 0.0f;
    // A non-zero finish overrides the value chosen by kind; 0 or a missing entry leaves it.
    if (finishes && j < finishes->size() && (*finishes)[j] != 0) f.env = finish_env((*finishes)[j]);
    f.tag = j < tags.size() ? tags[j] : Rgb{0, 0, 0};
    cage.push_back(std::move(f));
  }
  return cage;
}

// Rotating the smallest grid key to the front makes the starting corner irrelevant but keeps the
// winding: with numbers for keys, 5, 2, 9 and 9, 5, 2 both become 2, 9, 5, while the reversed 9,
// 2, 5 becomes 2, 5, 9 and counts as another face.
FaceKey face_key(const CagePoly& face) {
  FaceKey key;
  key.reserve(face.points.size());
  for (const Vec3& p : face.points) key.push_back(procgen::body::grid_key(p));
  if (key.empty()) return key;
  size_t first = 0;
  for (size_t i = 1; i < key.size(); ++i)
    if (key[i] < key[first]) first = i;
  std::rotate(key.begin(), key.begin() + ptrdiff_t(first), key.end());
  return key;
}

// Compacts in place and keeps the order; the first of equal faces wins with its own colours and
// tag. seen outlives the call, so one set passed for several cages also drops repeats between
// them.
void keep_new_faces(std::vector<CagePoly>& cage, std::set<FaceKey>& seen) {
  size_t kept = 0;
  for (size_t i = 0; i < cage.size(); ++i) {
    if (!seen.insert(face_key(cage[i])).second) continue;
    if (kept != i) cage[kept] = std::move(cage[i]);
    ++kept;
  }
  cage.resize(kept);
}

void dedup_faces(std::vector<CagePoly>& cage) {
  std::set<FaceKey> seen;
  keep_new_faces(cage, seen);
}

BodyJob make_body_job(procgen::bodyfile::BodyRecipe recipe, std::vector<procgen::BodyFix> fixes,
                      const Myo& model, const std::vector<Rgb>& tags,
                      const std::vector<uint8_t>* finishes, const std::array<Vec3, 4>& hubs,
                      float tyre_radius, const Vec3& colour_factors, SceneTextures& textures,
                      const std::vector<kelv_data::pdi::Pdi>& containers) {
  BodyJob job;
  // Copied out first, because recipe is moved into the job near the end.
  const float centre = recipe.centre;
  job.fixes = std::move(fixes);
  job.cage = car_mesh_list(model, tags, colour_factors, textures, containers, finishes);
  dedup_faces(job.cage);
  // Shifted only after dedup_faces, so the grid keys come from the model's own coordinates.
  for (CagePoly& f : job.cage)
    for (Vec3& p : f.points) p[0] -= centre;
  job.wheels = car_points(std::vector<Vec3>(hubs.begin(), hubs.end()), centre);
  if (recipe.wants_carbon()) {
    const MaterialPair carbon = material_pair(Material::Carbon);
    job.carbon_layer = asset_layers(textures, "carbon", carbon.colour, carbon.normal);
  }
  for (const kelv_data::myo::Halo& h : model.halos) {
    job.halos.push_back(
        {{h.pos[0] - centre, h.pos[1], h.pos[2]}, {h.aux[0] - centre, h.aux[1], h.aux[2]}, h.rgb});
    // Unlike job.halos, these positions stay uncentred.
    job.model_halos.push_back({h.pos, h.aux});
  }
  job.recipe = std::move(recipe);
  job.tyre_radius = tyre_radius;
  return job;
}

}  // namespace kelvview::scene
