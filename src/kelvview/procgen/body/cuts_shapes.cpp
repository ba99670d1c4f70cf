// Cage edits that rebuild faces: slice lines, panels, chamfers and thickened
// plates (declared in cuts.hpp).

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/diffuser.hpp"

namespace kelvview::procgen::cuts {

using body::add;
using body::cross;
using body::dot;
using body::grid_key;
using body::GridKey;
using body::length;
using body::newell;
using body::scale;
using body::sub;

namespace {

template <size_t N>
std::array<float, N> lerp(const std::array<float, N>& a, const std::array<float, N>& b, float t) {
  std::array<float, N> r;
  for (size_t k = 0; k < N; ++k) r[k] = a[k] + (b[k] - a[k]) * t;
  return r;
}

Vec3 mirrored(const Vec3& p) {
  return {-p[0], p[1], p[2]};
}

}  // namespace

// ---- slices -------------------------------------------------------------------

bool reaches_box(const CagePoly& face, const Vec3& lo, const Vec3& hi) {
  // A face with no corners has no extent, so it reaches no box.
  if (face.points.empty()) return false;
  Vec3 mn = face.points[0], mx = face.points[0];
  for (const Vec3& p : face.points)
    for (size_t k = 0; k < 3; ++k) {
      mn[k] = std::min(mn[k], p[k]);
      mx[k] = std::max(mx[k], p[k]);
    }
  float ax0, ax1;
  // The range of |x|: a face crossing the centre plane starts at 0, so x from -0.3 to 0.5 gives 0
  // to 0.5, not 0.3 to 0.5.
  if (mn[0] < 0 && 0 < mx[0]) {
    ax0 = 0;
    ax1 = std::max(-mn[0], mx[0]);
  } else {
    ax0 = std::min(std::fabs(mn[0]), std::fabs(mx[0]));
    ax1 = std::max(std::fabs(mn[0]), std::fabs(mx[0]));
  }
  // The strict test with the ON margin keeps out a face that only touches a side of the box, such
  // as the neighbour sharing the box's border.
  return ax1 > lo[0] + ON && ax0 < hi[0] - ON && mx[1] > lo[1] + ON && mn[1] < hi[1] - ON &&
         mx[2] > lo[2] + ON && mn[2] < hi[2] - ON;
}

// Each line runs in two steps: cut the faces that reach the box, collecting the new points, then
// put those points into the edges of the whole cage so that uncut neighbours still meet the cut
// ones corner to corner.
void apply_slices(Cage& cage, std::span<const bodyfile::Slice> lines) {
  for (const auto& line : lines) {
    const int axis = int(line.axis);
    std::vector<float> planes{line.at};
    // An X slice acts on both halves of the car. With at = 0 the second plane is the same one, and
    // it cuts nothing because the pieces already end on it.
    if (line.axis == bodyfile::SliceAxis::X) planes.push_back(-line.at);
    Cage result;
    result.reserve(cage.size());
    std::vector<Vec3> cut_points;
    for (CagePoly& face : cage) {
      if (!reaches_box(face, line.lo, line.hi)) {
        result.push_back(std::move(face));
        continue;
      }
      std::vector<CagePoly> pieces;
      pieces.push_back(std::move(face));
      for (const float at : planes) {
        std::vector<CagePoly> next;
        // Concave pieces are split first, because slice_face builds just one polygon per side and
        // a concave outline can leave several. This happens even when the plane then misses the
        // piece.
        for (CagePoly& piece : pieces)
          for (CagePoly& part : diffuser::split_concave(std::move(piece))) {
            auto sides = diffuser::slice_face(part, axis, at, cut_points);
            if (!sides) {
              next.push_back(std::move(part));
            } else {
              next.push_back(std::move(sides->first));
              next.push_back(std::move(sides->second));
            }
          }
        pieces = std::move(next);
      }
      for (CagePoly& p : pieces) result.push_back(std::move(p));
    }
    // The sort must come first, since dedup_cuts compares a point only with the last one it kept.
    diffuser::sort_cuts(cut_points);
    diffuser::dedup_cuts(cut_points);
    // Runs over result, not just the cut faces: a face outside the box may share an edge that was
    // cut and would otherwise be left with a T-junction there.
    if (!cut_points.empty())
      for (CagePoly& f : result) f = diffuser::insert_points(f, cut_points);
    cage = std::move(result);
  }
}

// ---- panels -------------------------------------------------------------------

std::vector<size_t> panel_outline(const CagePoly& face) {
  // Of a run of coinciding corners the last is kept, and the test wraps round, so a closing copy
  // of corner 0 is dropped. Zero-length edges would give inset_outline no direction. A face whose
  // corners all coincide gives an empty outline.
  const size_t n = face.points.size();
  std::vector<size_t> out;
  for (size_t i = 0; i < n; ++i)
    if (!weld_match(face.points[i], face.points[(i + 1) % n])) out.push_back(i);
  return out;
}

// Expects a unit n and an outline wound counter-clockwise about it; only then do the cross
// products with n point into the face. apply_panels reverses the outline beforehand where needed.
std::vector<Vec3> inset_outline(std::span<const Vec3> points, std::span<const size_t> outline,
                                const Vec3& n, float frame) {
  const size_t m = outline.size();
  std::vector<Vec3> inner(m);
  for (size_t k = 0; k < m; ++k) {
    const Vec3& c = points[outline[k]];
    const Vec3& prev = points[outline[(k + m - 1) % m]];
    const Vec3& next = points[outline[(k + 1) % m]];
    const Vec3 e_in = reciprocal_unit(sub(c, prev)).value_or(Vec3{0, 0, 0});
    const Vec3 e_out = reciprocal_unit(sub(next, c)).value_or(Vec3{0, 0, 0});
    const Vec3 a = cross(n, e_in), b = cross(n, e_out);
    const float kk = dot(a, b);
    // The mitre (a + b) * frame / (1 + a.b) keeps both edges of the band frame wide: a straight
    // corner moves by frame, a right angle by 1.41 * frame. Near a.b = -1 the divisor vanishes, so
    // below -0.95 the corner follows the incoming edge's offset alone.
    Vec3 off = kk >= -0.95f ? scale(add(a, b), frame / (kk + 1)) : scale(a, frame);
    const float len = length(off);
    // The mitre's length is frame * sqrt(2 / (1 + a.b)), so the cap takes effect for a.b between
    // -0.95 and -0.875, where it would otherwise reach about 6.3 * frame.
    if (len > 4 * frame) off = scale(off, 4 * frame / len);
    inner[k] = add(c, off);
  }
  return inner;
}

// Replaces each matching face by a ring of quads, one per outline edge, followed by a floor inside
// it. The pieces go to result, so a line never panels its own output, though a later line may if
// its tag matches.
void apply_panels(Cage& cage, std::span<const bodyfile::Panel> lines) {
  for (const auto& line : lines) {
    Cage result;
    result.reserve(cage.size());
    for (CagePoly& face : cage) {
      if (face.tag != line.from || !centre_in_box(face, line.lo, line.hi)) {
        result.push_back(std::move(face));
        continue;
      }
      std::vector<size_t> outline = panel_outline(face);
      const Vec3 n = reciprocal_unit(face.normal).value_or(Vec3{0, 1, 0});
      std::vector<Vec3> ring;
      for (const size_t i : outline) ring.push_back(face.points[i]);
      // Makes the outline run counter-clockwise about n, as inset_outline needs; otherwise the
      // ring would grow outwards. The indexes are reversed rather than the points, so colours and
      // uvs still belong to their corners.
      if (dot(newell(ring), n) < 0 && outline.size() > 1)
        std::reverse(outline.begin(), outline.end());
      // Two corners or fewer enclose no area, so the face is passed on unchanged.
      if (outline.size() <= 2) {
        result.push_back(std::move(face));
        continue;
      }
      const std::vector<Vec3> inner = inset_outline(face.points, outline, n, line.frame);
      const size_t m = outline.size();
      for (size_t k = 0; k < m; ++k) {
        const size_t a = outline[k], b = outline[(k + 1) % m];
        CagePoly band = empty_like(face);
        // Outer edge forwards, inner edge back, which keeps the outline's winding. The inner
        // corners borrow the look of the outer corners they were offset from.
        band.points = {face.points[a], face.points[b], inner[(k + 1) % m], inner[k]};
        band.colours = {face.colours[a], face.colours[b], face.colours[b], face.colours[a]};
        band.uvs = {face.uvs[a], face.uvs[b], face.uvs[b], face.uvs[a]};
        result.push_back(std::move(band));
      }
      CagePoly floor = empty_like(face);
      floor.points = inner;
      floor.colours.assign(m, OPENING);
      floor.uvs.assign(m, Vec2{0, 0});
      floor.layer = -1;
      floor.env = 0;
      floor.tag = line.rgb;
      result.push_back(std::move(floor));
    }
    cage = std::move(result);
  }
}

// ---- chamfers -----------------------------------------------------------------

void split_edges_at(Cage& cage, const Vec3& c, const Vec3& e, const Vec3& x) {
  for (CagePoly& f : cage) {
    const size_t n = f.points.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const Vec3 &p = f.points[i], &q = f.points[j];
      const bool hit =
          (weld_match(p, c) && weld_match(q, e)) || (weld_match(p, e) && weld_match(q, c));
      // Edges match in either direction because neighbouring faces usually walk a shared edge in
      // opposite ways.
      if (!hit) continue;
      const Vec3 d = sub(q, p);
      float t = dot(sub(x, p), d) / dot(d, d);
      // An edge of no length gives 0 / 0; t then becomes 0 and the new corner takes the look of
      // corner i.
      t = std::isnan(t) ? 0 : std::clamp(t, 0.0f, 1.0f);
      // Both blends are taken before the inserts, which shift the corners and may move the storage
      // p and q refer to.
      const Vec4 col = lerp(f.colours[i], f.colours[j], t);
      const Vec2 uv = lerp(f.uvs[i], f.uvs[j], t);
      // On the closing edge j is 0, and inserting there would make x the new corner 0, where fans
      // start; it is appended instead.
      f.points.insert(f.points.begin() + ptrdiff_t(j == 0 ? n : j), x);
      f.colours.insert(f.colours.begin() + ptrdiff_t(j == 0 ? n : j), col);
      f.uvs.insert(f.uvs.begin() + ptrdiff_t(j == 0 ? n : j), uv);
      break;
    }
  }
}

namespace {

// A point on c's edge towards `end`: `d` along it, at most 0.45 of it.
Vec3 cut_on_edge(const Vec3& c, const Vec3& end, float want) {
  const Vec3 e = sub(end, c);
  const float len = length(e);
  // The cap leaves more than half of the edge standing: 0.05 wanted on an edge of 0.08 gives
  // 0.036.
  const float d = std::min(want, 0.45f * len);
  // Also catches an edge of no length, before the division by len below.
  if (!(d * d < len * len)) return end;
  return add(c, scale(e, d / len));
}

// Cuts the corner at c off the first face with the line's tag, gives the neighbours the two cut
// points and closes the gap with a triangle. Does nothing when no such face has a corner there.
void chamfer_corner(Cage& cage, const bodyfile::Chamfer& line, const Vec3& c) {
  const auto fi = std::find_if(cage.begin(), cage.end(), [&](const CagePoly& f) {
    return f.tag == line.from && std::any_of(f.points.begin(), f.points.end(),
                                             [&](const Vec3& p) { return weld_match(p, c); });
  });
  if (fi == cage.end()) return;
  const size_t face = size_t(fi - cage.begin());
  // A copy, because the face is overwritten below while its corners are still being read.
  const CagePoly cut = cage[face];
  const size_t n = cut.points.size();
  if (n < 2) return;
  size_t l = 0;
  while (!weld_match(cut.points[l], c)) ++l;
  std::optional<size_t> pi, ni;
  // Steps over copies of c on both sides, so that P and N are the far ends of real edges and the
  // lengths divided by below are not zero.
  for (size_t s = 1; s < n && !pi; ++s)
    if (!weld_match(cut.points[(l + n - s) % n], c)) pi = (l + n - s) % n;
  for (size_t s = 1; s < n && !ni; ++s)
    if (!weld_match(cut.points[(l + s) % n], c)) ni = (l + s) % n;
  if (!pi || !ni) return;
  const Vec3 P = cut.points[*pi], N = cut.points[*ni];
  const Vec3 ep = sub(P, c), en = sub(N, c);
  // The share of each edge that runs along x decides which one is cut by across; the other is cut
  // by along. On a tie it is the edge to N.
  const float ap = std::fabs(ep[0]) / length(ep), an = std::fabs(en[0]) / length(en);
  const bool p_across = ap > an;
  const Vec3 A = cut_on_edge(c, P, p_across ? line.across : line.along);
  const Vec3 B = cut_on_edge(c, N, p_across ? line.along : line.across);
  const Vec3 Q = p_across ? N : P;
  // The first other face holding both ends of the along edge lends the corner triangle its colour,
  // env and tag. The index stays valid, since nothing is removed or reordered before it is used.
  std::optional<size_t> donor;
  for (size_t f = 0; f < cage.size() && !donor; ++f) {
    if (f == face) continue;
    const auto& pts = cage[f].points;
    const auto has = [&](const Vec3& q) {
      return std::any_of(pts.begin(), pts.end(), [&](const Vec3& p) { return weld_match(p, q); });
    };
    if (has(c) && has(Q)) donor = f;
  }
  // The face: the run of corners at c (l among them) becomes A, B.
  CagePoly edited = empty_like(cut);
  for (size_t i = 0; i < n; ++i) {
    if (i == l) {
      // A lies towards the previous corner and B towards the next, so this order keeps the
      // winding.
      for (const Vec3& x : {A, B}) {
        edited.points.push_back(x);
        edited.colours.push_back(cut.colours[l]);
        edited.uvs.push_back(cut.uvs[l]);
      }
      continue;
    }
    if (weld_match(cut.points[i], c)) continue;
    edited.points.push_back(cut.points[i]);
    edited.colours.push_back(cut.colours[i]);
    edited.uvs.push_back(cut.uvs[i]);
  }
  cage[face] = std::move(edited);
  // By now the cut face no longer has c, so these calls reach only the other faces along the two
  // edges and let them meet A and B.
  split_edges_at(cage, c, P, A);
  split_edges_at(cage, c, N, B);
  CagePoly corner = empty_like(cut);
  corner.points = {A, c, B};
  corner.uvs.assign(3, cut.uvs[l]);
  if (donor) {
    const CagePoly& d = cage[*donor];
    corner.colours.assign(3, d.colours.empty() ? cut.colours[l] : d.colours[0]);
    corner.layer = -1;
    corner.env = d.env;
    corner.tag = d.tag;
  } else {
    corner.colours.assign(3, cut.colours[l]);
  }
  cage.push_back(std::move(corner));
}

}  // namespace

void apply_chamfers(Cage& cage, std::span<const bodyfile::Chamfer> lines) {
  for (const auto& line : lines) {
    chamfer_corner(cage, line, line.corner);
    // A corner within 1 mm of the centre plane is its own mirror image and is cut only once; one
    // at x = 0.7 is also cut at x = -0.7.
    if (std::fabs(line.corner[0]) > 0.001f) chamfer_corner(cage, line, mirrored(line.corner));
  }
}

// ---- thickened plates ---------------------------------------------------------

namespace {

using CornerNormals = std::map<GridKey, std::vector<Vec3>>;

// Moves p against the summed normals of the faces meeting there. The lookup goes by weld cell, so
// faces sharing a corner get the same direction and distance and the underside stays joined. With
// no normals p moves straight down.
Vec3 plate_offset(const CornerNormals& normals, float thickness, const Vec3& p) {
  const auto it = normals.find(grid_key(p));
  std::span<const Vec3> ns;
  if (it != normals.end()) ns = it->second;
  Vec3 sum{0, 0, 0};
  for (const Vec3& n : ns) sum = add(sum, n);
  const Vec3 d = reciprocal_unit(sum).value_or(Vec3{0, 1, 0});
  float c = 1;
  // Dividing by the smallest cosine keeps the full thickness on the most tilted face: two normals
  // 60 degrees apart lie 30 degrees from d, so p moves 1.155 * thickness. The floor of 0.5 limits
  // the move to twice the thickness.
  for (const Vec3& n : ns) c = std::min(c, dot(d, n));
  c = std::max(c, 0.5f);
  return sub(p, scale(d, thickness / c));
}

// Inserts each Split (then its mirror) into the plate's edges; false when the
// insertions pass MAX_COUNT.
bool split_plate(std::vector<CagePoly>& plate, std::span<const bodyfile::Split> splits) {
  double inserted = 0;
  for (const auto& s : splits)
    for (const bool mirror : {false, true}) {
      const Vec3 a = mirror ? mirrored(s.a) : s.a, b = mirror ? mirrored(s.b) : s.b;
      const Vec3 c = mirror ? mirrored(s.c) : s.c;
      for (CagePoly& f : plate) {
        const size_t n = f.points.size();
        for (size_t i = 0; i < n; ++i) {
          const Vec3 &p = f.points[i], &q = f.points[(i + 1) % n];
          if (!((weld_match(p, a) && weld_match(q, b)) || (weld_match(p, b) && weld_match(q, a))))
            continue;
          // Stopping here leaves plate half edited, which is harmless to the cage because the
          // caller works on copies and drops them.
          if (++inserted > MAX_COUNT) return false;
          f.points.insert(f.points.begin() + ptrdiff_t(i + 1), c);
          f.colours.insert(f.colours.begin() + ptrdiff_t(i + 1), f.colours[i]);
          f.uvs.insert(f.uvs.begin() + ptrdiff_t(i + 1), f.uvs[i]);
          // c need not lie on the edge a-b, so the insertion can tilt the face.
          refresh_normal(f);
          break;
        }
      }
    }
  return true;
}

}  // namespace

uint32_t apply_thicken(Cage& cage, std::span<const bodyfile::Thicken> lines) {
  uint32_t left_out = 0;
  for (const auto& line : lines) {
    std::vector<CagePoly> plate;
    // Collects copies of the faces tilted less than 60 degrees from level; the cage itself is not
    // changed until the splits have succeeded.
    for (const CagePoly& f : cage)
      if (corners_in_box(f, line.lo, line.hi) && refreshed_normal(f.points, f.normal)[1] > 0.5f)
        plate.push_back(f);
    if (plate.empty()) continue;
    if (!split_plate(plate, line.splits)) {
      ++left_out;
      continue;
    }
    // Removes everything wholly inside the box, including faces that were not taken into the
    // plate. It must precede measure_sections, or legs could land on the old plate.
    std::erase_if(cage, [&](const CagePoly& f) { return corners_in_box(f, line.lo, line.hi); });
    CornerNormals normals;
    std::map<std::pair<GridKey, GridKey>, uint32_t> edges;
    float t = std::numeric_limits<float>::max(), u = t;
    for (const CagePoly& f : plate) {
      Vec3 n = reciprocal_unit(newell(f.points)).value_or(Vec3{0, 1, 0});
      if (n[1] < 0) n = scale(n, -1);
      const size_t m = f.points.size();
      for (size_t i = 0; i < m; ++i) {
        const Vec3& p = f.points[i];
        auto& list = normals[grid_key(p)];
        // Nearly equal normals count once, so a flat area made of many small faces does not
        // outweigh its neighbour in plate_offset.
        if (std::none_of(list.begin(), list.end(),
                         [&](const Vec3& q) { return dot(q, n) > 0.9999f; }))
          list.push_back(n);
        const GridKey ka = grid_key(p), kb = grid_key(f.points[(i + 1) % m]);
        // Counts the uses of each edge regardless of direction; a count of 1 marks the rim of the
        // plate.
        ++edges[std::minmax(ka, kb)];
        // t and u become the innermost |x| on the left and right. A side without corners keeps the
        // largest float.
        if (p[0] < 0) t = std::min(t, std::fabs(p[0]));
        if (p[0] > 0) u = std::min(u, p[0]);
      }
    }
    const auto inner = [&](const Vec3& p) { return p[0] > 0 ? u : t; };
    const auto offset = [&](const Vec3& p) { return plate_offset(normals, line.thickness, p); };
    std::vector<CagePoly> made;
    for (const CagePoly& top : plate) {
      const size_t m = top.points.size();
      CagePoly bottom = empty_like(top);
      // The reversed corner order makes the underside face the opposite way to the top.
      for (size_t i = m; i-- > 0;) {
        bottom.points.push_back(offset(top.points[i]));
        bottom.colours.push_back(top.colours[i]);
        bottom.uvs.push_back(top.uvs[i]);
      }
      const Vec3 down = scale(top.normal, -1);
      bottom.normal = reciprocal_unit(newell(bottom.points)).value_or(down);
      if (dot(bottom.normal, down) < 0) bottom.normal = scale(bottom.normal, -1);
      made.push_back(std::move(bottom));
      for (size_t k = 0; k < m; ++k) {
        const size_t k1 = (k + 1) % m;
        const Vec3 &A = top.points[k], &B = top.points[k1];
        if (edges[std::minmax(grid_key(A), grid_key(B))] != 1) continue;
        const Vec3 A2 = offset(A), B2 = offset(B);
        // Points away from the plate when the top is wound counter-clockwise about its normal.
        const Vec3 s = cross(sub(B, A), top.normal);
        // Only rim edges near the centre plane grow legs: with the innermost corner at 0.30, both
        // ends must lie below 0.31.
        bool leg = line.legs && std::fabs(A[0]) < inner(A) + LEG_EDGE &&
                   std::fabs(B[0]) < inner(B) + LEG_EDGE;
        std::array<Ground, 4> g;
        if (leg) {
          // All four corners need ground below them; if one has none, the edge gets a plain wall
          // instead.
          g = measure_sections({A, B, A2, B2}, cage);
          leg = std::all_of(g.begin(), g.end(), [](const Ground& x) { return x.found; });
        }
        if (leg) {
          const Vec3 e = reciprocal_unit(sub(B, A)).value_or(Vec3{0, 0, 0});
          const Vec3 &GA = g[0].point, &GB = g[1].point, &GA2 = g[2].point, &GB2 = g[3].point;
          // The four sides of the leg, from the edge and its offset copy down to the buried feet.
          // They replace the wall and have no bottom face.
          made.push_back(poly_like(top, {B, A, GA, GB}, s));
          made.push_back(poly_like(top, {A2, B2, GB2, GA2}, scale(s, -1)));
          made.push_back(poly_like(top, {A, A2, GA2, GA}, scale(e, -1)));
          made.push_back(poly_like(top, {B, B2, GB2, GB}, e));
          continue;
        }
        CagePoly wall = empty_like(top);
        wall.points = {B, A, A2, B2};
        wall.colours = {top.colours[k1], top.colours[k], top.colours[k], top.colours[k1]};
        wall.uvs = {top.uvs[k1], top.uvs[k], top.uvs[k], top.uvs[k1]};
        wall.normal = reciprocal_unit(newell(wall.points)).value_or(s);
        if (dot(wall.normal, s) < 0) wall.normal = scale(wall.normal, -1);
        made.push_back(std::move(wall));
      }
    }
    for (CagePoly& f : plate) cage.push_back(std::move(f));
    for (CagePoly& f : made) cage.push_back(std::move(f));
  }
  return left_out;
}

}  // namespace kelvview::procgen::cuts
