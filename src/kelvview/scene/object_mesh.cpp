/*
 * Turns polygons into triangle lists, for one object through prop_mesh and for the world through
 * build_world_mesh. Both look up a polygon's texture name, let object_vertices append the
 * triangles, then retag env on the vertices added since start. A null options.vertex_normals marks
 * world polygons, which get face normals, limited colours and env 0 from object_vertices.
 */
#include "kelvview/scene/object_mesh.hpp"

#include <algorithm>
#include <limits>

#include "kelv-data/num.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::myo::MyoPoly;

Vec3 mirrored(const kelv_data::Vec3& p) {
  return {p[0], p[1], -p[2]};
}

Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool untextured_kind(uint8_t kind) {
  return kind == 0 || kind == 1 || kind == 4 || kind == 5;
}

}  // namespace

bool is_retro_texture(std::string_view name) {
  // Without a dot, find gives npos and substr keeps the whole name.
  const std::string_view stem = name.substr(0, name.find('.'));
  return std::any_of(RETRO_TEXTURES.begin(), RETRO_TEXTURES.end(), [&](std::string_view r) {
    return kelv_data::num::eq_ignore_ascii_case(stem, r);
  });
}

std::optional<std::string_view> poly_texture_name(const std::vector<uint32_t>& texture_table,
                                                  const std::vector<std::string>& texture_names,
                                                  const MyoPoly& poly) {
  if (!poly.texture_ref || !poly.texel_offset) return std::nullopt;
  // Reference 36 picks slot 3; if texture_table[3] is 7, the result is texture_names[7]. The view
  // points into that string, so the names must outlive it.
  const uint64_t slot = *poly.texture_ref / 12;
  if (slot >= texture_table.size() || texture_table[slot] >= texture_names.size())
    return std::nullopt;
  return texture_names[texture_table[slot]];
}

void object_vertices(std::vector<Vertex>& out, const MyoPoly& poly,
                     std::span<const kelv_data::Vec3> positions,
                     std::span<const uint8_t> texel_bytes,
                     const std::optional<TextureRequest>& texture,
                     const ObjectMeshOptions& options) {
  const size_t n = poly.corners.size();
  if (n < 3 || poly.colours.empty()) return;
  // Checked before the texture is requested, so a skipped polygon asks for no layer and the corner
  // lambda can index positions untested.
  for (uint16_t c : poly.corners)
    if (c >= positions.size()) return;

  LayerInfo info{0, 1, 1};
  float layer = -1;
  if (texture) {
    info = texture_layer(*texture->textures, *texture->containers, texture->name,
                         (poly.flags & ZERO_TRANSPARENT) != 0);
    layer = float(info.layer);
  }
  const bool world = options.vertex_normals == nullptr;
  float env = 0;
  if (!world)
    env = (poly.kind == 8 || poly.kind == 9) ? GLOSS_ENV
          : (poly.flags & 0x10)              ? SELF_LIT_ENV
                                             : 0.0f;
  // A plane index out of range turns off the winding test below and leaves face at zero.
  const bool has_face = poly.plane < options.face_normals.size();
  const Vec3 face =
      has_face ? mirrored({options.face_normals[poly.plane][0], options.face_normals[poly.plane][1],
                           options.face_normals[poly.plane][2]})
               : Vec3{0, 0, 0};

  // Corner k's vertex: everything but the Tron alpha.
  const auto corner = [&](size_t k) {
    Vertex v;
    v.pos = mirrored(positions[poly.corners[k]]);
    if (poly.texel_offset && layer >= 0) {
      // Two bytes per corner: with offset 10, corner 3 reads bytes 16 and 17. Bytes past the end
      // count as 0.
      const size_t at = size_t{*poly.texel_offset} + 2 * k;
      const float u = at < texel_bytes.size() ? texel_bytes[at] : 0;
      const float w = at + 1 < texel_bytes.size() ? texel_bytes[at + 1] : 0;
      v.uv = {(u + 0.5f) / float(info.width), (w + 0.5f) / float(info.height)};
    }
    const auto& c = poly.colours[k < poly.colours.size() ? k : 0];
    for (int i = 0; i < 3; ++i) {
      // Byte 200 at brightness 1.5 gives 1.18, which the world cuts to 1 and an object keeps.
      const float value = float(c[i]) * options.brightness[i] / 255.0f;
      v.color[i] = world ? std::min(value, 1.0f) : value;
    }
    v.color[3] = 1;
    v.layer = layer;
    if (world) {
      v.normal = face;
    } else {
      const auto& normals = *options.vertex_normals;
      if (k < poly.corner_normals.size() && poly.corner_normals[k] < normals.size())
        v.normal = mirrored(normals[poly.corner_normals[k]]);
      else
        v.normal = has_face ? face : Vec3{0, 1, 0};
    }
    v.env = env;
    return v;
  };

  // Room for the fan, growing geometrically: a world appends tens of
  // thousands of polygons to one list.
  if (const size_t need = out.size() + 3 * (n - 2); need > out.capacity())
    out.reserve(std::max(need, 2 * out.capacity()));
  const Vertex a = corner(0);
  for (size_t i = 1; i + 1 < n; ++i) {
    Vertex b = corner(i), c = corner(i + 1);
    // Tested on mirrored points, since negating z reverses the winding. With a at the origin, b =
    // (1, 0, 0) and c = (0, 1, 0), the cross product is (0, 0, 1); a face of (0, 0, -1) gives -1,
    // so b and c swap.
    const bool swapped = has_face && dot(cross(sub(b.pos, a.pos), sub(c.pos, a.pos)), face) < 0;
    if (swapped) std::swap(b, c);
    Vertex tri[3] = {a, b, c};
    if (options.tron) {
      uint32_t code;
      if (layer >= 0 && (poly.flags & ZERO_TRANSPARENT)) {
        code = TRON_KEYED;
      } else {
        const bool first = i == 1, last = i == n - 2;
        // The bits mark edges on the polygon's outline: 1 for second to third vertex, 2 for third
        // to first, 4 for first to second. Inner edges of the fan stay unmarked: an unswapped quad
        // gives 5, then 3, and a lone triangle 7. A swap exchanges bits 2 and 4.
        code = 1 + ((swapped ? first : last) ? 2 : 0) + ((swapped ? last : first) ? 4 : 0);
        if (layer < 0 && untextured_kind(poly.kind)) code += TRON_DARK;
      }
      // All three vertices carry the same code, so it stays constant across the triangle.
      for (Vertex& v : tri) v.color[3] = TRON_CODE + float(code);
    }
    out.insert(out.end(), tri, tri + 3);
  }
}

std::vector<Vertex> prop_mesh(const kelv_data::myo::Myo& object, SceneTextures& textures,
                              const std::vector<kelv_data::pdi::Pdi>& containers,
                              const Vec3& brightness, bool tron) {
  std::vector<Vertex> out;
  const ObjectMeshOptions options{&object.normals, object.planes, brightness, tron};
  for (const MyoPoly& poly : object.polygons) {
    const size_t start = out.size();
    const auto name = poly_texture_name(object.texture_table, object.texture_names, poly);
    std::optional<TextureRequest> request;
    if (name) request = TextureRequest{*name, &textures, &containers};
    object_vertices(out, poly, object.vertices, object.texels, request, options);
    const bool env_poly = (poly.kind == 8 || poly.kind == 9) && (poly.flags & 0x60);
    // Tested first, so a sign texture wins over the env tag.
    if (name && is_retro_texture(*name))
      for (size_t v = start; v < out.size(); ++v) out[v].env = RETRO_ENV;
    else if (env_poly)
      for (size_t v = start; v < out.size(); ++v) out[v].env = PROP_ENV;
  }
  // Clears the gloss that object_vertices gave to kinds 8 and 9 where no 0x60 flag replaced it.
  for (Vertex& v : out)
    if (v.env != RETRO_ENV && v.env != PROP_ENV && v.env != SELF_LIT_ENV) v.env = 0;
  return out;
}

void build_world_mesh(Scene& scene, const kelv_data::myw::Myw& world, SceneTextures& textures,
                      const std::vector<kelv_data::pdi::Pdi>& containers, const Vec3& brightness,
                      bool tron, bool hologram) {
  constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();
  size_t next_object = 0;
  for (const kelv_data::myw::MywCell& cell : world.cells) {
    const uint64_t first = scene.world.size() / 3;
    uint64_t value = std::numeric_limits<uint64_t>::max();
    if (cell.object != -1 && next_object < world.objects.size()) {
      // cell.object only tells that there is an object; the objects are taken in list order, so a
      // cell of -1 must not advance the counter.
      const kelv_data::myw::MywObject& object = world.objects[next_object++];
      value = object.offset;
      const ObjectMeshOptions options{nullptr, object.planes, brightness, tron};
      for (const MyoPoly& poly : object.polygons) {
        const size_t start = scene.world.size();
        // Looked up apart from the name, so the entry survives in a hologram scene.
        uint32_t slot_name = NONE;
        if (poly.texture_ref && *poly.texture_ref / 12 < world.texture_table.size())
          slot_name = world.texture_table[*poly.texture_ref / 12];
        std::optional<std::string_view> name;
        if (!hologram) name = poly_texture_name(world.texture_table, world.texture_names, poly);
        std::optional<TextureRequest> request;
        if (name) request = TextureRequest{*name, &textures, &containers};
        object_vertices(scene.world, poly, object.vertices, object.texels, request, options);
        if (name && is_retro_texture(*name))
          for (size_t v = start; v < scene.world.size(); ++v) scene.world[v].env = RETRO_ENV;
        // Counts the triangles really appended, so a skipped polygon adds no entry and the list
        // keeps step with scene.world.
        scene.world_tri_texture.insert(scene.world_tri_texture.end(),
                                       (scene.world.size() - start) / 3, slot_name);
      }
    }
    // The range is half open and counted in triangles; a cell without an object gets an empty one.
    scene.world_cells.push_back({first, scene.world.size() / 3, value});
  }
}

}  // namespace kelvview::scene
