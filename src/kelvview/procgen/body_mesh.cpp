/*
 * Projects each usable cage face onto its own plane, triangulates it there in two dimensions and
 * gives the resulting corners one flat normal for the whole face.
 */
#include "kelvview/procgen/body_mesh.hpp"

namespace kelvview::procgen::body {

// First form: every cage face cut flat along its own normal, without bevels.
BodyMesh build(const std::vector<CagePoly>& cage, const bodyfile::BodyRecipe&) {
  BodyMesh mesh;
  for (size_t f = 0; f < cage.size(); ++f) {
    const CagePoly& poly = cage[f];
    if (poly.points.size() < 3) continue;
    const auto n = unit(poly.normal);
    if (!n) continue;
    Vec3 u = sub(poly.points[1], poly.points[0]);
    // Taking out the part along the normal keeps u in the face's plane, so u and v stay square to
    // each other even when the first edge leans out of it.
    u = unit_or_zero(sub(u, scale(*n, dot(u, *n))));
    const Vec3 v = cross(*n, u);
    std::vector<Vec2> flat;
    for (const Vec3& p : poly.points)
      flat.push_back({dot(sub(p, poly.points[0]), u), dot(sub(p, poly.points[0]), v)});
    for (const Tri& t : triangulate(flat)) {
      std::array<Vertex, 3> tri;
      for (int k = 0; k < 3; ++k) {
        Vertex& out = tri[size_t(k)];
        const Vec3& p = poly.points[t[size_t(k)]];
        out.pos = {p[0], p[1], -p[2]};
        out.normal = {(*n)[0], (*n)[1], -(*n)[2]};
        out.uv = poly.uvs[t[size_t(k)]];
        out.color = poly.colours[t[size_t(k)]];
        out.layer = poly.layer;
        out.env = poly.env;
      }
      const size_t before = mesh.vertices.size();
      push_tri(mesh.vertices, tri[0], tri[1], tri[2]);
      // push_tri can append nothing, so the size test keeps one face entry per stored triangle.
      if (mesh.vertices.size() != before) mesh.faces.push_back(uint32_t(f));
    }
  }
  return mesh;
}

}  // namespace kelvview::procgen::body
