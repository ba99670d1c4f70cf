/*
 * Turns a cage of polygons into a bevelled triangle mesh, with the cage polygon of each triangle
 * beside it. build welds the polygons into faces with shared points, links faces across edges,
 * draws each outline inward, then fills the outlines, lays strips over the linked edges, closes
 * the gaps round the points and merges close corners. FaceTables carries what the steps share and
 * must be filled in order: links and kinks before the insets, normals before any vertex is made.
 * Threads write per-face entries or their own chunks, joined in index order, so triangle order
 * does not depend on scheduling.
 */
#include "kelvview/procgen/body/body_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "kelvview/procgen/body/parallel.hpp"
#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::body {

namespace {

constexpr float FLT_BIG = std::numeric_limits<float>::max();

// Newell's sum of a loop of points (not scaled).
template <class At>
Vec3 newell(size_t n, At&& at) {
  // Works through an accessor, so it serves point lists and loops of indexes alike. The unit
  // square in x-y, counter-clockwise, sums to (0, 0, 2): twice its area, along the side it is seen
  // counter-clockwise from.
  Vec3 s{0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = at(i);
    const Vec3& q = at((i + 1) % n);
    s[0] += (p[1] - q[1]) * (p[2] + q[2]);
    s[1] += (p[2] - q[2]) * (p[0] + q[0]);
    s[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  return s;
}

size_t prev_of(size_t i, size_t n) {
  return (i + n - 1) % n;
}

// A face with its unit normal for face_vertex's fallback use.
Vec3 mean_of(const std::vector<Vec3>& pts) {
  Vec3 m{0, 0, 0};
  for (const Vec3& p : pts) m = add(m, p);
  return pts.empty() ? m : scale(m, 1.0f / float(pts.size()));
}

// A disjoint-set forest over slot numbers.
struct Forest {
  std::vector<size_t> parent;
  explicit Forest(size_t n) : parent(n) {
    for (size_t i = 0; i < n; ++i) parent[i] = i;
  }
  size_t find(size_t x) {
    while (parent[x] != x) {
      // Points x at its grandparent while climbing, which shortens later searches. So find writes
      // to the forest and must not run on several threads at once.
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  void join(size_t a, size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[a] = b;
  }
};

// One triangle offered with the face it was made on, into `mesh` (the
// body's, or one chunk's of a spread pass).
struct Emitter {
  BodyMesh& mesh;
  const std::vector<uint32_t>& cage_of_kept;
  const FaceTables& t;

  void offer(uint32_t face, const Vertex& a, const Vertex& b, const Vertex& c) {
    // push_tri may refuse a thin triangle, so the face entry is added only when vertices were,
    // which keeps one entry to three vertices. The number stored goes from face to kept polygon to
    // cage polygon.
    const size_t before = mesh.vertices.size();
    push_tri(mesh.vertices, a, b, c);
    if (mesh.vertices.size() != before) mesh.faces.push_back(cage_of_kept[t.w->sources[face].poly]);
  }
};

// Runs emit(item, emitter) for the items [0, n) spread over threads, each
// chunk into its own mesh, and appends the chunks to `mesh` in order: the
// triangles of the serial loop, in its order.
template <class Emit>
void emit_spread(BodyMesh& mesh, const std::vector<uint32_t>& cage_of_kept, const FaceTables& t,
                 size_t n, size_t least, Emit&& emit) {
  const size_t grain = chunk_grain(n, least);
  std::vector<BodyMesh> parts((n + grain - 1) / grain);
  for_chunks(n, grain, [&](size_t chunk, size_t begin, size_t end) {
    Emitter out{parts[chunk], cage_of_kept, t};
    for (size_t i = begin; i < end; ++i) emit(i, out);
  });
  size_t vertices = mesh.vertices.size(), faces = mesh.faces.size();
  for (const BodyMesh& part : parts) {
    vertices += part.vertices.size();
    faces += part.faces.size();
  }
  mesh.vertices.reserve(vertices);
  mesh.faces.reserve(faces);
  for (const BodyMesh& part : parts) {
    mesh.vertices.insert(mesh.vertices.end(), part.vertices.begin(), part.vertices.end());
    mesh.faces.insert(mesh.faces.end(), part.faces.begin(), part.faces.end());
  }
}

}  // namespace

// ---- step 1 to 3 ------------------------------------------------------------------------

std::vector<uint32_t> kept_polygons(const std::vector<CagePoly>& cage) {
  std::vector<uint32_t> kept;
  for (size_t i = 0; i < cage.size(); ++i) {
    const auto& pts = cage[i].points;
    const Vec3 n = newell(pts.size(), [&](size_t k) -> const Vec3& { return pts[k]; });
    // Half the sum's length is the area, so polygons of a square millimetre or less go; an empty
    // polygon sums to 0 and goes too, and so does one whose sum is NaN.
    if (length(n) * 0.5f > 1e-6f) kept.push_back(uint32_t(i));
  }
  return kept;
}

WeldedFaces weld(const std::vector<const CagePoly*>& kept) {
  WeldedFaces w;
  std::unordered_map<GridKey, uint32_t, smooth::KeyHash> cells;
  for (size_t pi = 0; pi < kept.size(); ++pi) {
    const CagePoly& poly = *kept[pi];
    std::vector<std::array<uint32_t, 2>> loop;  // (point, corner)
    for (size_t c = 0; c < poly.points.size(); ++c) {
      // Corners in one grid cell become one point, placed where the first of them lay. Numbering
      // follows first use, so polygon order decides both positions and indexes.
      const GridKey key = grid_key(poly.points[c]);
      auto it = cells.find(key);
      if (it == cells.end()) {
        it = cells.emplace(key, uint32_t(w.points.size())).first;
        w.points.push_back(poly.points[c]);
      }
      // A corner that welds onto the one before it is left out. The corner number stays with the
      // point so that colours and uvs can still be looked up in the source polygon.
      if (loop.empty() || loop.back()[0] != it->second) loop.push_back({it->second, uint32_t(c)});
    }
    bool dropped = loop.empty();
    // The loop closes by itself, so a last point equal to the first is a repeat: 0, 1, 2, 0
    // becomes 0, 1, 2. Fewer than three points left means no face.
    while (!dropped && loop.front()[0] == loop.back()[0]) {
      if (loop.size() <= 2) {
        dropped = true;
        break;
      }
      loop.pop_back();
    }
    if (dropped || loop.size() <= 2) continue;
    Vec3 n = newell(loop.size(), [&](size_t k) -> const Vec3& { return w.points[loop[k][0]]; });
    if (length(n) < 1e-8f) continue;
    // The cage's normal decides which side is out. Points and corner numbers sit in the same
    // pairs, so turning the loop round keeps them matched.
    if (dot(n, poly.normal) < 0) {
      std::reverse(loop.begin(), loop.end());
      n = scale(n, -1);
    }
    std::vector<uint32_t> face;
    WeldedFaces::Source src{uint32_t(pi), {}};
    for (const auto& e : loop) {
      face.push_back(e[0]);
      src.corners.push_back(e[1]);
    }
    w.faces.push_back(std::move(face));
    w.normals.push_back(scale(n, 1.0f / length(n)));
    w.sources.push_back(std::move(src));
  }
  return w;
}

EdgeMap edge_map(const WeldedFaces& w) {
  EdgeMap map;
  for (size_t f = 0; f < w.faces.size(); ++f) {
    // Keys go by direction along the loop. When several faces run the same edge the same way,
    // try_emplace keeps the first, and the others cannot be found as neighbours over it.
    const auto& loop = w.faces[f];
    for (size_t i = 0; i < loop.size(); ++i)
      map.try_emplace(edge_key(loop[i], loop[(i + 1) % loop.size()]),
                      std::array<uint32_t, 2>{uint32_t(f), uint32_t(i)});
  }
  return map;
}

// ---- face tables -------------------------------------------------------------------------

EdgeLink edge_link(const FaceTables& t, const EdgeMap& map, uint32_t f, uint32_t i,
                   float smooth_deg) {
  const auto& loop = t.w->faces[f];
  const uint32_t a = loop[i], b = loop[(i + 1) % loop.size()];
  // Faces wound alike run their common edge in opposite directions, so the neighbour is looked up
  // as b to a.
  const auto it = map.find(edge_key(b, a));
  if (it == map.end() || it->second[0] == f) return {};
  const uint32_t g = it->second[0];
  const float af = t.kept[t.w->sources[f].poly]->smooth_deg;
  const float ag = t.kept[t.w->sources[g].poly]->smooth_deg;
  const float angle = (af > 0 && af == ag) ? af : smooth_deg;
  // The normals are unit vectors, so the dot product is the cosine of the angle between the faces.
  // With a limit of 30 degrees (0.866), faces 20 degrees apart (0.940) are smooth.
  const bool smooth = dot(t.w->normals[f], t.w->normals[g]) >= std::cos(angle * 0.017453292f);
  return {smooth ? LinkKind::Smooth : LinkKind::Sharp, g, it->second[1]};
}

std::vector<std::vector<EdgeLink>> edge_links(const FaceTables& t, const EdgeMap& map,
                                              float smooth_deg) {
  std::vector<std::vector<EdgeLink>> out(t.w->faces.size());
  for (uint32_t f = 0; f < out.size(); ++f)
    for (uint32_t i = 0; i < t.corners(f); ++i)
      out[f].push_back(edge_link(t, map, f, i, smooth_deg));
  return out;
}

Vec3 corner_normal(const FaceTables& t, uint32_t f, uint32_t c) {
  // Adds up the unit normals of the faces reached from this one over smooth links, both ways round
  // the point, with equal weight whatever their size. Visited faces stop the walk, so a closed
  // ring ends and no face counts twice.
  std::vector<uint32_t> visited{f};
  Vec3 s = t.w->normals[f];
  const auto seen = [&](uint32_t g) {
    return std::find(visited.begin(), visited.end(), g) != visited.end();
  };
  // Forwards: the edges that start at the point.
  EdgeLink l = t.links[f][c];
  for (;;) {
    if (l.kind != LinkKind::Smooth || seen(l.face)) break;
    visited.push_back(l.face);
    s = add(s, t.w->normals[l.face]);
    // The neighbour's edge runs into the point, so its next edge is the one leaving it, across
    // which the walk goes on.
    l = t.links[l.face][(l.edge + 1) % t.corners(l.face)];
  }
  // Backwards: the edges that end at it.
  l = t.links[f][prev_of(c, t.corners(f))];
  for (;;) {
    if (l.kind != LinkKind::Smooth || seen(l.face)) break;
    visited.push_back(l.face);
    s = add(s, t.w->normals[l.face]);
    l = t.links[l.face][prev_of(l.edge, t.corners(l.face))];
  }
  return unit(s).value_or(t.w->normals[f]);
}

std::vector<std::vector<Vec3>> corner_normals(const FaceTables& t) {
  std::vector<std::vector<Vec3>> out(t.w->faces.size());
  for (uint32_t f = 0; f < out.size(); ++f)
    for (uint32_t c = 0; c < t.corners(f); ++c) out[f].push_back(corner_normal(t, f, c));
  return out;
}

Vec3 edge_inward(const FaceTables& t, uint32_t f, size_t i) {
  const size_t n = t.corners(f);
  const Vec3 d = unit_or_zero(sub(t.point(f, (i + 1) % n), t.point(f, i)));
  // Normal cross direction points into a loop seen counter-clockwise: (0, 0, 1) with (1, 0, 0)
  // gives (0, 1, 0). An edge of no length gives the zero vector.
  return cross(t.w->normals[f], d);
}

bool is_kink(const FaceTables& t, uint32_t f, size_t c) {
  const size_t n = t.corners(f);
  // The length is the sine of the turn at the corner, so a turn under about 0.06 degrees counts as
  // straight on.
  return length(cross(edge_inward(t, f, prev_of(c, n)), edge_inward(t, f, c))) > 0.001f;
}

std::vector<std::vector<uint8_t>> corner_kinks(const FaceTables& t) {
  std::vector<std::vector<uint8_t>> out(t.w->faces.size());
  for (uint32_t f = 0; f < out.size(); ++f)
    for (size_t c = 0; c < t.corners(f); ++c) out[f].push_back(is_kink(t, f, c) ? 1 : 0);
  return out;
}

std::optional<UvFrame> uv_frame(const FaceTables& t, uint32_t f) {
  const CagePoly& src = *t.kept[t.w->sources[f].poly];
  if (src.layer < 0) return std::nullopt;
  const size_t n = t.corners(f);
  UvFrame fr;
  fr.o = t.point(f, 0);
  fr.e = unit_or_zero(sub(t.point(f, 1), fr.o));
  fr.b = cross(t.w->normals[f], fr.e);
  const auto local = [&](const Vec3& p) {
    const Vec3 d = sub(p, fr.o);
    return Vec2{dot(d, fr.e) - fr.x0, dot(d, fr.b) - fr.y0};
  };
  const Vec2 l1 = local(t.point(f, 1));
  size_t k = 2;
  // Takes the corner that spans the largest triangle with the first edge, so that det stays as far
  // from 0 as the face allows.
  float best = -1;
  for (size_t c = 2; c < n; ++c) {
    const Vec2 lc = local(t.point(f, c));
    const float a = std::fabs(l1[0] * lc[1] - lc[0] * l1[1]);
    if (a > best) {
      best = a;
      k = c;
    }
  }
  const Vec2 lk = local(t.point(f, k));
  fr.x1 = l1[0];
  fr.y1 = l1[1];
  fr.xk = lk[0];
  fr.yk = lk[1];
  fr.det = fr.yk * fr.x1 - fr.xk * fr.y1;
  // Negated so that a NaN det is refused like one near 0, since face_vertex divides by it.
  if (!(std::fabs(fr.det) >= 1e-10f)) return std::nullopt;
  fr.inv = {fr.yk / fr.det, -fr.y1 / fr.det, -fr.xk / fr.det, fr.x1 / fr.det};
  // Welding may have dropped or reversed corners, so uvs are reached through the source corner
  // numbers.
  const auto& corners = t.w->sources[f].corners;
  fr.t0 = src.uvs[corners[0]];
  const Vec2 u1 = src.uvs[corners[1]], uk = src.uvs[corners[k]];
  fr.d1 = {u1[0] - fr.t0[0], u1[1] - fr.t0[1]};
  fr.dk = {uk[0] - fr.t0[0], uk[1] - fr.t0[1]};
  return fr;
}

std::vector<std::optional<UvFrame>> uv_frames(const FaceTables& t) {
  std::vector<std::optional<UvFrame>> out;
  for (uint32_t f = 0; f < t.w->faces.size(); ++f) out.push_back(uv_frame(t, f));
  return out;
}

Vertex face_vertex(const FaceTables& t, uint32_t f, const Vec3& p, const Vec3& n) {
  const CagePoly& src = *t.kept[t.w->sources[f].poly];
  size_t nearest = 0;
  float best = FLT_BIG;
  bool any = false;
  for (size_t c = 0; c < t.corners(f); ++c) {
    const Vec3 d = sub(t.point(f, c), p);
    const float d2 = dot(d, d);
    if (!any || d2 < best) {
      best = d2;
      nearest = c;
      any = true;
    }
  }
  Vertex v;
  v.color = src.colours[t.w->sources[f].corners[nearest]];
  if (const auto& fr = t.frames[f]) {
    const Vec3 d = sub(p, fr->o);
    const float x = dot(d, fr->e) - fr->x0, y = dot(d, fr->b) - fr->y0;
    // Solves p = s * corner 1 + tt * corner k, measured from corner 0. Corner 1 gives s = 1, tt =
    // 0; corner k gives 0 and 1. The uvs so meet the source at these three corners and carry on
    // linearly elsewhere, inset points included.
    const float s = (fr->yk * x - fr->xk * y) / fr->det;
    const float tt = (fr->x1 * y - fr->y1 * x) / fr->det;
    v.uv = {fr->t0[0] + s * fr->d1[0] + tt * fr->dk[0], fr->t0[1] + s * fr->d1[1] + tt * fr->dk[1]};
  } else {
    v.uv = {0, 0};
  }
  v.layer = src.layer;
  v.env = src.env;
  // The mesh's z runs opposite to the cage's. Mirroring reverses the winding, which push_tri puts
  // right from the normals, so position and normal must be mirrored together.
  v.pos = {p[0], p[1], -p[2]};
  v.normal = {n[0], n[1], -n[2]};
  return v;
}

Vertex piece_vertex(const FaceTables& t, uint32_t f, const std::vector<Vec3>& outline,
                    const std::vector<Vec2>& flat, const Vec3& u, const Vec3& v,
                    const smooth::FillVertex& p) {
  if (p.corner) return face_vertex(t, f, p.pos, t.normals[f][*p.corner]);
  const Vec3 d = sub(p.pos, outline.empty() ? Vec3{0, 0, 0} : outline[0]);
  // Inner points blend the outline's positions and normals with the same weights, so a slightly
  // bent outline gives a surface that follows it. d is taken from outline[0], the origin that flat
  // was made with.
  const auto w = smooth::mean_value_weights(flat, {dot(d, u), dot(d, v)});
  Vec3 n{0, 0, 0}, pos{0, 0, 0};
  for (size_t i = 0; i < w.size() && i < outline.size() && i < t.normals[f].size(); ++i) {
    n = add(n, scale(t.normals[f][i], w[i]));
    pos = add(pos, scale(outline[i], w[i]));
  }
  return face_vertex(t, f, pos, unit(n).value_or(t.w->normals[f]));
}

// ---- insets ---------------------------------------------------------------------------------

std::vector<uint32_t> kink_list(const FaceTables& t, uint32_t f) {
  std::vector<uint32_t> out;
  for (uint32_t c = 0; c < t.kinks[f].size(); ++c)
    if (t.kinks[f][c]) out.push_back(c);
  return out;
}

Vec3 inset_corner(const FaceTables& t, uint32_t f, uint32_t j, float w, const FixedCorners* fixed) {
  if (fixed) {
    const auto it = fixed->find(corner_key(f, j));
    if (it != fixed->end()) return it->second;
  }
  const size_t n = t.corners(f);
  const size_t jp = prev_of(j, n);
  const Vec3 in_p = edge_inward(t, f, jp), in_c = edge_inward(t, f, j);
  const float o_p = t.links[f][jp].kind == LinkKind::Sharp ? w : 0.0f;
  const float o_c = t.links[f][j].kind == LinkKind::Sharp ? w : 0.0f;
  const float F = dot(in_p, in_c);
  const float h = o_c > o_p ? o_c : o_p;
  Vec3 off;
  const float den = 1 - F * F;
  // Nearly parallel edges have no usable crossing, so the corner moves straight in by the wider
  // offset.
  if (den < 1e-4f) {
    off = scale(in_p, h);
  } else {
    // Solves for the offset that reaches o_p along one inward direction and o_c along the other.
    // At a right angle with both edges sharp and w 0.01, F is 0 and the corner moves 0.01 each
    // way, 0.0141 in all.
    const float kp = (o_p - F * o_c) / den, kc = (o_c - F * o_p) / den;
    off = add(scale(in_p, kp), scale(in_c, kc));
  }
  // A needle corner would shoot far inward, so its offset is cut to four times the wider edge
  // offset.
  const float cap = 4 * h;
  if (dot(off, off) > cap * cap) off = scale(off, cap / length(off));
  return add(t.point(f, j), off);
}

std::vector<Vec3> inset_outline(const FaceTables& t, uint32_t f, float w,
                                const std::vector<uint32_t>& kinks, const FixedCorners* fixed) {
  const size_t n = t.corners(f);
  std::vector<Vec3> I(n);
  for (uint32_t c = 0; c < n; ++c) I[c] = inset_corner(t, f, c, w, fixed);
  if (w == 0 || kinks.empty()) return I;
  // Between kinks the outline is straight, so once the kinks have moved, corners on a run that
  // starts with a sharp edge are put back on the line between them. Fixed corners stay where their
  // fan put them.
  for (size_t ki = 0; ki < kinks.size(); ++ki) {
    const uint32_t a = kinks[ki], b = kinks[(ki + 1) % kinks.size()];
    if (t.links[f][a].kind != LinkKind::Sharp) continue;
    for (size_t c = (a + 1) % n; c != b; c = (c + 1) % n) {
      if (fixed && fixed->contains(corner_key(f, uint32_t(c)))) continue;
      const Vec3 ab = sub(I[b], I[a]);
      const float D = dot(ab, ab);
      float s = 0;
      if (D > 1e-12f) s = std::clamp(dot(sub(I[c], I[a]), ab) / D, 0.0f, 1.0f);
      I[c] = add(scale(I[b], s), scale(I[a], 1 - s));
    }
  }
  return I;
}

bool inset_flipped(const FaceTables& t, uint32_t f, const std::vector<Vec3>& I) {
  const size_t n = t.corners(f);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    // An inset edge must still run the way of its original. A 10 mm square drawn in by 6 mm turns
    // the edge (0, 0) to (10, 0) into (6, 6) to (4, 6), product -20. Written so that a zero or NaN
    // product counts as flipped too.
    if (!(dot(sub(t.point(f, j), t.point(f, i)), sub(I[j], I[i])) > 0)) return true;
  }
  return false;
}

FaceInset face_inset(const FaceTables& t, uint32_t f, float bevel) {
  const size_t n = t.corners(f);
  std::vector<Vec3> pts;
  for (size_t c = 0; c < n; ++c) pts.push_back(t.point(f, c));
  const Vec3 centroid = mean_of(pts);
  float clearance = FLT_BIG;
  for (size_t i = 0; i < n; ++i) {
    const float d = dot(edge_inward(t, f, i), sub(centroid, pts[i]));
    if (!std::isnan(d) && d < clearance) clearance = d;
  }
  // A 0.02 m square has a clearance of 0.01, so a bevel of 0.005 is cut to 0.0035. A centre
  // outside an edge makes the clearance negative and the width 0.
  const float cap = std::max(clearance, 0.0f) * 0.35f;
  float w = std::isnan(cap) ? bevel : std::min(bevel, cap);
  if (std::isnan(w)) w = bevel;
  const auto kinks = kink_list(t, f);
  std::vector<Vec3> I = inset_outline(t, f, w, kinks, nullptr);
  // Halves the width at most four times, down to a sixteenth. The width returned is the one the
  // outline was made with, because fold_fans builds outlines from it again.
  for (int k = 0; k < 4 && inset_flipped(t, f, I); ++k) {
    w *= 0.5f;
    I = inset_outline(t, f, w, kinks, nullptr);
  }
  return {std::move(I), w};
}

// ---- strips ---------------------------------------------------------------------------------

BevelStrip bevel_strip(const FaceTables& t, const std::vector<std::vector<Vec3>>& outlines,
                       uint32_t f, uint32_t k, const bodyfile::BodyRecipe& recipe) {
  BevelStrip s;
  const EdgeLink& l = t.links[f][k];
  if (l.kind == LinkKind::Border) return s;
  const uint32_t g = l.face, m = l.edge;
  // Both faces list the edge, but only the lower-numbered one makes the strip; the other returns s
  // untouched.
  if (g < f || (g == f && m < k)) return s;
  const uint32_t k1 = uint32_t((k + 1) % t.corners(f)), m1 = uint32_t((m + 1) % t.corners(g));
  s.f = f;
  s.k = k;
  s.g = g;
  s.m = m;
  // g runs the edge backwards, so f's corner k faces g's corner m + 1: with f going from point 2
  // to 5 and g from 5 to 2, end a lies at point 2 for both.
  s.a = {outlines[f][k], t.normals[f][k], outlines[g][m1], t.normals[g][m1], t.point(f, k), {}};
  s.b = {outlines[f][k1], t.normals[f][k1], outlines[g][m], t.normals[g][m], t.point(f, k1), {}};
  const Vec3 mid_a = scale(add(s.a.p, s.a.q), 0.5f), mid_b = scale(add(s.b.p, s.b.q), 0.5f);
  if (l.kind == LinkKind::Smooth) {
    s.kind = StripKind::Smooth;
    // A control point midway between the ends makes the curve a straight line, for which one
    // segment is enough.
    s.a.c = mid_a;
    s.b.c = mid_b;
    s.wanted = 1;
    return s;
  }
  s.kind = StripKind::Sharp;
  const Vec3 ab = sub(s.b.at, s.a.at);
  const Vec3 u = unit_or_zero(ab);
  const float L = length(ab);
  // The control point is the foot of the middle on the original edge, so the curve bulges towards
  // the edge it replaces.
  s.a.c = add(s.a.at, scale(u, dot(u, sub(mid_a, s.a.at))));
  s.b.c = add(s.b.at, scale(u, dot(u, sub(mid_b, s.b.at))));
  const float dev = std::fmax(std::fmax(length(sub(add(s.a.p, s.a.q), scale(s.a.c, 2))),
                                        length(sub(add(s.b.p, s.b.q), scale(s.b.c, 2)))),
                              0.0f);
  const float tol = std::max(recipe.bevel_tol, 1e-6f);
  // A quadratic curve cut into n segments strays from its chords by at most dev / (4 * n * n). dev
  // 0.004 and tol 0.0001 give sqrt(10), rounded up to 4.
  const uint64_t n_t = kelv_data::num::sat_cast<uint64_t>(std::ceil(std::sqrt(dev / (4 * tol))));
  s.wanted = n_t == 0 ? 1 : std::min<uint64_t>(n_t, std::max<uint64_t>(recipe.segments, 1));
  if (dev <= 6 * tol) {
    // A shallow strip is also limited by its shape: 0.01 wide at its narrower end and 0.05 long
    // gives 0.01 / 0.004375, so at most 2 segments.
    const float narrow = std::min(length(sub(s.a.p, s.a.q)), length(sub(s.b.p, s.b.q)));
    s.most = std::max<uint64_t>(
        1, kelv_data::num::sat_cast<uint64_t>(std::floor(narrow / (0.0875f * L))));
  }
  return s;
}

std::vector<StripPoint> strip_samples(const BevelStrip& s, const StripEnd& e, uint64_t n) {
  std::vector<StripPoint> out;
  out.reserve(size_t(n + 1));
  for (uint64_t i = 0; i <= n; ++i) {
    const float t = float(i) / float(n);
    const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    StripPoint p;
    p.pos = add(add(scale(e.p, a), scale(e.c, b)), scale(e.q, c));
    p.normal = unit(add(scale(e.np, 1 - t), scale(e.nq, t))).value_or(e.np);
    // Each point carries the owner of the segment that starts at it, judged at the segment's
    // middle; the last point repeats the last segment's. For n = 3 the middles 1/6, 1/2 and 5/6
    // give f, g, g.
    const uint64_t seg = std::min(i, n - 1);
    p.owner = (float(seg) + 0.5f) / float(n) < 0.5f ? s.f : s.g;
    out.push_back(p);
  }
  return out;
}

// ---- the build --------------------------------------------------------------------------------

namespace {

using Pair = std::array<uint32_t, 2>;

// Each face's inset outline and bevel width (step 4).
struct Insets {
  std::vector<std::vector<Vec3>> outlines;
  std::vector<float> widths;
};

// The fan insets (step 5): the held points, whether each is still on, and
// each fanned corner's point.
struct Fans {
  std::vector<Vec3> points;
  std::vector<uint8_t> on;
  // Keyed by corner_key; the corners of one fan share an index into points and on, so switching a
  // fan off frees all of them at once.
  std::unordered_map<uint64_t, uint32_t> of;
};

// The slots (one per face corner, face by face from offset[f]), the strips
// over them and the segment counts agreed per group of slots (step 11).
struct Slots {
  std::vector<size_t> offset;
  std::vector<BevelStrip> strips;
  Forest forest;
  std::vector<uint64_t> set_wanted, set_most;
};

// Step 4: links, frames, kinks, insets.
// Each face's entries depend on the welded faces alone (the insets also on
// the links and kinks), so the faces are spread over threads.
Insets face_tables(FaceTables& t, const EdgeMap& emap, const bodyfile::BodyRecipe& recipe) {
  const uint32_t nf = uint32_t(t.w->faces.size());
  t.links.resize(nf);
  t.frames.resize(nf);
  t.kinks.resize(nf);
  for_each_index(nf, 256, [&](size_t i) {
    const uint32_t f = uint32_t(i);
    const size_t n = t.corners(f);
    t.links[f].reserve(n);
    for (uint32_t c = 0; c < n; ++c)
      t.links[f].push_back(edge_link(t, emap, f, c, recipe.smooth_deg));
    t.frames[f] = uv_frame(t, f);
    t.kinks[f].reserve(n);
    for (size_t c = 0; c < n; ++c) t.kinks[f].push_back(is_kink(t, f, c) ? 1 : 0);
  });
  std::vector<std::vector<Vec3>> outlines(nf);
  std::vector<float> widths(nf);
  for_each_index(nf, 256, [&](size_t i) {
    const uint32_t f = uint32_t(i);
    FaceInset in = face_inset(t, f, recipe.bevel);
    outlines[f] = std::move(in.outline);
    widths[f] = in.width;
  });
  return {std::move(outlines), std::move(widths)};
}

// Step 5: fan insets.
Fans fan_insets(const FaceTables& t, const std::vector<float>& widths) {
  const uint32_t nf = uint32_t(t.w->faces.size());
  // Looks for runs of smoothly joined corners between two sharp edges at one point. Inset face by
  // face, those corners could part, so the run gets one common point.
  Fans fans;
  for (uint32_t f = 0; f < nf; ++f) {
    for (uint32_t c = 0; c < t.corners(f); ++c) {
      if (fans.of.contains(corner_key(f, c))) continue;
      // Backwards round the point to the first link that is not smooth.
      Pair at{f, c};
      bool surrounded = false;
      EdgeLink l;
      for (uint32_t moves = 0;; ++moves) {
        l = t.links[at[0]][prev_of(at[1], t.corners(at[0]))];
        // The move limit ends walks that neither stop nor come back to the start; l is then still
        // smooth, and the corner is passed over below.
        if (l.kind != LinkKind::Smooth || moves > nf) break;
        at = {l.face, l.edge};
        if (at == Pair{f, c}) {
          surrounded = true;
          break;
        }
      }
      if (surrounded || l.kind != LinkKind::Sharp) continue;
      // Forwards to the sharp edge on the other side.
      std::vector<Pair> fan{at};
      bool repeated = false;
      for (;;) {
        const Pair last = fan.back();
        l = t.links[last[0]][last[1]];
        if (l.kind != LinkKind::Smooth) break;
        const Pair next{l.face, uint32_t((l.edge + 1) % t.corners(l.face))};
        if (std::find(fan.begin(), fan.end(), next) != fan.end()) {
          repeated = true;
          break;
        }
        fan.push_back(next);
      }
      if (repeated || l.kind != LinkKind::Sharp || fan.size() < 2 ||
          std::find(fan.begin(), fan.end(), Pair{f, c}) == fan.end())
        continue;
      std::vector<uint32_t> faces;
      for (const Pair& p : fan)
        if (std::find(faces.begin(), faces.end(), p[0]) == faces.end()) faces.push_back(p[0]);
      Vec3 sum{0, 0, 0};
      float wmin = FLT_BIG;
      for (const uint32_t g : faces) {
        sum = add(sum, t.w->normals[g]);
        if (!std::isnan(widths[g]) && widths[g] < wmin) wmin = widths[g];
      }
      const Vec3 N = unit(sum).value_or(t.w->normals[f]);
      const Vec3 P = t.point(f, c);
      const Pair first = fan.front(), last = fan.back();
      // A and B are the far ends of the run's two outer sharp edges. Both edges are flattened onto
      // the plane across the mean normal N, since the faces need not lie in one plane.
      const Vec3 A = t.point(first[0], prev_of(first[1], t.corners(first[0])));
      const Vec3 B = t.point(last[0], (last[1] + 1) % t.corners(last[0]));
      const auto flat_unit = [&](const Vec3& d) {
        return unit_or_zero(sub(d, scale(N, dot(d, N))));
      };
      const Vec3 d1 = flat_unit(sub(P, A)), d2 = flat_unit(sub(B, P));
      const Vec3 m1 = cross(N, d1), m2 = cross(N, d2);
      const float cc = dot(m1, m2);
      Vec3 o;
      // The same two-line offset as in inset_corner, with equal widths: at a right angle cc is 0
      // and o reaches wmin along both m1 and m2.
      if (1 - cc * cc < 1e-4f)
        o = scale(m1, wmin);
      else
        o = scale(add(m1, m2), wmin * (1 - cc) / (1 - cc * cc));
      const float cap = 4 * wmin;
      if (dot(o, o) > cap * cap) o = scale(o, cap / length(o));
      const uint32_t index = uint32_t(fans.points.size());
      fans.points.push_back(add(P, o));
      fans.on.push_back(1);
      for (const Pair& p : fan) fans.of.emplace(corner_key(p[0], p[1]), index);
    }
  }
  return fans;
}

// Steps 6 to 8: the faces to check, sorted; the fold loop; the outlines it
// keeps.
void fold_fans(const FaceTables& t, Fans& fans, const std::vector<float>& widths,
               std::vector<std::vector<Vec3>>& outlines) {
  std::vector<uint32_t> check;
  for (const auto& [key, index] : fans.of) check.push_back(uint32_t(key >> 32));
  // Map order is not fixed, so sorting gives the faces one order.
  std::sort(check.begin(), check.end());
  check.erase(std::unique(check.begin(), check.end()), check.end());

  // Step 7: the fold loop.
  std::vector<std::pair<uint32_t, std::vector<Vec3>>> remembered;
  for (;;) {
    // A snapshot for the pass: fans switched off below still count until the next one, which
    // starts afresh from what is left. As fans are only ever switched off here, the passes run
    // out.
    FixedCorners active;
    for (const auto& [key, index] : fans.of)
      if (fans.on[index]) active.emplace(key, fans.points[index]);
    bool switched = false;
    remembered.clear();
    for (const uint32_t f : check) {
      bool has = false;
      for (uint32_t c = 0; c < t.corners(f) && !has; ++c) has = active.contains(corner_key(f, c));
      if (!has) continue;
      std::vector<Vec3> outline = inset_outline(t, f, widths[f], kink_list(t, f), &active);
      if (inset_flipped(t, f, outline)) {
        // A flipped outline costs the face all its fans. Other faces on those fans must then be
        // tried again, hence the next pass.
        for (uint32_t c = 0; c < t.corners(f); ++c) {
          const auto it = fans.of.find(corner_key(f, c));
          if (it != fans.of.end() && fans.on[it->second]) {
            fans.on[it->second] = 0;
            switched = true;
          }
        }
      }
      remembered.emplace_back(f, std::move(outline));
    }
    if (!switched) break;
  }
  // Step 8.
  for (auto& [f, outline] : remembered) {
    bool on = false;
    for (uint32_t c = 0; c < t.corners(f) && !on; ++c) {
      const auto it = fans.of.find(corner_key(f, c));
      on = it != fans.of.end() && fans.on[it->second];
    }
    if (on) outlines[f] = std::move(outline);
  }
}

// Step 10: face pieces; a face with its own step and more than three
// corners gets the facing triangulation with inner points.
void emit_faces(BodyMesh& mesh, const std::vector<uint32_t>& cage_of_kept, const FaceTables& t,
                const std::vector<std::vector<Vec3>>& outlines) {
  const uint32_t nf = uint32_t(t.w->faces.size());
  emit_spread(mesh, cage_of_kept, t, nf, 64, [&](size_t fi, Emitter& out) {
    const uint32_t f = uint32_t(fi);
    const auto& O = outlines[f];
    const Vec3& n = t.w->normals[f];
    Vec3 d = sub(O[1], O[0]);
    auto u = unit(sub(d, scale(n, dot(d, n))));
    if (!u) {
      // A first edge with no length in the plane leaves no axis, so one square to n is built from
      // n alone. Giving s the sign of n[2] keeps the divisor at 1 or more in size: n = (0, 0, 1)
      // gives u = (0, 1, 0).
      const float s = std::signbit(n[2]) ? -1.0f : 1.0f;
      const float a = -1.0f / (s + n[2]);
      u = Vec3{n[0] * n[1] * a, s + n[1] * n[1] * a, -n[1]};
    }
    const Vec3 v = cross(n, *u);
    std::vector<Vec2> flat;
    flat.reserve(O.size());
    for (const Vec3& p : O) flat.push_back({dot(sub(p, O[0]), *u), dot(sub(p, O[0]), v)});
    const float step = t.kept[t.w->sources[f].poly]->step;
    if (step > 0 && O.size() > 3) {
      const smooth::Facing piece = smooth::triangulate_facing(O, n, step);
      std::vector<Vertex> vs;
      vs.reserve(piece.vertices.size());
      for (const smooth::FillVertex& p : piece.vertices)
        vs.push_back(piece_vertex(t, f, O, flat, *u, v, p));
      for (const auto& tri : piece.tris) {
        if (tri[0] >= vs.size() || tri[1] >= vs.size() || tri[2] >= vs.size()) continue;
        out.offer(f, vs[tri[0]], vs[tri[1]], vs[tri[2]]);
      }
      return;
    }
    for (const Tri& tri : triangulate(flat)) {
      std::array<Vertex, 3> vs;
      for (size_t k = 0; k < 3; ++k) vs[k] = face_vertex(t, f, O[tri[k]], t.normals[f][tri[k]]);
      out.offer(f, vs[0], vs[1], vs[2]);
    }
  });
}

// Step 11: segment counts agreed per group of slots.
Slots agree_segments(const FaceTables& t, const std::vector<std::vector<Vec3>>& outlines,
                     const bodyfile::BodyRecipe& recipe) {
  const uint32_t nf = uint32_t(t.w->faces.size());
  std::vector<size_t> offset(nf + 1, 0);
  // Running sums: faces of 4 and 3 corners give 0, 4, 7, so corner 2 of the second face is slot 6.
  for (uint32_t f = 0; f < nf; ++f) offset[f + 1] = offset[f] + t.corners(f);
  const size_t slots = offset[nf];
  // The starting values ask for nothing under the max and min below, so slots without a strip of
  // their own do not weigh in.
  std::vector<uint64_t> wanted(slots, 0), most(slots, std::numeric_limits<uint64_t>::max());
  Forest forest(slots);
  // The strips are made per face on threads, then joined in face order.
  std::vector<BevelStrip> strips;
  {
    const size_t grain = chunk_grain(nf, 256);
    std::vector<std::vector<BevelStrip>> made((nf + grain - 1) / grain);
    for_chunks(nf, grain, [&](size_t chunk, size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f)
        for (uint32_t i = 0; i < t.corners(uint32_t(f)); ++i) {
          BevelStrip s = bevel_strip(t, outlines, uint32_t(f), i, recipe);
          if (s.kind != StripKind::Skip) made[chunk].push_back(std::move(s));
        }
    });
    size_t count = 0;
    for (const auto& m : made) count += m.size();
    strips.reserve(count);
    for (auto& m : made)
      for (BevelStrip& s : m) strips.push_back(std::move(s));
  }
  for (const BevelStrip& s : strips) {
    const uint32_t f = s.f, i = s.k;
    const size_t si = offset[f] + i, sj = offset[s.g] + s.m;
    wanted[si] = s.wanted;
    most[si] = s.most;
    forest.join(si, sj);
    // A sharp edge that runs straight on past a corner joins the next sharp edge, so the two arcs
    // meeting there get the same number of points.
    if (s.kind == StripKind::Sharp) {
      const size_t i1 = (i + 1) % t.corners(f);
      if (!t.kinks[f][i1] && t.links[f][i1].kind == LinkKind::Sharp)
        forest.join(si, offset[f] + i1);
      const size_t ng = t.corners(s.g), j1 = (s.m + 1) % ng;
      if (!t.kinks[s.g][j1] && t.links[s.g][j1].kind == LinkKind::Sharp)
        forest.join(sj, offset[s.g] + j1);
    }
  }
  std::vector<uint64_t> set_wanted(slots, 0), set_most(slots, std::numeric_limits<uint64_t>::max());
  for (size_t s = 0; s < slots; ++s) {
    const size_t r = forest.find(s);
    // The highest wish and the lowest limit win, and emit_strips takes the smaller of the two.
    // Wishes of 3 and 5 with a limit of 4 give 4.
    set_wanted[r] = std::max(set_wanted[r], wanted[s]);
    set_most[r] = std::min(set_most[r], most[s]);
  }
  return {std::move(offset), std::move(strips), std::move(forest), std::move(set_wanted),
          std::move(set_most)};
}

// Step 12: the strips, and their arcs for the corner patches.
// Per strip on threads: its quads and both ends' arcs; then the arcs are
// placed by slot in strip order (a later strip's arc replaces an earlier).
// Returns per slot its arc; none is empty (a strip has at least two samples).
std::vector<std::vector<StripPoint>> emit_strips(BodyMesh& mesh,
                                                 const std::vector<uint32_t>& cage_of_kept,
                                                 const FaceTables& t, Slots& sl) {
  const size_t slots = sl.offset.back();
  std::vector<size_t> roots(sl.strips.size());
  // Roots are looked up here, before the threads start, because find changes the forest.
  for (size_t j = 0; j < sl.strips.size(); ++j)
    roots[j] = sl.forest.find(sl.offset[sl.strips[j].f] + sl.strips[j].k);
  std::vector<std::vector<StripPoint>> arc_f(sl.strips.size()), arc_g(sl.strips.size());
  emit_spread(mesh, cage_of_kept, t, sl.strips.size(), 128, [&](size_t j, Emitter& out) {
    const BevelStrip& s = sl.strips[j];
    const size_t r = roots[j];
    // At least one segment, since strip_samples divides by N.
    const uint64_t N = std::max<uint64_t>(std::min(sl.set_wanted[r], sl.set_most[r]), 1);
    auto e0 = strip_samples(s, s.a, N);
    auto e1 = strip_samples(s, s.b, N);
    for (uint64_t k = 0; k < N; ++k) {
      const float tk = (float(k) + 0.5f) / float(N);
      const uint32_t owner = tk < 0.5f ? s.f : s.g;
      const Vertex v0 = face_vertex(t, owner, e0[k].pos, e0[k].normal);
      const Vertex v1 = face_vertex(t, owner, e1[k].pos, e1[k].normal);
      const Vertex v2 = face_vertex(t, owner, e1[k + 1].pos, e1[k + 1].normal);
      const Vertex v3 = face_vertex(t, owner, e0[k + 1].pos, e0[k + 1].normal);
      out.offer(owner, v0, v1, v2);
      out.offer(owner, v0, v2, v3);
    }
    arc_f[j] = std::move(e0);
    // g walks the edge the other way, so its arc at end b must lead from g to f, as f's at end a
    // leads from f to g. corner_patch relies on that direction when it strings arcs together.
    std::reverse(e1.begin(), e1.end());
    // Turned round, point k starts what was segment N - 1 - k, so owners are worked out anew: for
    // N = 3 they become g, g, f.
    for (uint64_t k = 0; k < N; ++k)
      e1[k].owner = (float(N - 1 - k) + 0.5f) / float(N) < 0.5f ? s.f : s.g;
    arc_g[j] = std::move(e1);
  });
  std::vector<std::vector<StripPoint>> arcs(slots);
  for (size_t j = 0; j < sl.strips.size(); ++j) {
    arcs[sl.offset[sl.strips[j].f] + sl.strips[j].k] = std::move(arc_f[j]);
    arcs[sl.offset[sl.strips[j].g] + sl.strips[j].m] = std::move(arc_g[j]);
  }
  return arcs;
}

// A corner ring of step 13: the corners met walking round one point.
struct Ring {
  Pair corner;  // the corner whose visit found the ring
  bool closed = false;
  size_t first = 0, end = 0;  // its corners, walked forwards, in `walked`
};

struct Rings {
  std::vector<Ring> rings;
  std::vector<Pair> walked;
};

struct RingPoint {
  uint32_t owner;
  Vec3 pos, normal;
};

// Step 13's rings, found in corner order (a corner belongs to the first ring
// that reaches it).
Rings find_rings(const FaceTables& t, const std::vector<size_t>& offset) {
  const uint32_t nf = uint32_t(t.w->faces.size());
  const size_t slots = offset.back();
  const auto slot_of = [&](const Pair& h) { return offset[h[0]] + h[1]; };
  std::vector<Ring> rings;
  std::vector<Pair> walked;
  {
    std::vector<uint8_t> visited(slots, 0);
    for (uint32_t f = 0; f < nf; ++f) {
      for (uint32_t c = 0; c < t.corners(f); ++c) {
        if (visited[offset[f] + c]) continue;
        // 1: the ring's start.
        Pair start{f, c};
        bool closed = false;
        for (uint32_t moves = 0; moves < nf; ++moves) {
          const EdgeLink& l = t.links[start[0]][prev_of(start[1], t.corners(start[0]))];
          if (l.kind == LinkKind::Border) break;
          start = {l.face, l.edge};
          if (start == Pair{f, c}) {
            closed = true;
            break;
          }
        }
        // 2: forwards round the point.
        Ring ring{{f, c}, closed, walked.size(), 0};
        Pair h = start;
        for (;;) {
          uint8_t& seen = visited[slot_of(h)];
          if (seen) break;
          seen = 1;
          walked.push_back(h);
          const EdgeLink& l = t.links[h[0]][h[1]];
          if (l.kind == LinkKind::Border) break;
          h = {l.face, uint32_t((l.edge + 1) % t.corners(l.face))};
          if (h == start) break;
        }
        ring.end = walked.size();
        rings.push_back(ring);
      }
    }
  }
  return {std::move(rings), std::move(walked)};
}

// Step 13's patch of one ring: a fan of triangles from its apex.
void corner_patch(const FaceTables& t, const Rings& rings, const Ring& rg,
                  const std::vector<size_t>& offset, const std::vector<std::vector<Vec3>>& outlines,
                  const std::vector<std::vector<StripPoint>>& arcs, Emitter& out) {
  const WeldedFaces& w = *t.w;
  const auto slot_of = [&](const Pair& h) { return offset[h[0]] + h[1]; };
  const uint32_t f = rg.corner[0], c = rg.corner[1];
  const bool closed = rg.closed;
  std::vector<RingPoint> ring;
  std::vector<std::pair<Vec3, Vec3>> middles;
  for (size_t e = rg.first; e < rg.end; ++e) {
    const Pair& h = rings.walked[e];
    // Each corner gives its outline point and the inner points of the arc leading on. The arc's
    // end points are left out, being the outline points of this corner and the next.
    ring.push_back({h[0], outlines[h[0]][h[1]], t.normals[h[0]][h[1]]});
    const auto& arc = arcs[slot_of(h)];
    if (!arc.empty()) {
      for (size_t k = 1; k + 1 < arc.size(); ++k)
        ring.push_back({uint32_t(arc[k].owner), arc[k].pos, arc[k].normal});
      if (arc.size() > 2) {
        const size_t nh = t.corners(h[0]);
        middles.emplace_back(
            arc[arc.size() / 2].pos,
            unit_or_zero(sub(t.point(h[0], (h[1] + 1) % nh), t.point(h[0], h[1]))));
      }
    }
  }
  // 3.
  if (ring.size() < 2) return;
  // 4: the apex.
  const Vec3 P = t.point(f, c);
  Vec3 apex = P;
  if (!middles.empty()) {
    std::optional<std::pair<size_t, size_t>> pair;
    // Looks for the two most opposed edges, over about 162 degrees apart: an edge that runs on
    // through the point. In a closed ring the apex then sits halfway between their arc middles, or
    // else at the mean of all middles; an open ring keeps the point itself.
    float best = -0.95f;
    for (size_t p = 0; p < middles.size(); ++p)
      for (size_t q = p + 1; q < middles.size(); ++q) {
        const float d = dot(middles[p].second, middles[q].second);
        if (d < best) {
          best = d;
          pair = {p, q};
        }
      }
    if (closed) {
      if (pair) {
        apex = scale(add(middles[pair->first].first, middles[pair->second].first), 0.5f);
      } else {
        Vec3 m{0, 0, 0};
        for (const auto& mid : middles) m = add(m, mid.first);
        apex = scale(m, 1.0f / float(middles.size()));
      }
    }
  } else if (closed) {
    Vec3 m{0, 0, 0};
    for (const RingPoint& r : ring) m = add(m, r.pos);
    apex = scale(add(P, scale(m, 1.0f / float(ring.size()))), 0.5f);
  }
  // 5: the apex normal.
  Vec3 ns{0, 0, 0};
  for (const RingPoint& r : ring) ns = add(ns, r.normal);
  const Vec3 apex_n = unit(ns).value_or(w.normals[f]);
  // 6: ring edges counted by their cell keys.
  const size_t edges = closed ? ring.size() : ring.size() - 1;
  using EdgeCells = std::array<GridKey, 2>;
  std::vector<EdgeCells> keys(edges);
  for (size_t i = 0; i < edges; ++i) {
    GridKey a = grid_key(ring[i].pos), b = grid_key(ring[(i + 1) % ring.size()].pos);
    // The ends are put in order so that an edge walked out and back has the same key both times.
    if (b < a) std::swap(a, b);
    keys[i] = {a, b};
  }
  // 7: one triangle per edge met once.
  for (size_t i = 0; i < edges; ++i) {
    size_t count = 0;
    for (size_t j = 0; j < edges && count < 2; ++j) count += keys[j] == keys[i];
    // An edge met twice is walked out and back and encloses nothing, so it gets no triangle.
    if (count != 1) continue;
    const RingPoint& r0 = ring[i];
    const RingPoint& r1 = ring[(i + 1) % ring.size()];
    out.offer(r0.owner, face_vertex(t, r0.owner, apex, apex_n),
              face_vertex(t, r0.owner, r0.pos, r0.normal),
              face_vertex(t, r0.owner, r1.pos, r1.normal));
  }
}

// Step 13: corner patches. The rings are found in corner order on this
// thread; the patches are then made per ring on threads.
void emit_patches(BodyMesh& mesh, const std::vector<uint32_t>& cage_of_kept, const FaceTables& t,
                  const std::vector<size_t>& offset, const std::vector<std::vector<Vec3>>& outlines,
                  const std::vector<std::vector<StripPoint>>& arcs) {
  const Rings rings = find_rings(t, offset);
  emit_spread(mesh, cage_of_kept, t, rings.rings.size(), 256, [&](size_t ri, Emitter& out) {
    corner_patch(t, rings, rings.rings[ri], offset, outlines, arcs, out);
  });
}
}  // namespace

BodyMesh build(const std::vector<CagePoly>& cage, const bodyfile::BodyRecipe& recipe) {
  BodyMesh mesh;
  // Steps 1 to 3.
  const std::vector<uint32_t> cage_of_kept = kept_polygons(cage);
  std::vector<const CagePoly*> kept;
  kept.reserve(cage_of_kept.size());
  // These point into the caller's cage, so it must stay unchanged during the build; kept and
  // cage_of_kept are indexed alike.
  for (const uint32_t i : cage_of_kept) kept.push_back(&cage[i]);
  const WeldedFaces w = weld(kept);
  const EdgeMap emap = edge_map(w);
  const uint32_t nf = uint32_t(w.faces.size());
  if (nf == 0) return mesh;

  FaceTables t;
  t.w = &w;
  t.kept = kept;
  auto [outlines, widths] = face_tables(t, emap, recipe);
  Fans fans = fan_insets(t, widths);
  // Must come before anything else reads outlines, because fans replace some of those made by
  // face_tables.
  fold_fans(t, fans, widths, outlines);

  // Step 9: corner normals.
  t.normals.resize(nf);
  // Reads only links and face normals, so the faces can be spread over threads. Strips, pieces and
  // patches all read these normals.
  for_each_index(nf, 256, [&](size_t i) {
    const uint32_t f = uint32_t(i);
    t.normals[f].reserve(t.corners(f));
    for (uint32_t c = 0; c < t.corners(f); ++c) t.normals[f].push_back(corner_normal(t, f, c));
  });

  emit_faces(mesh, cage_of_kept, t, outlines);
  Slots slots = agree_segments(t, outlines, recipe);
  const std::vector<std::vector<StripPoint>> arcs = emit_strips(mesh, cage_of_kept, t, slots);
  emit_patches(mesh, cage_of_kept, t, slots.offset, outlines, arcs);

  // Step 14: merging.
  merge_close(mesh.vertices, &mesh.faces);
  return mesh;
}

}  // namespace kelvview::procgen::body
