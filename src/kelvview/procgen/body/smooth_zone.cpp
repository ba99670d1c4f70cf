// The Smooth zone core: zone polygons and their edge classes, mirror twins,
// and the remesh of every polygon into small triangles that the fairing then
// moves.

#include <cmath>
#include <map>

#include "kelvview/procgen/body/smooth_detail.hpp"

namespace kelvview::procgen::smooth {

namespace {

using body::cross;
using body::dot;
using body::grid_key;
using body::newell;
using body::sub;
using KeySet = std::unordered_set<GridKey, KeyHash>;

bool has_tag(std::span<const bodyfile::Tag> tags, const Rgb& tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The signed 2D cross product, positive when b lies counter-clockwise of a. facet_attributes
// divides two of these to get barycentric weights.
float cross2(const Vec2& a, const Vec2& b) {
  return a[0] * b[1] - a[1] * b[0];
}
Vec2 sub2(const Vec2& a, const Vec2& b) {
  return {a[0] - b[0], a[1] - b[1]};
}

// The classes of one loop's edges.
struct LoopEdges {
  // Entry i of both lists describes the edge from corner i to corner i + 1, wrapping at the end.
  std::vector<bool> smooth, level;
};

// A loop's frame: origin, in-plane axes.
struct Frame {
  Vec3 p0{}, u{}, w{};
  Vec2 at(const Vec3& q) const {
    const Vec3 d = sub(q, p0);
    return {dot(d, u), dot(d, w)};
  }
};

// Needs at least two points. If the first edge has no length, the inverse is infinite and u falls
// back to the x axis instead of filling the frame with NaN.
Frame frame_of(const FaceLoop& loop) {
  Frame f;
  f.p0 = loop.points[0];
  const Vec3 e = sub(loop.points[1], f.p0);
  const float inv = 1.0f / body::length(e);
  f.u = std::isnormal(inv) && inv > 0 ? body::scale(e, inv) : Vec3{1, 0, 0};
  f.w = cross(loop.normal, f.u);
  return f;
}

// Outline points come first, in loop order, and interior points follow. The twin copy in fair_zone
// relies on that order.
struct Mesh {
  std::vector<Vec3> points;
  std::vector<Tri> tris;
};

// Colour and uv at the 2D point q from the source face's facet triangles.
std::pair<Vec4, Vec2> facet_attributes(const CagePoly& source, const FaceLoop& loop,
                                       std::span<const Tri> facets, std::span<const Vec2> corners2d,
                                       const Vec2& q) {
  if (facets.empty()) return {source.colours[loop.corners[0]], source.uvs[loop.corners[0]]};
  std::array<float, 3> best{};
  size_t best_f = 0;
  float best_min = 0;
  for (size_t f = 0; f < facets.size(); ++f) {
    const Vec2 &a = corners2d[facets[f][0]], &b = corners2d[facets[f][1]],
               &c = corners2d[facets[f][2]];
    const float det = cross2(sub2(b, a), sub2(c, a));
    // A facet with almost no area keeps -1 for all its weights, which avoids dividing by a tiny
    // determinant.
    std::array<float, 3> w{-1, -1, -1};
    if (!(std::fabs(det) < 1e-12f)) {
      const float beta = cross2(sub2(q, a), sub2(c, a)) / det;
      const float gamma = cross2(sub2(b, a), sub2(q, a)) / det;
      w = {1 - beta - gamma, beta, gamma};
    }
    // The smallest weight tells how well a facet holds q: it is negative outside. A facet with
    // weights 0.5, 0.3, 0.2 scores 0.2 and beats one with 1.2, -0.1, -0.1, which scores -0.1. On a
    // tie the later facet wins.
    float m = w[0];
    if (body::total_less(w[1], m)) m = w[1];
    if (body::total_less(w[2], m)) m = w[2];
    if (f == 0 || !body::total_less(m, best_min)) {
      best_min = m;
      best = w;
      best_f = f;
    }
  }
  // A point slightly outside the facets is pulled back instead of extrapolating colours: 1.1,
  // -0.1, 0 is clamped to 1.1, 0, 0 and then rescaled to 1, 0, 0.
  for (float& v : best) v = std::max(v, 0.0f);
  const float sum = std::max(best[0] + best[1] + best[2], 1e-9f);
  for (float& v : best) v = v * (1 / sum);
  Vec4 col{};
  Vec2 uv{};
  for (int k = 0; k < 3; ++k) {
    const uint32_t corner = loop.corners[facets[best_f][k]];
    for (int c = 0; c < 4; ++c) col[c] += best[k] * source.colours[corner][c];
    for (int c = 0; c < 2; ++c) uv[c] += best[k] * source.uvs[corner][c];
  }
  return {col, uv};
}

// The points (and triangles, with the lattice) a zone's remesh will make.
double zone_plan(std::span<const FaceLoop> loops, float step) {
  double total = 0;
  for (const FaceLoop& loop : loops) {
    const size_t n = loop.points.size();
    for (size_t i = 0; i < n; ++i)
      total += std::max(
          1.0, double(piece_count(key_length(loop.keys[i], loop.keys[(i + 1) % n]), step)));
    // 0.866 is half the square root of 3, so the divisor is the area per point of a triangular
    // lattice with spacing step. Halving step makes this term four times larger.
    total += double(body::length(newell(loop.points))) / (0.8660254037844386 * step * step);
  }
  return total;
}

}  // namespace

// Reduces a face to its distinct corners, comparing grid keys so that nearly equal points merge.
// The corners list maps each kept point back to the face's own colours and uvs.
FaceLoop face_loop(const CagePoly& face) {
  FaceLoop loop;
  for (uint32_t i = 0; i < face.points.size(); ++i) {
    const GridKey k = grid_key(face.points[i]);
    if (!loop.keys.empty() && k == loop.keys.back()) continue;
    loop.corners.push_back(i);
    loop.keys.push_back(k);
  }
  // The loop above only compares neighbours in the list, so a last point that repeats the first is
  // removed here.
  while (loop.keys.size() > 1 && loop.keys.back() == loop.keys.front()) {
    loop.keys.pop_back();
    loop.corners.pop_back();
  }
  for (uint32_t c : loop.corners) loop.points.push_back(face.points[c]);
  Vec3 n = newell(loop.points);
  // The winding is made to agree with the stored normal. Corners and points are reversed together
  // so they still match, and the keys are rebuilt afterwards because they were not reversed.
  if (dot(face.normal, n) < 0) {
    std::reverse(loop.corners.begin(), loop.corners.end());
    std::reverse(loop.points.begin(), loop.points.end());
    n = body::scale(n, -1);
  }
  loop.keys.clear();
  for (const Vec3& p : loop.points) loop.keys.push_back(grid_key(p));
  // A loop without area gets a zero normal rather than infinities or NaN.
  const float inv = 1.0f / body::length(n);
  loop.normal = std::isnormal(inv) && inv > 0 ? body::scale(n, inv) : Vec3{};
  return loop;
}

// Stiffness falls with the fourth power of round: step 0.02 and round 0.04 give 0.25 * 0.5^4 =
// 0.015625. A zero, negative or NaN round gives no spring.
double spring_stiffness(float step, float round) {
  if (!(round > 0)) return 0;
  const float r = step / round;
  const float r4 = (r * r) * (r * r);
  return 0.25 * double(r4);
}

ZoneResult fair_zone(std::vector<CagePoly> faces, std::span<const float> round,
                     std::span<const float> max_deg, const bodyfile::Smooth& record, Report* report,
                     FairMemo* memo) {
  const float step = record.step;
  // The faces argument stays intact for the refusal path below. round and max_deg are indexed by
  // position in source, so its faces must line up with the ones the caller measured.
  const std::vector<CagePoly> source = t_junctions(faces, false);
  const size_t count = source.size();
  std::vector<FaceLoop> loops(count);
  for (size_t i = 0; i < count; ++i) loops[i] = face_loop(source[i]);

  ZoneResult out;
  // Written as a negated comparison so that a NaN plan is refused too. A refused zone returns its
  // input faces with no hard edges.
  if (!(zone_plan(loops, step) <= MAX_PLAN)) {
    if (report) ++report->refused_plans;
    out.faces = std::move(faces);
    return out;
  }

  // Edge classes.
  std::vector<float> cos_max(count);
  // Cosines are compared directly with dot products of unit normals: a limit of 60 degrees becomes
  // 0.5.
  for (size_t i = 0; i < count; ++i) cos_max[i] = std::cos(max_deg[i] * (3.14159265f / 180.0f));
  std::unordered_map<KeyPair, uint32_t, KeyPairHash> edge_map;
  for (uint32_t l = 0; l < count; ++l) {
    const auto& keys = loops[l].keys;
    // Edges are keyed by direction. With consistent winding a neighbour runs the shared edge
    // backwards, which is why the lookup below swaps the keys. If two faces run an edge the same
    // way, the later one is kept.
    for (size_t i = 0; i < keys.size(); ++i) edge_map[{keys[i], keys[(i + 1) % keys.size()]}] = l;
  }
  std::vector<LoopEdges> classes(count);
  for (uint32_t l = 0; l < count; ++l) {
    const auto& keys = loops[l].keys;
    const size_t n = keys.size();
    classes[l].smooth.assign(n, false);
    classes[l].level.assign(n, false);
    const bool level_face = has_tag(record.level, source[l].tag);
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const auto it = edge_map.find({keys[j], keys[i]});
      // An edge without a neighbour stays unsmooth, so the zone's border ends up hard and pinned.
      if (it == edge_map.end()) continue;
      const uint32_t q = it->second;
      if (q != l) {
        // The smaller cosine is the wider angle, so the more tolerant face decides: limits of 30
        // and 60 degrees use 0.5, not 0.866.
        const float limit = std::isnan(cos_max[q]) ? cos_max[l] : std::min(cos_max[l], cos_max[q]);
        classes[l].smooth[i] = dot(loops[l].normal, loops[q].normal) >= limit;
      }
      // A level edge is nearly horizontal and separates a face with a level tag from one without.
      classes[l].level[i] = level_face &&
                            std::fabs(loops[l].points[i][1] - loops[l].points[j][1]) <= LEVEL_TOL &&
                            !has_tag(record.level, source[q].tag);
    }
  }

  // Mirror twins and the processing order.
  std::vector<std::optional<uint32_t>> twin(count);
  {
    std::vector<bool> right(count);
    std::map<std::vector<GridKey>, uint32_t> by_keys;
    for (uint32_t l = 0; l < count; ++l) {
      float side = -0.0f;
      for (const Vec3& p : loops[l].points) side += p[0];
      // A sum of exactly zero counts as right, so a face centred on the mirror plane never looks
      // for a twin.
      right[l] = side >= 0;
      if (!right[l]) continue;
      std::vector<GridKey> keys = loops[l].keys;
      std::sort(keys.begin(), keys.end());
      by_keys[std::move(keys)] = l;
    }
    for (uint32_t l = 0; l < count; ++l) {
      if (right[l]) continue;
      std::vector<GridKey> keys = loops[l].keys;
      // Negating x moves the keys to the other side. Sorting both key lists makes the match
      // independent of starting corner and winding.
      for (GridKey& k : keys) k.x = -k.x;
      std::sort(keys.begin(), keys.end());
      if (const auto it = by_keys.find(keys); it != by_keys.end()) twin[l] = it->second;
    }
  }
  // Faces without a twin go first. A twin is always a right-hand face, so it has been meshed
  // before its left-hand partner wants to copy it.
  std::vector<uint32_t> order;
  for (uint32_t l = 0; l < count; ++l)
    if (!twin[l]) order.push_back(l);
  for (uint32_t l = 0; l < count; ++l)
    if (twin[l]) order.push_back(l);

  // Remesh.
  KeySet pinned, level;
  std::vector<double> stiffness;
  std::vector<std::optional<Mesh>> meshes(count);
  for (const uint32_t l : order) {
    const FaceLoop& loop = loops[l];
    const size_t n = loop.points.size();
    // Degenerate loops give no triangles and no hard edges. Their mesh stays unset, so a left-hand
    // partner then meshes itself.
    if (n <= 2 || body::length(newell(loop.points)) < 2e-6f) continue;
    const LoopEdges& cls = classes[l];
    for (size_t i = 0; i < n; ++i)
      if (!cls.smooth[i]) out.hard.insert({loop.keys[i], loop.keys[(i + 1) % n]});

    const Frame frame = frame_of(loop);
    std::vector<Vec2> corners2d(n);
    for (size_t i = 0; i < n; ++i) corners2d[i] = frame.at(loop.points[i]);

    Mesh mesh;
    std::vector<Vec2> flat;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n, prev = (i + n - 1) % n;
      const uint64_t pieces =
          std::max<uint64_t>(1, piece_count(key_length(loop.keys[i], loop.keys[j]), step));
      // Each edge emits its start and inner points but not its end, which the next edge emits as k
      // = 0. Four pieces give t = 0, 0.25, 0.5 and 0.75.
      for (uint64_t k = 0; k < pieces; ++k) {
        const float t = float(k) / float(pieces);
        flat.push_back({corners2d[i][0] * (1 - t) + corners2d[j][0] * t,
                        corners2d[i][1] * (1 - t) + corners2d[j][1] * t});
        const Vec3 p =
            edge_point(loop.points[i], loop.points[j], loop.keys[i], loop.keys[j], k, pieces);
        mesh.points.push_back(p);
        const GridKey key = grid_key(p);
        // A corner belongs to two edges, so it is pinned when either of them is not smooth. Level
        // points follow the same rule.
        if (!cls.smooth[i] || (k == 0 && !cls.smooth[prev])) pinned.insert(key);
        if (cls.level[i] || (k == 0 && cls.level[prev])) level.insert(key);
      }
    }
    const size_t m = mesh.points.size();

    if (twin[l] && meshes[*twin[l]]) {
      const Mesh& other = *meshes[*twin[l]];
      std::vector<Vec3> outline(mesh.points.begin(), mesh.points.end());
      mesh.points.clear();
      for (const Vec3& p : other.points) mesh.points.push_back({-p[0], p[1], p[2]});
      // The mirrored outline may start at another corner and runs the other way round. Each of its
      // points is replaced by the nearest point of this face's own outline, so the border keeps
      // exactly the positions computed for this loop.
      for (size_t i = 0; i < std::min(m, mesh.points.size()); ++i) {
        size_t best = 0;
        float best_d = INFINITY;
        for (size_t o = 0; o < outline.size(); ++o) {
          const Vec3 d = sub(outline[o], mesh.points[i]);
          const float dd = dot(d, d);
          if (o == 0 || dd < best_d) {
            best = o;
            best_d = dd;
          }
        }
        mesh.points[i] = outline[best];
      }
      // Mirroring flips the winding, so two indices are swapped to turn it back.
      for (const Tri& t : other.tris) mesh.tris.push_back({t[0], t[2], t[1]});
    } else {
      const std::vector<Vec3> outline(mesh.points.begin(), mesh.points.end());
      // Points go into mesh.points and flat in step, because the triangle indices made from flat
      // are used on mesh.points.
      for (const Vec3& q : lattice_points(loop.points, loop.normal, outline, step, report)) {
        mesh.points.push_back(q);
        flat.push_back(frame.at(q));
      }
      mesh.tris = delaunay_fill(flat, m);
    }

    // Recomputed from the final 3D points, since flat holds only the outline in the twin case.
    std::vector<Vec2> mesh2d(mesh.points.size());
    for (size_t i = 0; i < mesh.points.size(); ++i) mesh2d[i] = frame.at(mesh.points[i]);
    const std::vector<Tri> facets = body::triangulate(corners2d);
    const float round_l = l < round.size() ? round[l] : 0.0f;
    const double k_face = spring_stiffness(step, round_l);
    const CagePoly& src = source[l];
    for (const Tri& t : mesh.tris) {
      CagePoly f;
      for (const uint32_t v : t) {
        f.points.push_back(mesh.points[v]);
        const auto [col, uv] = facet_attributes(src, loop, facets, corners2d, mesh2d[v]);
        f.colours.push_back(col);
        f.uvs.push_back(uv);
      }
      f.normal = loop.normal;
      f.layer = src.layer;
      f.env = src.env;
      f.smooth_deg = max_deg[l];
      // A zero step keeps the last pass of apply_zones from cutting these triangles again.
      // Likewise, a non-zero smooth_deg stops a later record from selecting them.
      f.step = 0;
      f.tag = src.tag;
      out.faces.push_back(std::move(f));
      // One entry per output triangle, in the same order as out.faces.
      stiffness.push_back(k_face);
    }
    meshes[l] = std::move(mesh);
  }

  // Fairing, unless the zone is too large to solve.
  KeySet vertices;
  for (const CagePoly& f : out.faces)
    for (const Vec3& p : f.points) vertices.insert(grid_key(p));
  // Vertices are counted by grid key, so shared corners count once. Above the limit the zone is
  // still returned remeshed, only not faired.
  if (vertices.size() > MAX_FAIR_VERTICES) {
    if (report) ++report->unfaired_zones;
  } else {
    fair_faces(out.faces, stiffness, pinned, level, FairThreads::Auto, memo);
  }
  return out;
}

namespace {

Vec3 centre_of(const CagePoly& f) {
  Vec3 s{};
  for (const Vec3& p : f.points) s = body::add(s, p);
  return body::scale(s, 1.0f / float(f.points.size()));
}

// The x test uses the absolute value, so one box covers both sides: an x range of 0.5 to 0.9 also
// accepts -0.7.
bool box_holds(const std::pair<Vec3, Vec3>& box, const Vec3& c) {
  const auto& [lo, hi] = box;
  return lo[0] <= std::fabs(c[0]) && std::fabs(c[0]) <= hi[0] && lo[1] <= c[1] && c[1] <= hi[1] &&
         lo[2] <= c[2] && c[2] <= hi[2];
}

}  // namespace

ZoneSelection select_zone(std::vector<CagePoly> cage, const bodyfile::Smooth& record,
                          std::span<const std::pair<Vec3, Vec3>> boxes, std::span<const Vec3> hubs,
                          float radius, const ArchValues& arch) {
  ZoneSelection sel;
  const float R = radius + arch.clearance;
  // True when all corners lie on one hub's side and within a ring around it in the y-z plane,
  // centred drop above the hub. With R = 0.35 and lip = 0.02, distances between 0.345 and 0.375
  // pass.
  const auto lip_face = [&](const CagePoly& f) {
    if (!(arch.clearance > 0)) return false;
    for (const Vec3& h : hubs) {
      bool all = true;
      for (const Vec3& p : f.points) {
        const float dy = p[1] - h[1] - arch.drop, dz = p[2] - h[2];
        const float d = std::sqrt(dy * dy + dz * dz);
        all = all && p[0] * h[0] > 0 && R - 0.005f < d && d < R + arch.lip + 0.005f;
      }
      if (all) return true;
    }
    return false;
  };
  for (CagePoly& f : cage) {
    // The check for points also protects centre_of from dividing by zero.
    bool take = has_tag(record.from, f.tag) && f.smooth_deg == 0 && !f.points.empty();
    if (take) {
      const Vec3 c = centre_of(f);
      bool in_box = false;
      for (const auto& box : boxes) in_box = in_box || box_holds(box, c);
      take = in_box && !lip_face(f);
    }
    (take ? sel.zone : sel.rest).push_back(std::move(f));
  }
  return sel;
}

// Records run in order, each working on the cage the previous one left.
void apply_zones(std::vector<CagePoly>& cage, std::span<const Vec3> hubs, float radius,
                 const bodyfile::BodyRecipe& recipe, Report* report, FairMemo* memo) {
  const ArchValues arch{recipe.arch_clearance, recipe.arch_lip, recipe.drop};
  for (const bodyfile::Smooth& record : recipe.smooth) {
    if (!(record.step > 0 && std::isfinite(record.step))) continue;
    std::vector<std::pair<Vec3, Vec3>> boxes;
    for (size_t i = 0; i < std::min(record.lo.size(), record.hi.size()); ++i)
      boxes.push_back({record.lo[i], record.hi[i]});
    ZoneSelection sel = select_zone(std::move(cage), record, boxes, hubs, radius, arch);
    if (sel.zone.empty()) {
      // The cage was moved into select_zone, so the unselected faces must be put back before
      // moving on.
      cage = std::move(sel.rest);
      continue;
    }
    std::vector<float> round(sel.zone.size()), max_deg(sel.zone.size());
    for (size_t i = 0; i < sel.zone.size(); ++i) {
      const Vec3 c = centre_of(sel.zone[i]);
      size_t k = 0;
      while (k < boxes.size() && !box_holds(boxes[k], c)) ++k;
      // The first box holding the centre supplies the settings, so box order matters where boxes
      // overlap. A missing round entry falls back to the first one, then to 0.
      if (k == boxes.size()) k = 0;
      round[i] = k < record.round.size() ? record.round[k]
                 : record.round.empty()  ? 0
                                         : record.round[0];
      max_deg[i] = k < record.max_deg_per_box.size() ? record.max_deg_per_box[k] : record.max_deg;
    }
    ZoneResult zone = fair_zone(std::move(sel.zone), round, max_deg, record, report, memo);
    cage.clear();
    cage.reserve(sel.rest.size() + zone.faces.size());
    // Neighbours outside the zone are given its hard edges and step, so that their borders can be
    // cut to match the remeshed side.
    for (CagePoly& f : sel.rest)
      cage.push_back(split_zone_edges(std::move(f), zone.hard, record.step, report));
    for (CagePoly& f : zone.faces) cage.push_back(std::move(f));
  }

  // Faces with fill spacings cut their shared edges alike.
  const EdgeSpacings spacings = edge_spacings(cage);
  for (CagePoly& face : cage) {
    const float s = face.step;
    if (!(s > 0)) continue;
    const size_t n = face.points.size();
    std::vector<std::optional<float>> targets(n);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
      // The swapped keys find the spacing recorded from the neighbour's side. The smaller value
      // wins, so spacings of 0.1 and 0.05 both become 0.05.
      const auto it = spacings.find({grid_key(face.points[(i + 1) % n]), grid_key(face.points[i])});
      if (it == spacings.end()) continue;
      targets[i] = std::min(it->second, s);
      any = true;
    }
    if (!any) continue;
    if (auto split = split_edges(face, targets, report)) face = std::move(*split);
  }
}

}  // namespace kelvview::procgen::smooth
